// The panel's create, rename and open-archive commands over real folders,
// stream lists and an FTP folder: the names come from a scripted dialog,
// questions from a scripted message box and error prompt, and the editor
// opener records what it was given.
#include "tests/filemanager/panel/PanelFixture.h"

#include "base/ErrorPrompt.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "platform/CommandIds.h"
#include "platform/FileFaults.h"
#include "platform/Utf8.h"
#include "tests/support/FtpServer.h"

#include <QTest>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>

namespace
{
// Reads the raw bytes to the end. A file that cannot be opened gives an empty string, just as an
// empty file does, so a test that cares about the difference must also ask whether the file
// exists.
std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the commands without real dialogs. Each name question takes the next entry of m_names, each
// message box gets m_boxAnswer, and the editor opener only notes the path. What was asked, shown
// and opened piles up over a whole test, so a test either clears the records or counts on from the
// earlier total.
class PanelCreateCommands : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        m_old = GetFileOperationSeams();
        // A copy of the current seams, so the ones not replaced below keep working as they did.
        FileOperationSeams seams = m_old;
        seams.askName = [this](NameDialogKind kind, WString& name)
        {
            // Noted before the name is overwritten, so the record holds what the dialog offered,
            // not what was answered.
            m_asked.push_back({kind, WideToUtf8(name)});
            // An empty queue stands for Cancel. A queue holding "" is a different case: the dialog
            // is confirmed with an empty name.
            if (m_names.empty())
                return false;
            name = Utf8ToWide(m_names.front());
            m_names.pop_front();
            return true;
        };
        seams.messageBox = [this](const WString& text, const WString&, unsigned)
        {
            m_boxes.push_back(WideToUtf8(text));
            return m_boxAnswer;
        };
        seams.openInEditor = [this](const WString& path)
        { m_edited.push_back(WideToUtf8(path)); };
        SetFileOperationSeams(seams);
    }
    void TearDown() override
    {
        // The scripted seams capture this object, so they must be gone before it is destroyed; a
        // later call through them would reach a dead fixture.
        SetFileOperationSeams(m_old);
        PanelFixture::TearDown();
    }

    // The result says whether the panel handled the command, not whether anything was made: it is
    // true for a cancelled dialog and a failed creation too.
    bool Command(UINT id) { return m_panel->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }

    FileOperationSeams m_old;
    std::deque<std::string> m_names;
    std::vector<std::pair<NameDialogKind, std::string>> m_asked;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_edited;
    int m_boxAnswer = IDOK;
};

TEST_F(PanelCreateCommands, NewFileInAFolderAndAStreamList)
{
    m_tree.Folder("d");
    m_tree.File("d/f.txt", "x");
    MakePanel();
    struct Case
    {
        const char* what;
        std::string listed;
        const char* name;
        std::string made;
        // The path to select can differ from the path made. A stream is made as "f.txt:note", but
        // its row is looked for as "f.txt/note".
        std::string selectAfter;
        bool stream;
    };
    const Case cases[] = {
        {"a file in a folder", m_tree.Path("d"), "new.txt", m_tree.Path("d/new.txt"),
         m_tree.Path("d/new.txt"), false},
        {"a stream in a stream list", m_tree.Path("d/f.txt") + ":", "note",
         m_tree.Path("d/f.txt") + ":note", m_tree.Path("d/f.txt/note"), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Skipping leaves the whole test, not just this round, so the stream case stands last,
        // after the folder case has run.
        if (c.stream && !m_tree.SupportsStreams())
            GTEST_SKIP() << "no user extended attributes here";
        ASSERT_TRUE(ListFolder(c.listed));
        m_names = {c.name};
        // Emptied each round because the check below compares the whole record with a single path.
        m_edited.clear();
        ASSERT_TRUE(Command(ID_FILE_NEW_FILE));
        if (c.stream)
            EXPECT_TRUE(m_tree.HasStream("d/f.txt", "note"));
        else
            EXPECT_TRUE(m_tree.Exists("d/new.txt"));
        EXPECT_EQ(m_edited, std::vector<std::string>{c.made}) << "opened in the editor";
        EXPECT_EQ(WideToUtf8(m_panel->GetSelectAfterPath()), c.selectAfter);
    }
}

TEST_F(PanelCreateCommands, ReplaceQuestionBadNamesAndAFullDisk)
{
    m_tree.Folder("d");
    m_tree.File("d/f.txt", "keep me");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));

    // Cancel keeps the file, OK empties it.
    m_boxAnswer = IDCANCEL;
    // The same name is given twice, so the answer to the question is the one thing that decides
    // between keeping "keep me" and emptying the file.
    m_names = {"f.txt"};
    ASSERT_TRUE(Command(ID_TOOLS_FILES_MANAGE_EDIT_NEW_FILE));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find(" exist. Replace?"), std::string::npos) << m_boxes[0];
    EXPECT_EQ(Content(m_tree.Path("d/f.txt")), "keep me");
    EXPECT_TRUE(m_edited.empty());
    m_boxAnswer = IDOK;
    m_names = {"f.txt"};
    ASSERT_TRUE(Command(ID_FILE_NEW_FILE));
    EXPECT_EQ(Content(m_tree.Path("d/f.txt")), "");
    // The total stays at 1 from here on; the later checks of the same number show that neither the
    // failure nor the empty answers opened an editor.
    EXPECT_EQ(m_edited.size(), 1u);

    // A full disk: the box says the file cannot be made and why; no editor,
    // nothing made.
    ScriptedErrorPrompt prompt({IDOK});
    ScopedErrorPrompt scoped(&prompt);
    {
        // Only opening a name that ends in "big" is refused; 0 lets every other operation through.
        // The fault ends with this block, so the checks after it see the real disk.
        ScopedFileFault fault([](FileOp op, std::string_view name)
                              { return op == FileOp::Open && name.ends_with("big") ? ENOSPC : 0; });
        m_names = {"big"};
        ASSERT_TRUE(Command(ID_FILE_NEW_FILE));
    }
    // One request and no more: after OK the creation is given up, not tried again.
    ASSERT_EQ(prompt.GetRequestCount(), 1u);
    EXPECT_EQ(prompt.GetRequests()[0].operation, u"CreateFile");
    EXPECT_NE(WideToUtf8(prompt.GetRequests()[0].text).find("Cannot open"), std::string::npos);
    EXPECT_NE(WideToUtf8(prompt.GetRequests()[0].text).find("No space left on device"),
              std::string::npos);
    EXPECT_FALSE(m_tree.Exists("d/big"));
    EXPECT_EQ(m_edited.size(), 1u);

    // Cancel and an empty name do nothing.
    m_names = {""};
    ASSERT_TRUE(Command(ID_FILE_NEW_FILE));
    m_names.clear();
    ASSERT_TRUE(Command(ID_FILE_NEW_FOLDER));
    EXPECT_EQ(m_edited.size(), 1u);
}

TEST_F(PanelCreateCommands, NewFolderChainsAndSelectsTheFirstStep)
{
    m_tree.Folder("d");
    m_tree.File("d/f.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    m_names = {"a/b"};
    ASSERT_TRUE(Command(ID_FILE_NEW_FOLDER));
    EXPECT_TRUE(m_tree.Exists("d/a/b"));
    // The listed folder shows "a" and not "a/b", so the first level of the chain is the one that
    // can be selected.
    EXPECT_EQ(WideToUtf8(m_panel->GetSelectAfterPath()), m_tree.Path("d/a"));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].first, NameDialogKind::NewFolder);
}

// A chain that cannot be made whole leaves nothing of it: the levels made
// are removed again, folders that were there stay with what they hold.
TEST_F(PanelCreateCommands, NewFolderChainThatFailsLeavesNothingHalfMade)
{
    m_tree.Folder("d/had");
    m_tree.File("d/had/keep.txt", "k");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    struct Case
    {
        std::string name;
        std::string failingLevel; // the level the disk refuses; "" none
        // The topmost new level is enough to check, since nothing can remain below a missing
        // folder. For "had/y/z" that is "d/had/y", because "d/had" was there before.
        std::vector<std::string> absent;
    } cases[] = {
        // The disk fills up at the third level.
        {"x/y/z", "/d/x/y/z", {"d/x"}},
        {"had/y/z", "/d/had/y/z", {"d/had/y"}},
        // A level name too long for the file system, refused for real.
        {"p/q/" + std::string(300, 'n'), "", {"d/p"}},
    };
    for (const Case& c : cases)
    {
        ScriptedErrorPrompt prompt({IDOK});
        ScopedErrorPrompt scoped(&prompt);
        {
            const std::string failing = c.failingLevel;
            ScopedFileFault fault(
                [failing](FileOp op, std::string_view name)
                {
                    // Every name ends with an empty string, so without the empty check the last
                    // case would be refused at its first level, not by the file system's own name
                    // limit. With "/d/x/y/z" the folders "d/x" and "d/x/y" pass and only the third
                    // level gets ENOSPC, which leaves two folders to take back.
                    return op == FileOp::MakeFolder && !failing.empty() && name.ends_with(failing)
                               ? ENOSPC
                               : 0;
                });
            m_names = {c.name};
            ASSERT_TRUE(Command(ID_FILE_NEW_FOLDER)) << c.name;
        }
        // The whole chain raises one question, however many levels had to be removed again.
        ASSERT_EQ(prompt.GetRequestCount(), 1u) << c.name;
        EXPECT_EQ(prompt.GetRequests()[0].text.rfind(u"Cannot create the folder '", 0), 0u)
            << c.name;
        // The system's reason follows the quoted path.
        EXPECT_NE(prompt.GetRequests()[0].text.find(u"': "), WString::npos) << c.name;
        for (const std::string& gone : c.absent)
            EXPECT_FALSE(m_tree.Exists(gone)) << c.name << ": " << gone;
        // Checked after each case, so undoing a chain may not touch a folder that was there first,
        // even when the chain ran through it.
        EXPECT_EQ(Content(m_tree.Path("d/had/keep.txt")), "k") << c.name;
    }
}

TEST_F(PanelCreateCommands, RenameNeverReplacesAndTheRowFollowsTheDisk)
{
    m_tree.Folder("d");
    m_tree.File("d/a.txt", "A");
    m_tree.File("d/b.txt", "B");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    m_panel->SetFocusedItemNumber(RowOf("a.txt"));
    const int32_t row = RowOf("a.txt");
    CDataDisplay4Shell* model = Model();
    // The item's index in the model is kept, not only its row, so the later path checks look at
    // the same item even if the rename moves it to another row.
    const uint32_t position = model->GetItemIndex(uint32_t(row));

    // Onto an existing name: the box names both and the reason; Ignore keeps both files
    // and the row.
    ScriptedErrorPrompt prompt({IDIGNORE});
    {
        ScopedErrorPrompt scoped(&prompt);
        m_names = {"b.txt"};
        ASSERT_TRUE(Command(ID_TOOLS_FILES_MANAGE_RENAME));
    }
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].second, "a.txt") << "the dialog offers the name";
    ASSERT_EQ(prompt.GetRequestCount(), 1u);
    EXPECT_EQ(prompt.GetRequests()[0].operation, u"MoveFile");
    // The text is compared whole, so the order of the two paths and the system's reason at the end
    // are both fixed.
    EXPECT_EQ(prompt.GetRequests()[0].text, u"Cannot move '" + Utf8ToWide(m_tree.Path("d/a.txt")) +
                                                u"' to '" + Utf8ToWide(m_tree.Path("d/b.txt")) +
                                                u"': File exists");
    EXPECT_EQ(Content(m_tree.Path("d/a.txt")), "A");
    EXPECT_EQ(Content(m_tree.Path("d/b.txt")), "B");
    EXPECT_EQ(WideToUtf8(model->GetItemPath(position)), m_tree.Path("d/a.txt"));

    // Retry succeeds once the name is free.
    ScriptedErrorPrompt retry({IDRETRY});
    {
        ScopedErrorPrompt scoped(&retry);
        // The fault plays the user as well. On the first rename "d/c.txt" exists, so it is deleted
        // and EEXIST is returned; the prompt answers Retry; on the second rename the file is gone,
        // 0 is returned and the real rename goes ahead.
        ScopedFileFault fault(
            [this](FileOp op, std::string_view)
            {
                if (op != FileOp::Rename)
                    return 0;
                // The first attempt finds the name taken; the user frees it.
                if (m_tree.Exists("d/c.txt"))
                {
                    std::remove(m_tree.Path("d/c.txt").c_str());
                    return EEXIST;
                }
                return 0;
            });
        m_tree.File("d/c.txt", "C");
        m_names = {"x/c.txt"}; // only the part after the last '/'
        ASSERT_TRUE(Command(ID_TOOLS_FILES_MANAGE_RENAME));
    }
    EXPECT_EQ(retry.GetRequestCount(), 1u);
    // The content tells the files apart: "A" means that a.txt was moved here, while the file
    // holding "C" was deleted by the fault.
    EXPECT_EQ(Content(m_tree.Path("d/c.txt")), "A");
    EXPECT_FALSE(m_tree.Exists("d/a.txt"));
    EXPECT_EQ(WideToUtf8(model->GetItemPath(position)), m_tree.Path("d/c.txt"));
}

TEST_F(PanelCreateCommands, OpenArchiveOfATextFileAndAZip)
{
    m_tree.Folder("d");
    m_tree.File("d/plain.txt", "not an archive");
    m_tree.Folder("src");
    m_tree.File("src/inner.txt", "inside");
    const std::string zip = m_tree.Path("d/pack.zip");
    // Packing from inside "src" stores the entry as plain "inner.txt", so it stands at the top
    // level of the archive, where the last check looks for it.
    const std::string command =
        "cd '" + m_tree.Path("src") + "' && 7z a -tzip '" + zip + "' inner.txt >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "7z is missing";
    MakePanel();
    // The seam belongs to the panel, so it can be set only once the panel exists, and must be set
    // before the first archive command.
    m_panel->Seams().tryOpenArchive = TryOpenArchive;
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));

    m_panel->SetFocusedItemNumber(RowOf("plain.txt"));
    ASSERT_TRUE(Command(ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "Can not open selected item as archive");

    m_panel->SetFocusedItemNumber(RowOf("pack.zip"));
    ASSERT_TRUE(Command(ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE));
    // Still the one box from the text file: opening the zip added none.
    EXPECT_EQ(m_boxes.size(), 1u);
    ASSERT_TRUE(WaitIdle());
    // Polled for up to 30 seconds, so the archive's rows may still arrive after the panel has gone
    // idle.
    EXPECT_TRUE(QTest::qWaitFor([&] { return RowOf("inner.txt") > 0; }, 30000));
}

TEST_F(PanelCreateCommands, FtpFolderMakesFilesAndFoldersOnTheServer)
{
    FtpServer server;
    // The file also puts the folder "up" on the server, which the panel is about to list.
    server.File("up/present", "x");
    ASSERT_TRUE(server.Start()) << server.Log();
    MakePanel();
    const std::string location = server.Address("alice:secret", "up");
    if (!ListFolder(location))
        GTEST_SKIP() << "the panel does not list this FTP folder here";
    m_names = {"new.txt"};
    ASSERT_TRUE(Command(ID_FILE_NEW_FILE));
    // Looked for in the server's own folder and polled, since the file may appear there after the
    // command has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::ifstream(server.Path("up/new.txt")).good(); },
                                30000));
    EXPECT_TRUE(m_edited.empty()) << "no editor for a server file";
    EXPECT_EQ(WideToUtf8(m_panel->GetSelectAfterPath()), location + "/new.txt");

    m_names = {"a\\b"};
    ASSERT_TRUE(Command(ID_FILE_NEW_FOLDER));
    struct stat st{};
    // The answer is the single name a\b, but the folder must be found as "up/a/b". Had the
    // backslash been kept as part of one name, this lookup would fail.
    EXPECT_EQ(::stat(server.Path("up/a/b").c_str(), &st), 0) << "'\\' separates on a server";
}
// A server that refuses uploads: the error box, no editor, nothing made.
TEST_F(PanelCreateCommands, AServerRefusingUploadsMakesNothing)
{
    FtpServer server({"reader:pw:elr"});
    server.File("up/present", "x");
    ASSERT_TRUE(server.Start()) << server.Log();
    MakePanel();
    const std::string location = server.Address("reader:pw", "up");
    if (!ListFolder(location))
        GTEST_SKIP() << "the panel does not list this FTP folder here";
    struct Case
    {
        UINT command;
        std::string name;
        std::string box;
        // For the chain "a/b" the first level is checked: if "up/a" is missing, nothing below it
        // was made either.
        std::string made;
    } cases[] = {
        {33107, "new.txt", "Cannot open", "up/new.txt"},
        {33554, "a/b", "Cannot create the folder", "up/a"},
    };
    for (const Case& c : cases)
    {
        // A new prompt each round, so the count of one request belongs to this command alone.
        ScriptedErrorPrompt prompt({IDOK});
        ScopedErrorPrompt scoped(&prompt);
        m_names = {c.name};
        ASSERT_TRUE(Command(c.command)) << c.name;
        ASSERT_EQ(prompt.GetRequestCount(), 1u) << c.name;
        EXPECT_NE(WideToUtf8(prompt.GetRequests()[0].text).find(c.box), std::string::npos)
            << WideToUtf8(prompt.GetRequests()[0].text);
        // Tested on the server's disk, not in the panel's list, which could lag behind or show a
        // row for something never stored.
        EXPECT_NE(::access(server.Path(c.made).c_str(), F_OK), 0) << c.made;
    }
    EXPECT_TRUE(m_edited.empty());
    // 550 is the FTP reply for a refused action. At least two are expected, one for each command;
    // a command may draw more than one.
    EXPECT_GE(server.Count("550 "), 2u) << server.Log();
}
} // namespace
