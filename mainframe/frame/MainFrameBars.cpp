// The main window's command bars: the menu bar, the tool bars in their rows
// and the controls some of their commands stand for.
#include "mainframe/frame/CommandBarTable.h"
#include "mainframe/frame/MainFrame.h"
#include "mainframe/frame/ToolBarDragDrop.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "filemanager/controls/XTComboBoxExError.h"
#include "mainframe/ui/ExtentionIconManager.h"
#include "mainframe/ui/MenuBuilder.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/PathCompletion.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace
{
QString StringText(UINT nID, const WChar* key)
{
    return QString::fromStdU16String(CAppStringTable::GetInstance().GetString(nID, key));
}

// Sizes read from the options count as unset when zero or negative, so a stored width of 0 gives
// the fallback and a stored width of 1 is used as it is.
int OrDefault(int value, int fallback)
{
    return value < 1 ? fallback : value;
}
} // namespace

// Bars are matched by object name, which AddCommandBar sets to the decimal bar id. Bars hidden by
// the table are still found; an id with no bar in m_vecBars gives null.
QToolBar* CMainFrame::GetCommandBar(UINT nBarId) const
{
    const QString name = QString::number(nBarId);
    for (QToolBar* bar : m_vecBars)
        if (bar->objectName() == name)
            return bar;
    return nullptr;
}

// AddCommandBar reads the same option for each new bar; this applies a later change to the bars
// that already exist.
void CMainFrame::ApplyGripperSetting()
{
    const bool gripper = CProgramOptions::GetInstance().m_bShowGripper != 0;
    for (QToolBar* bar : m_vecBars)
        bar->setMovable(gripper);
}

// Walks the table in order and stops at the first entry that fails, leaving the bars made before
// it in place. The order matters: a bar docked beside another needs that one to exist already.
bool CMainFrame::CreateCommandBars()
{
    // The icon theme is chosen with the file-icon cache.
    ExtentionIconManager::GetInstance();
    for (const CommandBarInfo& info : GetCommandBarTable())
    {
        if (info.m_docking == BarDocking::Top)
        {
            // The menu bar is built apart from the tool bars and is not entered in m_vecBars here,
            // so the gripper setting and the row order pass over it.
            if (!BuildFrameMenuBar(this, info.m_nBarId))
                return false;
            continue;
        }
        if (!AddCommandBar(info))
            return false;
    }
    return true;
}

QToolBar* CMainFrame::AddCommandBar(const CommandBarInfo& info)
{
    // The quick-launch bar takes files dropped on it as new commands.
    QToolBar* bar = info.m_nBarId == kQuickLaunchBarId ? new CToolBarDragDrop(this)
                                                       : new QToolBar(this);
    bar->setWindowTitle(StringText(info.m_nTitleId, info.m_pszKey));
    // Must be set before the buttons are added: OnCreateControl compares this name to decide
    // whether a combo belongs on the bar, and GetCommandBar searches by it.
    bar->setObjectName(QString::number(info.m_nBarId));
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setMovable(CProgramOptions::GetInstance().m_bShowGripper != 0);
    for (UINT nID : info.m_buttons)
    {
        // A zero id in the button list stands for a separator.
        if (nID == 0)
        {
            bar->addSeparator();
            continue;
        }
        // True means a widget is already on the bar for this id. On false, the id gets an ordinary
        // action button below.
        if (OnCreateControl(nID, bar))
            continue;
        QAction* action = GetCommandAction(nID);
        const QString text = GetCommandButtonText(nID);
        // An action that already has a text or an icon keeps it; only the short button text is set
        // every time.
        if (action->text().isEmpty())
            action->setText(text);
        action->setIconText(text);
        if (action->icon().isNull())
            action->setIcon(GetCommandIcon(nID));
        bar->addAction(action);
    }
    switch (info.m_docking)
    {
    case BarDocking::NewRow:
        // The very first bar needs no break, as it starts the first row anyway.
        if (!m_vecBars.empty())
            addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, bar);
        m_vecBars.push_back(bar);
        break;
    case BarDocking::RightOf:
    {
        QToolBar* left = nullptr;
        // m_nRightOf refers to another entry's m_nNumber, not to its bar id, so the table is
        // searched to turn one into the other. A neighbour not created yet leaves left null and
        // ends the whole bar creation.
        for (const CommandBarInfo& other : GetCommandBarTable())
            if (other.m_nNumber == info.m_nRightOf)
                left = GetCommandBar(other.m_nBarId);
        if (!left)
            return nullptr;
        // DockBarBeside enters the bar in m_vecBars itself; the other two cases do it here.
        DockBarBeside(bar, left);
        break;
    }
    default:
        addToolBar(Qt::BottomToolBarArea, bar);
        m_vecBars.push_back(bar);
        break;
    }
    // Hidden only after docking, so the bar already has its place in the row when it is shown
    // later.
    if (!info.m_bShown)
        bar->hide();
    if (info.m_nBarId == kQuickLaunchBarId)
        m_wndQuickLaunchBar = bar;
    else if (info.m_nBarId == kQuickDrivesBarId)
        m_wndQuickDrivesBar = bar;
    else if (info.m_nBarId == kFunctionKeysBarId)
        m_wndFunctionKeysBar = bar;
    return bar;
}

void CMainFrame::DockBarBeside(QToolBar* pBar, QToolBar* pLeftOf)
{
    const Qt::ToolBarArea area = toolBarArea(pLeftOf);
    // Taken out first, so a bar being moved is neither listed twice nor found as its own
    // neighbour.
    if (auto own = std::find(m_vecBars.begin(), m_vecBars.end(), pBar); own != m_vecBars.end())
        m_vecBars.erase(own);
    // The bars of the area in their order: the creation order, which is
    // the order of the rows and of the bars in each row.
    std::vector<QToolBar*> order;
    for (QToolBar* bar : m_vecBars)
        if (toolBarArea(bar) == area)
            order.push_back(bar);
    const auto it = std::find(order.begin(), order.end(), pLeftOf);
    // A null neighbour means pLeftOf is the last bar of its area, or is not in the list; the bar
    // then goes to the end of the area.
    QToolBar* next = (it == order.end() || it + 1 == order.end()) ? nullptr : *(it + 1);
    if (!next)
    {
        addToolBar(area, pBar);
        m_vecBars.push_back(pBar);
        return;
    }
    // Read before inserting, because the new bar takes over the head of that row. With rows A B /
    // C, docking X beside B first gives A B / X C; removing the break gives A B X C, and a new
    // break before C gives A B X / C.
    const bool nextStartsRow = toolBarBreak(next);
    insertToolBar(next, pBar);
    if (nextStartsRow)
    {
        // Inserted at the head of the next row: join the row above, and
        // let the next bar start its row again.
        removeToolBarBreak(pBar);
        insertToolBarBreak(next);
    }
    // Keep the creation order in step with the rows.
    m_vecBars.insert(std::find(m_vecBars.begin(), m_vecBars.end(), next), pBar);
}

// The bar's name decides as well as the id: each combo is made only on its own bar, and the same
// id elsewhere returns false. A null bar has an empty name, so it matches neither combo and the
// later branches reject it too.
bool CMainFrame::OnCreateControl(UINT nID, QToolBar* pBar)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    const QString barName = pBar ? pBar->objectName() : QString();
    const bool searchCombo = nID == ID_SEARCH_COMBO && barName == QLatin1String("128");
    const bool projectCombo = nID == ID_PROJECT_COMBO && barName == QLatin1String("32877");
    if (searchCombo || projectCombo)
    {
        // A reference to the frame's own pointer, so the steps below serve both boxes. An earlier
        // box is destroyed first, leaving one of each kind.
        QPointer<СXTComboBoxExError>& member = searchCombo ? m_wndSearchCombo : m_wndProjectCombo;
        if (member)
        {
            member->DestroyWindow();
            member = nullptr;
        }
        auto* combo = new СXTComboBoxExError(this);
        if (!combo->Create(this, nID))
            return false;
        combo->setObjectName(QString::number(nID));
        combo->setEditable(true);
        const ComboSize size = searchCombo ? options.m_sizeComboFind : options.m_sizeComboProj;
        combo->setFixedWidth(OrDefault(size.cx, searchCombo ? 280 : 400));
        const int dropHeight = OrDefault(size.cy, 100);
        // Turns the drop height in pixels into whole rows: 100 with a 16-pixel font gives 6. The
        // inner limit prevents division by zero, the outer one keeps at least one row.
        combo->setMaxVisibleItems(
            std::max(1, dropHeight / std::max(1, combo->fontMetrics().height())));
        const QString caption = StringText(167, u"IDS_SEARCH_COMBO_CAPTION");
        combo->setToolTip(caption);
        // An empty box says what goes in it, so a first window shows how to
        // search.
        combo->lineEdit()->setPlaceholderText(
            searchCombo ? StringText(40450, u"IDS_SEARCH_COMBO_PLACEHOLDER")
                        : StringText(40451, u"IDS_PROJECT_COMBO_PLACEHOLDER"));
        QAction* holder = pBar->addWidget(combo);
        holder->setText(caption);
        // Set before the history is filled, since the fill methods are not handed the combo.
        member = combo;
        if (searchCombo)
        {
            combo->m_nPathMode = 0;
            FillSearchHistoryCombo();
            return true;
        }
        combo->m_nPathMode = 1;
        m_bProjectComboCreated = 1;
        // Folder names complete in place as they are typed.
        InstallPathCompletion(combo->lineEdit(), PathCompletion::Folders);
        // The project's present sources join the history before ShowLastScope, which starts from
        // the history's first entry.
        options.AddProjectToHistory(GetSearchProject().GetSourcesString(), 0);
        ShowLastScope();
        return true;
    }
    if (nID == ID_PRIORITY_SLIDER && pBar)
    {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(QString::number(nID));
        slider->setRange(0, 5);
        // The 3-pixel margins on each side are added to a 100 by 16 area, giving 106 by 22.
        slider->setFixedSize(100 + 6, 16 + 6);
        slider->setContentsMargins(3, 3, 3, 3);
        // The bar's idle update keeps it on the job priority.
        SetActionCommandId(pBar->addWidget(slider), nID);
        // This signal also fires when code changes the value, so setting the slider from code
        // reaches OnPrioritySliderMoved too unless signals are blocked.
        connect(slider, &QSlider::valueChanged, this, &CMainFrame::OnPrioritySliderMoved);
        m_wndPrioritySlider = slider;
        return true;
    }
    if ((nID == ID_PROJECT_POPUP || nID == ID_EDIT_HOT_PATHS ||
         nID == ID_VIEW_GO_TO_DRIVE_SELECT) &&
        pBar)
    {
        QAction* action = GetCommandAction(nID);
        const QString text = GetCommandButtonText(nID);
        if (action->text().isEmpty())
            action->setText(text);
        action->setIconText(text);
        if (action->icon().isNull())
            action->setIcon(GetCommandIcon(nID));
        auto* button = new QToolButton(pBar);
        button->setObjectName(QStringLiteral("SplitButton%1").arg(nID));
        button->setDefaultAction(action);
        // The main part of the button triggers the command, and only the arrow beside it opens the
        // menu.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        auto* menu = new QMenu(button);
        std::unique_ptr<CControlPopupFill> fill;
        if (nID == ID_PROJECT_POPUP)
            fill = std::make_unique<CControlProjCfg>();
        else if (nID == ID_EDIT_HOT_PATHS)
            fill = std::make_unique<CControlHotPathsCfg>();
        else
            fill = std::make_unique<CControlDriveSelectCfg>();
        // The frame owns the filler through m_vecPopupFills and the menu's handler keeps just this
        // raw pointer. Moving the unique_ptr leaves the object where it is, but its entry must
        // stay in the list as long as the menu can open.
        CControlPopupFill* filler = fill.get();
        m_vecPopupFills.push_back(std::move(fill));
        // The menu is filled each time it is about to open, not when the bar is built. With the
        // menu as context, the connection ends when the menu is deleted.
        QObject::connect(menu, &QMenu::aboutToShow, menu,
                         [menu, filler] { filler->FillPopup(menu); });
        button->setMenu(menu);
        pBar->addWidget(button);
        return true;
    }
    return false;
}
