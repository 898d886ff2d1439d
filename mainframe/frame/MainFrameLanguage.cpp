// The main window in the interface language: the language commands, the
// switch itself, and the two passes that rebuild the menus and bars with
// the string table's texts (the light one after the external programs
// change, the full one after a language change).
#include "platform/CommandIds.h"
#include "mainframe/frame/CommandBarTable.h"
#include "mainframe/frame/DockingPanes.h"
#include "mainframe/frame/MainFrame.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/ui/PaneViewInterfaces.h"
#include "app/ui/VarkelDocManager.h"
#include "mainframe/commands/InterfaceTranslation.h"
#include "mainframe/ui/MenuBuilder.h"
#include "mainframe/ui/UiText.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

#include <memory>

namespace
{
// RetranslateInterface compares this with a bar's object name, read as a number, and leaves that
// bar's buttons as they are.
constexpr UINT kSliderBarId = 138;

// Only the pointer is kept, so a name set through SetAddExternalCommandDialogClass must stay alive
// until the dialog is made; a string literal does.
const char* g_addExternalClass = "CAddExternalCmdDlg";

// A menu text as a button shows it: the label without its mnemonic marks.
QString ButtonText(const QString& menuText)
{
    // What follows the first tab is the shortcut text, which a button does not show:
    // "&Copy\tCtrl+C" is cut to "&Copy" here and leaves the loop as "Copy".
    QString label = menuText.section(QLatin1Char('\t'), 0, 0);
    QString out;
    out.reserve(label.size());
    for (qsizetype i = 0; i < label.size(); ++i)
    {
        // The mark is skipped and the character after it is taken as it stands, so "R&&D" gives
        // "R&D". An '&' at the very end marks nothing and is kept.
        if (label[i] == QLatin1Char('&') && i + 1 < label.size())
            ++i;
        out += label[i];
    }
    return out;
}

// Holds the window's painting and layout for the length of a pass.
class CPassGuard
{
public:
    // The old state is remembered because guards nest: RetranslateInterface holds one while
    // RebuildMenusAndSpecialBars makes its own. The inner guard finds the updates off and leaves
    // them off, so painting comes back only when the outer one ends.
    explicit CPassGuard(QWidget* pWindow) : m_pWindow(pWindow), m_bWasOn(pWindow->updatesEnabled())
    {
        m_pWindow->setUpdatesEnabled(false);
    }
    ~CPassGuard() { m_pWindow->setUpdatesEnabled(m_bWasOn); }
    CPassGuard(const CPassGuard&) = delete;
    CPassGuard& operator=(const CPassGuard&) = delete;

private:
    QWidget* m_pWindow;
    bool m_bWasOn;
};
} // namespace

// A null name brings the standard dialog class back.
void CMainFrame::SetAddExternalCommandDialogClass(const char* pszClassName)
{
    g_addExternalClass = pszClassName ? pszClassName : "CAddExternalCmdDlg";
}

// The choice is stored first, then the window notifies itself: OnNotify takes code 1136 and calls
// ApplyInterfaceLanguage, which reads the language back from the options. The payload of 1 asks
// for a reload of the table.
void CMainFrame::OnLanguageRussian()
{
    CProgramOptions::GetInstance().m_strInterfaceLanguage = u"Russian *";
    SendNotifyMessage(m_hWnd, MakeNotify(m_hWnd, 0, 1136, WPARAM(1)));
}

void CMainFrame::OnLanguageEnglish()
{
    CProgramOptions::GetInstance().m_strInterfaceLanguage = u"English *";
    SendNotifyMessage(m_hWnd, MakeNotify(m_hWnd, 0, 1136, WPARAM(1)));
}

void CMainFrame::OnLanguageTranslation(UINT nID)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    // With three translations, ID_TRANSLATION_FIRST + 2 picks the third and + 3 is refused. The
    // difference is unsigned and wraps for an ID below the first, so the ID itself is tested
    // before the index is used.
    const size_t index = nID - ID_TRANSLATION_FIRST;
    if (nID < ID_TRANSLATION_FIRST || index >= options.m_vecInterfaceTranslation.size())
        return;
    options.m_strInterfaceLanguage = options.m_vecInterfaceTranslation[index];
    SendNotifyMessage(m_hWnd, MakeNotify(m_hWnd, 0, 1136, WPARAM(1)));
}

// The language commands are greyed while a job runs, and the check mark follows the stored
// language, not the texts on screen.
void CMainFrame::OnUpdateLanguage(CCmdUI* pCmdUI)
{
    const CProgramOptions& options = CProgramOptions::GetInstance();
    const WString& language = options.m_strInterfaceLanguage;
    pCmdUI->Enable(!IsJobRunning());
    bool current = false;
    if (pCmdUI->m_nID == ID_VIEW_LANGUAGE_RUSSIAN)
        current = IsInterfaceRussian(language);
    else if (pCmdUI->m_nID == ID_VIEW_LANGUAGE_ENGLISH)
        current = IsInterfaceEnglish(language);
    else
    {
        // An ID below the first translation wraps to a huge index here, so the size test alone
        // keeps the lookup inside the list.
        const size_t index = pCmdUI->m_nID - ID_TRANSLATION_FIRST;
        current = index < options.m_vecInterfaceTranslation.size() &&
                  options.m_vecInterfaceTranslation[index] == language;
    }
    pCmdUI->SetCheck(current ? 1 : 0);
}

// Turns the stored language name into a kind, brings the string table in line with it and rebuilds
// the interface. A kind that is neither a file nor one of the two built-in languages changes no
// texts, but the result lists are refreshed all the same.
void CMainFrame::ApplyInterfaceLanguage(bool bReload)
{
    // Notification 1170 answers with this flag. There is no early return below, so it is always
    // cleared at the end.
    m_bLayoutSwitching = 1;
    // The rebuild destroys pane views, and the focused widget may be inside one. The QPointer
    // turns null in that case and the focus is then left alone.
    QPointer<QWidget> focus = QApplication::focusWidget();
    const WString language = CProgramOptions::GetInstance().m_strInterfaceLanguage;
    CAppStringTable& table = CAppStringTable::GetInstance();
    InterfaceLanguageChoice choice =
        ChooseInterfaceLanguage(language, bReload, IsTranslationFile(language));
    if (choice.kind == InterfaceLanguageKind::File)
    {
        // The load has to come first, since the language IDs and the locale name are read from the
        // table it fills.
        if (table.LoadFromFile(language))
            SetInterfaceLanguage(MakeLangId(table.GetLangId(), table.GetSubLangId()),
                                 table.GetStoredString(kLocaleLocaleKey));
        else
            // Gone or unreadable since it was looked at: as if it were not there.
            choice = ChooseInterfaceLanguage(language, bReload, false);
    }
    // A separate test and not an else: a file that failed to load has been given a new choice
    // above, and that choice is carried out here.
    if (choice.kind == InterfaceLanguageKind::Russian ||
        choice.kind == InterfaceLanguageKind::English)
    {
        // The reset precedes SetInterfaceLanguage because that call rebuilds the menus and panes
        // from the table at once.
        if (bReload)
            table.ResetToDefaults();
        SetInterfaceLanguage(choice.nLangId, choice.localeName);
    }
    if (CVarkelDocManager* docs = GetVarkelDocManager())
        docs->RefreshResultLists();
    if (focus)
        focus->setFocus();
    m_bLayoutSwitching = 0;
}

// The interface is rebuilt whether or not the locale could be set; the result only tells the
// caller how SetProgramLocale fared.
bool CMainFrame::SetInterfaceLanguage(uint32_t nLangId, const WString& localeName)
{
    // The table's side only: the process locale stays, since switching it
    // would change how every thread reads and prints numbers.
    const bool result = SetProgramLocale(nLangId, localeName);
    RetranslateInterface();
    FillSearchHistoryCombo();
    return result;
}

void CMainFrame::RebuildMenuBar()
{
    const std::shared_ptr<const MenuTree> resource = FindMenuResource(IDR_MAINFRAME);
    if (!resource)
        return;
    const CProgramOptions& options = CProgramOptions::GetInstance();
    // The resource is shared and constant, so the edits go to a copy. Each rebuild starts from the
    // full menu, and a command removed this time can return the next.
    MenuTree tree = *resource;
    FillLanguageMenu(tree, options.m_vecInterfaceTranslation);
    const std::vector<LaunchEntry> programs = ResolveLaunchList(
        MakeMenuLaunchCandidates(options.m_strConsoleProgramPath, options.m_strEditProgramPath,
                                 options.m_strDiffProgramPath, options.m_vecExternalCommands),
        [](const WString& program) { return FindLaunchProgram(program); });
    FillExternalProgramsMenu(tree, programs);
    // What has nothing to open here is not offered.
    if (!HasWebSite())
        RemoveMenuCommands(tree, ID_HELP_VARKEL_WEB_SITE);
    if (GetDocumentationFile().empty())
        RemoveMenuCommands(tree, ID_FKEY_FIRST);
    // Translated after the additions and removals, so the pass sees the tree as it will be shown.
    TranslateMenu(tree, u"MENU");
    for (const LaunchEntry& program : programs)
        GetCommandAction(program.nID)->setIcon(GetProgramIcon(program.path));
    if (QMenuBar* bar = BuildFrameMenuBarFromTree(this, tree))
        bar->setWindowTitle(Q(GetBarTitle(0)));
}

// The light pass: the menu bar and the three bars whose buttons are generated at run time. It also
// runs as the first step of RetranslateInterface. A bar that has not been made is skipped.
void CMainFrame::RebuildMenusAndSpecialBars()
{
    CPassGuard guard(this);
    RegisterInterfaceStringKeys();
    RebuildMenuBar();
    if (m_wndQuickLaunchBar)
    {
        m_wndQuickLaunchBar->setWindowTitle(Q(GetBarTitle(kQuickLaunchBarId)));
        BuildQuickLaunchBar(m_wndQuickLaunchBar);
    }
    if (m_wndQuickDrivesBar)
    {
        m_wndQuickDrivesBar->setWindowTitle(Q(GetBarTitle(kQuickDrivesBarId)));
        BuildQuickDriveBar(m_wndQuickDrivesBar);
    }
    if (m_wndFunctionKeysBar)
    {
        // The source and the mask are stored along with the labels drawn from them, so the two
        // members describe what the bar shows.
        IViewFileManagerCommands* source = GetFunctionKeyLabelSource();
        m_pFKeyLabelSource = source;
        // Plain labels now; a key still held relabels at the next tick.
        m_nFKeyMask = 0;
        RefreshFunctionKeyBar(m_wndFunctionKeysBar, source, 0);
    }
}

// The full pass: the light pass, then the remaining bars' button texts, the titles, and new views
// for the panes that already have one.
void CMainFrame::RetranslateInterface()
{
    {
        // The guard has a block of its own so that it ends before the layout and the repaint
        // below; Qt's repaint does nothing while updates are off.
        CPassGuard guard(this);
        RebuildMenusAndSpecialBars();
        // The other bars' buttons take the translated texts of their
        // commands; their pictures stay.
        for (QToolBar* bar : m_vecBars)
        {
            const UINT nBarId = bar->objectName().toUInt();
            // The run-time bars were made anew by the light pass.
            if (bar == m_wndQuickLaunchBar || bar == m_wndQuickDrivesBar ||
                bar == m_wndFunctionKeysBar || nBarId == kSliderBarId)
                continue;
            for (QAction* action : bar->actions())
            {
                // Separators and actions that carry no command ID keep the text they have.
                if (action->isSeparator() || GetActionCommandId(action) == 0)
                    continue;
                const QString text = ButtonText(action->text());
                if (!text.isEmpty())
                    action->setIconText(text);
            }
        }
        RetitleBarsAndPanes();
        for (const InterfaceTitle& title : GetPaneTitles())
        {
            CDockingPane* pane = FindPane(title.nBarOrPaneId);
            // A pane makes its view when first shown; one never shown has
            // nothing to make again.
            if (!pane || !pane->GetView())
                continue;
            // The old view goes before its successor is made in the same pane.
            DestroyPaneContent(pane);
            switch (title.nBarOrPaneId)
            {
            case ID_PANE_OUTPUT:
                CreateOutputPaneView(pane);
                break;
            case ID_PANE_CONSOLE:
                InitConsolePaneView(AttachPaneView(pane, "CViewConsole"));
                break;
            case ID_PANE_DOCUMENT:
                CreateDocumentPaneView(pane);
                break;
            case ID_PANE_FOLDERS:
                CreateFolderTreePaneView(pane);
                break;
            case ID_PANE_SIMPLE_SEARCH:
                CreateSimpleSearchPaneView(pane);
                break;
            default:
                break;
            }
        }
    }
    // One layout for the whole pass, then the new texts at once.
    if (QLayout* frameLayout = layout())
        frameLayout->activate();
    repaint();
}

// A pane may have a dock, a side button, both or neither. A null pane is accepted, so
// RetitleBarsAndPanes can hand over what FindPane returns.
void CMainFrame::SetPaneTitle(CDockingPane* pPane, const QString& title)
{
    if (!pPane)
        return;
    if (pPane->m_pDock)
        pPane->m_pDock->setWindowTitle(title);
    if (pPane->m_pSideButton)
    {
        pPane->m_pSideButton->setText(title);
        pPane->m_pSideButton->setToolTip(title);
        // The new text may need another width, so the layout has to ask for the button's size
        // again.
        pPane->m_pSideButton->updateGeometry();
    }
}

void CMainFrame::RetitleBarsAndPanes()
{
    for (const InterfaceTitle& title : GetBarTitles())
    {
        const QString text = Q(GetBarTitle(title.nBarOrPaneId));
        // ID 0 stands for the menu bar, which is no tool bar and is not looked up with
        // GetCommandBar.
        if (title.nBarOrPaneId == 0)
        {
            if (QMenuBar* bar = menuBar())
                bar->setWindowTitle(text);
        }
        else if (QToolBar* bar = GetCommandBar(title.nBarOrPaneId))
            bar->setWindowTitle(text);
    }
    for (const InterfaceTitle& title : GetPaneTitles())
        SetPaneTitle(FindPane(title.nBarOrPaneId), Q(GetPaneTitle(title.nBarOrPaneId)));
}

void CMainFrame::OnAddExternalCommand()
{
    std::unique_ptr<CDialog> dialog(
        CreateObjectAs<CDialog>(CRuntimeClass::FromName(g_addExternalClass)));
    // A dialog that was not made, or one without this interface, ends the command with nothing
    // changed.
    auto* editor = dynamic_cast<IExternalCommandDialog*>(dialog.get());
    if (!editor)
        return;
    // Qt's setParent without flags would turn the dialog into a plain child inside the frame;
    // passing them on with Qt::Dialog keeps it a window. The unique_ptr still deletes it, before
    // the frame could.
    dialog->setParent(this, dialog->windowFlags() | Qt::Dialog);
    editor->GetEditedCommand() = ExternalCommand();
    if (dialog->DoModal() != IDOK)
        return;
    // The list grows only after OK. The language is the same, so the light pass is enough to show
    // the new program.
    CProgramOptions::GetInstance().m_vecExternalCommands.push_back(editor->GetEditedCommand());
    RebuildMenusAndSpecialBars();
}
