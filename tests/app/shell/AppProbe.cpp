// The program as the start-up tests run it: the real application object,
// started with the arguments given, then driven as a user would while its
// event loop runs; what it shows goes to the report file ($PROBE_OUT, one
// "key=value" line each). Each test runs it as a process of its own from a
// private program folder, so that settings and log land there.
//
//   varkel_app_probe close|keys|record|restored [program arguments...]
//
// $PROBE_NON_ADMIN starts it as a process without administrator rights,
// $PROBE_PLACE="left,top,right,bottom" moves the window before it closes,
// $PROBE_SHOT is the file the main window's picture goes to.
// "record" opens a two-panel window over the three folders of $PROBE_DIRS
// (';'-separated; the first two are its panels, all three its left tabs),
// a viewer of $PROBE_VIEW at offset $PROBE_CARET and an editor of
// $PROBE_EDIT, selects the viewer and closes; "restored" reports the
// windows that came back.

#include "app/core/AdminRights.h"
#include "app/ui/VarkelDocManager.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "platform/CommandIds.h"
#include "platform/ui/MDIWnd.h"
#include "viewers/ui/DocVarkelViewer.h"
#include "app/ui/AppMainFrame.h"
#include "app/shell/VarkelApp.h"
#include "platform/Ids.h"
#include "platform/WindowMessages.h"
#include "platform/ui/FrameWnd.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <cstdlib>
#include <set>

namespace
{
class Report
{
public:
    void Add(const QString& key, const QString& value) { m_lines << key + "=" + value; }
    void Add(const QString& key, bool value) { Add(key, QString(value ? "1" : "0")); }
    QString Get(const QString& key) const
    {
        for (const QString& line : m_lines)
            if (line.startsWith(key + "="))
                return line.mid(key.size() + 1);
        return QString();
    }
    void Save() const
    {
        QFile file(QString::fromLocal8Bit(std::getenv("PROBE_OUT")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        QTextStream out(&file);
        for (const QString& line : m_lines)
            out << line << "\n";
    }

private:
    QStringList m_lines;
};

CFrameWnd* MainFrame(CVarkelApp& app)
{
    return dynamic_cast<CFrameWnd*>(static_cast<CWnd*>(app.m_pMainWnd));
}

bool HasTwoColours(const QImage& image)
{
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

void ReportWindow(CVarkelApp& app, Report& report)
{
    CFrameWnd* frame = MainFrame(app);
    auto* mainFrame = dynamic_cast<IVarkelMainFrame*>(frame);
    report.Add("standIn", app.IsStandInMainWindow());
    report.Add("visible", frame->isVisible());
    report.Add("inTray", mainFrame && mainFrame->IsInTray());
    report.Add("startingUp", mainFrame && mainFrame->IsStartingUp());
    report.Add("title", frame->windowTitle());
    report.Add("windowIcon", !frame->windowIcon().isNull());
    WINDOWPLACEMENT placement;
    if (frame->GetWindowPlacement(&placement))
    {
        const RECT& r = placement.rcNormalPosition;
        report.Add("place", QString("%1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom));
    }
    const ScanRange range = app.GetScanRange();
    report.Add("scan", QString("%1,%2").arg(range.first).arg(range.end));
    QMenuBar* bar = frame->menuBar();
    const QList<QAction*> items = bar ? bar->actions() : QList<QAction*>();
    report.Add("menu0", items.isEmpty() ? QString() : items.first()->text());
    if (!frame->isVisible())
        return;
    if (!QTest::qWaitForWindowExposed(frame))
        report.Add("exposed", false);
    const QImage shot = frame->grab().toImage();
    // Only the start that asks for the picture writes it: tests start
    // probes side by side, and one half-written by another reads as none.
    const QString path = QString::fromLocal8Bit(std::getenv("PROBE_SHOT"));
    if (!path.isEmpty() && QDir().mkpath(QFileInfo(path).path()) && shot.save(path))
        report.Add("shot", path);
    if (bar)
        report.Add("menuBarDrawn", HasTwoColours(shot.copy(bar->geometry())));
}

void MoveIfAsked(CFrameWnd* frame)
{
    const QStringList parts = QString::fromLocal8Bit(std::getenv("PROBE_PLACE")).split(',');
    if (parts.size() != 4)
        return;
    WINDOWPLACEMENT placement;
    placement.rcNormalPosition = {parts[0].toInt(), parts[1].toInt(), parts[2].toInt(),
                                  parts[3].toInt()};
    frame->SetWindowPlacement(&placement);
}

// Alt+F4 on a visible, active window; the close command otherwise.
void Close(CVarkelApp& app, Report& report)
{
    CFrameWnd* frame = MainFrame(app);
    if (frame->isVisible())
    {
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame))
            report.Add("active", false);
        QTest::keyClick(frame, Qt::Key_F4, Qt::AltModifier);
    }
    report.Add("closedByKey", MainFrame(app) == nullptr);
    if (CFrameWnd* still = MainFrame(app))
        still->SendMessage(WM_COMMAND, ID_FKEY_ALT_F4);
}

// The start-up picture: seen while InitInstance runs, gone once it returned.
class SplashWatch : public QObject
{
public:
    explicit SplashWatch(Report& report) : m_report(report) { qApp->installEventFilter(this); }
    ~SplashWatch() override { qApp->removeEventFilter(this); }

    static bool IsSplash(const QWidget* widget)
    {
        return widget->isWindow() && widget->objectName() == QStringLiteral("CFirstDlg");
    }
    static int Remaining(bool visibleOnly)
    {
        int n = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            n += IsSplash(widget) && (!visibleOnly || widget->isVisible());
        return n;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !widget || !IsSplash(widget))
            return false;
        m_report.Add("splashShown", true);
        m_report.Add("splashSize",
                     QString("%1x%2").arg(widget->width()).arg(widget->height()));
        m_report.Add("splashFrameless",
                     bool(widget->windowFlags() & Qt::FramelessWindowHint));
        if (QScreen* screen = QGuiApplication::primaryScreen())
        {
            const QPoint offset =
                widget->frameGeometry().center() - screen->availableGeometry().center();
            m_report.Add("splashCentred", offset.manhattanLength() <= 2);
        }
        return false;
    }

private:
    Report& m_report;
};

void RunKeys(CVarkelApp& app, Report& report)
{
    // Escape on the question, pressed where the keyboard focus is.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        report.Add("boxTitle", box->windowTitle());
        report.Add("boxText", box->text());
        if (!QTest::qWaitForWindowActive(box))
            report.Add("boxActive", false);
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(target, Qt::Key_Escape);
    });
    poll.start(10);
    const int answer = AfxMessageBox(u"Probe question\n\n\n\n\nKeep the files?", MB_YESNO);
    report.Add("answer", QString::number(answer));

    // Select All, then Copy, from the main window's commands while a line
    // edit has the focus.
    QWidget window;
    auto* edit = new QLineEdit(QStringLiteral("text for the clipboard"), &window);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        report.Add("editActive", false);
    edit->setFocus();
    edit->deselect();
    QApplication::clipboard()->clear();
    CFrameWnd* frame = MainFrame(app);
    // The menu items' actions: what a click on Edit > Select All and
    // Edit > Copy triggers.
    frame->GetCommandAction(ID_EDIT_SELECT_ALL)->trigger();
    frame->GetCommandAction(ID_EDIT_COPY)->trigger();
    report.Add("clipboard", QApplication::clipboard()->text());
    window.close();
}
QString Env(const char* name)
{
    return QString::fromLocal8Bit(std::getenv(name));
}

template <typename Done> bool WaitUntil(Done done, int ms = 15000)
{
    for (int waited = 0; waited < ms && !done(); waited += 20)
        QTest::qWait(20);
    return done();
}

CMDIFrameWnd* MdiFrame(CVarkelApp& app)
{
    return dynamic_cast<CMDIFrameWnd*>(MainFrame(app));
}

// One word per window in tab order: its kind and its first folder or file.
void ReportWindows(CVarkelApp& app, Report& report)
{
    CMDIFrameWnd* frame = MdiFrame(app);
    if (!frame)
        return;
    QStringList windows;
    int index = 0;
    for (CMDIChildWnd* child : frame->GetChildFrames())
    {
        CDocument* doc = child->GetActiveDocument();
        if (auto* list = dynamic_cast<CDocSearchResults*>(doc); list && list->m_pOwnerDocument)
            doc = list->m_pOwnerDocument;
        QString word = "other";
        if (auto* pair = dynamic_cast<CDocSearchResults2In1*>(doc))
        {
            CDocSearchResults* left = pair->GetLeftDocument();
            word = "pair:" + (left && !left->m_vecPaths.empty()
                                  ? QString::fromStdU16String(left->m_vecPaths[0])
                                  : QString());
            report.Add(QString("tabs%1").arg(index),
                       QString::number(left ? left->m_mapFolderTabs.size() : 0));
        }
        else if (auto* viewer = dynamic_cast<CDocVarkelViewer*>(doc))
        {
            word = QString(dynamic_cast<CDocVarkelEditor*>(doc) ? "editor:" : "viewer:") +
                   QString::fromStdU16String(viewer->GetDisplayPath());
            ViewPosition position;
            viewer->GetViewPosition(position);
            report.Add(QString("caret%1").arg(index), QString::number(position.caretOffset));
        }
        if (child == frame->MDIGetActive())
            report.Add("active", QString::number(index));
        windows << word;
        ++index;
    }
    report.Add("windows", windows.join('|'));
}

void RunRecord(CVarkelApp& app, Report& report)
{
    CMDIFrameWnd* frame = MdiFrame(app);
    CVarkelDocManager* docs = app.GetVarkelDocManager();
    // A first start opens one empty results window.
    WaitUntil([&] { return frame && !frame->GetChildFrames().empty(); }, 5000);
    ReportWindows(app, report);
    report.Add("firstWindows", report.Get("windows"));
    if (!frame || !docs)
        return;
    const QStringList dirs = Env("PROBE_DIRS").split(';');
    auto* pair = dynamic_cast<CDocSearchResults2In1*>(docs->OpenNewFilesManager());
    if (!pair || dirs.size() != 3)
        return;
    CDocSearchResults* left = pair->GetLeftDocument();
    CDocSearchResults* right = pair->GetRightDocument();
    left->m_mapFolderTabs.clear();
    for (int i = 0; i < 3; ++i)
        left->m_mapFolderTabs[i] =
            FolderTab(QString("tab%1").arg(i).toStdU16String(), dirs[i].toStdU16String());
    right->OpenPath(dirs[1].toStdU16String());
    left->OpenPath(dirs[0].toStdU16String());
    report.Add("listed", WaitUntil([&] {
                   return left->GetDisplayStructure() && right->GetDisplayStructure();
               }));
    ViewPosition at;
    at.caretOffset = Env("PROBE_CARET").toLongLong();
    docs->OpenInViewer(Env("PROBE_VIEW").toStdU16String(), at);
    CMDIChildWnd* viewerFrame = frame->MDIGetActive();
    docs->OpenInEditor(Env("PROBE_EDIT").toStdU16String(), ViewPosition());
    frame->MDIActivate(viewerFrame);
    QTest::qWait(50);
    ReportWindows(app, report);
}

void RunRestored(CVarkelApp& app, Report& report)
{
    CMDIFrameWnd* frame = MdiFrame(app);
    const size_t expected = size_t(Env("PROBE_WINDOWS").toInt());
    WaitUntil([&] { return frame && frame->GetChildFrames().size() >= expected; });
    // The windows reopen in one handler of the main window's timer, which
    // has returned once the count is seen; the messages it posted are
    // handled before a call posted now to the same queue.
    bool drained = false;
    PostToGuiThread([&drained] { drained = true; });
    WaitUntil([&] { return drained; });
    ReportWindows(app, report);
}
} // namespace

// A main window shown minimised on its way to its place: restored, its
// contents are shown again whenever the display server exposes it, and the
// keyboard moves with them.
class MinimisedWatch : public QObject
{
public:
    explicit MinimisedWatch(Report& report) : m_report(report) { qApp->installEventFilter(this); }
    ~MinimisedWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowStateChange && widget && widget->isWindow() &&
            widget->isMinimized() && !SplashWatch::IsSplash(widget))
            m_report.Add("minimisedOnTheWay", true);
        return false;
    }

private:
    Report& m_report;
};

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    const QString scenario = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("close");
    std::vector<std::string> args{"varkel"};
    for (int i = 2; i < argc; ++i)
        args.emplace_back(argv[i]);
    if (std::getenv("PROBE_NON_ADMIN"))
        SetAdminProbe([] { return false; });

    Report report;
    int code = 0;
    {
        CVarkelApp app;
        app.SetCommandLine(args);
        // The keys go to a window of the probe's own: no window of the last
        // run (or the first start's results window) may come up meanwhile
        // and take the main window's commands.
        if (scenario == "keys")
            app.SetRestoreDocumentsHook([] {});
        bool started = false;
        {
            const SplashWatch watch(report);
            const MinimisedWatch minimised(report);
            started = app.InitInstance();
        }
        report.Add("init", started);
        report.Add("splashVisibleAfter", QString::number(SplashWatch::Remaining(true)));
        if (started)
        {
            report.Add("hidden", app.IsHiddenStart());
            QTimer::singleShot(0, [&] {
                report.Add("splashLeft", QString::number(SplashWatch::Remaining(false)));
                ReportWindow(app, report);
                if (scenario == "keys")
                    RunKeys(app, report);
                if (scenario == "record")
                    RunRecord(app, report);
                if (scenario == "restored")
                    RunRestored(app, report);
                MoveIfAsked(MainFrame(app));
                Close(app, report);
            });
            code = QApplication::exec();
        }
        app.ExitInstance();
        report.Add("ended", true);
    }
    report.Save();
    return code;
}
