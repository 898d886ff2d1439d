// The panel's sort keys, function-key labels, picture commands, group
// selection, duplicates in the other panel, hot paths and the console text,
// over real folders listed by the real job.
#include "tests/filemanager/panel/PanelFixture.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/ErrorPrompt.h"
#include "base/SystemProbes.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/core/WorkerThreadInfo.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/config/IndexParamsInfo.h"
#include "platform/Utf8.h"
#include "platform/ui/CmdUI.h"
#include "viewers/ui/SetImageDimDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <set>

namespace
{
using PanelSelection = PanelFixture;

// Asks the panel for one command's state as a menu would: OnCmdMsg fills a fresh CCmdUI and the
// enabled flag is read back. If OnCmdMsg returns false, the check names the id, but the helper
// still returns whatever the CCmdUI holds.
bool Enabled(CViewPicturesList* panel, UINT id)
{
    CCmdUI ui;
    ui.m_nID = id;
    EXPECT_TRUE(panel->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr)) << id;
    return ui.m_bEnabled;
}

// Turns the selection into names. Blocks are half-open row ranges, so {2, 4} means shown rows 2
// and 3, and GetItemIndex maps each shown row to its place in the listing before the name is read.
// The result is sorted, so expected lists must be written in byte order, whatever order the panel
// shows.
std::vector<std::string> SelectedNames(CListCtrl4Shell* list, CDataDisplay4Shell* model)
{
    std::vector<std::string> names;
    for (const SelectedBlock& b : list->GetSelectedBlocks())
        for (uint32_t row = b.nIndexBegin; row < b.nIndexEnd; ++row)
            names.push_back(WideToUtf8(model->GetItemName(model->GetItemIndex(row))));
    std::sort(names.begin(), names.end());
    return names;
}

// The string table and the options are process-wide: each test leaves them
// as it found them.
struct RestoreGlobals
{
    // Copies the three option lists on construction. Declare it before the test changes any of
    // them: the destructor then also runs when an ASSERT leaves the test early.
    RestoreGlobals() : masks(Options().m_vecFileSelectMasks), filters(Options().m_vecFilters), hot(Options().m_vecHotPaths) {}
    ~RestoreGlobals()
    {
        Options().m_vecFileSelectMasks = masks;
        Options().m_vecFilters = filters;
        Options().m_vecHotPaths = hot;
        // The string table is not copied like the lists; it goes back to its built-in texts.
        CAppStringTable::GetInstance().ResetToDefaults();
    }
    static CProgramOptions& Options() { return CProgramOptions::GetInstance(); }
    std::vector<WString> masks;
    std::vector<CFileFilterInfo> filters;
    std::vector<WString> hot;
};

TEST_F(PanelSelection, SortKeysSortByTheirColumnsAndToggleOnlyFromF2On)
{
    m_tree.Folder("d");
    m_tree.File("d/b.txt", "22");
    m_tree.File("d/a.txt", "333");
    m_tree.File("d/c.txt", "1");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    CDataDisplay4Shell* model = Model();

    m_panel->SendMessage(WM_COMMAND, ID_SORT_KEY_FIRST); // Ctrl+Alt+F1
    EXPECT_EQ(model->GetSortColumn(), 151);
    // The direction is read from the model, not assumed: the test fixes only whether a second
    // press changes it.
    const bool first = model->IsSortAscending();
    m_panel->SendMessage(WM_COMMAND, ID_SORT_KEY_FIRST);
    EXPECT_EQ(model->GetSortColumn(), 151);
    EXPECT_EQ(model->IsSortAscending(), first) << "F1 keeps its direction";

    // Key Fn is sent as ID_SORT_KEY_FIRST + n - 1, so F3 is + 2 and F6 is + 5.
    m_panel->SendMessage(WM_COMMAND, ID_SORT_KEY_FIRST + 2); // Ctrl+Alt+F3: Name
    EXPECT_EQ(model->GetSortColumn(), 304);
    const bool nameDirection = model->IsSortAscending();
    const std::vector<std::string> once = ShownNames();
    m_panel->SendMessage(WM_COMMAND, ID_SORT_KEY_FIRST + 2);
    EXPECT_NE(model->IsSortAscending(), nameDirection) << "F3 again reverses";
    std::vector<std::string> twice = ShownNames();
    // The files (after "..") come in the other order.
    ASSERT_EQ(once.size(), 4u);
    // With twice = {"..", x, y, z}, the reverse range yields z, y, x and stops one short of
    // rend(), leaving out "..". The parent row therefore has to stay first in both directions.
    EXPECT_EQ(std::vector<std::string>(once.begin() + 1, once.end()),
              std::vector<std::string>(twice.rbegin(), twice.rend() - 1));

    m_panel->SendMessage(WM_COMMAND, ID_SORT_KEY_FIRST + 5); // Ctrl+Alt+F6: Size
    EXPECT_EQ(model->GetSortColumn(), 163);
}

TEST_F(PanelSelection, LabelsComeFromTheirOwnKeysOfALoadedTranslation)
{
    RestoreGlobals restore;
    MakePanel();
    // The first argument counts from 0, so 4 is F5 and 2 is F3. Only the start of the text is
    // compared, because more text follows it.
    EXPECT_EQ(WideToUtf8(m_panel->GetFKeyLabel(4, 0)).substr(0, 5), "Copy\n");
    EXPECT_EQ(WideToUtf8(m_panel->GetFKeyLabel(2, 0x04 | 0x01)).substr(0, 4), "Name");
    // The bar's sticky Shift counts as held.
    StickyModifiers::SetShift(true);
    EXPECT_EQ(WideToUtf8(m_panel->GetFKeyLabel(2, 0)).substr(0, 13), "Open As Table");
    // The sticky state is static and would outlive this check; left on, the lookups with word 0
    // further down would get the Shift labels.
    StickyModifiers::SetShift(false);

    // A translation with a text for each Alt+Ctrl key gives each its own.
    std::u16string file = u"\uFEFFLOCALE_LOCALE=de-DE\nLOCALE_LANG=7\nLOCALE_SUBLANG=1\n";
    for (int n = 1; n <= 12; ++n)
        file += u"IDS_FILEMANAGER_ALT_CTRL_LABEL_BASE_F" + Utf8ToWide(std::to_string(n)) + u"=Sortieren " +
                Utf8ToWide(std::to_string(n)) + u"\n";
    // A key that is present with an empty text must give an empty label. That differs from an
    // absent key such as F4's, which falls back to the built-in text.
    file += u"IDS_FILEMANAGER_LABEL_BASE_F1=\n";
    // The very long text shows that neither loading nor lookup cuts a label short.
    file += u"IDS_FILEMANAGER_LABEL_BASE_F2=" + WString(10000, u'x') + u"\n";
    const std::string path = m_tree.Path("de.lng");
    {
        std::ofstream out(path, std::ios::binary);
        // Writes each UTF-16 unit low byte first, so the leading U+FEFF becomes the bytes FF FE.
        // The stream is opened in binary mode to keep the bytes as they are, and the inner scope
        // closes it before the table reads the file.
        for (char16_t c : file)
            out.put(char(c & 0xFF)).put(char(c >> 8));
    }
    CAppStringTable& table = CAppStringTable::GetInstance();
    ASSERT_TRUE(table.LoadFromFile(Utf8ToWide(path)));
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(WideToUtf8(m_panel->GetFKeyLabel(n, 0x0C | 0x02)), "Sortieren " + std::to_string(n + 1));
    EXPECT_EQ(m_panel->GetFKeyLabel(0, 0), u"");
    EXPECT_EQ(m_panel->GetFKeyLabel(1, 0).size(), 10000u);
    // A key the translation lacks answers the built-in text.
    EXPECT_EQ(WideToUtf8(m_panel->GetFKeyLabel(3, 0)).substr(0, 4), "Edit");

    // Every label shown is saved under its own key: 96 of them.
    for (uint32_t word : {0u, 0x01u, 0x10u, 0x04u, 0x11u, 0x05u, 0x14u, 0x15u})
        for (int n = 0; n < 12; ++n)
            m_panel->GetFKeyLabel(n, word);
    const std::string saved = m_tree.Path("saved.lng");
    ASSERT_TRUE(table.SaveToFile(Utf8ToWide(saved)));
    // The reset drops the loaded translation from memory, so the keys counted below don't come
    // from texts left over from before the save.
    table.ResetToDefaults();
    ASSERT_TRUE(table.LoadFromFile(Utf8ToWide(saved)));
    // A set, so two modifier combinations sharing one key would bring the count down. Three
    // modifier bits give 8 combinations, and 8 times 12 keys is 96. The search text matches keys
    // both with and without a modifier part before LABEL_BASE_F.
    std::set<WString> labelKeys;
    for (const auto& [key, text] : table.GetTexts())
        if (key.rfind(u"IDS_FILEMANAGER_", 0) == 0 && key.find(u"LABEL_BASE_F") != WString::npos)
            labelKeys.insert(key);
    EXPECT_EQ(labelKeys.size(), 96u);
}

TEST_F(PanelSelection, ImageDimensionAndThumbnailLook)
{
    m_tree.Folder("d");
    m_tree.File("d/a.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    m_panel->SendMessage(WM_COMMAND, ID_VIEW_FILES_EXPLORER_VIEW_DETAILS); // details
    EXPECT_FALSE(Enabled(m_panel, 33362)) << "only thumbnails have a size";
    EXPECT_TRUE(Enabled(m_panel, 33757));

    // 32948 shows the thumbnails, rebuilding the columns even when shown.
    const int rebuilds = m_panel->GetColumnRebuildCount();
    m_panel->SendMessage(WM_COMMAND, ID_SHOW_FILE_LIST);
    EXPECT_EQ(List()->GetViewKind(), ListViewKind::Icon);
    m_panel->SendMessage(WM_COMMAND, ID_SHOW_FILE_LIST);
    EXPECT_EQ(m_panel->GetColumnRebuildCount(), rebuilds + 2);
    EXPECT_TRUE(Enabled(m_panel, 33362));

    WString typed;
    WString offered;
    bool answer = true;
    // Replaces the prompt. The text arrives holding the value offered and leaves holding the value
    // typed; returning false means cancel. The locals are captured by reference, so the loop below
    // changes the answer without installing the function again.
    m_panel->Seams().askImageDimension = [&](WString& text) {
        offered = text;
        text = typed;
        return answer;
    };
    const int start = List()->GetThumbSize().width();
    // Each case gives the typed text, the prompt's answer and the size expected afterwards. 19,
    // 1001, a word, a negative number and 2147483648 (one more than a 32-bit int holds) leave the
    // size alone, and so does a valid 150 that is cancelled.
    struct Case
    {
        WString text;
        bool ok;
        int size;
    } const cases[] = {
        {u"19", true, start},   {u"1001", true, start},       {u"abc", true, start},
        {u"-5", true, start},   {u"2147483648", true, start}, {u"150", false, start},
        {u"150", true, 150},    {u"150", true, 150},
    };
    for (const Case& c : cases)
    {
        typed = c.text;
        answer = c.ok;
        m_panel->SendMessage(WM_COMMAND, ID_VIEW_FILES_EXPLORER_VIEW_SET_IMAGE_DIMENSION);
        EXPECT_EQ(List()->GetThumbSize().width(), c.size) << WideToUtf8(c.text);
        EXPECT_EQ(List()->GetThumbSize().height(), c.size) << WideToUtf8(c.text);
    }
    // Holds the value offered by the last prompt only. That is why 150 is entered twice: the first
    // sets the size, the second is offered it.
    EXPECT_EQ(offered, u"150") << "the prompt opens on the current size";
    // Dropping the selected rows' pictures keeps the list as it was.
    m_panel->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL);
    m_panel->SendMessage(WM_COMMAND,
                         ID_VIEW_FILES_EXPLORER_VIEW_FORCE_IMAGECACHE_SELECTED_ITEMS_CLEANUP);
    // The two rows are ".." and a.txt.
    EXPECT_EQ(List()->GetItemCount(), 2u);
}

TEST_F(PanelSelection, SelectAndUnselectGroupByTheNewestMask)
{
    RestoreGlobals restore;
    m_tree.Folder("d");
    // ">Big" is a real file name here, needed by the case where unselecting treats '>' as an
    // ordinary mask character. Only big.bin gets 5000 bytes.
    for (const char* name : {"a.txt", "b.txt", "c.doc", "big.bin", ">Big"})
        m_tree.File(std::string("d/") + name, name[0] == 'b' && name[1] == 'i' ? std::string(5000, 'x') : "x");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    CFileFilterInfo big;
    big.m_strName = u"Big";
    big.m_strMask = u"*.bin";
    // The list is replaced, so Big is the one filter defined and ">Music" finds nothing. The
    // filter is called Big while a case below asks for ">big", so the lookup has to ignore case.
    RestoreGlobals::Options().m_vecFilters = {big};

    // Selecting with a usable mask or filter replaces the old selection: {"a.txt"} becomes
    // {"big.bin"}. An unknown filter, a bare '>', an empty mask or a cancel leaves it untouched.
    // Unselecting takes the matching rows out of what is selected, so {"a.txt", "c.doc"} minus
    // *.txt leaves {"c.doc"}.
    struct Case
    {
        const char* name;
        bool select;
        WString mask; // what the prompt stores; "<cancel>" cancels
        std::vector<std::string> before;
        std::vector<std::string> after;
    } const cases[] = {
        {"mask", true, u"*.txt", {}, {"a.txt", "b.txt"}},
        {"named filter", true, u">big", {"a.txt"}, {"big.bin"}},
        {"named filter missing", true, u">Music", {"a.txt"}, {"a.txt"}},
        {"'>' alone", true, u">", {"a.txt"}, {"a.txt"}},
        {"empty", true, u"", {"a.txt"}, {"a.txt"}},
        {"cancel", true, u"<cancel>", {"a.txt"}, {"a.txt"}},
        {"unselect by mask", false, u"*.txt", {"a.txt", "c.doc"}, {"c.doc"}},
        {"unselect takes '>' as a mask", false, u">Big", {">Big", "a.txt"}, {"a.txt"}},
        {"unselect cancel", false, u"<cancel>", {"a.txt"}, {"a.txt"}},
    };
    std::vector<bool> asked;
    for (const Case& c : cases)
    {
        // Replaces the mask dialog. An accepted mask goes to the front of the stored list, where
        // the newest one belongs; a cancel stores nothing and returns false. It refers to the
        // current case, so it is installed anew in each round.
        m_panel->Seams().runMaskDialog = [&](bool select) {
            asked.push_back(select);
            if (c.mask == u"<cancel>")
                return false;
            RestoreGlobals::Options().m_vecFileSelectMasks.insert(
                RestoreGlobals::Options().m_vecFileSelectMasks.begin(), c.mask);
            return true;
        };
        List()->SetSelectedBlocks({});
        for (const std::string& name : c.before)
            List()->ToggleItemSelection(RowOf(name), true);
        // The focus is put on a row of its own to show that the command changes the selection
        // without moving the focus.
        const int32_t focused = RowOf("c.doc");
        List()->SetFocusedItem(focused);
        m_panel->SendMessage(WM_COMMAND, c.select ? 33095 : 33100);
        EXPECT_EQ(SelectedNames(List(), Model()), c.after) << c.name;
        EXPECT_EQ(List()->GetFocusedItem(), focused) << c.name;
        // The command must tell the dialog which of the two jobs it is for.
        ASSERT_EQ(asked.back(), c.select);
    }
}

TEST_F(PanelSelection, FilesWithStreams)
{
    m_tree.Folder("d");
    m_tree.File("d/plain.txt");
    m_tree.File("d/tagged.txt");
    BindKernel32Functions();
    // Streams are kept as user attributes, which not every file system has; without them there is
    // nothing to select.
    if (!m_tree.Stream("d/tagged.txt", "note", "hello"))
        GTEST_SKIP() << "this file system keeps no user attributes";
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    // Whatever its name suggests, this command selects the files with streams, with the same
    // result as ID_EDIT_SELECT_EXT_FILES_WITH_STREAMS below.
    m_panel->SendMessage(WM_COMMAND, ID_TOOLS_TABLE_ADD_ROW);
    EXPECT_EQ(SelectedNames(List(), Model()), (std::vector<std::string>{"tagged.txt"}));
    // Cleared so that the next command has to make the selection itself.
    List()->SetSelectedBlocks({});
    m_panel->SendMessage(WM_COMMAND, ID_EDIT_SELECT_EXT_FILES_WITH_STREAMS);
    EXPECT_EQ(SelectedNames(List(), Model()), (std::vector<std::string>{"tagged.txt"}));
    m_panel->SendMessage(WM_COMMAND, ID_UNSELECT_WITH_STREAMS);
    EXPECT_EQ(SelectedNames(List(), Model()), (std::vector<std::string>{"tagged.txt"}));
}

TEST_F(PanelSelection, DuplicatesInTheOppositePanelOfTheSameWindow)
{
    m_tree.Folder("L");
    m_tree.Folder("R");
    // Each entry is a name with its left and right contents. other.txt has equal sizes but
    // different bytes, so comparing sizes is not enough. Two empty files count as duplicates.
    for (const auto& [name, left, right] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"same.txt", "hello", "hello"},
             {"other.txt", "hello", "jello"},
             {"empty.txt", "", ""},
             {"Case.txt", "abc", "abc"}})
    {
        m_tree.File("L/" + name, left);
        // Case.txt is written as CASE.TXT on the right and must still be found, so names are
        // matched without regard to case.
        m_tree.File("R/" + (name == "Case.txt" ? std::string("CASE.TXT") : name), right);
    }
    // The folders and the named pipes below have the same names on both sides but must not be
    // selected. Opening a pipe with no writer for reading would block, so the comparison has to
    // pass over them.
    m_tree.Folder("L/sub");
    m_tree.Folder("R/sub");
    ::mkfifo(m_tree.Path("L/pipe").c_str(), 0644);
    ::mkfifo(m_tree.Path("R/pipe").c_str(), 0644);

    // A second panel beside the first in one window.
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("L")));
    auto* splitter = new QSplitter;
    // Takes the panel out of the window without deleting it, so that the splitter can own it;
    // setting a new central widget would otherwise dispose of the old one.
    m_frame->takeCentralWidget();
    splitter->addWidget(m_panel);
    m_frame->setCentralWidget(splitter);
    CDocSearchResults otherDoc;
    // The document lives on the stack, so closing it must not delete it.
    otherDoc.m_bAutoDelete = false;
    ASSERT_TRUE(otherDoc.OnNewDocument());
    auto* other = new CViewPicturesList;
    otherDoc.AddView(other);
    ASSERT_TRUE(other->Create(m_frame, 2));
    splitter->addWidget(other);
    EXPECT_EQ(m_panel->GetOppositePanel(), other);
    EXPECT_EQ(other->GetOppositePanel(), m_panel);
    // The main window lists the folder of the panel that asks.
    m_main.active = &otherDoc;
    other->NavigateTo(Utf8ToWide(m_tree.Path("R")));
    ASSERT_TRUE(WaitIdle());
    // Switched back only after the other panel's job is idle, so that its listing is not taken for
    // the first document's.
    m_main.active = m_doc.get();
    // The seven items are "..", the four files, sub and pipe.
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->GetDisplayStructure() &&
                                             other->GetDisplayStructure()->GetItemCount() == 7; }, 30000));

    m_panel->SendMessage(WM_COMMAND, ID_EDIT_SELECT_EXT_DUPLICATES_IN_OPPOSITE_PANEL);
    EXPECT_EQ(SelectedNames(List(), Model()),
              (std::vector<std::string>{"Case.txt", "empty.txt", "same.txt"}));
    // The view goes first, while its document still exists. The document is then closed, and the
    // last wait lets running jobs end before it leaves scope.
    delete other;
    otherDoc.OnCloseDocument();
    EXPECT_TRUE(WaitIdle());
}

TEST_F(PanelSelection, HotPathsAreAskedForWhenEmptyAndOpenedWhenSet)
{
    RestoreGlobals restore;
    m_tree.Folder("d/inner");
    m_tree.File("d/a.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    CProgramOptions& options = RestoreGlobals::Options();
    // Ten empty slots; command ID_HOT_PATH_FIRST + n uses slot n, so Ctrl+Alt+3 is slot 2 and
    // ID_HOT_PATH_LAST is slot 9.
    options.m_vecHotPaths.assign(10, WString());

    // Answers yes to the question whether to fill the empty slot. The focused folder, inner, is
    // then what gets stored.
    ScriptedErrorPrompt prompt{IDYES};
    SetErrorPrompt(&prompt);
    List()->SetFocusedItem(RowOf("inner"));
    m_panel->SendMessage(WM_COMMAND, ID_HOT_PATH_FIRST + 2); // Ctrl+Alt+3, empty
    // The prompt is a local object registered globally, so it is taken out again before it goes
    // away.
    SetErrorPrompt(nullptr);
    ASSERT_EQ(prompt.GetRequestCount(), 1u);
    EXPECT_EQ(WideToUtf8(options.GetHotPath(2)), m_tree.Path("d/inner"));

    // Emptied so that a path found below can come only from the second command.
    m_main.paths1127.clear();
    m_panel->SendMessage(WM_COMMAND, ID_HOT_PATH_FIRST + 2); // now set: it opens
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(m_main.paths1127.empty());
    EXPECT_EQ(WideToUtf8(m_main.paths1127.back()), m_tree.Path("d/inner"));
    // Opening a hot path must also record the folder among the panel's drive folders; under which
    // drive is left open.
    bool remembered = false;
    for (const auto& [drive, folder] : m_panel->GetDriveFolders())
        remembered = remembered || WideToUtf8(folder) == m_tree.Path("d/inner");
    EXPECT_TRUE(remembered);

    // A hot path to a folder that is gone opens nothing harmful.
    options.m_vecHotPaths[9] = Utf8ToWide(m_tree.Path("gone"));
    m_panel->SendMessage(WM_COMMAND, ID_HOT_PATH_LAST);
    EXPECT_TRUE(WaitIdle());
}

TEST_F(PanelSelection, CtrlEnterHandsTheConsoleOneShellWord)
{
    m_tree.Folder("my dir");
    for (const char* name : {"a b", "it's", "line\nnext", "plain"})
        m_tree.File(std::string("my dir/") + name);
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("my dir")));
    // A space calls for single quotes. A quote inside closes them, adds \' and opens them again:
    // it's becomes 'it'\''s'. A line feed becomes $'\012' (octal 12 is 10), so the text stays on
    // one line. A plain name gets no quotes, and ".." gives the full path of the shown folder,
    // quoted here because of the space in "my dir".
    struct Case
    {
        std::string name;
        std::string text;
    } const cases[] = {
        {"a b", "'a b'"},
        {"it's", "'it'\\''s'"},
        {"line\nnext", "'line'$'\\012''next'"},
        {"plain", "plain"},
        {"..", "'" + m_tree.Path("my dir") + "'"},
    };
    for (const Case& c : cases)
    {
        List()->SetFocusedItem(RowOf(c.name));
        m_main.console1145.clear();
        m_main.notifies.clear();
        m_panel->SendMessage(WM_COMMAND, ID_TOOLS_FILES_MANAGE_PUT_SELECTED_NAME_IN_CONSOLE);
        // An ASSERT, because the next line reads the first element.
        ASSERT_EQ(m_main.console1145.size(), 1u) << c.name;
        EXPECT_EQ(WideToUtf8(m_main.console1145[0]), c.text);
        EXPECT_EQ(m_main.notifies.back(), 1146u) << "then the console gets the focus";
    }
}
} // namespace

namespace
{
// Guards the two records below, which the indexer's thread writes and the test's thread reads.
std::mutex g_indexLock;
std::vector<WString> g_indexPaths;
int g_indexRuns = 0;

// Runs in place of the real indexer: it notes the paths it was started with, walks nothing, and
// reports the job as finished itself, after the lock is released.
void RecordingIndexer(ThreadInfo* info)
{
    {
        std::lock_guard<std::mutex> lock(g_indexLock);
        ++g_indexRuns;
        g_indexPaths = info->m_pThreadStartInfo->m_params.m_vecPaths;
    }
    ThreadInfo::NotifyFinished(info);
}

// Installs the recording indexer in the process-wide thread manager and keeps a copy of the index
// parameters, which are process-wide too. TearDown undoes both before the base fixture is taken
// down.
class PanelIndex : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        g_indexRuns = 0;
        g_indexPaths.clear();
        CThreadsManager::GetInstance().SetWorkerMain(threadIndexer, RecordingIndexer);
        m_saved = CProgramOptions::GetInstance().GetIndexParams();
    }
    void TearDown() override
    {
        CThreadsManager::GetInstance().SetWorkerMain(threadIndexer, nullptr);
        CProgramOptions::GetInstance().GetIndexParams() = m_saved;
        PanelFixture::TearDown();
    }
    // Rows are looked up by name, so the sort order doesn't matter, but all three names must
    // already be listed.
    void SelectTwoFoldersAndAFile()
    {
        List()->SetSelectedBlocks({});
        for (const char* name : {"one", "two", "f.txt"})
            List()->ToggleItemSelection(RowOf(name), true);
    }
    int Runs()
    {
        std::lock_guard<std::mutex> lock(g_indexLock);
        return g_indexRuns;
    }
    CIndexParamsInfo m_saved;
};

TEST_F(PanelIndex, IndexStartReplacesTheListsWithTheSelection)
{
    m_tree.Folder("d/one");
    m_tree.Folder("d/two");
    m_tree.File("d/f.txt");
    m_tree.File("d/g.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    CIndexParamsInfo& params = CProgramOptions::GetInstance().GetIndexParams();
    // Old entries that must be gone afterwards: the command replaces both lists and does not add
    // to them.
    params.m_vecFolders = {u"/old/folder"};
    params.m_vecObjects = {u"/old/file", u"/old/other"};
    SelectTwoFoldersAndAFile();
    EXPECT_TRUE(Enabled(m_panel, 32791));
    m_panel->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_PROJECT_INDEX_START);
    ASSERT_TRUE(WaitIdle());
    const std::vector<WString> folders = {Utf8ToWide(m_tree.Path("d/one")), Utf8ToWide(m_tree.Path("d/two"))};
    // Sorted on a copy, since the order in which the selection is gathered is not part of the
    // test. The expected list is already in order: one, two.
    std::vector<WString> got = params.m_vecFolders;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, folders);
    // Files go to m_vecObjects and folders to m_vecFolders. g.txt was not selected and must not
    // appear.
    EXPECT_EQ(params.m_vecObjects, (std::vector<WString>{Utf8ToWide(m_tree.Path("d/f.txt"))}));
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(g_indexPaths.size(), 3u) << "the indexer walks what the lists hold";
    EXPECT_NE(m_doc->m_nJobId, CThreadsManager::kAnyJob);
}

TEST_F(PanelIndex, NewIndexParametersOpensOnTheSelectionAndStartsOnlyOnItsStartChoice)
{
    m_tree.Folder("d/one");
    m_tree.Folder("d/two");
    m_tree.File("d/f.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    CIndexParamsInfo& params = CProgramOptions::GetInstance().GetIndexParams();
    params.m_vecFolders = {u"/old/folder"};
    params.m_vecObjects = {};
    SelectTwoFoldersAndAFile();

    // The create flag counts only together with IDOK: the cancel case sets it and still starts
    // nothing. Cancel has to stay the first case, because the loop resets only m_vecFolders; after
    // a stored case, m_vecObjects would still end with the typed path and the check on it would
    // fail.
    struct Case
    {
        const char* name;
        int answer;
        bool create;
        bool stored;
        int runs;
    } const cases[] = {
        {"cancel", IDCANCEL, true, false, 0},
        {"OK", IDOK, false, true, 0},
        {"start", IDOK, true, true, 1},
    };
    for (const Case& c : cases)
    {
        params.m_vecFolders = {u"/old/folder"};
        std::vector<WString> shown;
        // Replaces the dialog. It notes what the record holds on opening, then adds a path as if
        // the user had typed it. That path may reach the options only when the answer is IDOK.
        m_panel->Seams().runIndexParamsDialog = [&](CIndexParamsInfo& record, bool& create) {
            shown = record.m_vecFolders;
            shown.insert(shown.end(), record.m_vecObjects.begin(), record.m_vecObjects.end());
            record.m_vecObjects.push_back(u"/typed/in/dialog");
            create = c.create;
            return c.answer;
        };
        // The run count adds up over the cases, so each one is measured from its own start.
        const int before = Runs();
        m_panel->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_PROJECT_NEW_INDEX_PARAMETERS);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(shown.size(), 3u) << c.name << ": the dialog opens on the selection";
        // Stored means the two selected folders; otherwise the single old one is still there.
        EXPECT_EQ(params.m_vecFolders.size(), c.stored ? 2u : 1u) << c.name;
        EXPECT_EQ(!params.m_vecObjects.empty() && params.m_vecObjects.back() == u"/typed/in/dialog", c.stored)
            << c.name;
        EXPECT_EQ(Runs() - before, c.runs) << c.name;
    }
}

TEST_F(PanelIndex, MoreThanTenThousandSelectedRowsDisableBoth)
{
    m_tree.Folder("many");
    for (int i = 0; i < 10001; ++i)
        m_tree.File("many/" + std::to_string(i), "");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("many")));
    List()->SetSelectedBlocks({});
    // The range is half-open and skips row 0, the parent row: rows 1 to 10000 make 10000, the most
    // that is allowed.
    List()->AddSelectionRange(1, 10001);
    ASSERT_EQ(List()->GetSelectedCount(), 10000u);
    EXPECT_TRUE(Enabled(m_panel, 32791));
    EXPECT_TRUE(Enabled(m_panel, 32798));
    // Overlaps the first range and adds one row. Rows selected twice count once, giving 10001 and
    // not 20001.
    List()->AddSelectionRange(1, 10002);
    ASSERT_EQ(List()->GetSelectedCount(), 10001u);
    EXPECT_FALSE(Enabled(m_panel, 32791));
    EXPECT_FALSE(Enabled(m_panel, 32798));
    bool asked = false;
    m_panel->Seams().runIndexParamsDialog = [&](CIndexParamsInfo&, bool&) {
        asked = true;
        return IDCANCEL;
    };
    // Sent although the commands are disabled: the handlers must refuse by themselves, opening no
    // dialog and starting no indexer.
    m_panel->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_PROJECT_INDEX_START);
    m_panel->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_PROJECT_NEW_INDEX_PARAMETERS);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(asked);
    EXPECT_EQ(Runs(), 0);
}
} // namespace

namespace
{
TEST_F(PanelSelection, TheImageDimensionDialogSetsTheThumbnailSize)
{
    m_tree.Folder("d");
    m_tree.File("d/a.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    m_panel->SendMessage(WM_COMMAND, ID_SHOW_FILE_LIST);
    // With no function installed, the command opens the real dialog.
    m_panel->Seams().askImageDimension = nullptr;
    const int start = List()->GetThumbSize().width();
    for (const auto& [typed, size] : std::vector<std::pair<QString, int>>{{"1001", start}, {"120", 120}})
    {
        QString shown;
        bool seen = false;
        QTimer poll;
        // SendMessage below does not return while the modal dialog is open, so the dialog is
        // operated from this timer, which fires inside the dialog's own event loop. It does
        // nothing until the dialog is visible, then stops itself so that the click happens once.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<CSetImageDimDlg*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            seen = true;
            shown = dialog->GetEdit()->text();
            dialog->GetEdit()->setText(typed);
            QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
        });
        poll.start(10);
        const int before = List()->GetThumbSize().width();
        m_panel->SendMessage(WM_COMMAND, ID_VIEW_FILES_EXPLORER_VIEW_SET_IMAGE_DIMENSION);
        // Stops the polling also when no dialog appeared; the next line then reports that.
        poll.stop();
        ASSERT_TRUE(seen);
        EXPECT_EQ(shown, QString::number(before)) << "it opens on the current size";
        EXPECT_EQ(List()->GetThumbSize().width(), size) << typed.toStdString();
    }
}
} // namespace

namespace
{
// Another program removes files while rows are chosen; the folder's refresh
// keeps the chosen rows that are still there and nothing else. A listing of
// another folder starts with none.
TEST_F(PanelSelection, ARefreshKeepsTheChosenRowsThatAreStillThere)
{
    m_tree.Folder("d");
    for (const char* name : {"a1", "a2", "a3", "a4", "a5"})
        m_tree.File(std::string("d/") + name, name);
    m_tree.Folder("elsewhere");
    m_tree.Folder("elsewhere/z");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    CListCtrl4Shell* list = List();
    SelectedBlocks chosen;
    // Each chosen row becomes a block of its own, from the row to the row after it.
    for (const char* name : {"a2", "a4"})
        chosen.push_back({uint32_t(RowOf(name)), uint32_t(RowOf(name)) + 1});
    list->SetSelectedBlocks(chosen);
    list->SetFocusedItem(RowOf("a4"));

    // One removed file was chosen and one was not. In name order a4 moves from row 4 to row 2, so
    // a refresh that kept row numbers instead of names would choose the wrong file.
    std::remove(m_tree.Path("d/a1").c_str());
    std::remove(m_tree.Path("d/a2").c_str());
    m_doc->OnRefresh();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf("a1") < 0 && RowOf("a2") < 0; }, 30000));
    EXPECT_EQ(SelectedNames(list, Model()), std::vector<std::string>{"a4"});
    EXPECT_EQ(list->GetFocusedItem(), RowOf("a4"));
    // rfind with position 0 tests for a prefix: the status line must again speak of one selected
    // item, not the two chosen before.
    EXPECT_EQ(WideToUtf8(m_main.status.back()).rfind("1 item selected", 0), 0u)
        << WideToUtf8(m_main.status.back());

    ASSERT_TRUE(ListFolder(m_tree.Path("elsewhere")));
    EXPECT_TRUE(list->GetSelectedBlocks().empty());
    // Neither selection nor focus carries over to another folder; the focus starts on the first
    // row.
    EXPECT_EQ(list->GetFocusedItem(), 0);
}
} // namespace
