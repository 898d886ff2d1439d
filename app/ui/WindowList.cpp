/*
 * Shows a dialog that lists the inner windows of the main frame and activates, saves, closes,
 * minimises, cascades or tiles the chosen ones. Each row carries the address of its window, taken
 * when the list was filled; before a window is used, that address is checked against the frame's
 * current children, because windows can close while the dialog is up. Opening the dialog fills the
 * list, selects the active window and sets the buttons. Save and close then rebuild the list,
 * while the arranging commands only drop rows of closed windows and so keep the selection. The
 * tiling and cascading functions work on any list of child windows and need no dialog.
 */
#include "app/ui/WindowList.h"

#include "app/core/AppStringTable.h"
#include "base/Strings.h"
#include "platform/ui/Document.h"
#include "platform/ui/MDIWnd.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyleOptionTitleBar>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

IMPLEMENT_DYNAMIC(CWindowList, CDialog)

namespace
{

// Entries sort in the collation of the interface language.
class WindowItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    // The list calls this to place a row, since the constructor turns sorting on. Rows therefore
    // follow the titles and not the order of the frame's children, and a row number says nothing
    // about which child it stands for.
    bool operator<(const QListWidgetItem& other) const override
    {
        return CompareCollate(text().toStdU16String(), other.text().toStdU16String()) < 0;
    }
};

// One button of the right-hand column. The id doubles as the widget's object name, which is how
// GetButton finds it, so ids must differ; the text is the English caption, shown until
// OnInitDialog looks up the key.
struct ButtonRow
{
    int id;
    const char* text;
    const char16_t* key;
};

// The order here is the order of the buttons from top to bottom.
const ButtonRow kButtons[] = {
    {CWindowList::IDC_ACTIVATE, "&Activate", u"IDD_WINDOWLIST_BTN_ACTIVATE"},
    {IDOK, "&OK", u"IDD_WINDOWLIST_BTN_OK"},
    {CWindowList::IDC_SAVE, "&Save", u"IDD_WINDOWLIST_BTN_SAVE"},
    {CWindowList::IDC_CLOSE, "&Close Window", u"IDD_WINDOWLIST_BTN_CLOSEWINDOWS"},
    {CWindowList::IDC_CASCADE, "Casca&de", u"IDD_WINDOWLIST_BTN_CASCADE"},
    {CWindowList::IDC_TILE_HORZ, "Tile &Horizontally", u"IDD_WINDOWLIST_BTN_TILEHORZ"},
    {CWindowList::IDC_TILE_VERT, "Tile &Vertically", u"IDD_WINDOWLIST_BTN_TILEVERT"},
    {CWindowList::IDC_MINIMIZE, "Minima&ze", u"IDD_WINDOWLIST_BTN_MINIMIZE"},
};

QString Translated(const char16_t* key, const QString& text)
{
    return QString::fromStdU16String(
        CAppStringTable::GetInstance().GetStringDef(key, text.toStdU16String()));
}

// The sub-windows of the windows given that show and are not minimised.
std::vector<QMdiSubWindow*> ShownSubWindows(const std::vector<CMDIChildWnd*>& order)
{
    std::vector<QMdiSubWindow*> shown;
    for (CMDIChildWnd* child : order)
        if (QMdiSubWindow* sub = child ? child->GetMdiSubWindow() : nullptr)
            if (!sub->isMinimized() && sub->isVisible())
                shown.push_back(sub);
    return shown;
}

} // namespace

// Horizontal means full-width strips stacked from top to bottom; otherwise the strips are full
// height and stand side by side. Windows that are minimised or not visible take no share of the
// space.
void TileMdiWindows(QMdiArea* area, const std::vector<CMDIChildWnd*>& order, bool horizontal)
{
    if (!area)
        return;
    const std::vector<QMdiSubWindow*> shown = ShownSubWindows(order);
    if (shown.empty())
        return;
    const QRect space = area->viewport()->rect();
    const int n = int(shown.size());
    for (int i = 0; i < n; ++i)
    {
        QRect r;
        if (horizontal)
        {
            // Each edge is computed from the whole height and not by adding up a rounded strip
            // height, so strips meet without gaps and the last one ends at the border. With height
            // 100 and three windows the tops are 0, 33 and 66 and the heights 33, 33 and 34.
            const int top = space.height() * i / n;
            r = QRect(0, top, space.width(), space.height() * (i + 1) / n - top);
        }
        else
        {
            const int left = space.width() * i / n;
            r = QRect(left, 0, space.width() * (i + 1) / n - left, space.height());
        }
        // A maximised or otherwise non-normal window has to return to its normal state first, so
        // that the rectangle set next is the one it shows.
        shown[size_t(i)]->showNormal();
        shown[size_t(i)]->setGeometry(r);
    }
}

void CascadeMdiWindows(QMdiArea* area, const std::vector<CMDIChildWnd*>& order)
{
    if (!area)
        return;
    const std::vector<QMdiSubWindow*> shown = ShownSubWindows(order);
    // The title bar height below is measured on the first window, so there has to be one.
    if (shown.empty())
        return;
    // Each window one title bar lower and further right than the one before,
    // all of the same size: as large as the space leaves once every title
    // shows, but never under half of it (the steps then start over).
    const QRect space = area->viewport()->rect();
    QStyleOptionTitleBar title;
    title.initFrom(shown.front());
    // The floor of 8 pixels also keeps the division below from meeting a zero step if a style
    // reports no title height.
    const int step =
        std::max(8, shown.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, &title,
                                                        shown.front()));
    const int n = int(shown.size());
    // The number of windows that fit before the offset would pass half of the shorter side. In a
    // space of 1000 by 600 with a step of 30 this is 600 / 2 / 30 + 1 = 11. Four windows then need
    // 3 steps and are 910 by 510, the last at (90, 90) ending exactly in the corner; fifteen
    // windows use 10 steps and are 700 by 300.
    const int fit = std::max(1, std::min(space.width(), space.height()) / 2 / step + 1);
    const int steps = std::min(n, fit) - 1;
    const QSize size(std::max(space.width() - steps * step, space.width() / 2),
                     std::max(space.height() - steps * step, space.height() / 2));
    for (int i = 0; i < n; ++i)
    {
        // Starts again at the top left corner after a full run: with 10 steps, the window with
        // index 11 gets offset 0.
        const int k = i % (steps + 1);
        shown[size_t(i)]->showNormal();
        shown[size_t(i)]->setGeometry(QRect(QPoint(k * step, k * step), size));
        // Stacks the windows in list order, so each covers the one before it and leaves that one's
        // title bar showing.
        shown[size_t(i)]->raise();
    }
}

CWindowList::CWindowList(CMDIFrameWnd* pFrame, QWidget* pParent)
    : CDialog(pParent), m_pFrame(pFrame)
{
    setObjectName(QStringLiteral("CWindowList"));
    setWindowTitle(QStringLiteral("Arrange Windows"));
    setSizeGripEnabled(true);
    SetPlacementKey(u"IDD_WINDOWLIST");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* label = new QLabel(QStringLiteral("Select &Windows:"), this);
    label->setObjectName(QStringLiteral("1029"));
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QString::number(IDC_LIST));
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSortingEnabled(true);
    label->setBuddy(m_pList);
    left->addWidget(label);
    left->addWidget(m_pList, 1);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    for (const ButtonRow& row : kButtons)
    {
        auto* button = new QPushButton(QString::fromLatin1(row.text), this);
        button->setObjectName(QString::number(row.id));
        // Only OK may be the default button. Push buttons in a dialog are auto-default in Qt, and
        // without the next line Enter would press whichever button last had the focus.
        button->setDefault(row.id == IDOK);
        button->setAutoDefault(row.id == IDOK);
        right->addWidget(button);
    }
    right->addStretch(1);
    layout->addLayout(right);
    resize(480, 300);

    // Connected after the buttons exist, because UpdateButtons uses what GetButton returns without
    // a null check.
    connect(m_pList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    connect(GetButton(IDOK), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(GetButton(IDC_ACTIVATE), &QPushButton::clicked, this,
            [this] { ActivateCaretWindow(true); });
    connect(GetButton(IDC_SAVE), &QPushButton::clicked, this, [this] { OnSave(); });
    connect(GetButton(IDC_CLOSE), &QPushButton::clicked, this, [this] { OnCloseWindows(); });
    connect(GetButton(IDC_CASCADE), &QPushButton::clicked, this, [this] { Arrange(0); });
    connect(GetButton(IDC_TILE_HORZ), &QPushButton::clicked, this, [this] { Arrange(1); });
    connect(GetButton(IDC_TILE_VERT), &QPushButton::clicked, this, [this] { Arrange(2); });
    connect(GetButton(IDC_MINIMIZE), &QPushButton::clicked, this, [this] { OnMinimize(); });
}

QPushButton* CWindowList::GetButton(int id) const
{
    return findChild<QPushButton*>(QString::number(id));
}

// Gives the live window of a row, or null. The stored address may belong to a window already
// destroyed, so it is only compared with the frame's children and not followed until it is found
// there.
CMDIChildWnd* CWindowList::ChildOf(const QListWidgetItem* item) const
{
    if (!item)
        return nullptr;
    auto* child = reinterpret_cast<CMDIChildWnd*>(item->data(Qt::UserRole).value<quintptr>());
    // A window that closed since the list was filled is no longer a child.
    if (!m_pFrame || !child)
        return nullptr;
    const std::vector<CMDIChildWnd*> children = m_pFrame->GetChildFrames();
    return std::find(children.begin(), children.end(), child) != children.end() ? child : nullptr;
}

// Prefers the title of the sub-window, then the child's own text when it has no sub-window; if
// that is empty, the active document's title stands in.
WString CWindowList::GetWindowTitle(CMDIChildWnd* pChild)
{
    if (!pChild)
        return WString();
    QMdiSubWindow* sub = pChild->GetMdiSubWindow();
    WString title = sub ? sub->windowTitle().toStdU16String() : pChild->GetWindowText();
    if (title.empty())
        if (CDocument* doc = pChild->GetActiveDocument())
            title = doc->GetTitle();
    return title;
}

// The child must not be null; FillList sees to that. The title is copied into the row, so a later
// change of the window's title shows only after a refill.
void CWindowList::AddWindow(CMDIChildWnd* pChild)
{
    auto* item = new WindowItem(QString::fromStdU16String(GetWindowTitle(pChild)));
    QMdiSubWindow* sub = pChild->GetMdiSubWindow();
    QIcon icon = sub ? sub->windowIcon() : QIcon();
    if (icon.isNull())
        icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileIcon);
    item->setIcon(icon);
    item->setData(Qt::UserRole, QVariant::fromValue(quintptr(pChild)));
    m_pList->addItem(item);
}

// Without a frame the list is left empty. Minimised windows are listed too, as only explicitly
// hidden ones are left out.
void CWindowList::FillList()
{
    m_pList->clear();
    if (!m_pFrame)
        return;
    for (CMDIChildWnd* child : m_pFrame->GetChildFrames())
    {
        QMdiSubWindow* sub = child ? child->GetMdiSubWindow() : nullptr;
        if (sub && !sub->isHidden())
            AddWindow(child);
    }
}

// Sets both the selection and the current row, because ActivateCaretWindow goes by the current
// row. If the active window is not listed, nothing stays selected.
void CWindowList::SelectActiveWindow()
{
    if (m_pList->count() == 0 || !m_pFrame)
        return;
    m_pList->clearSelection();
    CMDIChildWnd* active = m_pFrame->MDIGetActive();
    for (int i = 0; i < m_pList->count(); ++i)
        if (active && m_pList->item(i)->data(Qt::UserRole).value<quintptr>() == quintptr(active))
        {
            m_pList->setCurrentItem(m_pList->item(i), QItemSelectionModel::ClearAndSelect);
            return;
        }
}

// Activating takes exactly one selected row, save, close and minimise at least one, and the
// layouts at least two. With nothing selected OK is the only button still enabled, so it gets the
// focus.
void CWindowList::UpdateButtons()
{
    const int s = int(m_pList->selectedItems().size());
    GetButton(IDC_ACTIVATE)->setEnabled(s == 1);
    for (int id : {IDC_SAVE, IDC_CLOSE, IDC_MINIMIZE})
        GetButton(id)->setEnabled(s >= 1);
    for (int id : {IDC_CASCADE, IDC_TILE_HORZ, IDC_TILE_VERT})
        GetButton(id)->setEnabled(s >= 2);
    if (s == 0)
        GetButton(IDOK)->setFocus();
}

// The captions are translated here and not in the constructor; each current English text is passed
// along with its key.
bool CWindowList::OnInitDialog()
{
    FillList();
    SelectActiveWindow();
    UpdateButtons();
    setWindowTitle(Translated(u"IDD_WINDOWLIST", windowTitle()));
    for (const ButtonRow& row : kButtons)
        if (QPushButton* button = GetButton(row.id))
            button->setText(Translated(row.key, button->text()));
    return true;
}

// Returns the windows in row order, which is title order, so tiles and cascades follow the sorted
// list. Rows of closed windows are left out but stay in the list.
std::vector<CMDIChildWnd*> CWindowList::LiveWindows(bool selectedOnly) const
{
    std::vector<CMDIChildWnd*> out;
    if (!m_pFrame)
        return out;
    // One look at the open windows for the whole list: asking per row makes
    // a list of hundreds of windows crawl.
    const std::vector<CMDIChildWnd*> children = m_pFrame->GetChildFrames();
    const std::unordered_set<CMDIChildWnd*> live(children.begin(), children.end());
    for (int i = 0; i < m_pList->count(); ++i)
    {
        const QListWidgetItem* item = m_pList->item(i);
        if (selectedOnly && !item->isSelected())
            continue;
        auto* child = reinterpret_cast<CMDIChildWnd*>(item->data(Qt::UserRole).value<quintptr>());
        if (live.count(child))
            out.push_back(child);
    }
    return out;
}

std::vector<CMDIChildWnd*> CWindowList::SelectedWindows() const
{
    return LiveWindows(true);
}

std::vector<CMDIChildWnd*> CWindowList::ListedWindows() const
{
    return LiveWindows(false);
}

void CWindowList::DropGoneRows()
{
    if (!m_pFrame)
        return;
    const std::vector<CMDIChildWnd*> children = m_pFrame->GetChildFrames();
    const std::unordered_set<CMDIChildWnd*> live(children.begin(), children.end());
    bool dropped = false;
    // Runs from the last row up, since taking a row out shifts those after it. takeItem hands the
    // item over to the caller, hence the delete.
    for (int i = m_pList->count() - 1; i >= 0; --i)
        if (!live.count(reinterpret_cast<CMDIChildWnd*>(
                m_pList->item(i)->data(Qt::UserRole).value<quintptr>())))
        {
            delete m_pList->takeItem(i);
            dropped = true;
        }
    if (dropped)
        UpdateButtons();
}

// Acts on the current row, whatever else is selected. If that row's window is gone nothing
// happens, and the dialog stays open even when close is true.
void CWindowList::ActivateCaretWindow(bool close)
{
    CMDIChildWnd* child = ChildOf(m_pList->currentItem());
    if (!child)
        return;
    if (QMdiSubWindow* sub = child->GetMdiSubWindow(); sub && sub->isMinimized())
        sub->showNormal();
    child->MDIActivate();
    if (close)
        EndDialog(IDOK);
}

void CWindowList::OnOK()
{
    // Passes false because the base call below ends the dialog itself; OK thus works even when
    // there is no window to activate.
    ActivateCaretWindow(false);
    CDialog::OnOK();
}

void CWindowList::OnCancel()
{
    CDialog::OnCancel();
}

// Rebuilds every row from the frame, which brings in new titles but replaces the user's selection
// with the active window.
void CWindowList::Refill()
{
    FillList();
    SelectActiveWindow();
    UpdateButtons();
}

void CWindowList::OnSave()
{
    for (CMDIChildWnd* child : SelectedWindows())
        if (CDocument* doc = child->GetActiveDocument())
            doc->DoFileSave();
    // A save can change a title, and the rows hold copies.
    Refill();
}

// A window may refuse to close, for instance when its close event is ignored; the loop goes on
// with the next one, and the refill lists the refused window again.
void CWindowList::OnCloseWindows()
{
    const std::vector<CMDIChildWnd*> selected = SelectedWindows();
    for (CMDIChildWnd* child : selected)
    {
        // A window closed by an earlier one (its document went with it) is
        // skipped.
        const std::vector<CMDIChildWnd*> children =
            m_pFrame ? m_pFrame->GetChildFrames() : std::vector<CMDIChildWnd*>();
        if (std::find(children.begin(), children.end(), child) == children.end())
            continue;
        if (QMdiSubWindow* sub = child->GetMdiSubWindow())
            sub->close();
    }
    Refill();
}

// Cascades for 0, tiles horizontally for 1 and vertically for any other value. Selected windows
// are restored and the other listed ones minimised first.
void CWindowList::Arrange(int how)
{
    if (m_pList->count() == 0 || !m_pFrame)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QMdiArea* area = m_pFrame->GetMdiArea();
    m_pFrame->UseWindowView();
    // Windows closed since the list was filled are skipped.
    const std::vector<CMDIChildWnd*> listed = ListedWindows();
    const std::vector<CMDIChildWnd*> selected = SelectedWindows();
    const std::unordered_set<CMDIChildWnd*> picked(selected.begin(), selected.end());
    for (auto it = listed.rbegin(); it != listed.rend(); ++it)
        if (QMdiSubWindow* sub = (*it)->GetMdiSubWindow())
        {
            if (picked.count(*it))
                sub->showNormal();
            else
                sub->showMinimized();
        }
    // The whole list is passed, but the layout skips minimised windows, so only the selected ones
    // share the space. With five listed and two selected, three are minimised and two are laid
    // out.
    if (how == 0)
        CascadeMdiWindows(area, listed);
    else
        TileMdiWindows(area, listed, how == 1);
    DropGoneRows();
    // Qt keeps override cursors on a stack, so each one set needs its restore; the early return
    // above comes before the cursor is set.
    QApplication::restoreOverrideCursor();
}

// Windows without a minimise button stay open even when selected. The listed windows still showing
// are then cascaded, and those already minimised are left as they are.
void CWindowList::OnMinimize()
{
    if (m_pList->count() == 0 || !m_pFrame)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QMdiArea* area = m_pFrame->GetMdiArea();
    m_pFrame->UseWindowView();
    for (CMDIChildWnd* child : SelectedWindows())
        if (QMdiSubWindow* sub = child->GetMdiSubWindow())
            if (sub->windowFlags() & Qt::WindowMinimizeButtonHint)
                sub->showMinimized();
    CascadeMdiWindows(area, ListedWindows());
    DropGoneRows();
    QApplication::restoreOverrideCursor();
}
