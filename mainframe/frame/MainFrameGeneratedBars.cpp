// The main window's timers and the bars whose buttons are made at run time:
// the function keys relabelled as modifiers and views change, a button per
// drive, and the launcher buttons of the configured programs.
#include "platform/CommandIds.h"
#include "mainframe/frame/CommandBarTable.h"
#include "mainframe/frame/MainFrame.h"

#include "app/core/ProgramOptions.h"
#include "app/ui/PaneViewInterfaces.h"
#include "base/SystemProbes.h"
#include "console/protocol/IViewFileManagerCommands.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/commands/GeneratedBars.h"
#include "mainframe/ui/UiText.h"
#include "platform/ui/View.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QToolBar>
#include <QToolButton>

namespace
{
constexpr UINT kTimerForcedRelabel = 300;

uint32_t (*g_modifierReader)() = nullptr;
std::vector<WString> (*g_driveSource)() = nullptr;

ProgramLookup& LaunchLookup()
{
    static ProgramLookup lookup;
    return lookup;
}


uint32_t ReadKeyboardMask()
{
    if (g_modifierReader)
        return g_modifierReader();
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return MakeFKeyModifierMask(held & Qt::AltModifier, held & Qt::GroupSwitchModifier,
                                held & Qt::ControlModifier, held & Qt::ShiftModifier);
}

// The bar's controls in order: its buttons and widgets; a separator only
// starts a group.
QList<QAction*> Controls(QToolBar* pBar)
{
    QList<QAction*> controls;
    for (QAction* action : pBar ? pBar->actions() : QList<QAction*>())
        if (!action->isSeparator())
            controls.push_back(action);
    return controls;
}

// The button shows its caption beside the icon. An action's empty icon
// text falls back to its menu text, so a key without a label shows only
// its icon.
void ShowIconAndCaption(QToolBar* pBar, QAction* pAction, bool bCaption = true)
{
    if (auto* button = qobject_cast<QToolButton*>(pBar->widgetForAction(pAction)))
        button->setToolButtonStyle(bCaption ? Qt::ToolButtonTextBesideIcon
                                            : Qt::ToolButtonIconOnly);
}

} // namespace

std::optional<WString> CMainFrame::FindLaunchProgram(const WString& program)
{
    return LaunchLookup() ? LaunchLookup()(program) : SystemProgramLookup()(program);
}

QIcon CMainFrame::GetProgramIcon(const WString& path)
{
    const QString name = QFileInfo(Q(path)).fileName();
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return icon;
}

void CMainFrame::SetFKeyModifierReader(uint32_t (*reader)())
{
    g_modifierReader = reader;
}

void CMainFrame::SetDriveListSource(std::vector<WString> (*source)())
{
    g_driveSource = source;
}

void CMainFrame::SetProgramLookup(std::function<std::optional<WString>(const WString&)> lookup)
{
    LaunchLookup() = std::move(lookup);
}

std::vector<WString> CMainFrame::GetDrives() const
{
    if (g_driveSource)
        return g_driveSource();
    std::vector<WString> drives;
    GetDriveList(WString(), drives);
    return drives;
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kTimerRestoreDocuments)
    {
        // Once: the application reopens the last run's windows. Without an
        // Output view at once, since that view exists only after its pane
        // was shown, and with the panes folded away it might never be.
        KillTimer(kTimerRestoreDocuments);
        m_nTimerRestoreDocuments = 0;
        if (!m_bRestoreDocumentsPending)
            return;
        m_bRestoreDocumentsPending = 0;
        auto* output = dynamic_cast<IOutputPaneView*>(GetOutputView());
        // The reopened windows' own log lines would flood the pane.
        if (output)
            output->SetPublishing(false);
        SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_RESTORE_DOCUMENTS), 0), 0);
        if (output)
            output->SetPublishing(true);
        return;
    }
    if (nIDEvent == kTimerPoll || nIDEvent == kTimerForcedRelabel)
        PollFunctionKeysAndDrives(nIDEvent == kTimerForcedRelabel);
}

IViewFileManagerCommands* CMainFrame::GetFunctionKeyLabelSource()
{
    return dynamic_cast<IViewFileManagerCommands*>(GetActiveViewAnywhere());
}

void CMainFrame::PollFunctionKeysAndDrives(bool bForced)
{
    if (m_vecBars.empty())
        return;
    IViewFileManagerCommands* source = GetFunctionKeyLabelSource();
    const FKeyPollState now{
        ReadKeyboardMask(),
        source ? MakeFKeyStickyMask(StickyModifiers::GetAlt(), StickyModifiers::GetCtrl(),
                                    StickyModifiers::GetShift())
               : 0u,
        source};
    const FKeyPollState remembered{uint32_t(m_nFKeyMask), uint32_t(m_nFKeyStickyMask),
                                   m_pFKeyLabelSource};
    if (NeedsFKeyRelabel(remembered, now, bForced,
                         [source] { return source->NeedsLabelRefresh(); }))
    {
        m_nFKeyMask = int(now.modifiers);
        m_nFKeyStickyMask = int(now.sticky);
        m_pFKeyLabelSource = source;
        if (m_wndFunctionKeysBar && m_wndFunctionKeysBar->isVisible())
            RefreshFunctionKeyBar(m_wndFunctionKeysBar, source, now.modifiers);
    }
    // The mount table is read again only when the kernel says it changed,
    // so this is cheap at every tick.
    std::vector<WString> drives = GetDrives();
    if (drives == m_vecLastDrives)
        return;
    m_vecLastDrives = std::move(drives);
    if (m_wndQuickDrivesBar && m_wndQuickDrivesBar->isVisible())
        BuildQuickDriveBar(m_wndQuickDrivesBar);
}

void CMainFrame::RefreshFunctionKeyBar(QToolBar* pBar, IViewFileManagerCommands* pSource,
                                       uint32_t nMask)
{
    if (!pBar)
        return;
    ++m_nFKeyRelabelCount;
    const QList<QAction*> controls = Controls(pBar);
    FKeyLabelSource labels;
    if (pSource)
        labels = [pSource, nMask](int key) { return pSource->GetFKeyLabel(key, nMask); };
    const auto plan = PlanFKeyLabels(size_t(controls.size()), labels);
    for (size_t i = 0; i < plan.size(); ++i)
    {
        if (!plan[i])
            continue;
        QAction* action = controls[qsizetype(i)];
        ShowIconAndCaption(pBar, action, !plan[i]->caption.empty());
        action->setIconText(Q(plan[i]->caption));
        action->setToolTip(Q(plan[i]->caption));
        action->setStatusTip(Q(plan[i]->description));
    }
}

void CMainFrame::BuildQuickDriveBar(QToolBar* pBar)
{
    std::vector<WString> drives = GetDrives();
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.m_vecDrives.clear();
    if (pBar)
        pBar->clear();
    for (size_t i = 0; i < drives.size(); ++i)
    {
        const UINT nID = GetDriveButtonId(i);
        // Past the id block a button would carry another command's id.
        if (!nID)
            break;
        options.m_vecDrives.push_back(drives[i]);
        if (!pBar)
            continue;
        QAction* action = GetCommandAction(nID);
        const QString caption = Q(drives[i]);
        action->setText(caption);
        action->setIconText(caption);
        action->setToolTip(caption);
        action->setStatusTip(caption);
        action->setIcon(QIcon::fromTheme(QStringLiteral("drive-harddisk")));
        pBar->addAction(action);
        ShowIconAndCaption(pBar, action);
    }
    m_vecLastDrives = std::move(drives);
}

bool CMainFrame::AddQuickLaunchButton(const WString& program, QToolBar* pBar, UINT nID,
                                      const WString& text)
{
    const std::optional<WString> found = FindLaunchProgram(program);
    if (!found)
        return false;
    QAction* action = GetCommandAction(nID);
    action->setIcon(GetProgramIcon(*found));
    if (action->text().isEmpty())
        action->setText(Q(text));
    action->setIconText(Q(text));
    action->setStatusTip(Q(text));
    action->setToolTip(Q(text));
    if (pBar)
        pBar->addAction(action);
    return true;
}

void CMainFrame::BuildQuickLaunchBar(QToolBar* pBar)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    // The bar's own words; the menu's come from the string table.
    const auto candidates = MakeLaunchCandidates(
        u"Console", options.m_strConsoleProgramPath, u"Editor", options.m_strEditProgramPath,
        u"Comparator", options.m_strDiffProgramPath, options.m_vecExternalCommands);
    if (pBar)
        pBar->clear();
    int position = 0;
    for (ExternalCommand& command : options.m_vecExternalCommands)
        command.m_nId = -1;
    for (const LaunchCandidate& candidate : candidates)
    {
        if (!AddQuickLaunchButton(candidate.program, pBar, candidate.nID, candidate.text))
            continue;
        if (candidate.externalIndex >= 0)
            options.m_vecExternalCommands[size_t(candidate.externalIndex)].m_nId = position;
        ++position;
    }
}
