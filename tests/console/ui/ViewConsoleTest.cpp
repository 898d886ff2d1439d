// The console view over a real shell (/bin/sh with a home and prompt of the
// test's own), in a window of the program's console template, with a main
// window that records what the view tells it.
#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/ui/VarkelDocManager.h"
#include "base/ErrorPrompt.h"
#include "console/ConsoleViewLogic.h"
#include "console/protocol/ConsolePalette.h"
#include "console/ui/ConsoleCursors.h"
#include "console/ui/ConsoleLayoutDlg.h"
#include "console/ui/ViewConsole.h"
#include "filemanager/panes/ui/DrivesMenu.h"
#include "viewers/ui/ColorPickerButton.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/ui/Document.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/WinApp.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDialog>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

// Keeps three notification codes for the tests to read and answers them itself; other
// notifications go on to the base class. A test clears m_notices before the step it watches and
// counts afterwards with NoticesOf.
class CRecordingMainFrame : public CMDIFrameWnd
{
public:
    struct Notice
    {
        UINT code = 0;
        WString text;
    };
    std::vector<Notice> m_notices;
    // With 0 the view goes on to announce its folder by 1127; a test sets 1 to refuse that.
    LRESULT m_answer1170 = 0;

protected:
    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && (header->code == 1126 || header->code == 1127 || header->code == 1170))
        {
            Notice notice;
            notice.code = header->code;
            // The payload is optional. A notice without one is still recorded, with an empty text.
            if (const WString* text = GetNotifyPayload<WString>(header))
                notice.text = *text;
            m_notices.push_back(notice);
            *pResult = header->code == 1170 ? m_answer1170 : 1;
            return true;
        }
        return CMDIFrameWnd::OnNotify(wParam, lParam, pResult);
    }
};

// Lets pending window work happen outside a running event loop. Deferred deletions are sent
// explicitly because processEvents alone does not deliver them at this level. Several rounds are
// needed since handling one event can post another, such as a closed window that then deletes its
// children.
void Flush()
{
    for (int i = 0; i < 3; ++i)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A plain function, since SetScrollLockSource takes its address. It makes the result independent
// of the real keyboard's state.
bool ScrollLockOn()
{
    return true;
}

// Builds a small program around each test: an application, a document manager, the recording main
// window and the document templates. Tests call Open for a view, type through TypeLine, and wait
// on the screen text, because the shell answers in its own time.
class ViewConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before any view exists, so that the views opened later start with it. The first test
        // looks for exactly this colour in the picture.
        CProgramOptions::GetInstance().m_colorConsoleBackground = ConsoleRgb(10, 20, 30);
        m_app.m_pDocManager = new CVarkelDocManager;
        m_pMain = new CRecordingMainFrame;
        ASSERT_TRUE(m_pMain->LoadFrame(IDR_MAINFRAME));
        m_app.m_pMainWnd = m_pMain;
        m_pMain->resize(1000, 700);
        m_pMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pMain));
        const CRuntimeClass* child = RUNTIME_CLASS(CMDIChildWnd);
        // Templates are found by their position, so every slot is filled even though just the
        // console's view is used. Leaving one out would shift the console away from
        // kConsoleTemplate.
        for (int i = 0; i < kVarkelTemplateCount; ++i)
        {
            CRuntimeClassRef view = i == kConsoleTemplate ? "CViewConsole" : "CViewNotThereYet";
            auto* t = new CMultiDocTemplate(kVarkelDocStringId, "CVarkelDoc", child, view);
            t->m_strDocStrings = u"\nConsole\n";
            m_app.AddDocTemplate(t);
        }
        m_pDocs = GetVarkelDocManager();
        ASSERT_NE(m_pDocs, nullptr);
    }

    void TearDown() override
    {
        // Documents close while the main window still exists, then the window goes, and Flush
        // carries out the deletions both have queued.
        m_app.CloseAllDocuments(false);
        if (m_pMain->m_hWnd)
            m_pMain->DestroyWindow();
        Flush();
        // The source is static and would reach into the next test if this one had stopped at a
        // failed ASSERT before resetting it.
        CViewConsole::SetScrollLockSource(nullptr);
    }

    // Opens a console in the given folder and returns its view with the focus set, or null when no
    // document or no view came of it. The wait for the first prompt has no check of its own: a
    // console that never gets there is still returned, and the caller's own ASSERT reports it.
    CViewConsole* Open(const WString& folder)
    {
        CDocument* doc = m_pDocs->OpenConsole(folder);
        Flush();
        if (!doc || doc->GetViews().empty())
            return nullptr;
        auto* view = dynamic_cast<CViewConsole*>(doc->GetViews().front());
        if (view)
        {
            view->setFocus();
            Flush();
            // The window's folder reaches the shell as a typed line at its
            // first prompt: the test types only after it.
            WString withSlash = folder;
            // The view types the folder with a slash at the end, so the expected text needs one
            // too: /tmp/a is awaited as cd -- '/tmp/a/' followed by a new prompt.
            if (!withSlash.empty() && withSlash.back() != u'/')
                withSlash.push_back(u'/');
            if (view->IsConsoleStarted() && !withSlash.empty())
                WaitForText(view, "cd -- '" + WideToUtf8(withSlash) + "'\nvarkel$");
        }
        return view;
    }

    // Each row ends with a newline, so a search for "\nhi\n" matches a row that holds just hi and
    // not the typed line that contains it. The top row has no newline before it and cannot be
    // found that way.
    static std::string Screen(CViewConsole* view)
    {
        std::string text;
        for (const WString& row : view->GetScreenRows())
            text += WideToUtf8(row) + "\n";
        return text;
    }

    // Runs the event loop while it waits, so the view goes on taking in output and painting. It
    // returns as soon as the condition holds.
    static bool WaitFor(const std::function<bool()>& done, int ms = 10000)
    {
        return QTest::qWaitFor(done, ms);
    }

    static bool WaitForText(CViewConsole* view, const std::string& text, int ms = 10000)
    {
        return WaitFor([&] { return Screen(view).find(text) != std::string::npos; }, ms);
    }

    // Types a line as keys and presses Enter.
    static void TypeLine(CViewConsole* view, const QString& line)
    {
        // The keys go straight to the view as key events. The call comes back before the shell has
        // answered, so a caller has to wait for the output.
        QTest::keyClicks(view, line);
        QTest::keyClick(view, Qt::Key_Return);
    }

    // What the console and the view hold of the size, for a failure's
    // message.
    static std::string SizeReport(CViewConsole* view)
    {
        // Zeroed because the result of ReadScreen is not looked at: after a failed read the report
        // prints zeros, not garbage.
        ConsoleInfo info{};
        std::vector<CHAR_INFO> cells;
        view->GetHandler()->ReadScreen(info, cells);
        const ConsoleParams& params =
            *view->GetHandler()->Block(kBlockParams).RecordAt<ConsoleParams>();
        std::ostringstream report;
        // The edges of srWindow are inclusive, so columns 0 to 79 make 80. The parameters lie in
        // memory shared with the console's process and are therefore read through LoadShared.
        report << "shown " << info.srWindow.Right - info.srWindow.Left + 1 << " x "
               << info.srWindow.Bottom - info.srWindow.Top + 1 << ", buffer " << info.dwSize.X
               << " x " << info.dwSize.Y << ", recorded " << LoadShared(params.dwColumns) << " x "
               << LoadShared(params.dwRows) << ", largest " << LoadShared(params.dwMaxColumns)
               << " x " << LoadShared(params.dwMaxRows) << ", view " << view->width() << " x "
               << view->height() << (view->GetVerticalBar()->isVisible() ? " with" : " without")
               << " a vertical bar";
        return report.str();
    }

    // Waits until the console's window has that size.
    static bool WaitForSize(CViewConsole* view, int rows, int columns)
    {
        // Rows come before columns here, as in the output of stty size. The screen is read anew at
        // each poll, since the console takes on a new size some time after the window did.
        return WaitFor(
            [&]
            {
                ConsoleInfo info;
                std::vector<CHAR_INFO> cells;
                return view->GetHandler()->ReadScreen(info, cells) &&
                       info.srWindow.Right - info.srWindow.Left + 1 == columns &&
                       info.srWindow.Bottom - info.srWindow.Top + 1 == rows;
            });
    }

    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        // The search goes on one character after each hit, so overlapping matches count too.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    size_t NoticesOf(UINT code) const
    {
        size_t n = 0;
        for (const auto& notice : m_pMain->m_notices)
            n += notice.code == code;
        return n;
    }

    // Declared first, so it is built before the application and destroyed after it. The test's
    // home folder and shell are then in place for as long as a console can run.
    ShellEnvironment m_shell{"/bin/sh"};
    CWinApp m_app{u"Varkel"};
    CRecordingMainFrame* m_pMain = nullptr;
    CVarkelDocManager* m_pDocs = nullptr;
};

TEST_F(ViewConsoleTest, TheFirstScreenShowsThePromptOutputAndColours)
{
    CViewConsole* view = Open(Utf8ToWide(m_shell.Home().Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsConsoleStarted());
    EXPECT_TRUE(WaitForText(view, "varkel$", 2000)) << Screen(view);
    TypeLine(view, QStringLiteral("echo hi"));
    // The newline in front of hi tells the output from the echoed command, whose row reads varkel$
    // echo hi.
    EXPECT_TRUE(WaitFor([&] { return Screen(view).find("\nhi\n") != std::string::npos; }))
        << Screen(view);
    TypeLine(view, QStringLiteral("printf '\\033[93;44mYB\\033[0m\\n'"));
    ASSERT_TRUE(WaitForText(view, "\nYB\n")) << Screen(view);
    Flush();

    const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SaveTestImage(shot, QStringLiteral("console"));
    // The line that holds "YB": yellow glyph pixels on dark blue.
    int row = 0;
    const std::vector<WString> rows = view->GetScreenRows();
    // Looks for the row that is exactly YB; the typed command contains those letters too but is
    // longer. If there is none, row ends up equal to the number of rows and the next check stops
    // the test.
    for (; row < int(rows.size()) && rows[size_t(row)] != u"YB"; ++row)
    {
    }
    ASSERT_LT(row, int(rows.size()));
    const int border = 2;
    // The text begins 2 pixels inside the view. With cells 16 pixels high, row 3 starts at 2 + 3 *
    // 16 = 50.
    const QRect cells(border, border + row * view->GetCharHeight(), 2 * view->GetCharWidth(),
                      view->GetCharHeight());
    const std::set<QRgb> colours = ColoursIn(shot, cells);
    // Glyph pixels in yellow (their edges blended into the blue), on
    // dark blue.
    const bool yellow = std::any_of(colours.begin(), colours.end(),
                                    [](QRgb c)
                                    { return qRed(c) >= 200 && qGreen(c) >= 200 && qBlue(c) <= 90; });
    EXPECT_TRUE(yellow) << colours.size();
    EXPECT_TRUE(colours.count((qRgb(0, 0, 128) & 0xFFFFFF)));
    // Black backgrounds let the view's background colour show.
    const QRect empty(shot.width() - 40, shot.height() / 2, 20, 10);
    // The patch lies near the right edge at half height, away from the text. The whole set is
    // compared, so one foreign colour there fails the test. The mask drops the alpha byte, which
    // ColoursIn leaves out.
    EXPECT_EQ(ColoursIn(shot, empty), (std::set<QRgb>{qRgb(10, 20, 30) & 0xFFFFFF}));
}

TEST_F(ViewConsoleTest, TheShellFollowsTheWindowsSizeAndExitClosesIt)
{
    CViewConsole* view = Open(Utf8ToWide(m_shell.Home().Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
    CFrameWnd* frame = view->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    QWidget* outer = frame->GetWidget();
    // Climbs through the parents and ends with the outermost MDI subwindow, or with the frame
    // itself if there is none. That is the widget to resize; the view inside follows it.
    for (QWidget* w = outer; w; w = w->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(w))
            outer = w;
    const int cw = view->GetCharWidth();
    const int ch = view->GetCharHeight();
    // What title bar and frame add around the view. With it a size wanted for the view can be
    // turned into one for the outer window.
    const QSize extra = outer->size() - view->size();
    // The 4 is the view's border of 2 pixels on either side. With cells of 8 x 16 pixels the view
    // becomes 324 x 196.
    outer->resize(QSize(40 * cw + 4, 12 * ch + 4) + extra);
    Flush();
    ASSERT_TRUE(WaitForSize(view, 12, 40)) << SizeReport(view);
    TypeLine(view, QStringLiteral("stty size"));
    EXPECT_TRUE(WaitForText(view, "\n12 40\n")) << Screen(view);

    // A larger screen, with a buffer taller than the window, gets a new
    // picture and a scroll bar. The console grows as far as the screen
    // lets it (120 x 50 where the screen is large enough).
    const QRect screen = view->screen()->availableGeometry();
    // A console cannot outgrow the screen. On one 800 pixels wide with cells of 8 pixels, (800 -
    // 4) / 8 = 99 columns are expected instead of 120.
    const int columns = std::min(120, (screen.width() - 4) / cw);
    const int rows = std::min(50, (screen.height() - 4) / ch);
    const QSize before = view->GetComposedPicture().size();
    // The second value is the number of buffer rows, and 0 leaves the width as it is. With 300
    // rows the buffer is taller than the window, which is what brings up the vertical bar.
    ASSERT_TRUE(view->GetHandler()->ReapplyLayout(0, 300));
    // The bar takes its width from the view, so the outer window needs that much more for the same
    // number of columns.
    outer->resize(QSize(columns * cw + 4 + view->GetVerticalBar()->sizeHint().width(),
                        rows * ch + 4) +
                  extra);
    Flush();
    ASSERT_TRUE(WaitForSize(view, rows, columns))
        << rows << " x " << columns << " wanted; " << SizeReport(view);
    // The terminal may take the new size a moment after the screen shows
    // it: asked again until it tells.
    const std::string wanted = "\n" + std::to_string(rows) + " " + std::to_string(columns) + "\n";
    bool told = false;
    for (int i = 0; i < 5 && !told; ++i)
    {
        TypeLine(view, QStringLiteral("stty size"));
        told = WaitForText(view, wanted, 2000);
    }
    EXPECT_TRUE(told) << Screen(view);
    EXPECT_TRUE(WaitFor([&] { return view->GetVerticalBar()->isVisible(); })) << Screen(view);
    // The composed picture holds the cells and the border but not the scroll bar, so its width is
    // less than that of the view.
    EXPECT_TRUE(
        WaitFor([&] { return view->GetComposedPicture().width() == columns * cw + 4; }))
        << view->GetComposedPicture().width();
    EXPECT_NE(view->GetComposedPicture().size(), before);
    EXPECT_FALSE(view->GetHorizontalBar()->isVisible());

    // A QPointer turns null when its widget is deleted. After exit the window may be hidden or
    // gone, and both count as closed; the view itself must not be touched from here on.
    QPointer<QWidget> window(frame->GetWidget());
    TypeLine(view, QStringLiteral("exit"));
    EXPECT_TRUE(WaitFor([&] { return window.isNull() || !window->isVisible(); }));
}

TEST_F(ViewConsoleTest, KeysTheViewKeepsAndKeysThatReachPrograms)
{
    CViewConsole* view = Open(Utf8ToWide(m_shell.Home().Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);

    // At the prompt Ctrl+C is the view's (a copy): the line stays.
    QTest::keyClicks(view, QStringLiteral("echo kept"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(WaitForText(view, "\nkept\n")) << Screen(view);
    // Alt+Enter ran nothing: one line of output only.
    EXPECT_EQ(Count(Screen(view), "kept\n"), 2u) << Screen(view);

    // What an input method commits is typed.
    QTest::keyClicks(view, QStringLiteral("echo "));
    QInputMethodEvent commit;
    // Two of the six characters take two bytes each in UTF-8. They come as one commit and not as
    // key presses, so this path is separate from keyClicks.
    commit.setCommitString(QString::fromUtf8("\xc3\xbcml\xc3\xa4ut"));
    QApplication::sendEvent(view, &commit);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(WaitForText(view, "\n\xc3\xbcml\xc3\xa4ut\n")) << Screen(view);

    // In front of the shell a program gets it.
    TypeLine(view, QStringLiteral("sleep 10"));
    // A changed title shows that sleep is running in front of the shell. Sent earlier, Ctrl+C
    // would still meet the prompt and count as a copy.
    ASSERT_TRUE(WaitFor([&] { return view->GetHandler()->GetTitle() != ConsoleHandler::kStartTitle; }));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    TypeLine(view, QStringLiteral("echo after"));
    // Long before the sleep would have ended, the shell answers (after its
    // prompt when the line was typed ahead and echoed already).
    EXPECT_TRUE(WaitFor(
        [&]
        {
            const std::string screen = Screen(view);
            return screen.find("\nafter\n") != std::string::npos ||
                   screen.find("varkel$ after\n") != std::string::npos;
        },
        4000))
        << Screen(view);

    // With Scroll Lock on, Page Up scrolls the window and types nothing.
    ConsoleSettingsSet& settings = *view->GetSettings();
    settings.hotKeys.bUseScrollLock = true;
    settings.behaviorSettings.scrollSettings.dwPageScrollRows = 3;
    ASSERT_TRUE(view->GetHandler()->ReapplyLayout(0, 200));
    ASSERT_TRUE(WaitFor(
        [&]
        {
            ConsoleInfo info;
            std::vector<CHAR_INFO> cells;
            return view->GetHandler()->ReadScreen(info, cells) && info.dwSize.Y == 200;
        }));
    TypeLine(view, QStringLiteral("seq 1 100"));
    ASSERT_TRUE(WaitForText(view, "\n100\n")) << Screen(view);
    ConsoleInfo info;
    std::vector<CHAR_INFO> cells;
    ASSERT_TRUE(view->GetHandler()->ReadScreen(info, cells));
    const SHORT top = info.srWindow.Top;
    // The window must have scrolled down more than 3 rows, or one page up would stop at the top of
    // the buffer and move less than the 3 rows expected below.
    ASSERT_GT(top, 3);
    CViewConsole::SetScrollLockSource(&ScrollLockOn);
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_TRUE(WaitFor(
        [&]
        {
            view->GetHandler()->ReadScreen(info, cells);
            return info.srWindow.Top == top - 3;
        }))
        << info.srWindow.Top;
    CViewConsole::SetScrollLockSource(nullptr);
}

TEST_F(ViewConsoleTest, TheProgramFollowsTheShellsFolderAndTheShellFollowsTheProgram)
{
    TempTree tree;
    tree.File("f.txt", "x");
    CViewConsole* view = Open(Utf8ToWide(m_shell.Home().Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
    // Opening the console can have announced its start folder already. Those notices must not
    // count towards the single one expected here.
    m_pMain->m_notices.clear();

    TypeLine(view, QStringLiteral("cd /usr/share"));
    // No further key: the published folder is taken at once.
    EXPECT_TRUE(WaitFor([&] { return NoticesOf(1127) == 1; }));
    // The first wait ends at the first announcement. Events still queued are handled before the
    // second count, so that a duplicate would show up.
    Flush();
    EXPECT_EQ(NoticesOf(1127), 1u);
    for (const auto& notice : m_pMain->m_notices)
    {
        if (notice.code == 1127)
        {
            EXPECT_EQ(notice.text, u"/usr/share/");
        }
    }
    EXPECT_EQ(view->GetDocument()->GetTitle(), u"/usr/share/");

    // A file's folder becomes the shell's. A line the user has half typed
    // is cleared first, never run with the request glued to it.
    QTest::keyClicks(view, QStringLiteral("echo half"));
    ASSERT_TRUE(WaitForText(view, "varkel$ echo half")) << Screen(view);
    // The path names a file. The view has to take the folder it lies in, which is why the expected
    // line ends with the tree's root and a slash.
    view->SetConsoleDirectory(Utf8ToWide(tree.Path("f.txt")));
    // The shell carries the request out at its prompt, as a typed line.
    ASSERT_TRUE(WaitForText(view, "cd -- '" + tree.Root() + "/'")) << Screen(view);
    TypeLine(view, QStringLiteral("pwd"));
    EXPECT_TRUE(WaitForText(view, "\n" + tree.Root() + "\n")) << Screen(view);
    // This text would be on the screen if the request had been typed right behind the unfinished
    // echo half.
    EXPECT_EQ(Screen(view).find("halfcd"), std::string::npos) << Screen(view);

    // A quiet view announces nothing it was asked to do.
    view->SetPaneConsole(true);
    m_pMain->m_notices.clear();
    view->SetConsoleDirectory(u"/usr");
    ASSERT_TRUE(WaitForText(view, "cd -- '/usr/'")) << Screen(view);
    Flush();
    EXPECT_EQ(NoticesOf(1127), 0u);
    view->SetPaneConsole(false);

    // The main window can refuse announcements.
    m_pMain->m_answer1170 = 1;
    m_pMain->m_notices.clear();
    TypeLine(view, QStringLiteral("cd /"));
    // A refusal stops the announcement but not the tracking: the view still knows the shell's new
    // folder. The 1170 notices show that the main window was asked.
    EXPECT_TRUE(WaitFor([&] { return view->GetConsoleFolder() == u"/"; })) << Screen(view);
    EXPECT_EQ(NoticesOf(1127), 0u);
    EXPECT_GE(NoticesOf(1170), 1u);
}

TEST_F(ViewConsoleTest, DroppedFilesArriveAsQuotedWordsAndRunNothing)
{
    const TempTree& home = m_shell.Home();
    // A space splits an unquoted word, a single quote ends a quoted one, and $( ) runs a command.
    // The two names together try all three.
    home.File("a b'c", "1");
    home.File("$(touch x)", "2");
    CViewConsole* view = Open(Utf8ToWide(home.Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
    // Typed without Enter, so that the dropped names become arguments of printf. The format is
    // used again for each argument, so every word comes out in its own pair of angle brackets and
    // a split name would show as two.
    QTest::keyClicks(view, QStringLiteral("printf '<%s>\\n' "));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(home.Path("a b'c"))),
                  QUrl::fromLocalFile(QString::fromStdString(home.Path("$(touch x)")))});
    // A drop goes to the widget that took the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(WaitForText(view, "<" + home.Path("a b'c") + ">")) << Screen(view);
    EXPECT_TRUE(WaitForText(view, "<" + home.Path("$(touch x)") + ">")) << Screen(view);
    // The shell runs in the home folder, so a command that did run would have left a file named x
    // there.
    EXPECT_NE(::access(home.Path("x").c_str(), F_OK), 0);
}

TEST_F(ViewConsoleTest, AHotPathNotSetAsksToAssignTheConsolesFolder)
{
    auto& options = CProgramOptions::GetInstance();
    // With no hot paths at all, the command below has nothing to go to and must ask.
    options.m_vecHotPaths.clear();
    CViewConsole* view = Open(Utf8ToWide(m_shell.Home().Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
    // Answers No in place of the user and has to be installed before the command is sent, since
    // the question comes up during SendMessage.
    ScriptedErrorPrompt prompt{IDNO};
    ScopedErrorPrompt scoped(&prompt);
    const std::string before = Screen(view);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(33353), 0), 0);
    EXPECT_EQ(prompt.GetRequestCount(), 1u);
    Flush();
    // After a No nothing may have been typed into the shell, so the screen has to be the same as
    // before.
    EXPECT_EQ(Screen(view), before);
}

TEST_F(ViewConsoleTest, TheLayoutDialogShowsTheBufferAndReappliesIt)
{
    CViewConsole* view = Open(Utf8ToWide(m_shell.Home().Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
    ScriptedErrorPrompt prompt{IDOK};
    ScopedErrorPrompt scoped(&prompt);
    bool checked = false;
    // Queued before the command is sent, because SendMessage does not return until the dialog
    // closes. The timer then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&]
    {
        auto* dialog = dynamic_cast<CConsoleLayoutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        SaveTestImage(dialog->grab().toImage(), QStringLiteral("console-layout"));
        EXPECT_FALSE(dialog->GetWidthCheck()->isChecked());
        EXPECT_FALSE(dialog->GetHeightCheck()->isChecked());
        EXPECT_FALSE(dialog->GetWidthEdit()->isEnabled());
        EXPECT_FALSE(dialog->GetHeightEdit()->isEnabled());
        EXPECT_EQ(dialog->GetWidthEdit()->value(), 0);
        QTest::mouseClick(dialog->GetHeightCheck(), Qt::LeftButton);
        EXPECT_TRUE(dialog->GetHeightEdit()->isEnabled());
        // One more than 65636, the largest value the dialog allows. The refusal shows one message
        // and keeps the dialog open for another try.
        dialog->GetHeightEdit()->setValue(65637);
        QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
        // Refused: the dialog stays.
        EXPECT_EQ(prompt.GetRequestCount(), 1u);
        EXPECT_TRUE(dialog->isVisible());
        dialog->GetHeightEdit()->setValue(200);
        QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
        // A failed ASSERT in the callback leaves the callback alone, not the test. This flag, set
        // last, shows that it ran to its end.
        checked = true;
    });
    view->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(33554), 0), 0);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(WaitFor(
        [&]
        {
            ConsoleInfo info;
            std::vector<CHAR_INFO> cells;
            return view->GetHandler()->ReadScreen(info, cells) && info.dwSize.Y == 200;
        }));

    // A cleared box hands back 0, which leaves the value.
    CConsoleLayoutDlg dialog(view);
    // Set before DoModal, so the box starts out checked with 90 beside it and the click in the
    // callback clears it.
    dialog.m_bWidth = true;
    dialog.m_nWidth = 90;
    QTimer::singleShot(0, [&]
    {
        QTest::mouseClick(dialog.GetWidthCheck(), Qt::LeftButton);
        QTest::mouseClick(dialog.GetOkButton(), Qt::LeftButton);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The 90 must not come back once its box is cleared, or the console would be resized against
    // the user's choice.
    EXPECT_EQ(dialog.GetWidth(), 0u);
    EXPECT_EQ(dialog.GetHeight(), 0u);
}

TEST_F(ViewConsoleTest, LabelsComeFromTheStringTable)
{
    CViewConsole* view = Open(Utf8ToWide(m_shell.Home().Root()));
    ASSERT_NE(view, nullptr);
    // A label is a short name and a description with a newline between them. The second argument
    // selects another set of labels for the same key, and a combination without a command reads as
    // five underscores.
    EXPECT_EQ(view->GetFKeyLabel(6, 0), u"Layout\nSetup layout parameters");
    EXPECT_EQ(view->GetFKeyLabel(7, 0x08), u"Font Reset\nReset console font settings");
    EXPECT_EQ(view->GetFKeyLabel(3, 0x02), u"Exit\nClose this application");
    EXPECT_EQ(view->GetFKeyLabel(2, 0x18), u"_____");
}

// A program that asks for mouse reports (SGR form) gets them; the click
// that only brings the window to the front does not reach it.
TEST_F(ViewConsoleTest, MouseReportsReachAProgramButNotTheClickThatActivates)
{
    const TempTree& home = m_shell.Home();
    // The script switches the terminal to raw mode, turns mouse reports on and reads until an m
    // arrives, which ends the report of a release. It then restores the terminal and prints what
    // it read, with the escape character shown as E so that it can be found on the screen.
    home.File("mouse.py",
              "import os, termios, tty\n"
              "old = termios.tcgetattr(0)\n"
              "tty.setraw(0)\n"
              "os.write(1, b'\\033[?1000h\\033[?1006hREADY')\n"
              "seen = b''\n"
              "while b'm' not in seen:\n"
              "    seen += os.read(0, 64)\n"
              "os.write(1, b'\\033[?1000l\\033[?1006l')\n"
              "termios.tcsetattr(0, termios.TCSANOW, old)\n"
              "print()\n"
              "print('GOT', seen.decode().replace('\\033', 'E'))\n");
    CViewConsole* view = Open(Utf8ToWide(home.Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
    TypeLine(view, QStringLiteral("clear; /usr/bin/python3 mouse.py"));
    ASSERT_TRUE(WaitForText(view, "READY")) << Screen(view);
    // Column and row count from 0, and the 2 is the view's border. With cells 8 pixels wide,
    // column 6 has its centre at 2 + 48 + 4 = 54.
    const auto cellCentre = [&](int column, int row)
    {
        return QPoint(2 + column * view->GetCharWidth() + view->GetCharWidth() / 2,
                      2 + row * view->GetCharHeight() + view->GetCharHeight() / 2);
    };

    // Another window of the desktop is in front.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    // The view's window must really have lost the front, or the next click would be an ordinary
    // one and would be reported.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(view->isActiveWindow());
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, cellCentre(4, 2));
    EXPECT_TRUE(WaitFor([&] { return view->isActiveWindow(); }));
    EXPECT_TRUE(view->hasFocus());
    Flush();
    // The script prints GOT after its first release report. It is still waiting, so the click that
    // activated the window was kept from it.
    EXPECT_EQ(Screen(view).find("GOT"), std::string::npos) << Screen(view);

    // Now in front: press and release are reported at their cell (1-based).
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, cellCentre(6, 3));
    ASSERT_TRUE(WaitForText(view, "GOT")) << Screen(view);
    const std::string screen = Screen(view);
    // Cell (6, 3) counted from 1 is 7;4, button 0 is the left one, M marks the press and m the
    // release. The first click would have been reported as 5;3, which must not appear anywhere.
    EXPECT_NE(screen.find("E[<0;7;4ME[<0;7;4m"), std::string::npos) << screen;
    EXPECT_EQ(screen.find(";5;3"), std::string::npos) << screen;
}

// The right button's menu offers the font and the layout; Layout opens the
// layout dialog.
TEST_F(ViewConsoleTest, TheContextMenuOffersFontAndLayout)
{
    CViewConsole* view = Open(Utf8ToWide(m_shell.Home().Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
    QStringList offered;
    bool layoutShown = false;
    // The menu and the dialog each block in a loop of their own. This callback runs in the menu's
    // loop, and the one queued inside it runs in the dialog's. Both must be queued before the step
    // that blocks: this one before the right click, the inner one before Return is pressed.
    QTimer::singleShot(0, [&]
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* layout = nullptr;
        for (QAction* action : menu->actions())
        {
            offered << action->text();
            if (action->text() == QStringLiteral("Layout"))
                layout = action;
        }
        ASSERT_NE(layout, nullptr);
        QTimer::singleShot(0, [&]
        {
            auto* dialog = dynamic_cast<CConsoleLayoutDlg*>(QApplication::activeModalWidget());
            layoutShown = dialog != nullptr;
            if (dialog)
                dialog->reject();
        });
        menu->setActiveAction(layout);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    Flush();
    // The whole list is compared, so a further entry or another order fails too.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Font"), QStringLiteral("Layout")}));
    EXPECT_TRUE(layoutShown);
}

// The font dialog starts from the console's font and text colour; OK
// repaints in the chosen font and colour and gives the shell the size that
// now fits; a proportional face is refused; the reset drops the colour.
TEST_F(ViewConsoleTest, TheFontDialogChangesFontAndColourAndTheResetDropsTheColour)
{
    CViewConsole* view = Open(Utf8ToWide(m_shell.Home().Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
    const int heightBefore = view->GetCharHeight();
    // Sends the font command and fills in the dialog from a timer, because SendMessage blocks
    // until the dialog is closed. The timer callback copies the font and colour it is given and
    // writes the colour it found on the button through the pointer. When the helper returns, the
    // choice has been accepted and the queued events are handled.
    const auto runDialog = [&](const QFont& font, uint32_t colour, uint32_t* offered)
    {
        QTimer::singleShot(0, [=]
        {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* button = dialog->findChild<CColorPickerButton*>(QStringLiteral("colour"));
            ASSERT_NE(button, nullptr);
            *offered = button->GetColor();
            button->ChooseColor(colour);
            dialog->setCurrentFont(font);
            dialog->accept();
        });
        view->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(33555), 0), 0);
        Flush();
    };
    uint32_t offered = 0;
    QFont big(QStringLiteral("DejaVu Sans Mono"));
    big.setPointSize(24);
    runDialog(big, ConsoleRgb(255, 0, 0), &offered);
    EXPECT_EQ(offered, kConsolePalette[7]);
    // A reference to the live settings; the checks after the reset read the changed values through
    // it.
    const FontSettings& font = view->GetSettings()->appearanceSettings.fontSettings;
    EXPECT_TRUE(font.bUseColor);
    EXPECT_EQ(font.crFontColor, ConsoleRgb(255, 0, 0));
    EXPECT_EQ(font.dwSize, 24u);
    EXPECT_EQ(view->GetTabData().crCursorColor, ConsoleRgb(255, 0, 0));
    ASSERT_GT(view->GetCharHeight(), heightBefore);
    // The shell gets the size the larger cells leave (as far as the screen
    // lets the console grow).
    const int bar = view->GetVerticalBar()->isVisible() ? view->GetVerticalBar()->width() : 0;
    // Takes off the border and the bar before dividing by the new cell width, then applies the
    // limit of the screen. A view 1000 pixels wide with a bar of 16 and cells of 14 gives 980 / 14
    // = 70 columns.
    const int columns = std::min((view->width() - 4 - bar) / view->GetCharWidth(),
                                 (view->screen()->availableGeometry().width() - 4) /
                                     view->GetCharWidth());
    TypeLine(view, QStringLiteral("clear; stty size"));
    EXPECT_TRUE(WaitFor([&]
    {
        const std::string screen = Screen(view);
        // The space in front keeps 70 from matching the end of 170. The number of rows is left
        // open.
        return screen.find(" " + std::to_string(columns) + "\n") != std::string::npos;
    })) << columns << "\n" << Screen(view);
    // Looks for nearly pure red in the first seven cells of the top row. The bounds leave room for
    // smoothed edges, and a fresh picture is taken at each call so that it can be polled.
    const auto hasRed = [&]
    {
        const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const std::set<QRgb> colours =
            ColoursIn(shot, QRect(2, 2, 7 * view->GetCharWidth(), view->GetCharHeight()));
        return std::any_of(colours.begin(), colours.end(), [](QRgb c)
                           { return qRed(c) >= 200 && qGreen(c) <= 60 && qBlue(c) <= 60; });
    };
    EXPECT_TRUE(WaitFor(hasRed));
    SaveTestImage(view->grab().toImage(), QStringLiteral("console-font"));

    // Whatever face is asked for, the console's font stays fixed-pitch;
    // the dialog offers the colour in use.
    QFont proportional(QStringLiteral("DejaVu Sans"));
    proportional.setPointSize(10);
    runDialog(proportional, ConsoleRgb(255, 0, 0), &offered);
    EXPECT_EQ(offered, ConsoleRgb(255, 0, 0));
    EXPECT_TRUE(QFontInfo(view->GetConsoleFont()).fixedPitch());

    // The reset: the palette's text colour again, for text and cursor.
    view->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(33591), 0), 0);
    Flush();
    EXPECT_FALSE(font.bUseColor);
    EXPECT_EQ(view->GetTabData().crCursorColor, kConsolePalette[7]);
    EXPECT_TRUE(WaitFor([&] { return !hasRed(); }));
}

// "Up one level" at the root offers the drives; the chosen one is typed.
TEST_F(ViewConsoleTest, UpOneLevelAtTheRootOffersTheDrives)
{
    const std::vector<DriveItem> drives = ListMachineDrives();
    ASSERT_FALSE(drives.empty());
    CViewConsole* view = Open(u"/");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
    // The last drive is picked and not the first, so that a menu which simply took its first entry
    // would be noticed where there are several.
    const size_t pick = drives.size() - 1;
    QTimer::singleShot(0, [&]
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // Separators are also actions. They are skipped so that the index of an entry is the index
        // in the list of drives.
        std::vector<QAction*> entries;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                entries.push_back(action);
        ASSERT_GT(entries.size(), pick);
        menu->setActiveAction(entries[pick]);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    view->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(32970), 0), 0);
    WString root = drives[pick].root;
    // Slashes at the end are removed because the typed form may or may not have one, and the check
    // below leaves the closing quote open for the same reason. The size test keeps the root / from
    // becoming empty.
    while (root.size() > 1 && root.back() == u'/')
        root.pop_back();
    EXPECT_TRUE(WaitForText(view, "cd -- '" + WideToUtf8(root))) << Screen(view);
    EXPECT_EQ(Screen(view).find("cd .."), std::string::npos);
}

// Ten thousand dropped paths reach the program whole, in order, each one
// word; none of them runs.
TEST_F(ViewConsoleTest, TenThousandDroppedFilesArriveWhole)
{
    const TempTree& home = m_shell.Home();
    CViewConsole* view = Open(Utf8ToWide(home.Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
    QList<QUrl> urls;
    std::vector<WString> paths;
    for (int i = 0; i < 10000; ++i)
    {
        // The files are not created: the paths are text here. Each one holds a quote and a
        // command, so a single mistake in the quoting would spoil the text or run something.
        const std::string path = home.Path("d/f'$(touch x)" + std::to_string(i));
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
        paths.push_back(Utf8ToWide(path));
    }
    std::string expected;
    // The text is built in pieces, and joined they have to be exactly what the program receives. A
    // piece lost, doubled or out of order makes the comparison fail.
    for (const WString& piece : BuildDroppedPathsText(paths, 2048))
        expected += WideToUtf8(piece);
    // Guards the test itself: a short text would not put the terminal's buffers under any load.
    ASSERT_GT(expected.size(), 400000u);
    // Raw input, so that no line limit of the terminal cuts the text.
    TypeLine(view, QString::fromStdString("stty -icanon -echo; echo RAW; head -c " +
                                          std::to_string(expected.size()) +
                                          " > dropped; stty icanon echo; echo DONE"));
    // The terminal must have left its line mode before the drop. RAW on a row of its own comes
    // from the echo after stty, not from the typed command. head then reads exactly the expected
    // number of bytes, so DONE appears only after that many have arrived.
    ASSERT_TRUE(WaitForText(view, "\nRAW\n")) << Screen(view);
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    ASSERT_TRUE(WaitForText(view, "\nDONE\n", 60000)) << Screen(view);
    std::ifstream in(home.Path("dropped"), std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compared as a plain condition, so that a failure prints the two sizes and not two texts of
    // more than 400,000 characters.
    EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size();
    EXPECT_NE(::access(home.Path("x").c_str(), F_OK), 0);
}

// A megabyte of title text and a flood of colour changes leave the view
// working and the title bounded.
TEST_F(ViewConsoleTest, AFloodOfTitleAndColourChangesLeavesTheViewWorking)
{
    CViewConsole* view = Open(Utf8ToWide(m_shell.Home().Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
    // The first part opens a title sequence, pours 1048576 letters into it and closes it. The loop
    // then redefines a palette colour and switches the text colour 2000 times. The reset and the
    // newline before the last echo put the closing mark on a row of its own.
    TypeLine(view, QStringLiteral(
        "printf '\\033]0;'; head -c 1048576 /dev/zero | tr '\\0' t; printf '\\a';"
        " i=0; while [ $i -lt 2000 ]; do printf '\\033]4;1;rgb:ff/00/%02x\\a\\033[3%dm#' "
        "$((i % 256)) $((i % 8)); i=$((i+1)); done; printf '\\033[0m\\n'; echo FLOOD-OVER"));
    ASSERT_TRUE(WaitForText(view, "\nFLOOD-OVER\n", 60000)) << Screen(view);
    // The bound is less than a tenth of what was sent, so a title that was stored whole fails
    // here.
    EXPECT_LT(view->GetHandler()->GetTitle().size(), 100000u);
    TypeLine(view, QStringLiteral("echo still here"));
    EXPECT_TRUE(WaitForText(view, "\nstill here\n")) << Screen(view);
    SaveTestImage(view->grab().toImage(), QStringLiteral("console-flood"));
}

// The console's host killed while the screen streams: the view never
// reads what is gone, and its window closes as after `exit`.
TEST_F(ViewConsoleTest, TheHostKilledWhileTheViewPaintsClosesTheWindow)
{
    CViewConsole* view = Open(Utf8ToWide(m_shell.Home().Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
    QPointer<QWidget> window(view->GetParentFrame()->GetWidget());
    // The shell's parent is the console's host. seq is started in the background so that output is
    // still streaming when the host is killed 0.3 seconds later without a chance to clean up.
    TypeLine(view, QStringLiteral("host=$PPID; (seq 1 10000000 &); sleep 0.3; kill -9 $host"));
    // Paints by force about every 50 ms for up to a second, a span in which the kill falls. The
    // window is checked before each repaint, because the view goes with it and must not be used
    // after that.
    for (int i = 0; i < 20 && !window.isNull() && window->isVisible(); ++i)
    {
        view->repaint();
        QTest::qWait(50);
    }
    EXPECT_TRUE(WaitFor([&] { return window.isNull() || !window->isVisible(); }));
}

// Hostile screens and settings: a 100,000-column line, bytes that are no
// UTF-8, the largest layout the dialog allows, a font face that does not
// exist. Each leaves a console that still runs lines.
TEST_F(ViewConsoleTest, BadInputLeavesAWorkingConsole)
{
    CViewConsole* view = Open(Utf8ToWide(m_shell.Home().Root()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
    struct Case
    {
        const char* what;
        // The steps run in order on the same console, so each one also meets whatever the earlier
        // ones left behind.
        std::function<void()> act;
    } cases[] = {
        {"a 100,000-column line",
         [&] { TypeLine(view, QStringLiteral("head -c 100000 /dev/zero | tr '\\0' w; echo")); }},
        {"bytes that are no UTF-8",
         [&] { TypeLine(view, QStringLiteral("printf '\\377\\376\\300\\200\\355\\240\\200\\n'")); }},
        {"the largest layout",
         [&] { ASSERT_TRUE(view->GetHandler()->ReapplyLayout(65636, 65636)); }},
        {"a missing font face",
         [&]
         {
             FontSettings& font = view->GetSettings()->appearanceSettings.fontSettings;
             font.strName = u"No Such Face At All";
             font.dwSize = 12;
             // This command resets the font, which makes the view load the face named just above.
             // As it does not exist, a usable fixed-pitch one has to take its place.
             view->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(33591), 0), 0);
             Flush();
             EXPECT_GT(view->GetCharWidth(), 0);
             EXPECT_TRUE(QFontInfo(view->GetConsoleFont()).fixedPitch());
         }},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        c.act();
        // Numbered anew for each step, so that the mark of an earlier step still on the screen
        // cannot pass for this one.
        const std::string mark = "still-" + std::to_string(++n);
        TypeLine(view, QString::fromStdString("clear; echo " + mark));
        // The mark must be the very first row with the prompt right below it. That shows the line
        // ran, the clear worked, and the shell is waiting for input again.
        EXPECT_TRUE(WaitFor([&] { return Screen(view).starts_with(mark + "\nvarkel$"); }, 20000))
            << c.what << "\n" << Screen(view);
        view->repaint();
    }
    SaveTestImage(view->grab().toImage(), QStringLiteral("console-bad-input"));
}

// A shell that ends as it starts: the console's window goes, nothing hangs
// and the program goes on.
TEST_F(ViewConsoleTest, AShellThatEndsAtOnceClosesItsWindow)
{
    // /bin/false ends at once, so the console's shell is over before it has shown a prompt.
    ShellEnvironment quitter("/bin/false");
    // Open is not used here: it would go on to use a view that may be deleted by then, and wait
    // for a prompt that never comes.
    CDocument* doc = m_pDocs->OpenConsole(Utf8ToWide(quitter.Home().Root()));
    // The document goes with its window: only the window is watched.
    QPointer<QWidget> window;
    if (doc && !doc->GetViews().empty())
        window = doc->GetViews().front()->GetParentFrame()->GetWidget();
    Flush();
    EXPECT_TRUE(WaitFor([&] { return window.isNull() || !window->isVisible(); }));
    // A console opened after it works.
    ShellEnvironment shell("/bin/sh");
    CViewConsole* view = Open(Utf8ToWide(shell.Home().Root()));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(WaitForText(view, "varkel$")) << Screen(view);
}

TEST(ConsoleCursorPictures, KindsDrawOverACell)
{
    struct Case
    {
        int kind;
        bool active;
    } cases[] = {{0, true}, {0, false}, {5, true}, {10, true}};
    const QRect cell(0, 0, 10, 20);
    const QColor grey(128, 128, 128);
    for (const Case& c : cases)
    {
        std::unique_ptr<Cursor> cursor;
        // Drawn at (5, 5) with a cell of 10 x 20, the cursor covers x from 5 to 14 and y from 5 to
        // 24. The checks below take their pixels from these corners and edges.
        CreateCursor(nullptr, c.active, c.kind, cell, QColor(192, 192, 192), 500, cursor);
        QImage image(30, 30, QImage::Format_RGB32);
        image.fill(grey);
        {
            // The braces end the painter before the image is saved and its pixels are read.
            QPainter painter(&image);
            cursor->DrawAt(painter, 5, 5);
        }
        SaveTestImage(image, QStringLiteral("console-cursor-%1-%2").arg(c.kind).arg(c.active));
        const QRgb outside = image.pixel(2, 2);
        EXPECT_EQ(outside, grey.rgb());
        switch (c.kind)
        {
        case 0:
            // Inverted: grey XOR light grey; inactive only its frame.
            EXPECT_EQ(image.pixel(5, 5), qRgb(128 ^ 192, 128 ^ 192, 128 ^ 192));
            // One line for both states: the pixel inside the cell keeps the ground colour exactly
            // when the cursor is inactive.
            EXPECT_EQ(image.pixel(10, 15) == grey.rgb(), !c.active);
            break;
        case 5:
            // One line on the cell's last row, nothing above it.
            EXPECT_EQ(image.pixel(10, 24), qRgb(192, 192, 192));
            EXPECT_EQ(image.pixel(10, 23), grey.rgb());
            break;
        case 10:
            // A frame at the start of its pulse, the inside untouched.
            EXPECT_EQ(image.pixel(5, 5), qRgb(192, 192, 192));
            // The opposite corner, at 5 + 10 - 1 and 5 + 20 - 1, shows that the frame spans the
            // whole cell.
            EXPECT_EQ(image.pixel(14, 24), qRgb(192, 192, 192));
            EXPECT_EQ(image.pixel(10, 15), grey.rgb());
            break;
        }
    }
}

} // namespace
