// Opening rows: what Enter (with its modifiers and flags) does with each
// kind of row, and going up by keys.
#include "tests/filemanager/panel/PanelFixture.h"

#include "app/core/ProgramOptions.h"
#include "base/ErrorPrompt.h"
#include "base/FilePaths.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"
#include "platform/VirtualKeys.h"

#include <QAbstractItemView>
#include <QTest>

namespace
{
// One opening of a row: what is held down and passed along, and what has to come out of it.
struct OpenCase
{
    const char* name;
    const char* row;
    // Copied to g_heldModifiers before the message is sent; no key events are involved.
    BYTE modifiers;
    LPARAM flags;
    // The answer the fixture gives when a row is tried as an archive. In the table 0 goes into it,
    // -1 ends quietly, and 7 lets the row open like any other file.
    int archive;
    // "navigate", "default", "program" or "none"; the path relative to d.
    const char* action;
    // Added straight to the path of d, so it starts with a slash. ".." stands for the parent of d,
    // and the field is not compared when the action is "none".
    const char* path;
};

// The ELF magic followed by the class, byte order and version bytes. The literal is split because
// E is a hex digit: written as one string, the escape would run on to \x7fE and not fit a char.
const char kElf[] = "\x7f"
                    "ELF\x02\x01\x01";
} // namespace

using OpenItem = PanelFixture;

// Sends the open message for each row of one listing and compares what the fixture recorded: paths
// navigated to, launches, and questions asked. Since nothing is really opened, all cases can share
// that listing.
TEST_F(OpenItem, EachKindOfRowOpensAsItShould)
{
    m_tree.Folder("d/sub");
    m_tree.File("d/f.txt", "text");
    // sizeof counts the literal's closing zero, so one is taken off and the file gets the seven
    // header bytes alone.
    m_tree.File("d/prog", std::string(kElf, sizeof kElf - 1), 0755);
    m_tree.File("d/script.sh", "#!/bin/sh\necho hi\n", 0755);
    // Has the execute bit but neither an ELF header nor a #! line, so the bit alone must not make
    // it a program.
    m_tree.File("d/exetext", "echo no interpreter\n", 0755);
    m_tree.File("d/arch.zip", "PK");
    // The targets are relative to the folder holding the link, so "sub" means d/sub. "missing" is
    // never created, which makes the third link dangle.
    m_tree.Link("d/linkdir", "sub");
    m_tree.Link("d/linkfile", "f.txt");
    m_tree.Link("d/dangling", "missing");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    // The listing stays: navigation is recorded, not carried out.
    m_main.relist = false;
    const std::string d = m_tree.Path("d");
    const std::string parent = WideToUtf8(GetPathFolder(Utf8ToWide(d)));

    // A path ending in a colon asks for the streams of that file: f.txt with FSHIFT has to
    // navigate to d/f.txt: and launch nothing. With FCONTROL held as well, the same row goes to
    // its handler.
    const OpenCase cases[] = {
        {"folder", "sub", 0, 0, 1, "navigate", "/sub"},
        {"parent row", "..", 0, 0, 1, "navigate", ".."},
        {"shift on a file lists its streams", "f.txt", FSHIFT, 0, 1, "navigate", "/f.txt:"},
        {"shift flag counts as shift", "f.txt", 0, kOpenAsShift, 1, "navigate", "/f.txt:"},
        {"document", "f.txt", 0, 0, 1, "default", "/f.txt"},
        {"archive opens", "arch.zip", 0, 0, 0, "navigate", "/arch.zip"},
        {"archive fails quietly", "arch.zip", 0, 0, -1, "none", ""},
        {"no archive", "arch.zip", 0, 0, 7, "default", "/arch.zip"},
        {"no archive, shift", "arch.zip", FSHIFT, 0, 7, "navigate", "/arch.zip:"},
        {"archive test skipped", "arch.zip", 0, kOpenNoArchive, 0, "default", "/arch.zip"},
        {"ELF program", "prog", 0, 0, 1, "program", "/prog"},
        {"ELF program, shift", "prog", FSHIFT, 0, 1, "navigate", "/prog:"},
        {"script", "script.sh", 0, 0, 1, "program", "/script.sh"},
        {"script, shift", "script.sh", FSHIFT, 0, 1, "navigate", "/script.sh:"},
        {"executable text is no program", "exetext", 0, 0, 1, "default", "/exetext"},
        {"ctrl+shift shell-opens a file", "f.txt", FSHIFT | FCONTROL, 0, 1, "default", "/f.txt"},
        {"ctrl+shift shell-opens a folder", "sub", FSHIFT | FCONTROL, 0, 1, "default", "/sub"},
        {"step into a document", "f.txt", 0, kOpenStepInto, 1, "navigate", "/f.txt"},
        // Links open as what they name; the link's path is kept.
        {"link to a folder", "linkdir", 0, 0, 1, "navigate", "/linkdir"},
        {"link to a file", "linkfile", 0, 0, 1, "default", "/linkfile"},
        {"link to nothing", "dangling", 0, 0, 1, "none", ""},
    };
    for (const OpenCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Answers Yes, so that programs get as far as being launched. The request count at the end
        // of the loop then shows that no other kind of row asked.
        ScriptedErrorPrompt prompt{IDYES};
        ScopedThreadErrorPrompt scoped(&prompt);
        // The records are emptied for each case, so the sizes checked below count this opening
        // alone.
        m_launched.clear();
        m_main.paths1127.clear();
        m_archiveAnswer = c.archive;
        g_heldModifiers = c.modifiers;
        // Checked before the cast to WPARAM, where a negative row would turn into a huge number.
        const int32_t row = RowOf(c.row);
        ASSERT_GE(row, 0);
        m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(row), c.flags);
        // This is a global, so it is cleared right after the message and before the checks below,
        // which can leave the test early.
        g_heldModifiers = 0;
        // "/sub" becomes the path of d plus /sub, while ".." is replaced by the parent worked out
        // above.
        const std::string want = std::string(c.path) == ".." ? parent : d + c.path;
        const std::string action = c.action;
        if (action == "navigate")
        {
            ASSERT_EQ(m_main.paths1127.size(), 1u);
            EXPECT_EQ(WideToUtf8(m_main.paths1127[0]), want);
            EXPECT_TRUE(m_launched.empty());
            // The document holds the new path, and only that one, although the rows on show are
            // still those of d.
            EXPECT_EQ(m_panel->GetDocument()->m_vecPaths, std::vector<WString>{Utf8ToWide(want)});
        }
        else
        {
            EXPECT_TRUE(m_main.paths1127.empty());
        }
        if (action == "default" || action == "program")
        {
            ASSERT_EQ(m_launched.size(), 1u);
            // The fixture records the kind with the same words as the table, so the two compare
            // directly.
            EXPECT_EQ(m_launched[0].kind, action);
            EXPECT_EQ(WideToUtf8(m_launched[0].path), want);
            if (action == "program")
            {
                // Detached in its own folder, with no arguments.
                EXPECT_TRUE(m_launched[0].args.empty());
                EXPECT_EQ(WideToUtf8(m_launched[0].folder), d);
            }
        }
        if (action == "none")
        {
            EXPECT_TRUE(m_launched.empty());
        }
        // Only a program asks before it starts.
        EXPECT_EQ(prompt.GetRequestCount(), action == "program" ? 1u : 0u);
    }
    // The only parent row opened here belongs to d, which has a folder above it, so no drive menu
    // may be asked for.
    EXPECT_EQ(m_driveMenus, 0);
    // The last folder per drive follows every navigation.
    EXPECT_FALSE(m_panel->GetDriveFolders().empty());
}

// A program, whatever its name says, starts only once the user said Yes to
// the question, whose default is No; a document with the execute bit (as
// every file on vfat) goes to its handler without a question.
TEST_F(OpenItem, AProgramStartsOnlyWhenTheUserSaysYes)
{
    // The names and contents disagree on purpose: invoice.pdf holds an ELF header, while real.pdf
    // carries the execute bit but starts like a document.
    m_tree.Folder("d");
    m_tree.File("d/invoice.pdf", std::string(kElf, sizeof kElf - 1), 0755);
    m_tree.File("d/run.sh", "#!/bin/sh\ntouch ran\n", 0755);
    m_tree.File("d/real.pdf", "%PDF-1.4\n", 0755);
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    struct Case
    {
        const char* row;
        std::vector<int> answers; // none: nobody can answer
        const char* action;       // "program", "default" or "none"
        bool asks;
    };
    const Case cases[] = {
        {"invoice.pdf", {IDNO}, "none", true},
        {"invoice.pdf", {}, "none", true},
        {"invoice.pdf", {IDYES}, "program", true},
        {"run.sh", {IDNO}, "none", true},
        {"run.sh", {IDYES}, "program", true},
        {"real.pdf", {}, "default", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.row) + " " + c.action);
        // A new prompt for each case, so its requests start from none.
        ScriptedErrorPrompt prompt;
        for (int answer : c.answers)
            prompt.AddAnswer(answer);
        ScopedThreadErrorPrompt scoped(&prompt);
        m_launched.clear();
        m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(RowOf(c.row)), 0);
        const std::string path = m_tree.Path("d/") + c.row;
        if (std::string(c.action) == "none")
            EXPECT_TRUE(m_launched.empty());
        else
        {
            ASSERT_EQ(m_launched.size(), 1u);
            EXPECT_EQ(m_launched[0].kind, c.action);
            EXPECT_EQ(WideToUtf8(m_launched[0].path), path);
        }
        const auto requests = prompt.GetRequests();
        // Counted apart from the launches: with IDNO there is one request and no launch, which
        // tells a refusal from a program that was passed over without asking.
        ASSERT_EQ(requests.size(), c.asks ? 1u : 0u);
        if (c.asks)
        {
            // MB_DEFBUTTON2 makes the second button, No, the default, so pressing Enter without
            // reading does not start the program.
            EXPECT_EQ(requests[0].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
            EXPECT_EQ(WideToUtf8(requests[0].text), "Run the program '" + path + "'?");
        }
    }
    // run.sh would create this file if it really ran. Even after Yes the fixture only records the
    // launch.
    EXPECT_FALSE(m_tree.Exists("d/ran"));
}

TEST_F(OpenItem, StepIntoCommandNavigatesIntoADocument)
{
    m_tree.Folder("d");
    m_tree.File("d/f.txt", "text");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    m_main.relist = false;
    // The command carries no row and works on the focused one, unlike WM_LIST_OPEN_ITEM, which is
    // told its row.
    m_panel->SetFocusedItemNumber(RowOf("f.txt"));
    m_panel->SendMessage(WM_COMMAND, ID_TOOLS_FILES_MANAGE_STEP_INTO);
    // The record was not emptied after the folder was listed, so this is the total since the panel
    // was made. The step into f.txt is the last entry.
    ASSERT_EQ(m_main.paths1127.size(), 2u);
    EXPECT_EQ(WideToUtf8(m_main.paths1127.back()), m_tree.Path("d/f.txt"));
    EXPECT_TRUE(m_launched.empty());
    // The plain open command shell-opens it.
    m_panel->SendMessage(WM_COMMAND, ID_OPEN_FOCUSED_ALT);
    ASSERT_EQ(m_launched.size(), 1u);
    EXPECT_EQ(WideToUtf8(m_launched[0].path), m_tree.Path("d/f.txt"));
}

// The root has no folder above it, so its parent row asks for the drive menu once and navigates
// nowhere.
TEST_F(OpenItem, ParentRowAtTheRootAsksForTheDriveMenu)
{
    MakePanel();
    ASSERT_TRUE(ListFolder("/"));
    m_main.relist = false;
    // Emptied after the listing, so the check at the end sees only what the row did.
    m_main.paths1127.clear();
    m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(RowOf("..")), 0);
    EXPECT_EQ(m_driveMenus, 1);
    EXPECT_TRUE(m_main.paths1127.empty());
}

// The handler is made to fail in every case, which leaves the editor from the options as the
// second try. An error box may appear only when that try fails too or there is no editor.
TEST_F(OpenItem, WhenTheHandlerFailsTheEditProgramGetsThePathAsOneArgument)
{
    m_tree.Folder("d");
    // A shell would split this name at the spaces and the semicolon and run the part in $(). It
    // can arrive whole only if it is passed on as a single argument.
    m_tree.File("d/two words; $(id).txt", "x");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    const std::string target = m_tree.Path("d/two words; $(id).txt");
    CProgramOptions& options = CProgramOptions::GetInstance();
    // Kept because the options outlive the test; the last line puts it back.
    const WString before = options.m_strEditProgramPath;
    struct Case
    {
        const char* name;
        const char16_t* editor;
        bool editorFails;
        // Counts attempts, failed ones included. With no editor set there is just the handler's;
        // an editor that does not start still makes two.
        size_t launches;
        bool box;
    };
    const Case cases[] = {
        {"the editor opens it", u"/usr/bin/editor", false, 2, false},
        {"no editor set", u"", false, 1, true},
        {"the editor does not start", u"/usr/bin/editor", true, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedErrorPrompt prompt{IDOK};
        ScopedThreadErrorPrompt scoped(&prompt);
        m_launched.clear();
        options.m_strEditProgramPath = c.editor;
        // m_launchFails stops the handler and m_programFails the editor, so the two tries can fail
        // separately.
        m_launchFails = true;
        m_programFails = c.editorFails;
        m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(RowOf("two words; $(id).txt")), 0);
        m_programFails = false;
        ASSERT_EQ(m_launched.size(), c.launches);
        // Entry 0 is the handler's failed try and entry 1 the editor's, with the editor as the
        // path and the file as its argument.
        if (c.launches == 2)
        {
            EXPECT_EQ(m_launched[1].kind, "program");
            EXPECT_EQ(m_launched[1].path, u"/usr/bin/editor");
            ASSERT_EQ(m_launched[1].args.size(), 1u);
            EXPECT_EQ(WideToUtf8(m_launched[1].args[0]), target);
        }
        const auto requests = prompt.GetRequests();
        ASSERT_EQ(requests.size(), c.box ? 1u : 0u);
        if (c.box)
        {
            // Only the quoted path is looked for, so the wording around it may change freely.
            EXPECT_NE(WideToUtf8(requests[0].text).find("'" + target + "'"), std::string::npos)
                << WideToUtf8(requests[0].text);
        }
    }
    options.m_strEditProgramPath = before;
}

TEST_F(OpenItem, BackspaceGoesUpAndFocusesTheFolderWeCameFrom)
{
    // The siblings a and z.txt give the focus other rows to land on, so a pass means that sub
    // itself was picked.
    m_tree.Folder("d/a");
    m_tree.Folder("d/sub");
    m_tree.File("d/sub/inside.txt");
    m_tree.File("d/z.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d/sub")));
    QAbstractItemView* view = List()->GetView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Backspace);
    ASSERT_TRUE(WaitIdle());
    // Both names exist in d and not in d/sub, so the old listing cannot satisfy this wait before
    // the new one is there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Model()->GetResultStructure() && RowOf("sub") >= 0 && RowOf("z.txt") >= 0; },
        30000));
    EXPECT_EQ(List()->GetFocusedItem(), RowOf("sub"));
    // The path to focus is used up once its row has been found; left set, it could move the focus
    // again after a later listing.
    EXPECT_TRUE(m_panel->GetSelectAfterPath().empty());
}

// Here navigation is carried out, as relist is left alone: the link is opened, its target listed,
// and Backspace has to lead back to d.
TEST_F(OpenItem, ALinkedFolderListsItsTargetAndBackspaceReturnsToTheLink)
{
    m_tree.Folder("d/real/deeper");
    m_tree.File("d/real/inside.txt", "x");
    m_tree.Link("d/link", "real");
    // A loop inside the target is listed as an item and not gone into.
    m_tree.Link("d/real/loop", "..");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(RowOf("link")), 0);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Model()->GetResultStructure() && RowOf("inside.txt") >= 0; }, 30000));
    EXPECT_GE(RowOf("deeper"), 0);
    EXPECT_GE(RowOf("loop"), 0);
    EXPECT_EQ(Model()->GetItemCount(), 4u); // "..", deeper, inside.txt, loop
    // The path stays that of the link and does not become d/real. That is how going up can focus
    // the link's row and not the row of the real folder.
    EXPECT_EQ(WideToUtf8(Model()->GetResultStructure()->GetSearchPaths()), m_tree.Path("d/link"));

    QAbstractItemView* view = List()->GetView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Backspace);
    ASSERT_TRUE(WaitIdle());
    // "real" is a row of d only, so its appearance marks the new listing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Model()->GetResultStructure() && RowOf("real") >= 0; }, 30000));
    EXPECT_EQ(List()->GetFocusedItem(), RowOf("link"));
}

TEST_F(OpenItem, ParentRowOfAStreamListGoesToTheFolderAndFocusesTheFile)
{
    m_tree.Folder("d");
    m_tree.File("d/a.txt");
    m_tree.File("d/f.txt", "x");
    // Streams need a file system that takes user attributes. Where writing one fails, the test is
    // skipped and not counted as a failure.
    if (!m_tree.Stream("d/f.txt", "note", "hello"))
        GTEST_SKIP() << "the temporary folder's file system takes no user attributes";
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d/f.txt") + ":"));
    QAbstractItemView* view = List()->GetView();
    view->setFocus();
    // Return acts on the focused row, so the parent row has to be focused first.
    m_panel->SetFocusedItemNumber(RowOf(".."));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(WaitIdle());
    // a.txt can only be a row of the folder, so waiting for it makes sure the stream list is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf("f.txt") >= 0 && RowOf("a.txt") >= 0; }, 30000));
    EXPECT_EQ(WideToUtf8(m_main.paths1127.back()), m_tree.Path("d"));
    EXPECT_EQ(List()->GetFocusedItem(), RowOf("f.txt"));
}

TEST_F(OpenItem, ParentRowInARealFolderNamedWithAColonIsAPlainStepUp)
{
    // A folder whose name ends in a colon has a path that looks just like a request for the
    // streams of a file "x".
    m_tree.Folder("d/x:");
    m_tree.File("d/x:/inside.txt");
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d/x:")));
    m_main.relist = false;
    m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(RowOf("..")), 0);
    EXPECT_EQ(WideToUtf8(m_main.paths1127.back()), m_tree.Path("d"));
    // rfind from position 0 tests for a prefix. The path to focus must keep its colon: read as a
    // stream list, the row would lead to d as well, but with d/x to focus.
    EXPECT_EQ(WideToUtf8(m_panel->GetSelectAfterPath()).rfind(m_tree.Path("d/x:"), 0), 0u);
}

// Opens the same stream row twice, first plainly and then with shift. Both use the file:stream
// path, but the first launches it and the second navigates to it.
TEST_F(OpenItem, AStreamRowOpensAsFileColonStreamOrListsWithShift)
{
    m_tree.Folder("d");
    m_tree.File("d/f.txt", "x");
    if (!m_tree.Stream("d/f.txt", "note", "hello"))
        GTEST_SKIP() << "the temporary folder's file system takes no user attributes";
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    EXPECT_TRUE(m_panel->IsWatcherRunning());
    ASSERT_TRUE(ListFolder(m_tree.Path("d/f.txt") + ":"));
    // The stream list is no folder to watch: the watcher stays quiet
    // instead of reporting the folder shown before.
    EXPECT_FALSE(m_panel->IsWatcherRunning());
    m_main.relist = false;
    CDataDisplay4Shell* model = Model();
    // Found by its attribute and not by name. It stays -1 if no row has the attribute, and the
    // check after the loop stops the test there.
    int32_t stream = -1;
    for (uint32_t row = 0; row < model->GetItemCount(); ++row)
        if (model->GetItemAttributes(model->GetItemIndex(row)) & FILE_ATTRIBUTE_STREAM_ITEM)
            stream = int32_t(row);
    ASSERT_GE(stream, 0);
    WString opened = model->GetItemPath(model->GetItemIndex(uint32_t(stream)));
    // The model joins file and stream with a slash, while opening uses a colon. Changing the last
    // slash turns a path ending in f.txt/note into one ending in f.txt:note.
    opened[opened.rfind(u'/')] = u':';
    EXPECT_EQ(WideToUtf8(opened).rfind(m_tree.Path("d/f.txt:"), 0), 0u);

    m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(stream), 0);
    ASSERT_EQ(m_launched.size(), 1u);
    EXPECT_EQ(m_launched[0].path, opened);
    g_heldModifiers = FSHIFT;
    m_panel->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(stream), 0);
    g_heldModifiers = 0;
    // Still the one launch from the plain opening, so shift added none.
    EXPECT_EQ(m_launched.size(), 1u);
    EXPECT_EQ(m_main.paths1127.back(), opened);
}
