// The panel's view, edit, open-in, console, external-program, properties
// and drive-bar commands over real folders, the real results document and
// the real folder-size job; the openers, the external-command dialog and
// the desktop's properties call are scripted, and a small shell program
// stands in for the editor and compare programs.
#include "tests/filemanager/panel/PanelFixture.h"

#include "app/core/ProgramOptions.h"
#include "base/FilePaths.h"
#include "base/PathNames.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/FunctionKeys.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/support/LogCollector.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace
{
// A view that keeps the commands sent to it.
class RecordingView final : public CView
{
public:
    // Keeps plain commands and claims them as handled, so the base class is not asked about them.
    // Menu-state updates and queries that carry extra data or handler info still take the normal
    // route.
    bool OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (nCode == CN_COMMAND && !pExtra && !pHandlerInfo)
        {
            commands.push_back(nID);
            return true;
        }
        return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    std::vector<UINT> commands;
};

// One call to the scripted opener: which opener the panel chose and the path it handed over.
struct Opened
{
    PanelOpener kind;
    WString path;
};

// Runs panel commands against scripted seams. The program options are a process-wide singleton, so
// SetUp copies the settings the tests change and TearDown puts them back; without that, one test's
// editor path or drive list would leak into the next.
class PanelOpenCommands : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // The folder-size job gets its real worker function, so F3 on folders sums actual files
        // and the tests can compare the totals with the disk.
        CThreadsManager::GetInstance().SetWorkerMain(threadDetectFolderSize, SearcherMain);
        const CProgramOptions& options = CProgramOptions::GetInstance();
        // The order is fixed: editor, console, compare. TearDown reads these back by index, so a
        // setting added here needs its matching line there.
        m_saved = {options.m_strEditProgramPath, options.m_strConsoleProgramPath,
                   options.m_strDiffProgramPath};
        m_savedCommands = options.m_vecExternalCommands;
        m_savedDrives = options.m_vecDrives;
        PanelSeams seams = GetDefaultPanelSeams();
        // Notes each request and hands back a document for the editor alone. That document's view
        // is where mode commands can arrive; the other openers return null. Before
        // MakeEditorDocument runs, the editor gets null as well.
        seams.openDocument = [this](PanelOpener kind, const WString& path) -> CDocument*
        {
            m_opened.push_back({kind, path});
            return kind == PanelOpener::Editor ? m_editorDoc.get() : nullptr;
        };
        // Stands in for the dialog: keeps a copy of the prefilled command and answers OK or Cancel
        // from m_acceptCommand. The command itself is left unchanged, so an accepted one is added
        // just as it was offered.
        seams.editExternalCommand = [this](ExternalCommand& command)
        {
            m_offeredCommand = command;
            return m_acceptCommand;
        };
        seams.launcher.showProperties = [this](const WString& uri)
        {
            m_propertyUris.push_back(uri);
            return true;
        };
        seams.launcher.terminal = [] { return WString(u"/usr/bin/x-terminal-emulator"); };
        // These become the defaults before any test calls MakePanel. Tests that need another
        // answer later change the panel's own copy through m_panel->Seams().
        SetDefaultPanelSeams(seams);
    }

    void TearDown() override
    {
        // The view pointer is dropped first because the view was created inside the frame that is
        // about to be deleted. The document is closed after the frame is gone.
        m_editorView = nullptr;
        if (m_editorFrame)
        {
            delete m_editorFrame;
            m_editorFrame = nullptr;
        }
        if (m_editorDoc)
        {
            // Automatic deletion was switched off in MakeEditorDocument, so closing leaves the
            // object to the unique_ptr, which frees it on the next line. With it on, the two would
            // both claim ownership.
            m_editorDoc->OnCloseDocument();
            m_editorDoc.reset();
        }
        CProgramOptions& options = CProgramOptions::GetInstance();
        options.m_strEditProgramPath = m_saved[0];
        options.m_strConsoleProgramPath = m_saved[1];
        options.m_strDiffProgramPath = m_saved[2];
        options.m_vecExternalCommands = m_savedCommands;
        options.m_vecDrives = m_savedDrives;
        PanelFixture::TearDown();
    }

    // An editor document with one live view that records commands.
    void MakeEditorDocument()
    {
        m_editorDoc = std::make_unique<CDocument>();
        m_editorDoc->m_bAutoDelete = false;
        m_editorFrame = new CFrameWnd;
        m_editorView = new RecordingView;
        m_editorDoc->AddView(m_editorView);
        // An ASSERT in a helper returns from the helper and not from the calling test, so the test
        // body goes on after a failure here.
        ASSERT_TRUE(m_editorView->Create(m_editorFrame, 1));
    }

    // "p" with two folders of 3,345 and 77 bytes below them, and a file.
    void MakeSizeFolders()
    {
        // The second file of d1 lies one level further down, so the total of 3,345 (1000 + 2345)
        // is reached only if the job descends into subfolders.
        m_tree.Folder("p/d1/deep");
        m_tree.Folder("p/d2");
        m_tree.File("p/d1/one", std::string(1000, '1'));
        m_tree.File("p/d1/deep/two", std::string(2345, '2'));
        m_tree.File("p/d2/three", std::string(77, '3'));
        m_tree.File("p/f.txt", "file");
    }

    // The result says that the panel handled the id, not that anything happened. Commands that are
    // expected to do nothing still return true, and the tests look at the recorded calls to tell
    // the difference.
    bool Command(UINT id) { return m_panel->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }

    // The flag starts as true, so a handler that leaves it alone counts as enabled and false means
    // the panel switched it off. An id with no update handler fails the expectation.
    bool Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_bEnabled = true;
        EXPECT_TRUE(m_panel->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr)) << id;
        return ui.m_bEnabled;
    }

    // Selects rows by name, with ".." meaning row 0, and puts the focus on the topmost selected
    // row whatever order the names came in. An empty list clears the selection and leaves the
    // focus where it was.
    void Select(const std::vector<std::string>& names)
    {
        std::vector<uint32_t> rows;
        for (const std::string& name : names)
        {
            const int32_t row = name == ".." ? 0 : RowOf(name);
            EXPECT_GE(row, 0) << name;
            rows.push_back(uint32_t(row));
        }
        // Blocks are half-open row ranges given in ascending order, one per row even for
        // neighbours: rows 4 and 3 become {3, 4} and {4, 5}.
        std::sort(rows.begin(), rows.end());
        SelectedBlocks blocks;
        for (uint32_t row : rows)
            blocks.push_back({row, row + 1});
        List()->SetSelectedBlocks(blocks);
        if (!rows.empty())
            m_panel->SetFocusedItemNumber(int32_t(rows.front()));
    }

    // Clears the selection as well as moving the focus, because a selection left from an earlier
    // step would win over the focused row.
    void Focus(const std::string& name)
    {
        List()->SetSelectedBlocks({});
        m_panel->SetFocusedItemNumber(name == ".." ? 0 : RowOf(name));
    }

    WString P(const std::string& rel) const { return Utf8ToWide(m_tree.Path(rel)); }

    // The stand-in program: its arguments, NUL-separated, then its working
    // folder, into the file named by the first line of its own folder's
    // "out" setting.
    std::string MakeRecorder(const std::string& rel, const std::string& out)
    {
        // The script writes to a ".tmp" file and renames it at the end, so the record appears
        // under its final name already complete. The output path sits inside single quotes in the
        // script and must not contain one itself.
        m_tree.File(rel,
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + out +
                        ".tmp'\npwd >> '" + out + ".tmp'\nmv '" + out + ".tmp' '" + out + "'\n",
                    0755);
        return m_tree.Path(rel);
    }

    // The recorder's arguments and working folder once it has run.
    bool ReadRecord(const std::string& out, std::vector<std::string>& args, std::string& folder)
    {
        // Waits up to 30 seconds while events keep running. Since the recorder renames its
        // finished file into place, mere existence is enough to start reading.
        if (!QTest::qWaitFor([&] { return ::access(out.c_str(), F_OK) == 0; }, 30000))
            return false;
        std::ifstream in(out, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        args.clear();
        size_t start = 0;
        // Each NUL ends one argument and what follows the last NUL is the working folder. For "a",
        // NUL, "b c", NUL, "/t/p", newline, the arguments are "a" and "b c" and the folder is
        // "/t/p". Newlines inside an argument survive because they separate nothing.
        for (size_t nul; (nul = text.find('\0', start)) != std::string::npos; start = nul + 1)
            args.push_back(text.substr(start, nul - start));
        folder = text.substr(start);
        while (!folder.empty() && folder.back() == '\n')
            folder.pop_back();
        ::unlink(out.c_str());
        // The record has just been deleted, so the next call waits for a new run instead of
        // reading this one again.
        return true;
    }

    // Picks the program starts out of everything the fixture recorded as launched, in the order
    // they were made.
    std::vector<LaunchCall> Programs() const
    {
        std::vector<LaunchCall> programs;
        for (const LaunchCall& call : m_launched)
            if (call.kind == "program")
                programs.push_back(call);
        return programs;
    }

    // The list's column that shows a header text; -1 when none.
    int ViewColumn(const QString& title) const
    {
        QAbstractItemModel* model = List()->GetView()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        return -1;
    }

    std::vector<WString> m_saved;
    std::vector<ExternalCommand> m_savedCommands;
    std::vector<WString> m_savedDrives;
    std::vector<Opened> m_opened;
    std::unique_ptr<CDocument> m_editorDoc;
    // A raw owning pointer that TearDown deletes. The view beside it is borrowed and is not
    // deleted separately.
    CFrameWnd* m_editorFrame = nullptr;
    RecordingView* m_editorView = nullptr;
    ExternalCommand m_offeredCommand;
    bool m_acceptCommand = true;
    std::vector<WString> m_propertyUris;
};

// Works out the expected total straight from the disk, independently of the size job. It adds the
// byte lengths of regular files, not the disk blocks they occupy, and folders themselves add
// nothing.
uint64_t SumOfFiles(const std::string& folder)
{
    uint64_t sum = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            sum += entry.file_size();
    return sum;
}

TEST_F(PanelOpenCommands, F3AndF4DecideByTheSelection)
{
    MakeSizeFolders();
    m_tree.Folder("many");
    std::vector<std::string> fifteen;
    for (int i = 0; i < 14; ++i)
    {
        // Fourteen names from f100.txt to f113.txt, which with the pipe make fifteen entries, more
        // than the ten starts that one key press makes.
        fifteen.push_back("f" + std::to_string(100 + i) + ".txt");
        m_tree.File("many/" + fifteen.back(), "x");
    }
    // A FIFO among them goes to the program as a name; nothing opens it.
    ASSERT_EQ(::mkfifo(m_tree.Path("many/pipe").c_str(), 0644), 0);
    fifteen.push_back("pipe");
    const std::string editor = MakeRecorder("editor.sh", m_tree.Path("unused"));
    MakeEditorDocument();
    MakePanel(900, 400);
    auto& options = CProgramOptions::GetInstance();

    // Two folders and a file: one size job for the folders, nothing opened.
    ASSERT_TRUE(ListFolder(m_tree.Path("p")));
    // Folders in the selection decide the outcome: although an editor program is set and f.txt is
    // selected too, F3 sums the folders and starts no program for the file.
    Select({"d1", "d2", "f.txt"});
    options.m_strEditProgramPath = Utf8ToWide(editor);
    ASSERT_TRUE(Enabled(33550));
    const uint64_t before = m_doc->m_nJobId;
    ASSERT_TRUE(Command(ID_TOOLS_FILES_MANAGE_VIEW));
    const uint64_t job = m_doc->m_nJobId;
    ASSERT_NE(job, before);
    // The wildcard id would not identify one job, so the lookup below would prove nothing about
    // the job this command started.
    ASSERT_NE(job, CThreadsManager::kAnyJob);
    ThreadInfo* info = CThreadsManager::GetInstance().FindJob(job);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_nType, threadDetectFolderSize);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(m_launched.empty());
    EXPECT_TRUE(m_opened.empty());
    CDataDisplay4Shell* model = Model();
    for (const char* name : {"d1", "d2"})
        EXPECT_EQ(model->GetItemSize(model->GetItemIndex(uint32_t(RowOf(name)))),
                  SumOfFiles(m_tree.Path(std::string("p/") + name)))
            << name;

    // The grab shows both folders' sizes.
    QTest::qWait(50);
    // The short wait before this gives the list time to repaint with the new totals; the picture
    // is taken of the whole panel.
    const QImage image = m_panel->grab().toImage();
    SaveTestImage(image, QStringLiteral("panel-folder-sizes"));
    const int sizeColumn = ViewColumn(QStringLiteral("Size"));
    ASSERT_GE(sizeColumn, 0);
    QAbstractItemView* view = List()->GetView();
    for (const char* name : {"d1", "d2"})
    {
        const QModelIndex cell = view->model()->index(RowOf(name), sizeColumn);
        EXPECT_FALSE(view->model()->data(cell).toString().isEmpty()) << name;
        // A cell's rectangle is relative to the list's viewport while the picture covers the
        // panel, so it is moved into panel coordinates before its pixels are examined.
        const QRect rect = view->visualRect(cell).translated(view->viewport()->mapTo(m_panel, QPoint()));
        // Text drawn on a background gives at least two colours; a cell left blank would give one.
        // This catches totals that reach the model but are not painted.
        EXPECT_GE(ColoursIn(image, rect).size(), 2u) << name;
    }

    // Fifteen files and a program: ten starts, one path each, in its folder.
    ASSERT_TRUE(ListFolder(m_tree.Path("many")));
    Select(fifteen);
    // With several files selected, both keys behave alike: fifteen selected items give ten starts
    // and the other five are left out. Every start carries a single path instead of one call
    // receiving them all.
    for (UINT key : {33550u, 33551u})
    {
        m_launched.clear();
        ASSERT_TRUE(Command(key));
        const std::vector<LaunchCall> starts = Programs();
        ASSERT_EQ(starts.size(), 10u) << key;
        for (const LaunchCall& call : starts)
        {
            EXPECT_EQ(call.path, Utf8ToWide(editor));
            ASSERT_EQ(call.args.size(), 1u);
            EXPECT_EQ(GetPathFolder(call.args[0]), P("many"));
            EXPECT_EQ(call.folder, P("many"));
        }
        EXPECT_TRUE(m_opened.empty());
    }

    // A program setting that names no program: the viewer (F3) or the
    // editor (F4) on the focused item.
    struct Fallback
    {
        std::string setting;
        UINT key;
        PanelOpener opener;
    };
    m_tree.File("plain", "not a program", 0644);
    m_tree.Folder("folder.d");
    // Different ways for the setting to name no usable program: a file without the execute bit, a
    // folder, a FIFO, a relative path and an empty text. In all of them the key falls back
    // quietly, with nothing launched and one opener called.
    const std::vector<Fallback> fallbacks = {
        {m_tree.Path("plain"), 33550, PanelOpener::Viewer},
        {m_tree.Path("folder.d"), 33551, PanelOpener::Editor},
        {m_tree.Path("many/pipe"), 33550, PanelOpener::Viewer},
        {"bin/" + std::string("editor.sh"), 33551, PanelOpener::Editor},
        {"", 33550, PanelOpener::Viewer},
    };
    // Nothing is selected in these cases, so the path handed to the opener has to come from the
    // focused row, here f103.txt.
    Focus(fifteen[3]);
    for (const Fallback& f : fallbacks)
    {
        options.m_strEditProgramPath = Utf8ToWide(f.setting);
        m_launched.clear();
        m_opened.clear();
        m_editorView->commands.clear();
        ASSERT_TRUE(Command(f.key));
        EXPECT_TRUE(m_launched.empty()) << f.setting;
        ASSERT_EQ(m_opened.size(), 1u) << f.setting;
        EXPECT_EQ(m_opened[0].kind, f.opener) << f.setting;
        EXPECT_EQ(m_opened[0].path, P("many/" + fifteen[3])) << f.setting;
        // The editor's view receives one mode command after opening. The viewer expects an empty
        // list, as the scripted opener returns no document for it.
        const std::vector<UINT> modes =
            f.opener == PanelOpener::Editor ? std::vector<UINT>{109} : std::vector<UINT>{};
        EXPECT_EQ(m_editorView->commands, modes) << f.setting;
    }

    // The parent row of "/": the viewer or the editor on "/".
    options.m_strEditProgramPath = Utf8ToWide(editor);
    ASSERT_TRUE(ListFolder("/"));
    Focus("..");
    for (auto [key, opener] : {std::pair{33550u, PanelOpener::Viewer}, std::pair{33551u, PanelOpener::Editor}})
    {
        m_opened.clear();
        // The job id is compared before and after, because treating this row as a folder to be
        // summed would start walking the whole file system.
        const uint64_t last = m_doc->m_nJobId;
        ASSERT_TRUE(Command(key));
        ASSERT_EQ(m_opened.size(), 1u) << key;
        EXPECT_EQ(m_opened[0].kind, opener);
        EXPECT_EQ(m_opened[0].path, WString(u"/"));
        EXPECT_EQ(m_doc->m_nJobId, last) << "no size job";
    }

    // The parent row of an ordinary folder with F4: the panel's attributes
    // command, over the shown location.
    ASSERT_TRUE(ListFolder(m_tree.Path("p")));
    Focus("..");
    m_main.commands.clear();
    m_opened.clear();
    // These seams are global and the replacement below captures a local counter by reference, so
    // the saved set has to go back before this test's variables end.
    const FileOperationSeams saved = GetFileOperationSeams();
    FileOperationSeams seams = saved;
    int attributesAsked = 0;
    // Counts the request and returns false, so the command reaches the attributes step without
    // changing any file.
    seams.changeAttributes = [&](CDataDisplay4Shell&, const SelectedBlocks&)
    {
        ++attributesAsked;
        return false;
    };
    SetFileOperationSeams(seams);
    ASSERT_TRUE(Command(ID_VIEWER_TOGGLE_HEX));
    SetFileOperationSeams(saved);
    EXPECT_EQ(attributesAsked, 1);
    EXPECT_EQ(std::count(m_main.commands.begin(), m_main.commands.end(), 33315u), 0);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(m_launched.empty());
}

// A listing made without times and sizes (the option off, or a settings
// file without its key) still shows the totals F3 sums for its folders.
TEST_F(PanelOpenCommands, FolderSizesShowInAListingWithoutSizes)
{
    MakeSizeFolders();
    MakePanel(900, 400);
    struct NotCollected
    {
        // Remembers the option and restores it in the destructor, which also runs when an ASSERT
        // leaves the test early. The reference must stay declared before the copy, since members
        // are initialised in declaration order and the copy reads through it.
        int32_t& flag;
        int32_t kept = flag;
        ~NotCollected() { flag = kept; }
    } notCollected{CProgramOptions::GetInstance().m_bSearchCollectTimeSize};
    // Switched off before the folder is listed, because the option acts while the listing is made.
    notCollected.flag = 0;
    ASSERT_TRUE(ListFolder(m_tree.Path("p")));
    const int sizeColumn = ViewColumn(QStringLiteral("Size"));
    ASSERT_GE(sizeColumn, 0);
    QAbstractItemModel* cells = List()->GetView()->model();
    const auto sizeText = [&](const char* name)
    { return cells->data(cells->index(RowOf(name), sizeColumn)).toString(); };
    EXPECT_EQ(sizeText("d1"), QString());
    // A file shows its size even with the option off: the text "file" is four bytes. The folder's
    // cell above stays empty until F3 has summed it.
    EXPECT_EQ(sizeText("f.txt"), QStringLiteral("4"));

    Select({"d1", "d2"});
    ASSERT_TRUE(Command(ID_TOOLS_FILES_MANAGE_VIEW));
    ASSERT_TRUE(WaitIdle());
    CDataDisplay4Shell* model = Model();
    for (const char* name : {"d1", "d2"})
        EXPECT_EQ(model->GetItemSize(model->GetItemIndex(uint32_t(RowOf(name)))),
                  SumOfFiles(m_tree.Path(std::string("p/") + name)))
            << name;
    // 3,345 bytes are about 3.27 KB and show as "3 KB". The 77 bytes of d2 stay below one KB and
    // show as a bare number.
    EXPECT_EQ(sizeText("d1"), QStringLiteral("3 KB"));
    EXPECT_EQ(sizeText("d2"), QStringLiteral("77"));
    EXPECT_EQ(sizeText("f.txt"), QStringLiteral("4"));

    // A new listing of the folder starts without them.
    ASSERT_TRUE(ListFolder(m_tree.Path("p/d1")));
    ASSERT_TRUE(ListFolder(m_tree.Path("p")));
    EXPECT_EQ(sizeText("d1"), QString());
}

TEST_F(PanelOpenCommands, TenThousandSelectedFilesStartTheProgramTenTimes)
{
    m_tree.Folder("big");
    for (int i = 0; i < 10000; ++i)
        m_tree.File("big/f" + std::to_string(i), "");
    // A device among them (where this machine lets us make one) is only a
    // name given to the program.
    const bool device = ::mknod(m_tree.Path("big/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const std::string editor = MakeRecorder("editor.sh", m_tree.Path("unused"));
    CProgramOptions::GetInstance().m_strEditProgramPath = Utf8ToWide(editor);
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("big")));
    // One half-open block covers the entire list except row 0, the parent row, so all the items
    // are selected without naming them one by one.
    List()->SetSelectedBlocks({{1, Model()->GetItemCount()}});
    ASSERT_TRUE(Command(ID_TOOLS_FILES_MANAGE_VIEW));
    const std::vector<LaunchCall> starts = Programs();
    ASSERT_EQ(starts.size(), 10u);
    std::set<WString> distinct;
    for (const LaunchCall& call : starts)
    {
        ASSERT_EQ(call.args.size(), 1u);
        distinct.insert(call.args[0]);
    }
    // The count alone would also pass if one file were started ten times; ten different paths rule
    // that out.
    EXPECT_EQ(distinct.size(), 10u) << "a file was started twice";
    EXPECT_TRUE(m_opened.empty());
    if (device)
        ::unlink(m_tree.Path("big/null").c_str());
}

TEST_F(PanelOpenCommands, OpenersTakeTheFocusedItemOrTheLocation)
{
    m_tree.Folder("p/x.eml");
    m_tree.File("p/a.EML", "From: a\n");
    m_tree.File("p/eml", "x");
    m_tree.File("p/t.txt", "x");
    MakeEditorDocument();
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("p")));

    // One key press: the focused item, the command, the modifier keys held, the opener expected
    // and the mode commands expected at the editor's view.
    struct Case
    {
        std::string item;
        UINT command;
        BYTE modifiers;
        PanelOpener opener;
        std::vector<UINT> modes;
    };
    // The same id leads to different openers depending on the held keys: 33550 with Shift goes to
    // the table opener and 33551 with Ctrl+Shift to the editor in another mode than the plain
    // editor command. For ".." the expected path is the shown folder itself.
    const std::vector<Case> cases = {
        {"t.txt", 33052, 0, PanelOpener::Viewer, {}},
        {"..", 33052, 0, PanelOpener::Viewer, {}},
        {"t.txt", 33053, 0, PanelOpener::Editor, {109}},
        {"..", 33053, 0, PanelOpener::Editor, {109}},
        // Ctrl+Shift+F4 arrives as F4 with the keys held.
        {"t.txt", 33551, FCONTROL | FSHIFT, PanelOpener::Editor, {115}},
        {"..", 33551, FCONTROL | FSHIFT, PanelOpener::Editor, {115}},
        {"t.txt", 33550, FSHIFT, PanelOpener::Table, {}},
        {"a.EML", 33658, 0, PanelOpener::Email, {}},
    };
    for (const Case& c : cases)
    {
        Focus(c.item);
        m_opened.clear();
        m_editorView->commands.clear();
        g_heldModifiers = c.modifiers;
        ASSERT_TRUE(Command(c.command)) << c.item << " " << c.command;
        // The modifiers are a global that stays set until changed, so they are cleared at once;
        // otherwise the next case would run as if the keys were still down.
        g_heldModifiers = 0;
        ASSERT_EQ(m_opened.size(), 1u) << c.item << " " << c.command;
        EXPECT_EQ(m_opened[0].kind, c.opener) << c.item << " " << c.command;
        EXPECT_EQ(m_opened[0].path, c.item == ".." ? P("p") : P("p/" + c.item));
        EXPECT_EQ(m_editorView->commands, c.modes) << c.item << " " << c.command;
    }

    // The e-mail Open on the parent row opens nothing; Shift+F3 there asks
    // for a table file, starting in the shown folder, and opens the one
    // chosen (nothing when none is).
    Focus("..");
    m_opened.clear();
    ASSERT_TRUE(Command(ID_TOOLS_EMAILS_OPEN));
    EXPECT_TRUE(m_opened.empty());
    std::vector<WString> asked;
    // Captured by reference below, so assigning a new value between key presses changes what the
    // scripted file dialog returns.
    WString answer = P("p/t.txt");
    m_panel->Seams().askTableFile = [&](const WString& folder)
    {
        asked.push_back(folder);
        return answer;
    };
    // The first round picks a file and the second returns an empty path, which stands for a dialog
    // closed without a choice. Both rounds must ask, as the folder list checked afterwards has two
    // entries.
    for (const WString& chosen : {P("p/t.txt"), WString()})
    {
        answer = chosen;
        m_opened.clear();
        g_heldModifiers = FSHIFT;
        ASSERT_TRUE(Command(ID_TOOLS_FILES_MANAGE_VIEW));
        g_heldModifiers = 0;
        ASSERT_EQ(m_opened.size(), chosen.empty() ? 0u : 1u);
        if (!chosen.empty())
        {
            EXPECT_EQ(m_opened[0].kind, PanelOpener::Table);
            EXPECT_EQ(m_opened[0].path, chosen);
        }
    }
    EXPECT_EQ(asked, (std::vector<WString>{P("p"), P("p")}));

    // The e-mail Open is offered for ".eml" files only.
    struct Rule
    {
        std::string item;
        bool enabled;
    };
    // The extension counts regardless of case, but it is not enough alone: x.eml is a folder and
    // stays disabled, and a file called just "eml" has no extension.
    for (const Rule& r : std::vector<Rule>{{"x.eml", false}, {"..", false}, {"a.EML", true}, {"eml", false}})
    {
        Focus(r.item);
        EXPECT_EQ(Enabled(33658), r.enabled) << r.item;
    }

    // View > Console opens the console in the shown folder.
    m_opened.clear();
    // The focus is still on the file "eml" from the loop above, so getting "p" here shows that the
    // console takes the shown folder and ignores the focused item.
    ASSERT_TRUE(Command(ID_VIEW_CONSOLE));
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].kind, PanelOpener::Console);
    EXPECT_EQ(m_opened[0].path, P("p"));

    // Without openers of their own the document manager's answer nothing
    // here: the commands end quietly.
    m_panel->Seams().openDocument = nullptr;
    Focus("t.txt");
    for (UINT id : {33052u, 33053u, 33396u, 33658u})
        EXPECT_TRUE(Command(id)) << id;
    // Shift with F3 and Ctrl+Shift with F4 take the table and editor routes, so those meet the
    // missing opener too. The check is simply that the panel still reports them as handled.
    g_heldModifiers = FSHIFT;
    EXPECT_TRUE(Command(ID_TOOLS_FILES_MANAGE_VIEW));
    g_heldModifiers = FCONTROL | FSHIFT;
    EXPECT_TRUE(Command(ID_VIEWER_TOGGLE_HEX));
    g_heldModifiers = 0;
}

TEST_F(PanelOpenCommands, ProgramsGetEachPathAsOneArgumentInTheFilesFolder)
{
    // The name holds a command substitution, both kinds of quotes, a newline and a semicolon. It
    // must arrive as one argument with its bytes unchanged, which fails if a shell or a splitter
    // touches it on the way.
    const std::string odd = "a $(touch x) \"q\" 'b'\nc;d";
    m_tree.Folder("p/sub");
    for (const std::string name : {"1.txt", "2.txt", "3.txt"})
        m_tree.File("p/" + name, name);
    m_tree.File("p/" + odd, "odd");
    const std::string out = m_tree.Path("record");
    m_tree.Folder("tools");
    const std::string program = MakeRecorder("tools/rec.sh", out);
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("p")));
    // Replaces the recording start with the real one on this panel, so the recorder script
    // actually runs and reports what it received.
    m_panel->Seams().launcher.startProgram = &StartDetachedProgram;
    auto& options = CProgramOptions::GetInstance();
    options.m_strEditProgramPath = Utf8ToWide(program);
    options.m_strDiffProgramPath = Utf8ToWide(program);
    EXPECT_TRUE(Enabled(33241));
    EXPECT_TRUE(Enabled(33242));

    struct Case
    {
        std::vector<std::string> selected;
        UINT command;
        std::vector<std::string> args;
    };
    // The compare command passes the first two of three selected files in a single start, while
    // 33241 passes just the first of two. The odd name goes through both 33241 and the F3 command.
    const std::vector<Case> cases = {
        {{"1.txt", "2.txt", "3.txt"}, 33242, {m_tree.Path("p/1.txt"), m_tree.Path("p/2.txt")}},
        {{"2.txt", "3.txt"}, 33241, {m_tree.Path("p/2.txt")}},
        {{odd}, 33241, {m_tree.Path("p/" + odd)}},
        {{odd}, 33550, {m_tree.Path("p/" + odd)}},
    };
    for (const Case& c : cases)
    {
        Select(c.selected);
        ASSERT_TRUE(Command(c.command)) << c.command;
        std::vector<std::string> args;
        std::string folder;
        ASSERT_TRUE(ReadRecord(out, args, folder)) << c.command;
        EXPECT_EQ(args, c.args) << c.command;
        EXPECT_EQ(folder, m_tree.Path("p")) << c.command;
    }
    // Had a shell expanded the name, its "touch x" would have left a file in p, the folder the
    // program starts in.
    EXPECT_FALSE(m_tree.Exists("p/x"));
    EXPECT_FALSE(m_tree.Exists("x"));

    // An empty compare program starts nothing: no start is even tried (the
    // command has returned, and a start is made before it returns).
    int starts = 0;
    // Counts the starts and still passes them on to the real function, so the same hook serves the
    // check for none and the check for one.
    m_panel->Seams().launcher.startProgram =
        [&starts](const WString& program, const std::vector<WString>& args, const WString& folder)
    {
        ++starts;
        return StartDetachedProgram(program, args, folder);
    };
    options.m_strDiffProgramPath.clear();
    Select({"1.txt", "2.txt"});
    ASSERT_TRUE(Command(ID_TOOLS_START_EXTERNAL_COMPARE));
    EXPECT_EQ(starts, 0);
    // The same command with the program set again starts it.
    options.m_strDiffProgramPath = Utf8ToWide(program);
    ASSERT_TRUE(Command(ID_TOOLS_START_EXTERNAL_COMPARE));
    // Seeing the counter reach one proves the hook is on this command's path, which gives the zero
    // above its meaning.
    EXPECT_EQ(starts, 1);
    std::vector<std::string> args;
    std::string folder;
    ASSERT_TRUE(ReadRecord(out, args, folder));
    EXPECT_EQ(args, (std::vector<std::string>{m_tree.Path("p/1.txt"), m_tree.Path("p/2.txt")}));
}

TEST_F(PanelOpenCommands, ConsoleStartsInTheItemsFolder)
{
    m_tree.Folder("p/sub");
    // The literal is split because a hex escape takes in all the hex digits after it, and the E of
    // "ELF" is one. The file is the four magic bytes plus 60 zeros, 64 bytes in all, with the
    // execute bit set.
    m_tree.File("p/elf", std::string("\x7f" "ELF", 4) + std::string(60, '\0'), 0755);
    m_tree.File("p/script", "#!/bin/sh\nexit 0\n", 0755);
    m_tree.File("p/text.txt", "text", 0644);
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("p")));
    CProgramOptions::GetInstance().m_strConsoleProgramPath = u"/bin/sh";
    EXPECT_TRUE(Enabled(33240));
    const WString terminal = u"/usr/bin/x-terminal-emulator";
    struct Case
    {
        std::string item;
        bool selected;
        std::vector<WString> args;
        WString folder;
    };
    // An executable file is itself handed to the terminal after "-e"; anything else gets the shell
    // from the console setting. The working folder is the file's own folder, the selected folder
    // itself, or the shown folder for the parent row.
    const std::vector<Case> cases = {
        {"elf", false, {u"-e", P("p/elf")}, P("p")},
        {"script", true, {u"-e", P("p/script")}, P("p")},
        {"text.txt", false, {u"-e", u"/bin/sh"}, P("p")},
        {"sub", true, {u"-e", u"/bin/sh"}, P("p/sub")},
        {"..", false, {u"-e", u"/bin/sh"}, P("p")},
    };
    for (const Case& c : cases)
    {
        if (c.selected)
        {
            // The selection wins over the focused row.
            Select({c.item});
            // Moves the focus to a plain text file after selecting. If the focus were used,
            // "script" would give the shell instead of the script, and "sub" would start in p.
            m_panel->SetFocusedItemNumber(RowOf("text.txt"));
        }
        else
            Focus(c.item);
        m_launched.clear();
        ASSERT_TRUE(Command(ID_TOOLS_START_EXTERNAL_CONSOLE)) << c.item;
        const std::vector<LaunchCall> starts = Programs();
        ASSERT_EQ(starts.size(), 1u) << c.item;
        EXPECT_EQ(starts[0].path, terminal) << c.item;
        EXPECT_EQ(starts[0].args, c.args) << c.item;
        EXPECT_EQ(starts[0].folder, c.folder) << c.item;
    }

    // Without a terminal a shell cannot start: a log line, nothing started.
    m_panel->Seams().launcher.terminal = [] { return WString(); };
    Focus("text.txt");
    m_launched.clear();
    ASSERT_TRUE(Command(ID_TOOLS_START_EXTERNAL_CONSOLE));
    EXPECT_TRUE(m_launched.empty());
}

// An external command run on the focused item gets its path byte for byte,
// run as a program or through the shell; nothing in the name runs.
TEST_F(PanelOpenCommands, AnExternalCommandGetsTheFocusedPathAsItIs)
{
    // Blanks, a semicolon, two forms of command substitution and unbalanced quotes, each of which
    // a shell would act on if the name were pasted into a command line unquoted.
    const std::string name = "a b; $(touch pwned) `touch pwned` 'q\".txt";
    m_tree.Folder("p");
    m_tree.File("p/" + name, "x");
    const std::string out = m_tree.Path("record");
    const std::string recorder = MakeRecorder("recorder.sh", out);
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("p")));
    auto& commands = CProgramOptions::GetInstance().m_vecExternalCommands;
    const std::vector<ExternalCommand> before = commands;
    for (const uint8_t shell : {0, 1})
    {
        SCOPED_TRACE(shell ? "through the shell" : "as a program");
        ExternalCommand command;
        command.m_strTitle = u"record";
        command.m_strCommand = Utf8ToWide(recorder);
        // The first placeholder stands bare and the second inside double quotes. Both must come
        // through as exactly one argument each, so the blanks in the name must not split the bare
        // one, with or without the shell.
        command.m_strArguments = u"${FullName} \"${Name}\"";
        command.m_strStartFolder = P("p");
        command.m_bRunThroughShell = shell;
        // The list is replaced by this single entry, so the first external-command id runs it.
        commands = {command};
        Focus(name);
        ASSERT_TRUE(Command(ID_EXTERNAL_FIRST));
        std::vector<std::string> args;
        std::string folder;
        ASSERT_TRUE(ReadRecord(out, args, folder));
        EXPECT_EQ(args, (std::vector<std::string>{m_tree.Path("p/" + name), name}));
    }
    commands = before;
    EXPECT_FALSE(m_tree.Exists("p/pwned"));
    EXPECT_FALSE(m_tree.Exists("pwned"));
}

TEST_F(PanelOpenCommands, ExternalCommandsAndAddingItems)
{
    m_tree.Folder("p/sub");
    m_tree.File("p/tool.sh", "#!/bin/sh\n", 0755);
    const std::string out = m_tree.Path("ran");
    m_tree.File("run.sh", "#!/bin/sh\npwd > '" + out + "'\n", 0755);
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("p")));
    auto& commands = CProgramOptions::GetInstance().m_vecExternalCommands;
    // Emptied first so that the entry added below is the first one and the other ids tried lie
    // beyond the end of the list.
    commands.clear();
    ExternalCommand run;
    run.m_strTitle = u"run";
    run.m_strCommand = Utf8ToWide(m_tree.Path("run.sh"));
    run.m_strStartFolder = P("p/sub");
    commands.push_back(run);

    // Ids past the list do nothing; the first entry runs. Every start is
    // logged as it is made, before the command returns: one start in all.
    Focus("tool.sh");
    LogCollector log;
    // Counts the log lines that introduce a start, whether made directly or through a shell, so a
    // start by either route is noticed.
    const auto starts = [&log]
    {
        return std::count_if(log.lines.begin(), log.lines.end(),
                             [](const std::string& line)
                             { return line == "New process:" || line == "Shell:"; });
    };
    for (UINT id : {35052u, 35101u})
        ASSERT_TRUE(Command(id));
    EXPECT_EQ(starts(), 0);
    ASSERT_TRUE(Command(ID_EXTERNAL_FIRST));
    EXPECT_EQ(starts(), 1);
    // The log shows that a start was made; this file shows that the script really ran. It runs on
    // its own after the command returns, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_tree.Exists("ran"); }, 30000));

    // Ctrl+Shift+F12 offers the item prefilled; OK adds it and tells the
    // main window.
    struct Case
    {
        std::string item;
        WString command;
        WString folder;
        bool accept;
    };
    // A file is offered with its containing folder as start folder, a folder with itself, and the
    // parent row with the shown folder for both values. The last case repeats the first but
    // cancels the dialog.
    const std::vector<Case> cases = {
        {"tool.sh", P("p/tool.sh"), P("p"), true},
        {"sub", P("p/sub"), P("p/sub"), true},
        {"..", P("p"), P("p"), true},
        {"tool.sh", P("p/tool.sh"), P("p"), false},
    };
    for (const Case& c : cases)
    {
        Focus(c.item);
        m_acceptCommand = c.accept;
        m_main.notifies.clear();
        const size_t before = commands.size();
        // Reset before each key press, so a case in which the dialog is not shown cannot pass on
        // values left by the one before.
        m_offeredCommand = ExternalCommand();
        g_heldModifiers = FCONTROL | FSHIFT;
        // The function-key ids count from zero, so adding 11 gives F12.
        ASSERT_TRUE(Command(ID_FKEY_FIRST + 11)) << c.item;
        g_heldModifiers = 0;
        EXPECT_EQ(m_offeredCommand.m_strCommand, c.command) << c.item;
        EXPECT_EQ(m_offeredCommand.m_strTitle, ExtractFileTitle(c.command)) << c.item;
        EXPECT_EQ(m_offeredCommand.m_strStartFolder, c.folder) << c.item;
        EXPECT_TRUE(m_offeredCommand.m_strArguments.empty());
        EXPECT_FALSE(m_offeredCommand.m_bRunThroughShell || m_offeredCommand.m_bKeepShellWindow ||
                     m_offeredCommand.m_bCloseShellWindow);
        // Accepting must notify the main window exactly once; a repeated notice would fail the
        // accepted cases just as a missing one would.
        const bool notified =
            std::count(m_main.notifies.begin(), m_main.notifies.end(), 1144u) == 1;
        EXPECT_EQ(notified, c.accept) << c.item;
        ASSERT_EQ(commands.size(), before + (c.accept ? 1 : 0)) << c.item;
        if (c.accept)
        {
            EXPECT_EQ(commands.back().m_strCommand, c.command);
        }
    }
}

TEST_F(PanelOpenCommands, DriveButtonsAndProperties)
{
    m_tree.Folder("p/sub");
    m_tree.File("p/sub/in.txt", "x");
    m_tree.File("p/a b.txt", "x");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("p")));
    auto& drives = CProgramOptions::GetInstance().m_vecDrives;
    // Three kinds of entry, by offset from the first drive id: an empty one at 0, an existing
    // folder at 1 and a path that does not exist at 2.
    drives = {u"", P("p/sub"), P("gone")};

    // Empty entries and ids past the list do nothing.
    for (UINT id : {35151u, 35154u, 35201u})
    {
        m_main.paths1127.clear();
        ASSERT_TRUE(Command(id));
        EXPECT_TRUE(m_main.paths1127.empty()) << id;
    }
    // Nor does anything happen without a main window.
    SetMainWindowHandle(nullptr);
    ASSERT_TRUE(Command(ID_DRIVE_FIRST + 1));
    // The handle goes back before the check, because the drive commands that follow need the main
    // window to receive their path.
    SetMainWindowHandle(m_main.handle);
    EXPECT_TRUE(m_main.paths1127.empty());
    // An entry opens its mount point in the panel.
    ASSERT_TRUE(Command(ID_DRIVE_FIRST + 1));
    ASSERT_EQ(m_main.paths1127.size(), 1u);
    EXPECT_EQ(m_main.paths1127[0], P("p/sub"));
    ASSERT_TRUE(WaitIdle());
    // Row 0 is the parent row and -1 means not found, so a value above zero means in.txt is
    // listed. That file exists only in p/sub, which shows the panel really moved there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return RowOf("in.txt") > 0; }, 30000));
    // An entry that no longer exists ends without harm.
    ASSERT_TRUE(Command(ID_DRIVE_FIRST + 2));
    EXPECT_TRUE(WaitIdle());

    // Alt+Enter: the desktop gets the item's URI; the parent row gives the
    // shown folder.
    ASSERT_TRUE(ListFolder(m_tree.Path("p")));
    Focus("a b.txt");
    ASSERT_TRUE(Command(ID_TOOLS_FILES_MANAGE_SHOW_PROPERTIES));
    Focus("..");
    ASSERT_TRUE(Command(ID_TOOLS_FILES_MANAGE_SHOW_PROPERTIES));
    ASSERT_EQ(m_propertyUris.size(), 2u);
    // The blank in "a b.txt" must be written as %20 while the slashes stay. The rest of the path
    // is compared as it stands, so this holds while the test tree's own path contains nothing that
    // needs escaping.
    EXPECT_EQ(m_propertyUris[0], u"file://" + Utf8ToWide(m_tree.Path("p/a%20b.txt")));
    EXPECT_EQ(m_propertyUris[1], u"file://" + P("p"));
}
} // namespace
