/*
 * Builds the menu and keys of a plain MDI main window and, on closing, writes the run's state to
 * the settings file. Closing works in a fixed order: placement into the options, options into the
 * file, bar layout into the profile, then the base class destroys the window.
 */
#include "app/shell/StandInMainFrame.h"

#include "app/core/AdminRights.h"
#include "app/core/ProgramOptions.h"
#include "base/ErrorTexts.h"
#include "base/LogManager.h"
#include "mainframe/ui/AcceleratorShortcuts.h"
#include "mainframe/ui/MenuBuilder.h"
#include "platform/ui/WinApp.h"

#include <QByteArray>

#include <cerrno>

IMPLEMENT_DYNAMIC(CStandInMainFrame, CMDIFrameWnd)

CStandInMainFrame::CStandInMainFrame()
{
    SetTitle(u"Varkel");
    setWindowTitle(QStringLiteral("Varkel"));
    resize(1000, 700);
}

bool CStandInMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                                  CCreateContext* pContext)
{
    // CVarkelApp::InitInstance takes false to mean that the frame is already destroyed, so nothing
    // of this object may be used after the base call fails.
    if (!CMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return false;
    BuildFrameMenuBar(this, nIDResource);
    InstallAccelerators(this, nIDResource);
    if (!IsRunAsAdmin())
        LogLine(u"No admin privilege. This could be a reason of serious performance drawback.");
    return true;
}

void CStandInMainFrame::ActivateFrame(int nCmdShow)
{
    // The flag starts true; InitInstance clears it once the window is loaded and the command line
    // handled.
    if (!m_bStartingUp)
        CMDIFrameWnd::ActivateFrame(nCmdShow);
}

bool CStandInMainFrame::DestroyWindow()
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    WINDOWPLACEMENT placement;
    if (GetWindowPlacement(&placement))
        options.m_mainFramePlacement = placement;
    const WString& path = options.m_strSettingsFilePath;
    // A failed save is logged and the window still closes.
    if (options.SaveIniFile(path))
        LogLine(u"Settings saved: " + path);
    else
        LogLine(u"Settings not saved: " + path + u": " + GetSystemErrorText(errno), LOG_ERROR);
    // The layout goes after the settings, into the profile part of the same
    // file.
    if (CWinApp* app = AfxGetApp())
    {
        const QByteArray state = saveState();
        app->WriteProfileBinary(kCommandBarsStateSection, u"State",
                                reinterpret_cast<const BYTE*>(state.constData()),
                                UINT(state.size()));
        app->FlushProfile();
    }
    return CMDIFrameWnd::DestroyWindow();
}
