// The main window's tray icon: shown while "Minimize in tray" is on or the
// window is in the tray, with its popup (menu 162) and the click that
// hides the window and brings it back.
#include "mainframe/frame/MainFrame.h"

#include "app/core/ProgramOptions.h"
#include "app/ui/VarkelDocManager.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/MenuResource.h"
#include "mainframe/ui/MenuBuilder.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"
#include "platform/ui/DesktopOpen.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#ifndef VARKEL_WEB_SITE
#define VARKEL_WEB_SITE ""
#endif

namespace
{
constexpr UINT IDR_TRAY_POPUP = 162;

// Held in a function so that it is built on first use, whatever the order of static
// initialisation. While it is empty, UpdateTrayIcon makes the system's own host.
std::function<std::unique_ptr<ITrayIconHost>()>& HostFactory()
{
    static std::function<std::unique_ptr<ITrayIconHost>()> factory;
    return factory;
}

// While this is null, callers fall back to OpenUrl. The balloon click and both help links choose
// between the two in the same way.
bool (*g_urlOpener)(const WString&) = nullptr;

bool OpenUrl(const WString& url)
{
    return OpenAddressWithDesktop(url);
}

void RegisterTrayMenu()
{
    // UpdateTrayIcon may come here many times; a menu that is already registered is kept, so the
    // second call adds nothing.
    if (FindMenuResource(IDR_TRAY_POPUP))
        return;
    RegisterMenuResource(
        IDR_TRAY_POPUP,
        {MenuPopup(u"traypopup",
                   {MenuCommand(ID_TRAY_TOGGLE, u"&Minimize / Maximize To Tray...\tWin+F"),
                    MenuCommand(ID_APP_EXIT, u"E&xit")})});
}

QIcon ProgramIcon()
{
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("system-search"));
    return icon;
}
} // namespace

// The factory is asked only while the frame holds no host. Setting it later does not replace an
// existing host until the icon has been removed and is wanted again.
void CMainFrame::SetTrayIconHostFactory(std::function<std::unique_ptr<ITrayIconHost>()> factory)
{
    HostFactory() = std::move(factory);
}

void CMainFrame::SetUrlOpener(bool (*opener)(const WString& url))
{
    g_urlOpener = opener;
}

// Brings the icon in line with the option and m_bInTray, so it can be called after either changes.
// When the icon is already shown as wanted, it returns without touching host or menu.
void CMainFrame::UpdateTrayIcon()
{
    const bool wanted = CProgramOptions::GetInstance().m_bMinimizeInTray || m_bInTray;
    if (!wanted)
    {
        // The host goes before the menu, because Show handed it the menu's pointer. The menu is
        // deleted later, not at once, since the call may come from one of its own items, whose
        // signal must still finish.
        if (m_pTrayHost)
            m_pTrayHost->Remove();
        m_pTrayHost.reset();
        if (m_pTrayMenu)
            m_pTrayMenu->deleteLater();
        m_pTrayMenu = nullptr;
        return;
    }
    if (m_pTrayHost && m_pTrayHost->IsShown())
        return;
    if (!m_pTrayHost)
        m_pTrayHost = HostFactory() ? HostFactory()() : CreateSystemTrayIconHost();
    // A host that is not available is still kept, so a later call asks the same one again instead
    // of making another.
    if (!m_pTrayHost || !m_pTrayHost->IsAvailable())
        return;
    RegisterTrayMenu();
    if (!m_pTrayMenu)
    {
        m_pTrayMenu = CreatePopupMenu(IDR_TRAY_POPUP, 0, this,
                                      [this](UINT nID, const WString& text, QMenu* pMenu)
                                      {
                                          // Items of their own: the shared
                                          // actions keep the main menu's texts.
                                          auto* item = new QAction(
                                              QString::fromStdU16String(
                                                  GetMenuItemLabel(text)),
                                              pMenu);
                                          QAction* shared = GetCommandAction(nID);
                                          // The popup's item only forwards to the shared action,
                                          // so a command chosen here runs just as it does from the
                                          // main menu.
                                          QObject::connect(item, &QAction::triggered, shared,
                                                           &QAction::trigger);
                                          return item;
                                      });
        if (m_pTrayMenu)
        {
            m_pTrayMenu->setObjectName(QStringLiteral("traypopup"));
            const QList<QAction*> items = m_pTrayMenu->actions();
            if (!items.isEmpty())
                m_pTrayMenu->setDefaultAction(items.first());
        }
    }
    // Show is reached only when the icon is not up yet. The menu pointer may be null here if no
    // popup could be made; clicks still arrive through the callback.
    m_pTrayHost->Show(ProgramIcon(), QStringLiteral("Varkel"), m_pTrayMenu,
                      [this](ITrayIconHost::Event event) { OnTrayIconNotify(event); });
}

// Returns 1 for an event that was dealt with and 0 for one that was not, which includes a context
// menu request while there is no popup.
LRESULT CMainFrame::OnTrayIconNotify(ITrayIconHost::Event event)
{
    switch (event)
    {
    case ITrayIconHost::Event::ContextMenu:
        // The host opens the popup it was given.
        return m_pTrayMenu ? 1 : 0;
    case ITrayIconHost::Event::Click:
        // The click is sent as the menu command, so it takes the frame's command route instead of
        // calling the toggle directly.
        SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_TRAY_TOGGLE), 0), 0);
        return 1;
    case ITrayIconHost::Event::BalloonClick:
    {
        const WString site = QString::fromUtf8(VARKEL_WEB_SITE).toStdU16String();
        if (site.empty())
        {
            LogLine(u"The tray message was clicked; no web site is configured.", LOG_INFO);
            return 1;
        }
        (g_urlOpener ? g_urlOpener : &OpenUrl)(site);
        return 1;
    }
    default:
        return 0;
    }
}

// The flag changes first because UpdateTrayIcon reads it. With the option off, going from 0 to 1
// makes the icon wanted and it appears; going back to 0 makes it unwanted and it is removed.
void CMainFrame::OnToggleTray()
{
    m_bInTray = m_bInTray ? 0 : 1;
    if (!m_bInTray)
    {
        raise();
        show();
        // The window was minimised before it was hidden, and show() alone would bring it back
        // still minimised.
        if (isMinimized())
            showNormal();
        activateWindow();
        // Comes last on the way back: with the option off this removes the icon, and by then the
        // window is already on screen.
        UpdateTrayIcon();
        return;
    }
    // The icon first: with it the hidden window can be found again.
    UpdateTrayIcon();
    // If no icon could be shown, the window stays minimised but not hidden. m_bInTray is 1 all the
    // same, so the next toggle restores it.
    showMinimized();
    // Without a notification area a hidden window could never come back.
    if (m_pTrayHost && m_pTrayHost->IsShown())
        hide();
}

// ------------------------------------------------------------ help links

namespace
{
#ifndef VARKEL_SUPPORT_ADDRESS
#define VARKEL_SUPPORT_ADDRESS ""
#endif

// Starts with the built-in address on the first call. It returns a reference, so SetHelpAddresses
// can overwrite the text that HasWebSite and OnHelpWebSite read afterwards.
WString& HelpSite()
{
    static WString site = QString::fromUtf8(VARKEL_WEB_SITE).toStdU16String();
    return site;
}

WString& SupportAddress()
{
    static WString address = QString::fromUtf8(VARKEL_SUPPORT_ADDRESS).toStdU16String();
    return address;
}
} // namespace

// Replaces both addresses together. Passing an empty one makes its Help command write a log line
// instead of opening anything.
void CMainFrame::SetHelpAddresses(const WString& site, const WString& support)
{
    HelpSite() = site;
    SupportAddress() = support;
}

bool CMainFrame::HasWebSite()
{
    return !HelpSite().empty();
}

WString CMainFrame::GetDocumentationFile()
{
    // "cmake --install" puts it under the prefix the program runs from; a
    // program of the build folder reads the checkout's own.
    const WString programDir = GetProgramDir();
    // For an installed program the path starts from the parent of the program's folder: /usr/bin
    // gives /usr/share/doc/varkel/README.md.
    const WString readme = IsInstalledProgramDir(programDir)
                               ? GetPathFolder(programDir) + u"/share/doc/varkel/README.md"
                               : Utf8ToWide(VARKEL_CHECKOUT_README);
    // A missing file, or a folder of that name, gives an empty string, which OnHelp takes as no
    // documentation.
    return PathExists(readme) && !IsFolder(readme) ? readme : WString();
}

void CMainFrame::OnHelp()
{
    const WString readme = GetDocumentationFile();
    if (readme.empty())
    {
        LogLine(u"Help > Documentation: no documentation is installed with the program.", LOG_INFO);
        return;
    }
    // In the program's own viewer: no other program is needed to read it.
    CVarkelDocManager* docs = GetVarkelDocManager();
    // A missing document manager and a viewer that opens nothing are both logged as errors, while
    // absent documentation above is only information.
    if (!docs || !docs->OpenInViewer(readme, ViewPosition()))
        LogLine(u"Help > Documentation: nothing opened " + readme, LOG_ERROR);
}

void CMainFrame::OnHelpWebSite()
{
    if (HelpSite().empty())
    {
        LogLine(u"Help > Web site: no web site is configured.", LOG_INFO);
        return;
    }
    (g_urlOpener ? g_urlOpener : &OpenUrl)(HelpSite());
}

void CMainFrame::OnHelpAskQuestion()
{
    // Tested before the prefix is added; "mailto:" in front would make even an empty address look
    // like something to open.
    if (SupportAddress().empty())
    {
        LogLine(u"Help > Ask Question: no support address is configured.", LOG_INFO);
        return;
    }
    (g_urlOpener ? g_urlOpener : &OpenUrl)(u"mailto:" + SupportAddress());
}
