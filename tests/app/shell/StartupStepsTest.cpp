/*
 * Checks the decisions a start takes before and around the main window: what the arguments ask
 * for, which path opens and how, and which addresses are scanned. These are plain functions from
 * arguments to a result, so tables of cases cover them without starting the program. The argument
 * lists include the program name at index 0, which must never be read as a switch. The second half
 * covers the application's event filter, first its choice of an Escape answer, then real key
 * presses on boxes and a menu. The filter also depends on a drives menu flag kept outside it,
 * which a test has to set back.
 */
#include "app/core/ProgramVersion.h"
#include "app/shell/AppMessageFilter.h"
#include "app/shell/StartupSteps.h"
#include "base/ErrorPrompt.h"
#include "platform/Utf8.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/support/TempTree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <regex>

namespace
{
// Requests are matched as whole arguments, in exact case and from left to right, so "-auto" is
// passed over and the first of --help and --version decides. The version line must match in full:
// "Varkel 1.2.3 (commit unknown)" would pass, a commit of fewer than 7 hex digits would not.
TEST(StartupSteps, VersionAndHelpAreAnsweredBeforeAnyStart)
{
    struct Case
    {
        std::vector<std::string> args;
        EarlyRequest request;
    };
    const Case cases[] = {
        {{"varkel"}, EarlyRequest::Start},
        {{"varkel", "-auto", "/home/u"}, EarlyRequest::Start},
        {{"varkel", "--version"}, EarlyRequest::Version},
        {{"varkel", "--help"}, EarlyRequest::Help},
        {{"varkel", "-h"}, EarlyRequest::Help},
        {{"varkel", "-auto", "--help", "--version"}, EarlyRequest::Help}, // the first wins
        {{"--version"}, EarlyRequest::Start}, // the program name itself is never read
        {{"varkel", "./--version"}, EarlyRequest::Start}, // a file of that name
        {{"varkel", "--VERSION"}, EarlyRequest::Start},
    };
    for (const Case& c : cases)
    {
        // Names the failing row by its last argument. back() needs a non-empty list, so every row
        // holds at least the program name.
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(GetEarlyRequest(c.args), c.request);
    }
    // The usage names every option the program reads.
    const std::string help = GetCommandLineHelp();
    for (const char* option : {"-auto", "--help", "--version", "FILE|FOLDER"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // A build knows its version and its commit (or says it has none).
    EXPECT_TRUE(std::regex_match(
        GetVersionLine(),
        std::regex(R"(Varkel [0-9]+\.[0-9]+\.[0-9]+ \(commit ([0-9a-f]{7,}(-modified)?|unknown)\))")))
        << GetVersionLine();
}

// The switch is "-auto" or "/auto" as a whole argument, in any case and at any place behind the
// program name, even after a file. A longer word or a second dash makes it something else.
TEST(StartupSteps, HiddenStartIsAskedByAutoInAnyCaseAfterTheProgramName)
{
    struct Case
    {
        std::vector<std::string> args;
        bool hidden;
    };
    const Case cases[] = {
        {{"varkel"}, false},
        {{"varkel", "-auto"}, true},
        {{"varkel", "/auto"}, true},
        {{"varkel", "/AUTO"}, true},
        {{"varkel", "-Auto"}, true},
        {{"varkel", "/home/u/a.rslt", "-auto"}, true},
        {{"-auto"}, false}, // the program name itself is never read
        {{"varkel", "auto"}, false},
        {{"varkel", "--auto"}, false},
        {{"varkel", "-autostart"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(IsHiddenStartRequested(c.args), c.hidden);
    }
}

TEST(StartupSteps, TheFileToOpenIsTheFirstArgumentThatIsNoSwitch)
{
    EXPECT_EQ(GetCommandLineFile({"varkel"}), u"");
    EXPECT_EQ(GetCommandLineFile({"varkel", "-auto"}), u"");
    // A leading slash alone does not make a switch: "/AUTO" is skipped as the known one,
    // "/home/u/r.rslt" is taken as the path and "/tmp/b" is ignored.
    EXPECT_EQ(GetCommandLineFile({"varkel", "/AUTO", "/home/u/r.rslt", "/tmp/b"}),
              u"/home/u/r.rslt");
    EXPECT_EQ(GetCommandLineFile({"varkel", "/data"}), u"/data");
    // Arguments come in as UTF-8 and the path leaves as UTF-16, so letters outside ASCII must
    // survive the conversion.
    EXPECT_EQ(GetCommandLineFile({"varkel", "Дом/файл.txt"}), u"Дом/файл.txt");
}

TEST(StartupSteps, TheCommandLinePathOpensByWhatItIs)
{
    TempTree tree;
    tree.Folder("docs/sub");
    tree.File("docs/a.txt");
    tree.File("docs/found.RSLT");
    tree.File("docs/sub/b.txt");
    // Passed as the folder that relative arguments start from. The test never changes its own
    // working directory, so "docs" can become root + "/docs" only through this parameter.
    const std::string root = tree.Root();
    using Kind = CommandLineOpen::Kind;
    struct Case
    {
        std::vector<std::string> args;
        Kind kind;
        std::string path;
        // An errno value, 0 when the path was reached. ENOENT stands for a missing name, ENOTDIR
        // for a path that goes on below a plain file, as in docs/a.txt/x.
        int error;
    } const cases[] = {
        {{"varkel"}, Kind::Nothing, "", 0},
        {{"varkel", "-auto"}, Kind::Nothing, "", 0},
        {{"varkel", root + "/docs"}, Kind::Folder, root + "/docs", 0},
        {{"varkel", root + "/docs/"}, Kind::Folder, root + "/docs", 0},
        {{"varkel", "docs"}, Kind::Folder, root + "/docs", 0},
        {{"varkel", "."}, Kind::Folder, root, 0},
        {{"varkel", "docs/sub/../a.txt"}, Kind::File, root + "/docs/a.txt", 0},
        {{"varkel", "./docs/found.RSLT"}, Kind::Results, root + "/docs/found.RSLT", 0},
        {{"varkel", "-auto", "docs/gone"}, Kind::Unreachable, root + "/docs/gone", ENOENT},
        {{"varkel", "docs/a.txt/x"}, Kind::Unreachable, root + "/docs/a.txt/x", ENOTDIR},
        {{"varkel", "/"}, Kind::Folder, "/", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.back());
        // The path comes back absolute and tidied: "docs/sub/../a.txt" loses its detour and
        // "docs/" its last slash, but "/" stays as it is. The .RSLT case shows that the extension
        // of a results file is recognised in capitals. An unreachable path is still returned in
        // full along with its error.
        const CommandLineOpen open = ChooseCommandLineOpen(c.args, root);
        EXPECT_EQ(open.kind, c.kind);
        EXPECT_EQ(WideToUtf8(open.path), c.path);
        EXPECT_EQ(open.error, c.error);
    }
}

TEST(StartupSteps, TheScanRangeIsTheHostsSlash24WithTheEndExcluded)
{
    struct Case
    {
        uint32_t host;
        uint32_t first;
        uint32_t end;
    };
    const Case cases[] = {
        {0, 0, 256}, // no address
        {0xC0A80117, 0xC0A80100, 0xC0A80200},
        {0x0A0000FF, 0x0A000000, 0x0A000100},
        {0x7F000001, 0x7F000000, 0x7F000100},
        {0xFFFFFF05, 0xFFFFFF00, 0}, // the last /24: the end wraps to 0
    };
    for (const Case& c : cases)
    {
        const ScanRange range = GetStartupScanRange(c.host);
        EXPECT_EQ(range.first, c.first) << std::hex << c.host;
        EXPECT_EQ(range.end, c.end) << std::hex << c.host;
    }
}

// The first flag says whether the box has a Cancel button, the second whether it has No. With
// neither, the answer is still IDCANCEL.
TEST(AppMessageFilter, EscapeAnswersCancelElseNoElseCancel)
{
    EXPECT_EQ(GetEscapeAnswer(true, true), IDCANCEL);
    EXPECT_EQ(GetEscapeAnswer(true, false), IDCANCEL);
    EXPECT_EQ(GetEscapeAnswer(false, true), IDNO);
    EXPECT_EQ(GetEscapeAnswer(false, false), IDCANCEL);
}

// Escape pressed on real boxes with the filter installed on the
// application, as a user presses it.
TEST(AppMessageFilter, EscapeInABoxPressesItsCancelOrNoButton)
{
    CAppMessageFilter filter;
    // On the application object the filter sees an event before the widget it is meant for, so it
    // can act on Escape ahead of the box's own handling.
    qApp->installEventFilter(&filter);
    struct Case
    {
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton expected;
    };
    const Case cases[] = {
        {QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
        {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel},
        {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
        {QMessageBox::Retry | QMessageBox::No | QMessageBox::Ignore, QMessageBox::No},
    };
    for (const Case& c : cases)
    {
        QMessageBox box(QMessageBox::Question, "Varkel", "Go on?", c.buttons);
        // exec() blocks until the box closes, so the key press is queued beforehand and runs
        // inside the event loop of exec(). The box outlives the call, which makes the capture by
        // reference valid.
        QTimer::singleShot(0, [&box] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
            // A key goes to the widget with the focus, usually a button. The box itself serves
            // when nothing has the focus.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &box;
            QTest::keyClick(target, Qt::Key_Escape);
        });
        EXPECT_EQ(box.exec(), c.expected) << int(c.buttons);
    }
    // The application outlives this test, so the filter comes off before later tests send their
    // keys.
    qApp->removeEventFilter(&filter);
}

// The filter is called directly here; true means that the event is swallowed. Both conditions are
// taken away in turn: first the flag is set with no menu open, then the menu is open with the flag
// cleared. In between, press and release of Alt are both held back while a letter passes.
TEST(AppMessageFilter, AltIsSwallowedOnlyWhileTheDrivesMenuIsOpen)
{
    CAppMessageFilter filter;
    QMenu menu;
    menu.addAction(QStringLiteral("/home"));
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);

    SetTrackingDrivesMenu(true);
    EXPECT_FALSE(filter.eventFilter(&menu, &alt)); // no menu open
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_TRUE(filter.eventFilter(&menu, &alt));
    EXPECT_TRUE(filter.eventFilter(&menu, &altUp));
    EXPECT_FALSE(filter.eventFilter(&menu, &letter));
    // Clearing the flag makes the still open menu count as any other, and leaves the shared state
    // as later tests expect it.
    SetTrackingDrivesMenu(false);
    EXPECT_FALSE(filter.eventFilter(&menu, &alt)); // another menu
    menu.close();
}
} // namespace
