#include "app/shell/VarkelApp.h"

#include "app/core/AdminRights.h"
#include "app/core/AppStringTable.h"
#include "app/core/ExternalCommand.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "app/core/SystemVersion.h"
#include "app/ui/MimeTypeNames.h"
#include "app/ui/AppMainFrame.h"
#include "app/shell/AppMessageFilter.h"
#include "app/shell/OpenWindows.h"
#include "app/shell/StandInMainFrame.h"
#include "app/core/UsageReport.h"
#include "app/ui/FirstIdleReport.h"
#include "app/ui/GlobalHotKey.h"
#include "app/ui/UacCheck.h"
#include "app/ui/WindowList.h"
#include "app/ui/AppMessageBox.h"
#include "app/ui/JobUiAdapters.h"
#include "app/ui/VarkelDocManager.h"
#include "base/LogManager.h"
#include "base/Shell32.h"
#include "base/Strings.h"
#include "base/SystemProbes.h"
#include "filemanager/operations/DeleteJob.h"
#include "filemanager/operations/ArchiveJob.h"
#include "filemanager/operations/ContentCopyJob.h"
#include "filemanager/operations/ui/ArchiveWindows.h"
#include "platform/CommandIds.h"
#include "mainframe/frame/DocumentOpeners.h"
#include "filemanager/operations/FileOperationSeams.h"
#include "filemanager/operations/ui/FileOperationWindows.h"
#include "filemanager/lists/ui/ColumnFilterPrompt.h"
#include "jobs/find/ui/ColumnFilterDlg.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/model/ExtensionsCategoriesManager.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/model/MainWndProgMonitor.h"
#include "kestrin/classify/Classifier.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/config/FileLogPublisher.h"
#include "mainframe/ui/CredentialPrompts.h"
#include "mainframe/ui/ProgramIcon.h"
#include "platform/EndOfSession.h"
#include "platform/LocalHost.h"
#include "platform/PrivateTemp.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/QtErrorPrompt.h"
#include "sources/ftp/FtpOperations.h"
#include "sources/network/NetResorces.h"
#include "viewers/textview/ui/TextView.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>
#include <QScreen>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <openssl/ssl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

IMPLEMENT_DYNAMIC(CVarkelApp, CWinApp)

BEGIN_MESSAGE_MAP(CVarkelApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, &CVarkelApp::OnAppAbout)
    ON_COMMAND(ID_FKEY_FIRST, &CVarkelApp::OnHelpIndex)
    ON_COMMAND(ID_FKEY_SHIFT, &CVarkelApp::OnContextHelp)
    ON_COMMAND(ID_APP_EXIT, &CVarkelApp::OnAppExitCommand)
    ON_COMMAND(ID_FKEY_ALT_F4, &CVarkelApp::OnAppExitCommand)
    ON_COMMAND(ID_FKEY_ALT_SHIFT_F4, &CVarkelApp::OnAppExitCommand)
    ON_COMMAND(ID_FILE_NEW, &CVarkelApp::OnFileNewNothing)
    ON_COMMAND(ID_FILE_OPEN, &CVarkelApp::OnFileOpenCommand)
    ON_COMMAND(ID_VIEW_FOLDERS_TREE, &CVarkelApp::OnFoldersTree)
    ON_UPDATE_COMMAND_UI(ID_VIEW_FOLDERS_TREE, &CVarkelApp::OnUpdateLeaveAsIs)
    ON_COMMAND(ID_VIEW_CONSOLE, &CVarkelApp::OnConsole)
    ON_UPDATE_COMMAND_UI(ID_VIEW_CONSOLE, &CVarkelApp::OnUpdateLeaveAsIs)
    ON_COMMAND_RANGE(ID_EDIT_CLEAR, ID_EDIT_CLEAR, &CVarkelApp::OnEditCommand)
    ON_COMMAND_RANGE(ID_EDIT_COPY, ID_EDIT_CUT, &CVarkelApp::OnEditCommand)
    ON_COMMAND_RANGE(ID_EDIT_PASTE, ID_EDIT_PASTE, &CVarkelApp::OnEditCommand)
    ON_COMMAND_RANGE(ID_EDIT_SELECT_ALL, ID_EDIT_REDO, &CVarkelApp::OnEditCommand)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, &CVarkelApp::OnUpdateEditCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_COPY, ID_EDIT_CUT, &CVarkelApp::OnUpdateEditCommand)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CVarkelApp::OnUpdateEditCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_SELECT_ALL, ID_EDIT_REDO, &CVarkelApp::OnUpdateEditCommand)
    ON_COMMAND(ID_RESTORE_DOCUMENTS, &CVarkelApp::OnRestoreDocuments)
    ON_COMMAND(ID_FKEY_LAST, &CVarkelApp::OnWindowList)
    ON_COMMAND(ID_TOOLS_PRIVILEGES, &CVarkelApp::OnUacCheck)
END_MESSAGE_MAP()

namespace
{
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD WS_POPUP_DLGFRAME = 0x80000000 | 0x00400000;
// How long the end of a session may take before the process ends anyway.
constexpr std::chrono::seconds kEndOfSessionBound(10);

// The start-up picture, made by its class name (it comes with the main
// window's library), centred and shown until start-up ends however it ends.
class CStartupSplash
{
public:
    explicit CStartupSplash(bool hiddenStart)
    {
        if (hiddenStart)
            return;
        m_pFrame = CreateObjectAs<CFrameWnd>(CRuntimeClass::FromName("CFirstDlg"));
        if (!m_pFrame)
            return;
        // The window takes its picture's size and style for itself.
        m_pFrame->setGeometry(0, 0, 400, 300);
        if (!m_pFrame->LoadFrame(0, WS_POPUP_DLGFRAME))
        {
            m_pFrame = nullptr; // LoadFrame destroyed it
            return;
        }
        if (QScreen* screen = QGuiApplication::primaryScreen())
        {
            QRect place = m_pFrame->frameGeometry();
            place.moveCenter(screen->availableGeometry().center());
            m_pFrame->move(place.topLeft());
        }
        m_pFrame->show();
        // Start-up runs without the event loop: the picture is painted now,
        // once the window is on the screen, or it would stay blank until
        // start-up ends. A display that never exposes it costs two seconds;
        // a busy one can take a good part of that.
        QElapsedTimer waited;
        waited.start();
        QWindow* window = m_pFrame->windowHandle();
        while (window && !window->isExposed() && waited.elapsed() < 2000)
        {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
            QThread::msleep(2);
        }
        m_pFrame->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The painted picture leaves for the display now, not with a turn of
        // the event loop that start-up does not run.
        QGuiApplication::sync();
    }
    ~CStartupSplash()
    {
        if (m_pFrame)
        {
            m_pFrame->hide();
            m_pFrame->DestroyWindow();
        }
    }
    CStartupSplash(const CStartupSplash&) = delete;
    CStartupSplash& operator=(const CStartupSplash&) = delete;

private:
    CFrameWnd* m_pFrame = nullptr;
};

// The Class column asks the search project's classifier.
WString ClassifyWithSearchProject(const WString& path)
{
    WString name;
    GetSearchProject().GetClassifier().Classify(name, path);
    return name;
}

// The folder part of a file path ("/" for a file in the root).
WString FolderOf(const WString& path)
{
    const size_t slash = path.find_last_of(u'/');
    if (slash == WString::npos)
        return WString(u".");
    return slash == 0 ? WString(u"/") : path.substr(0, slash);
}

// Runs a clipboard command on one of Qt's own editors; false when the
// widget is none.
bool RunEditCommandOnQtEditor(QWidget* pWidget, UINT nID)
{
    if (auto* line = qobject_cast<QLineEdit*>(pWidget))
    {
        switch (nID)
        {
        case ID_EDIT_CLEAR: line->del(); break;
        case ID_EDIT_COPY: line->copy(); break;
        case ID_EDIT_CUT: line->cut(); break;
        case ID_EDIT_PASTE: line->paste(); break;
        case ID_EDIT_SELECT_ALL: line->selectAll(); break;
        case ID_EDIT_UNDO: line->undo(); break;
        case ID_EDIT_REDO: line->redo(); break;
        default: break;
        }
        return true;
    }
    auto run = [nID](auto* edit) {
        switch (nID)
        {
        case ID_EDIT_CLEAR:
        {
            QTextCursor cursor = edit->textCursor();
            cursor.removeSelectedText();
            break;
        }
        case ID_EDIT_COPY: edit->copy(); break;
        case ID_EDIT_CUT: edit->cut(); break;
        case ID_EDIT_PASTE: edit->paste(); break;
        case ID_EDIT_SELECT_ALL: edit->selectAll(); break;
        case ID_EDIT_UNDO: edit->undo(); break;
        case ID_EDIT_REDO: edit->redo(); break;
        default: break;
        }
    };
    if (auto* text = qobject_cast<QTextEdit*>(pWidget))
    {
        run(text);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(pWidget))
    {
        run(plain);
        return true;
    }
    return false;
}
} // namespace

CVarkelApp::CVarkelApp() : CWinApp(u"Varkel")
{
    // Set before anything can add a template, so the framework never makes
    // a default manager.
    m_pDocManager = new CVarkelDocManager;
}

CVarkelApp::~CVarkelApp()
{
    if (m_pMessageFilter && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(m_pMessageFilter.get());
    SetConsoleOpener({});
    // The base deletes the document manager.
}

CVarkelDocManager* CVarkelApp::GetVarkelDocManager() const
{
    return dynamic_cast<CVarkelDocManager*>(m_pDocManager);
}

void CVarkelApp::LogStartTime(const WChar* label)
{
    m_startTimer.Stop();
    LogManager::GetInstance().Publish(label + DoubleToStr(m_startTimer.GetSeconds()), LOG_INFO);
    m_startTimer.Start();
}

bool CVarkelApp::InitInstance()
{
    // The program never restarts itself with raised rights: reading raw
    // volumes needs them, and the searches say so in the log when they
    // are missing.
    SetProgramLocale(1033, u"English_United States.1252");

    // The log lies beside the settings, never in the current folder, which
    // may be a shared one such as /tmp.
    const WString settingsFile = CProgramOptions::GetSettingsFilePath();
    OpenFileLog(FolderOf(settingsFile) + u"/Varkel.log");
    // A folder passed over for the settings is said where the user looks
    // (a log kept in a temporary folder goes with the run).
    const SettingsFolderChoice settingsFolder = ChooseSettingsFolder(GetProgramDir());
    if (!settingsFolder.note.empty())
    {
        LogLine(settingsFolder.note, LOG_ERROR);
        std::fprintf(stderr, "varkel: %s\n", WideToUtf8(settingsFolder.note).c_str());
    }
    // A logout or shutdown ends the run as File > Exit does, within a bound.
    InstallEndOfSessionSignals(
        [](int signal)
        {
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [signal]
                    {
                        if (auto* varkel = dynamic_cast<CVarkelApp*>(AfxGetApp()))
                            varkel->EndSession(signal);
                    },
                    Qt::QueuedConnection);
        },
        kEndOfSessionBound);
    // Every window without an icon of its own shows the program's.
    QApplication::setWindowIcon(GetProgramIcon());
    // A hidden start (the autostart entry) shows no picture.
    const CStartupSplash splash(IsHiddenStartRequested(m_args));

    m_startTimer.Start();
    // The folders and temporary files of runs that ended (killed ones too)
    // are removed: only what their lock files and records prove theirs.
    const StaleRunsSweep swept = RemoveStalePrivateTempFolders();
    if (swept.folders > 0 || swept.temporaries > 0)
        LogLine(u"Removed " + UInt64ToStr(swept.folders) + u" temporary folders and " +
                    UInt64ToStr(swept.temporaries) + u" temporary files of earlier runs",
                LOG_INFO);
    for (const std::string& note : swept.notes)
        LogLine(Utf8ToWide(note), LOG_ERROR);
    for (const std::string& note : TakePrivateTempNotes())
        LogLine(Utf8ToWide(note), LOG_ERROR);
    // What the last run could not write at its end (a full disk, a folder
    // made read-only), and a settings folder that cannot be written now,
    // are said in the log and shown once the window is up.
    std::vector<WString> warnings;
    for (const std::string& note : TakeNotesOfEarlierRuns())
    {
        const WString line = u"At the end of the last run: " + Utf8ToWide(note);
        if (std::find(warnings.begin(), warnings.end(), line) == warnings.end())
            warnings.push_back(line);
    }
    if (const std::string fault = GetSettingsFolderWriteFault(FolderOf(settingsFile));
        !fault.empty())
        warnings.push_back(u"The settings cannot be written to " + FolderOf(settingsFile) +
                           u" (" + Utf8ToWide(fault) + u"): what is changed in this run is not kept");
    for (const WString& warning : warnings)
        LogLine(warning, LOG_ERROR);
    WakeNetworkProviders();
    CShell32::GetInstance().InitializeIconCache(0);
    ExtensionsCategoriesManager::GetInstance().AddSystemIFilters();
    RegisterIFilterExtensions();

    CFrameWnd* frame = CreateMainFrameObject();
    if (!frame)
        return false;

    // OpenSSL 3 locks for itself; only its start remains.
    if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                         nullptr) != 1)
    {
        AfxMessageBox(u"Failed to create SSL critical sections required for OpenSSL", MB_OK);
        delete frame;
        return false;
    }
    LogStartTime(u"Start Time 0: ");

    BindNtdllFunctions();
    BindKernel32Functions();
    registerTextViewClass();
    // Every list's filter button opens the column filter dialog.
    SetColumnFilterPrompt(RunColumnFilterDlg);
    // File types are named as the desktop names them.
    UseMimeTypeNames();
    LogStartTime(u"Start Time 1: ");

    CProgramOptions& options = CProgramOptions::GetInstance();
    SetProfileFile(options.m_strSettingsFilePath);
    SetResultDateFormat(WideToUtf8(options.m_strDateFormat));
    SetFileClassQuery(ClassifyWithSearchProject);
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    for (int type : {threadIndexer, threadClassifier, threadSearcher, threadDuplicator,
                     threadDisplayFolder, threadDetectFolderSize})
        jobs.SetWorkerMain(type, SearcherMain);
    // Archives ask their passwords and servers their logins through the
    // dialogs from here on, before any job starts.
    InstallCredentialPrompts();
    // A failed system call is asked about in a message box (Abort, Retry,
    // Ignore...) whatever thread meets it; until now it was only logged.
    InstallQtErrorPrompt();
    // Copies and moves run the search worker with the job's copier.
    jobs.SetWorkerMain(threadCopy, SearcherMain);
    jobs.SetWorkerMain(threadDelete, DeleteMain);
    jobs.SetWorkerMain(threadArchive, ArchiveMain);
    jobs.SetWorkerMain(threadContentCopy, ContentCopyMain);
    FileOperationSeams operationSeams = GetFileOperationSeams();
    operationSeams.messageBox = [](const WString& text, const WString&, unsigned type)
    { return AfxMessageBox(text, type); };
    // A new file opens in the editor, switched to text editing (109).
    operationSeams.openInEditor = [](const WString& path)
    {
        if (CDocument* doc = OpenFileInEditor(path, ViewPosition()))
            SendCommandToDocViews(doc, 109);
    };
    SetFileOperationSeams(operationSeams);
    InstallFileOperationWindows();
    InstallArchiveOperationWindows();
    LogStartTime(u"Start Time 2: ");

    StartNetworkScan();
    // The toolkit the windows are drawn with, where the log once named the
    // system's shell libraries.
    LogLine(u"Qt version is: " + QString::fromLatin1(qVersion()).toStdU16String());
    LogStartTime(u"Start Time 2 +: ");

    AddVarkelDocTemplates(*m_pDocManager);
    // The windows of the tabs are kept when the program closes and come
    // back at the next start (command 33245, sent by the main window).
    if (CVarkelDocManager* docs = GetVarkelDocManager())
        docs->SetRecordOpenWindowsHook(&RecordOpenWindows);
    if (!m_restoreDocuments)
        m_restoreDocuments = &RestoreOpenWindows;
    SetConsoleOpener([this](const WString& folder)
                     {
                         CVarkelDocManager* docs = GetVarkelDocManager();
                         return docs && docs->OpenConsole(folder) != nullptr;
                     });
    LogStartTime(u"Start Time 2.1 +: ");

    m_bHiddenStart = IsHiddenStartRequested(m_args);
    LogStartTime(u"Start Time 2.2 +: ");

    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        return false; // LoadFrame destroyed the frame
    m_pMainWnd = frame;
    LogStartTime(u"Start Time 2.3 +: ");

    if (!ProcessShellCommand())
    {
        if (CWnd* main = m_pMainWnd)
            main->DestroyWindow();
        m_pMainWnd = nullptr;
        return false;
    }
    LogStartTime(u"Start Time 2.4 +: ");
    if (!static_cast<CWnd*>(m_pMainWnd))
        return false;
    LogStartTime(u"Start Time 3: ");

    auto* mainFrame = dynamic_cast<IVarkelMainFrame*>(frame);
    if (mainFrame)
        mainFrame->SetStartingUp(false);
    InstallJobUiAdapters(jobs, GetVarkelDocManager());
    MainWndProgMonitor::GetInstance(&GetMainWndProgressPoster());
    LogStartTime(u"Start Time 4: ");

    ApplySavedPlacement(frame);
    IsRunAsAdmin();
    LogStartTime(u"Start Time 5: ");
    LogStartTime(u"Start Time 6: ");

    // Windows are closed by the main window alone: a hidden start has no
    // visible window, and closing a dialog then must not end the program.
    if (auto* qapp = qobject_cast<QApplication*>(QCoreApplication::instance()))
    {
        qapp->setQuitOnLastWindowClosed(false);
        m_pMessageFilter = std::make_unique<CAppMessageFilter>();
        qapp->installEventFilter(m_pMessageFilter.get());
    }
    // The hot key toggles the main window from any program.
    CGlobalHotKey::GetInstance().SetTarget(frame->GetSafeHwnd());
    if (m_bHiddenStart)
    {
        if (mainFrame)
            mainFrame->SetInTray(true);
        frame->ShowWindow(SW_MINIMIZE);
        frame->ShowWindow(SW_HIDE);
    }
    SetHotKeyFromSettings(frame->GetSafeHwnd());
    LogStartTime(u"Start Time 7: ");

    GetSystemVersionInfo().LogDescription();
    LogStartTime(u"Start Time 8: ");
    // The usage report goes once the event loop runs, with the screen the
    // window is on; its request never holds the loop.
    QTimer::singleShot(0, [] { SendFirstIdleUsageReport(); });
    if (!warnings.empty() && !m_bHiddenStart)
    {
        WString text;
        for (const WString& warning : warnings)
            text += (text.empty() ? u"" : u"\n\n") + warning;
        QTimer::singleShot(0, [text] { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); });
    }
    return true;
}

CFrameWnd* CVarkelApp::CreateMainFrameObject()
{
    // Named, not linked: the main window's class comes with its own library
    // and registers itself by name.
    if (CFrameWnd* frame = CreateObjectAs<CFrameWnd>(CRuntimeClass::FromName("CMainFrame")))
        return frame;
    m_bStandInMainWindow = true;
    return new CStandInMainFrame;
}

bool CVarkelApp::ProcessShellCommand()
{
    std::error_code noFolder;
    const std::string current = std::filesystem::current_path(noFolder).string();
    const CommandLineOpen open = ChooseCommandLineOpen(m_args, current);
    if (open.kind == CommandLineOpen::Kind::Nothing)
        return true;
    // A window that does not open ends no start.
    m_pCommandLineWindow = OpenCommandLinePath(open);
    if (!m_pCommandLineWindow && open.kind != CommandLineOpen::Kind::Unreachable)
        LogLine(u"Command line: nothing opened " + open.path, LOG_ERROR);
    return true;
}

void CVarkelApp::ApplySavedPlacement(CFrameWnd* pFrame)
{
    // The saved place and state are given before the window first shows. A
    // window shown minimised and then restored has its contents hidden and
    // shown again once the display server exposes it, which on a busy machine
    // comes after the user has begun to work: the two-panel window is then
    // laid out again and the keyboard (and the path bar) moves to its other
    // panel.
    const WINDOWPLACEMENT placement = CProgramOptions::GetInstance().m_mainFramePlacement;
    const bool placed = pFrame->SetWindowPlacement(&placement);
    if (m_bHiddenStart)
        return;
    pFrame->ShowWindow(placed ? SW_SHOW : SW_SHOWNORMAL);
    pFrame->raise();
    pFrame->activateWindow();
}

void CVarkelApp::StartNetworkScan()
{
    uint32_t address = 0;
    if (!GetFirstHostAddress(address))
        address = 0;
    m_scanRange = GetStartupScanRange(address);
    CNetResorces::GetInstance().QueueRange(m_scanRange.first, m_scanRange.end);
}

void CVarkelApp::EndSession(int signal)
{
    if (IsEndingSession())
        return;
    LogLine(WString(signal == SIGHUP ? u"SIGHUP" : u"SIGTERM") +
                u": the run ends as File > Exit ends it",
            LOG_INFO);
    SetEndingSession();
    ContinueEndSession();
}

void CVarkelApp::ContinueEndSession()
{
    // A menu, a question or a dialog open now would hold the exit: each is
    // closed as Escape closes it, and the end goes on once its loop has
    // returned.
    QWidget* open = QApplication::activePopupWidget();
    if (!open)
        open = QApplication::activeModalWidget();
    if (open)
    {
        if (auto* dialog = qobject_cast<QDialog*>(open))
            dialog->reject();
        else
            open->close();
        QTimer::singleShot(0, [this] { ContinueEndSession(); });
        return;
    }
    if (m_pMainWnd)
        OnAppExit();
    else
        QCoreApplication::quit();
}

int CVarkelApp::ExitInstance()
{
    m_startTimer.Stop();
    LogLine(u"Exit Time 0: " + DoubleToStr(m_startTimer.GetSeconds()));
    m_startTimer.Start();
    if (m_pMessageFilter && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(m_pMessageFilter.get());
    m_pMessageFilter.reset();
    // A listing still running when the window closed ends here, before the
    // objects it reads are destroyed with the process.
    CThreadsManager::GetInstance().StopAllJobs();
    // A usage report still under way is aborted; the hot key is let go.
    StopUsageReports();
    CGlobalHotKey::GetInstance().Release();
    // The run's private temporary folder goes with it (the jobs that wrote
    // there have ended).
    RemovePrivateTempFolder();
    // OpenSSL 3 frees its tables at process exit; sockets, COM and the
    // keyboard hook have nothing to undo here.
    LogStartTime(u"Exit Time 1: ");
    return 0;
}

bool CVarkelApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (nCode != CN_UPDATE_COMMAND_UI && !(nCode == CN_COMMAND && (pExtra || pHandlerInfo)))
        nID = TranslateFKeyCommand(nID);
    return CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

int CVarkelApp::DoMessageBox(const WString& prompt, UINT nType, UINT nIDPrompt)
{
    return ShowAppMessageBoxWithHeader(this, prompt, nType, nIDPrompt);
}

void CVarkelApp::OnAppAbout()
{
    // The About box comes with the main window's library.
    if (CDialog* about = CreateObjectAs<CDialog>(CRuntimeClass::FromName("CAboutDlg")))
    {
        about->DoModal();
        delete about;
    }
}

// The two dialogs are opened here until the main window takes the commands
// itself.
void CVarkelApp::OnWindowList()
{
    auto* frame = dynamic_cast<CMDIFrameWnd*>(static_cast<CWnd*>(m_pMainWnd));
    if (!frame)
        return;
    CWindowList dlg(frame);
    dlg.DoModal();
}

void CVarkelApp::OnUacCheck()
{
    CUacCheck dlg;
    dlg.DoModal();
}

void CVarkelApp::OnFoldersTree()
{
    if (CVarkelDocManager* docs = GetVarkelDocManager())
    {
        if (CDocTemplate* tree = docs->GetTemplateAt(kFoldersTreeTemplate))
            tree->OpenDocumentFile(nullptr, true);
    }
}

void CVarkelApp::OnConsole()
{
    if (CVarkelDocManager* docs = GetVarkelDocManager())
        docs->OpenConsole(WString());
}

void CVarkelApp::OnEditCommand(UINT nID)
{
    QWidget* focus = QApplication::focusWidget();
    // A window that does not take the command hands it back up the route
    // to this object: it is not sent round again.
    if (!focus || m_bForwardingEditCommand)
        return;
    m_bForwardingEditCommand = true;
    if (!RunEditCommandOnQtEditor(focus, nID))
    {
        if (CWnd* wnd = CWnd::FromWidget(focus))
            wnd->SendMessage(WM_COMMAND, WPARAM(nID), 0);
    }
    m_bForwardingEditCommand = false;
}

void CVarkelApp::OnUpdateEditCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(QApplication::focusWidget() != nullptr);
}

void CVarkelApp::OnRestoreDocuments()
{
    if (m_restoreDocuments)
        m_restoreDocuments();
    // What the command line named stays in front of the windows of the
    // last run.
    ActivateIfOpen(std::exchange(m_pCommandLineWindow, nullptr));
}
