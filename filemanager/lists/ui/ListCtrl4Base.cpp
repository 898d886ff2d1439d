/*
 * Joins the list logic of CListCtrlCore to Qt: one model, one header and two views, a table for
 * Details and an item view for the other kinds. The views decide nothing themselves; keys, mouse
 * and wheel go to the View... methods and from there to the core, and cells are painted by
 * PaintCell through the delegate. Scrolling, resizing and new counts end in UpdateVisibleRange,
 * which hands rows in need of pictures to the item worker. The picture cache is shared with that
 * worker and is touched under m_mutex. OnCreateList has to run before any work is handed over.
 */
#include "filemanager/lists/ui/ListCtrl4Base.h"

#include "app/core/ProgramOptions.h"
#include "base/DesktopHelpers.h"
#include "base/LogManager.h"
#include "base/OneLineText.h"
#include "filemanager/lists/PictureInfo.h"
#include "filemanager/lists/VisibleRange.h"
#include "filemanager/lists/ui/ListCtrlInPlaceEdit.h"
#include "filemanager/lists/ui/ListViews.h"
#include "jobs/model/DataDisplay4Base.h"
#include "platform/Ids.h"
#include "platform/ui/FrameWnd.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>

QColor ColorFromColorRef(uint32_t color)
{
    // The lowest byte is red, then green, then blue: 0x00FF8000 gives red 0, green 128 and blue
    // 255.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// ---------------------------------------------------------------------------
// The one table model: counts and texts straight from the list, nothing kept
// per row.

class CListTableModel : public QAbstractTableModel
{
public:
    // The list is also the model's QObject parent and deletes it, so the plain back pointer needs
    // no ownership of its own.
    explicit CListTableModel(CListCtrl4Base* list) : QAbstractTableModel(list), m_pList(list) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A valid parent index means a child level, which a flat table does not have.
        return parent.isValid() ? 0 : int(m_nRows);
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_vecColumnIds.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        // GetCellText counts columns by their place on screen, while the model counts them
        // logically, so the header translates. Painting does not use this method; PaintCell asks
        // the list directly.
        const int position = m_pList->GetHeader()->visualIndex(index.column());
        // As the cell is drawn: on one line.
        return QString::fromStdU16String(OneLineText(m_pList->GetCellText(index.row(), position)));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= int(m_vecColumnIds.size()))
            return QVariant();
        // Titles are looked up in the bound display on each call, so a new display needs only a
        // headerDataChanged. The stored titles, set by SetColumns, step in when no display is
        // bound or it does not know the column.
        if (CDataDisplay4Base* display = m_pList->GetDataDisplay())
        {
            const ColumnMap& columns = display->GetColumns();
            auto it = columns.find(m_vecColumnIds[size_t(section)]);
            if (it != columns.end())
                return QString::fromStdU16String(it->second.m_strTitle);
        }
        return m_vecTitles.size() > size_t(section) ? m_vecTitles[size_t(section)] : QString();
    }

    void SetRowCount(uint32_t count)
    {
        // An equal count does nothing, which is why LayoutHeader goes through 0 when it wants a
        // real reset.
        if (count == m_nRows)
            return;
        if (count > m_nRows)
        {
            // Only the difference is announced, so the views keep their place. Going from 4 to 10
            // inserts rows 4 to 9, going back removes the same ones; the count changes between
            // begin and end, as Qt's model contract asks.
            beginInsertRows(QModelIndex(), int(m_nRows), int(count - 1));
            m_nRows = count;
            endInsertRows();
        }
        else
        {
            beginRemoveRows(QModelIndex(), int(count), int(m_nRows - 1));
            m_nRows = count;
            endRemoveRows();
        }
    }
    void SetColumns(std::vector<int32_t> ids, std::vector<QString> titles)
    {
        // A reset makes the attached headers read their sections again, so widths and order have
        // to be set after this call.
        beginResetModel();
        m_vecColumnIds = std::move(ids);
        m_vecTitles = std::move(titles);
        endResetModel();
    }

private:
    CListCtrl4Base* m_pList;
    uint32_t m_nRows = 0;
    std::vector<int32_t> m_vecColumnIds;
    std::vector<QString> m_vecTitles;
};

// ---------------------------------------------------------------------------
// The views.

template <class Base>
CListViewT<Base>::CListViewT(CListCtrl4Base* list) : Base(list), m_pList(list)
{
    // Selection is kept as blocks in the core. Qt's own selection, editing and dragging stay off,
    // or they would run beside the list's.
    this->setSelectionMode(QAbstractItemView::NoSelection);
    this->setEditTriggers(QAbstractItemView::NoEditTriggers);
    this->setTabKeyNavigation(false);
    this->setDragEnabled(false);
    this->setFocusPolicy(Qt::StrongFocus);
}

template <class Base>
int CListViewT<Base>::ViewMove(ListKey key, Qt::KeyboardModifiers modifiers, int fromRow,
                               int logicalColumn)
{
    // Works out where a key would lead and returns the row, or -1 for a key that is no move. The
    // core decides what to do with it; the list's focused row is not changed here.
    typename Base::CursorAction action;
    switch (key)
    {
    case ListKey::Up:
        action = Base::MoveUp;
        break;
    case ListKey::Down:
    // Insert leads one row down, like the Down key.
    case ListKey::Insert:
        action = Base::MoveDown;
        break;
    case ListKey::Left:
        action = Base::MoveLeft;
        break;
    case ListKey::Right:
        action = Base::MoveRight;
        break;
    case ListKey::Home:
        action = Base::MoveHome;
        break;
    case ListKey::End:
        action = Base::MoveEnd;
        break;
    case ListKey::PageUp:
        action = Base::MovePageUp;
        break;
    case ListKey::PageDown:
        action = Base::MovePageDown;
        break;
    default:
        return -1;
    }
    QAbstractItemModel* model = this->model();
    if (!model || fromRow < 0 || fromRow >= model->rowCount())
        return -1;
    // The inner max keeps the bounds in order for a model without columns, where the upper one
    // would be -1.
    const int column = std::clamp(logicalColumn, 0, std::max(0, model->columnCount() - 1));
    // moveCursor starts from the view's current index, so the list's focused row is put there
    // first. NoUpdate leaves the view's selection model alone.
    this->selectionModel()->setCurrentIndex(model->index(fromRow, column),
                                            QItemSelectionModel::NoUpdate);
    const QModelIndex moved = this->moveCursor(action, modifiers);
    int row = moved.isValid() ? moved.row() : -1;
    if constexpr (std::is_same_v<Base, QListView>)
    {
        // A flow of lines of cells has no page move of its own: a page is
        // the viewport's height, down to the last row or up to the first.
        const bool pageDown = key == ListKey::PageDown, pageUp = key == ListKey::PageUp;
        // Taken only when Qt's move stayed on the same row or found none, so a page move that
        // worked is kept.
        if ((pageDown || pageUp) && (row == fromRow || row < 0) &&
            this->flow() == QListView::LeftToRight)
        {
            const QRect from = this->visualRect(model->index(fromRow, column));
            // A page is the viewport less one item, so one line of items stays in sight. In a
            // viewport 300 high with items of 40 the step is 260, from the centre of the current
            // item to the same spot a page away.
            const int step = std::max(1, this->viewport()->height() - from.height());
            const QModelIndex target =
                this->indexAt(from.center() + QPoint(0, pageDown ? step : -step));
            row = target.isValid() ? target.row() : pageDown ? model->rowCount() - 1 : 0;
        }
    }
    return row;
}

namespace
{
// Keys the list keeps from the window's shortcuts and the focus chain.
bool IsListOwnKey(const QKeyEvent* e)
{
    switch (e->key())
    {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Insert:
        return true;
    case Qt::Key_Asterisk:
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Only the keypad versions are kept; the same characters on the main keys remain free for
        // shortcuts.
        return e->modifiers() & Qt::KeypadModifier;
    default:
        return false;
    }
}
} // namespace

template <class Base> bool CListViewT<Base>::event(QEvent* e)
{
    // An accepted ShortcutOverride comes back as a normal KeyPress, which keyPressEvent then hands
    // to the list.
    if (e->type() == QEvent::ShortcutOverride && IsListOwnKey(static_cast<QKeyEvent*>(e)))
    {
        e->accept();
        return true;
    }
    if (e->type() == QEvent::KeyPress)
    {
        auto* key = static_cast<QKeyEvent*>(e);
        // Base::event would use Tab to move the focus to another widget, so the press is delivered
        // by hand.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        {
            keyPressEvent(key);
            return true;
        }
    }
    return Base::event(e);
}

template <class Base> void CListViewT<Base>::keyPressEvent(QKeyEvent* e)
{
    // An ignored key travels on to the parent widget. The base class is left out, so Qt's own
    // cursor movement does not run beside the core's.
    if (m_pList->ViewKeyPress(this, e))
        e->accept();
    else
        e->ignore();
}

template <class Base> void CListViewT<Base>::keyReleaseEvent(QKeyEvent* e)
{
    if (!m_pList->ViewKeyRelease(e))
        Base::keyReleaseEvent(e);
}

template <class Base> void CListViewT<Base>::mousePressEvent(QMouseEvent* e)
{
    // The base is not called for mouse events: it would set its own current index and start its
    // own selecting.
    m_pList->ViewMousePress(this, e);
}

template <class Base> void CListViewT<Base>::mouseMoveEvent(QMouseEvent* e)
{
    m_pList->ViewMouseMove(e);
}

template <class Base> void CListViewT<Base>::mouseReleaseEvent(QMouseEvent* e)
{
    m_pList->ViewMouseRelease(e);
}

template <class Base> void CListViewT<Base>::mouseDoubleClickEvent(QMouseEvent* e)
{
    m_pList->ViewDoubleClick(this, e);
}

template <class Base> void CListViewT<Base>::wheelEvent(QWheelEvent* e)
{
    if (!m_pList->ViewWheel(e))
        Base::wheelEvent(e);
}

template <class Base> void CListViewT<Base>::scrollContentsBy(int dx, int dy)
{
    // The base moves the contents first, so the list reads row positions as they are after the
    // scroll.
    Base::scrollContentsBy(dx, dy);
    m_pList->ViewScrolled();
}

template <class Base> void CListViewT<Base>::focusInEvent(QFocusEvent* e)
{
    Base::focusInEvent(e);
    // The focus colours depend on HasListFocus, so the rows have to be painted again when the
    // focus comes or goes.
    this->viewport()->update();
}

template <class Base> void CListViewT<Base>::focusOutEvent(QFocusEvent* e)
{
    Base::focusOutEvent(e);
    this->viewport()->update();
}

// The members are defined in this source file, so both versions have to be instantiated here for
// other files to link against them.
template class CListViewT<QTableView>;
template class CListViewT<QListView>;

CListDelegate::CListDelegate(CListCtrl4Base* list) : QStyledItemDelegate(list), m_pList(list) {}

void CListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    m_pList->PaintCell(painter, option, index);
}

QSize CListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The same answer for each index, which is what setUniformItemSizes on the item view requires.
    return m_pList->ItemSizeHint();
}

// ---------------------------------------------------------------------------
// CListCtrl4Base

namespace
{
ListKey KeyFromQt(const QKeyEvent* e)
{
    // Qt uses one key code for the main and the keypad version of *, + and -; only this modifier
    // tells them apart.
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    switch (e->key())
    {
    case Qt::Key_Shift:
        return ListKey::Shift;
    case Qt::Key_Menu:
        return ListKey::Apps;
    case Qt::Key_Insert:
        return ListKey::Insert;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ListKey::Enter;
    case Qt::Key_Left:
        return ListKey::Left;
    case Qt::Key_Right:
        return ListKey::Right;
    case Qt::Key_Up:
        return ListKey::Up;
    case Qt::Key_Down:
        return ListKey::Down;
    case Qt::Key_Home:
        return ListKey::Home;
    case Qt::Key_End:
        return ListKey::End;
    case Qt::Key_PageUp:
        return ListKey::PageUp;
    case Qt::Key_PageDown:
        return ListKey::PageDown;
    case Qt::Key_Backspace:
        return ListKey::Backspace;
    case Qt::Key_Tab:
    // Backtab becomes Tab as well; ViewKeyPress notes the direction by setting Shift.
    case Qt::Key_Backtab:
        return ListKey::Tab;
    case Qt::Key_Delete:
        return ListKey::Delete;
    case Qt::Key_Asterisk:
        return keypad ? ListKey::GrayMultiply : ListKey::Other;
    case Qt::Key_Plus:
        return keypad ? ListKey::GrayAdd : ListKey::Other;
    case Qt::Key_Minus:
        return keypad ? ListKey::GraySubtract : ListKey::Other;
    default:
        return ListKey::Other;
    }
}

RECT ToRect(const QRect& r)
{
    // RECT's right and bottom lie one past the last pixel, whereas QRect::right() is the last
    // pixel itself. Left 10 and width 5 therefore give right 15, not 14.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect FromRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The most an icon is drawn at in the picture views.
constexpr int kLargeIconSide = 96;

QSize NaturalIconSize(const ItemImages& images)
{
    const QIcon& icon = images.largeIcon.isNull() ? images.smallIcon : images.largeIcon;
    // Used when the icon lists no sizes of its own: 16 for a small icon, 32 for a large one.
    const int fallback = images.largeIcon.isNull() ? 16 : 32;
    const QList<QSize> sizes = icon.availableSizes();
    return sizes.isEmpty() ? QSize(fallback, fallback) : sizes.first();
}

// Where a picture of that size goes in the box: centred at its own size
// when it fits, else scaled down keeping its proportions.
QRect PlacePicture(const QRect& box, const QSize& size)
{
    // Both sides have to fit. A 400 by 50 picture in a box of 100 by 100 is scaled although its
    // height alone would do.
    if (size.width() <= box.width() && size.height() <= box.height())
    {
        QRect placed(QPoint(0, 0), size);
        placed.moveCenter(box.center());
        return placed;
    }
    RECT fitted{};
    FitRectKeepAspect(ToRect(box), RECT{0, 0, size.width(), size.height()}, fitted);
    QRect placed = FromRect(fitted);
    // A thin picture keeps a pixel across: fitted, its thin side may round
    // to nothing.
    if (!box.isEmpty() && (placed.width() < 1 || placed.height() < 1))
    {
        // setSize keeps the top left corner, so the centre is noted first and restored. A picture
        // of 1000 by 1 in a box 100 wide would be a tenth of a pixel high and is drawn one pixel
        // high.
        const QPoint centre = placed.center();
        placed.setSize(placed.size().expandedTo(QSize(1, 1)));
        placed.moveCenter(centre);
    }
    return placed;
}
} // namespace

CListCtrl4Base::CListCtrl4Base(QWidget* parent, Clock clock)
    : QWidget(parent), CListCtrlCore(std::move(clock))
{
    m_pModel = new CListTableModel(this);
    m_pHeader = new CHeaderCtrlVrk(this);
    // Makes the header's notifications arrive in this list's WindowProc rather than at a parent
    // window.
    m_pHeader->SetOwner(this);
    m_pHeader->setModel(m_pModel);

    auto* delegate = new CListDelegate(this);
    m_pTable = new CListTableView(this);
    m_pTable->setItemDelegate(delegate);
    // The table's own header is hidden but still sets its columns. The visible m_pHeader stands
    // above both views, and its widths and order are copied over to the table.
    m_pTable->horizontalHeader()->hide();
    m_pTable->verticalHeader()->hide();
    // Fixed rows share one height that code alone changes, through the default section size.
    m_pTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_pTable->verticalHeader()->setMinimumSectionSize(1);
    m_pTable->setShowGrid(false);
    m_pTable->setWordWrap(false);
    m_pTable->setCornerButtonEnabled(false);
    m_pTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pItems = new CListItemView(this);
    m_pItems->setItemDelegate(delegate);
    // Lets the view lay out long lists without asking the delegate for the size of each row.
    m_pItems->setUniformItemSizes(true);
    m_pItems->setViewMode(QListView::ListMode);
    m_pItems->setWrapping(true);
    m_pItems->setResizeMode(QListView::Adjust);
    m_pItems->setMovement(QListView::Static);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pHeader);
    m_pStack = new QStackedLayout;
    m_pStack->addWidget(m_pTable);
    m_pStack->addWidget(m_pItems);
    layout->addLayout(m_pStack, 1);

    connect(m_pHeader, &QHeaderView::sectionResized, this,
            [this](int logical, int, int size)
            {
                // Without a model the table's header has no sections to resize or move.
                // SyncTableColumns copies what was missed when the model comes back.
                if (m_pTable->model())
                    m_pTable->horizontalHeader()->resizeSection(logical, size);
                GetView()->viewport()->update();
            });
    connect(m_pHeader, &QHeaderView::sectionMoved, this,
            [this](int, int from, int to)
            {
                if (m_pTable->model())
                    m_pTable->horizontalHeader()->moveSection(from, to);
            });
    connect(m_pTable->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value)
            {
                // Only Details scrolls the columns sideways; SetViewMode holds the header at
                // offset 0 for the other kinds.
                if (GetViewKind() == ListViewKind::Details)
                    m_pHeader->SetScrollOffset(value);
            });

    // The worker gets pointers to members of this object, so they have to be set before
    // OnCreateList starts it. pMutex guards the map behind pItemImages.
    m_itemWorkerInfo.pMutex = &m_mutex;
    m_itemWorkerInfo.pEvents = &m_workerEvents;
    m_itemWorkerInfo.pList = this;
    m_itemWorkerInfo.pItemImages = &m_mapItemImages;

    CreateImageLists();
    SetupImages();
    m_bFilterBarShown = true;
    // Comes last because it attaches the model and shows a view, for which header, stack and row
    // height have to be ready. No worker runs yet, so its UpdateVisibleRange returns at once.
    SetViewMode(ListViewKind::Details);
}

CListCtrl4Base::~CListCtrl4Base()
{
    // The editor goes first: its end would commit into a list half gone.
    QWidget* editor = m_pEditor;
    // Cleared before the delete: an end callback from the dying editor then fails the comparison
    // in OnEditorEnd and commits nothing.
    m_pEditor = nullptr;
    delete editor;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapItemImages.clear();
}

void CListCtrl4Base::ApplyProgramOptions(const CProgramOptions& options)
{
    ListColors colors;
    colors.selected = options.m_colorListItemSelected;
    colors.selectedRect = options.m_colorListItemSelectedRect;
    colors.inFocus = options.m_colorListItemInFocus;
    SetColors(colors);
    m_nCacheMax = CItemImageTrimmer::CacheMaxFromSetting(uint32_t(options.m_nCacheMaxSize));
    // Thumbnails are square, with a side from 20 to 999: a setting of 5 becomes 20 and one of 2000
    // becomes 999. SetThumbSize returns early when the size stays the same.
    const int thumb = int(std::clamp<uint32_t>(options.m_nThumbSize, 20, 999));
    SetThumbSize(thumb, thumb);
}

void CListCtrl4Base::SetColors(const ListColors& colors)
{
    m_colors = colors;
    Repaint();
}

void CListCtrl4Base::CreateImageLists()
{
    m_nTextHeight = fontMetrics().height();
    // Three pixels above and below the text: a text height of 16 gives rows of 22.
    m_pTable->verticalHeader()->setDefaultSectionSize(m_nTextHeight + 6);
    CreateThumbViewImageList();
}

void CListCtrl4Base::SetRowHeight(int height)
{
    m_pTable->verticalHeader()->setDefaultSectionSize(std::max(1, height));
}

void CListCtrl4Base::SetColumns(const std::vector<int32_t>& ids, const std::vector<int>& widths)
{
    std::vector<QString> titles;
    // The ids as digits stand in as titles until a display is bound that knows the columns.
    for (int32_t id : ids)
        titles.push_back(QString::number(id));
    // The order matters: the model creates the sections, SetColumnIds gives them ids and filter
    // edits, and only then can widths be set. The table is brought into line last, from the
    // finished header.
    m_pModel->SetColumns(ids, std::move(titles));
    m_pHeader->SetColumnIds(ids);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // A column without a stored width gets 100. The clamp applies to stored widths as well.
        const int width = i < widths.size() ? widths[i] : 100;
        m_pHeader->resizeSection(int(i), CHeaderFilters::ClampColumnWidth(width));
    }
    SetColumnOrder(ids);
    SyncTableColumns();
}

void CListCtrl4Base::SyncTableColumns()
{
    if (!m_pTable->model())
        return;
    QHeaderView* table = m_pTable->horizontalHeader();
    // Goes from left to right, so the places before visual are final and later moves do not
    // disturb them. With the header at 2, 0, 1 and the table at 0, 1, 2, the first step moves
    // section 2 to the front and the rest already fits.
    for (int visual = 0; visual < m_pHeader->count(); ++visual)
    {
        const int logical = m_pHeader->logicalIndex(visual);
        const int from = table->visualIndex(logical);
        if (from != visual)
            table->moveSection(from, visual);
        table->resizeSection(logical, m_pHeader->sectionSize(logical));
        table->setSectionHidden(logical, m_pHeader->isSectionHidden(logical));
    }
}

void CListCtrl4Base::SyncColumnOrder()
{
    // Reads the ids from left to right as they stand on screen after a drag and gives them to the
    // core, whose cell methods count columns by that order.
    std::vector<int32_t> order;
    for (int visual = 0; visual < m_pHeader->count(); ++visual)
        order.push_back(m_pHeader->GetColumnId(m_pHeader->logicalIndex(visual)));
    SetColumnOrder(std::move(order));
}

QAbstractItemView* CListCtrl4Base::GetView() const
{
    return GetViewKind() == ListViewKind::Details ? static_cast<QAbstractItemView*>(m_pTable)
                                                  : static_cast<QAbstractItemView*>(m_pItems);
}

void CListCtrl4Base::SetViewMode(ListViewKind view)
{
    // Read before SetViewKind, because GetView picks the view by the kind and would then name the
    // new one.
    const bool hadFocus = GetView()->hasFocus();
    SetViewKind(view);
    // Only the shown view holds the model: a hidden view would lay out a
    // million rows for nothing.
    if (view == ListViewKind::Details)
    {
        m_pItems->setModel(nullptr);
        if (m_pTable->model() != m_pModel)
        {
            m_pTable->setModel(m_pModel);
            // A model just attached gives the table sections of its own, so widths, order and
            // hidden columns are copied from the header again.
            SyncTableColumns();
        }
        m_pStack->setCurrentWidget(m_pTable);
        m_pHeader->SetScrollOffset(m_pTable->horizontalScrollBar()->value());
    }
    else
    {
        m_pTable->setModel(nullptr);
        if (view == ListViewKind::List)
            m_pItems->setFlow(QListView::TopToBottom);
        else
            m_pItems->setFlow(QListView::LeftToRight);
        // ItemSizeHint depends on the view kind, which is already the new one here.
        m_pItems->setGridSize(ItemSizeHint());
        if (m_pItems->model() != m_pModel)
            m_pItems->setModel(m_pModel);
        m_pItems->doItemsLayout();
        m_pStack->setCurrentWidget(m_pItems);
        m_pHeader->SetScrollOffset(0);
    }
    // Focus given to the list as a whole then lands in the view on show. A view that had the focus
    // passes it to its successor.
    setFocusProxy(GetView());
    if (hadFocus)
        GetView()->setFocus();
    // The focused row is scrolled into sight first, so the range worked out next is the one the
    // user ends up with.
    EnsureFocusedItemVisible(false);
    UpdateVisibleRange();
}

QSize CListCtrl4Base::ItemSizeHint() const
{
    switch (GetViewKind())
    {
    case ListViewKind::Details:
        return QSize(100, m_pTable->verticalHeader()->defaultSectionSize());
    case ListViewKind::List:
    {
        // Items in the List kind are as wide as the column in first place, or 200 when there is no
        // column.
        const int logical = m_pHeader->logicalIndex(0);
        const int width = logical >= 0 ? m_pHeader->sectionSize(logical) : 200;
        return QSize(width, m_nTextHeight + 6);
    }
    case ListViewKind::Icon:
        // Under the picture: a line for the size, then the name.
        return QSize(m_sizeThumb[0] + 2 * m_nThumbMargin,
                     m_sizeThumb[1] + 2 * m_nThumbMargin + 2 * m_nTextHeight + 4);
    case ListViewKind::Tile:
        return QSize(260, 2 * m_nTextHeight + 12);
    }
    return QSize(100, m_nTextHeight + 6);
}

void CListCtrl4Base::SetResultDisplayStructure(CDataDisplay4Base* model, bool clearSelection)
{
    // Compared before the base call, which puts the new display in place of the old.
    const bool another = model != GetDataDisplay();
    CListCtrlCore::SetResultDisplayStructure(model, clearSelection);
    if (another)
    {
        // Column titles come from the bound model.
        m_pModel->headerDataChanged(Qt::Horizontal, 0, std::max(0, m_pHeader->count() - 1));
        // Wakes the worker, as another display means other items behind the same rows.
        m_workerEvents.m_hEventHaveWork.Set();
    }
    Repaint();
}

void CListCtrl4Base::SetVirtualItemCount(uint32_t count)
{
    // The cache is keyed by row number, and after a new count a number can mean another item. So
    // the worker is told to stop and the cache emptied before the model changes. The editor closes
    // without a commit, since its row may be gone or hold something else.
    m_workerEvents.m_hEventTerminateWork.Set();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapItemImages.clear();
    }
    CloseEditor(false);
    m_pModel->SetRowCount(count);
}

void CListCtrl4Base::FillListCtrl()
{
    // Brings the views to the core's count and then asks for pictures; call it after the core's
    // items have changed.
    SetVirtualItemCount(GetItemCount());
    UpdateVisibleRange();
}

void CListCtrl4Base::ShowFilterBar(bool show)
{
    // Read before the bar changes the view's height and put back at the end, so the rows keep
    // their scroll position whatever the steps between do to it.
    const int before = GetView()->verticalScrollBar()->value();
    m_pHeader->ShowFilterBar(show);
    m_bFilterBarShown = show;
    if (m_pHeader->isVisible())
        m_pHeader->updateGeometry();
    EnsureFocusedItemVisible(false);
    GetView()->verticalScrollBar()->setValue(before);
}

void CListCtrl4Base::LayoutHeader(int, bool resetCount)
{
    if (resetCount)
    {
        // The model has no rows for a moment while the core still has its count. The flag makes
        // EnsureItemVisible return during that time, as it would scroll to a row the view does not
        // have.
        m_bCountReset = true;
        m_pModel->SetRowCount(0);
        m_pModel->SetRowCount(GetItemCount());
        m_bCountReset = false;
    }
    SizeHeaderFilters();
}

void CListCtrl4Base::SizeHeaderFilters()
{
    m_pHeader->PlaceFilterEdits();
}

void CListCtrl4Base::SetThumbSize(int cx, int cy)
{
    // Leaves early on an equal size, so the cache is not thrown away for nothing.
    if (cx == m_sizeThumb[0] && cy == m_sizeThumb[1])
        return;
    m_sizeThumb[0] = cx;
    m_sizeThumb[1] = cy;
    CreateThumbViewImageList();
    // Cached pictures were made for the old size: the worker is told to stop, the map is emptied
    // under the lock, and the worker is woken for the new size.
    m_workerEvents.m_hEventTerminateWork.Set();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapItemImages.clear();
    }
    m_workerEvents.m_hEventHaveWork.Set();
    if (GetViewKind() != ListViewKind::Details)
    {
        // Details rows do not depend on the thumbnail size, so only the item view is laid out
        // again.
        m_pItems->setGridSize(ItemSizeHint());
        m_pItems->doItemsLayout();
    }
    EnsureFocusedItemVisible(false);
    UpdateVisibleRange();
}

WString CListCtrl4Base::GetColumnWidths() const
{
    WString widths;
    // Widths are listed in logical order, not as the columns stand on screen; columns of 120, 80
    // and 60 give "120,80,60". A hidden column counts as 0.
    for (int logical = 0; logical < m_pHeader->count(); ++logical)
    {
        if (logical)
            widths += u",";
        widths += QString::number(m_pHeader->sectionSize(logical)).toStdU16String();
    }
    return widths;
}

void CListCtrl4Base::GetFilterTexts(FilterMap& out)
{
    out.clear();
    m_pHeader->CopyFilters(out);
    // The list keeps a copy of the same texts it hands out, so both agree until the next call.
    m_mapColumnFilters = out;
}

uint8_t CListCtrl4Base::GetColumnState(int32_t column) const
{
    auto it = m_mapColumnState.find(column);
    // A column without an entry has state 0. The drawing code treats any other value as "shows the
    // small icon".
    return it == m_mapColumnState.end() ? 0 : it->second;
}

void CListCtrl4Base::SetSortArrowItem(int headerItem, bool descending)
{
    m_pHeader->ClearSortArrow();
    // A negative item leaves the header without an arrow. That is also what happens when
    // SetSortArrow is given an id the header does not have.
    if (headerItem >= 0)
        m_pHeader->SetSortArrow(headerItem, descending);
}

void CListCtrl4Base::sortByColumn(int headerItem)
{
    const int32_t column = m_pHeader->GetColumnId(headerItem);
    if (column < 0)
        return;
    // Tells the core whether the clicked column already carries the descending arrow; the core
    // chooses the new direction from that.
    const bool downOnly =
        m_pHeader->GetSortArrowSection() == headerItem && m_pHeader->IsSortArrowDown();
    SortByColumnClick(column, downOnly);
}

void CListCtrl4Base::SetSortArrow(int32_t columnId, bool descending)
{
    SetSortArrowItem(m_pHeader->LogicalIndexOfColumn(columnId), descending);
}

void CListCtrl4Base::ClearSortArrows()
{
    m_pHeader->ClearSortArrow();
}

void CListCtrl4Base::EnsureFocusedItemVisible(bool partial)
{
    const int32_t focused = GetFocusedItem();
    // A focused row can lie beyond a list that has shrunk; then the start of the first selected
    // block is shown instead, if there is one.
    if (focused >= 0 && uint32_t(focused) < GetItemCount())
        EnsureItemVisible(focused, partial);
    else if (!GetSelectedBlocks().empty())
        EnsureItemVisible(int32_t(GetSelectedBlocks()[0].nIndexBegin), partial);
}

void CListCtrl4Base::EnsureItemVisible(int32_t row, bool partial)
{
    if (row < 0 || m_bCountReset || uint32_t(row) >= GetItemCount())
        return;
    OnViewportChanging();
    QAbstractItemView* view = GetView();
    if (!view->model())
        return;
    int column = 0;
    if (view == m_pTable)
        column = std::max(0, m_pTable->columnAt(0));
    view->scrollTo(m_pModel->index(row, column), QAbstractItemView::EnsureVisible);
}

void CListCtrl4Base::EnsureCellVisible()
{
    const int32_t focused = GetFocusedItem();
    if (GetViewKind() != ListViewKind::Details || focused < 0 ||
        uint32_t(focused) >= GetItemCount() || !m_pTable->model())
        return;
    // A current column of -1 means that the whole row has the focus, and the first position is
    // shown.
    const int logical = m_pHeader->logicalIndex(std::max(0, m_nCurrentColumn));
    if (logical >= 0)
        m_pTable->scrollTo(m_pModel->index(focused, logical), QAbstractItemView::EnsureVisible);
}

void CListCtrl4Base::ActivateList()
{
    activateWindow();
    GetView()->setFocus(Qt::OtherFocusReason);
    RedrawFocusedItem();
    Repaint();
}

void CListCtrl4Base::RedrawFocusedItem()
{
    // Painted at once and not queued. A row outside the list gives an empty rectangle, and nothing
    // is painted.
    const QRect rect = GetRowRect(GetFocusedItem());
    if (!rect.isEmpty())
        GetView()->viewport()->repaint(rect);
}

bool CListCtrl4Base::HasListFocus() const
{
    return GetView()->hasFocus();
}

void CListCtrl4Base::Repaint()
{
    GetView()->viewport()->update();
}

QRect CListCtrl4Base::GetRowRect(int32_t row) const
{
    QAbstractItemView* view = GetView();
    if (row < 0 || uint32_t(row) >= GetItemCount() || !view->model())
        return QRect();
    if (view == m_pTable)
    {
        const int top = m_pTable->rowViewportPosition(row);
        const int height = m_pTable->rowHeight(row);
        // The limits start crossed over, so with no column on show left stays greater than right
        // and the result is empty. The rectangle spans the shown columns and can reach beyond the
        // viewport.
        int left = INT_MAX, right = INT_MIN;
        for (int logical = 0; logical < m_pHeader->count(); ++logical)
        {
            if (m_pHeader->isSectionHidden(logical))
                continue;
            const int x = m_pTable->columnViewportPosition(logical);
            left = std::min(left, x);
            right = std::max(right, x + m_pTable->columnWidth(logical));
        }
        if (left > right)
            return QRect();
        return QRect(left, top, right - left, height);
    }
    return view->visualRect(m_pModel->index(row, 0));
}

QRect CListCtrl4Base::GetIconRect(int32_t row) const
{
    QRect cell = GetRowRect(row);
    if (cell.isEmpty() || GetViewKind() != ListViewKind::Icon)
        return cell;
    // Takes off the line for the name below the picture, with the same height as PaintThumbCell
    // uses.
    cell.setHeight(cell.height() - (m_nTextHeight + 4));
    return cell;
}

QRect CListCtrl4Base::GetThumbPictureRect(const QRect& icon) const
{
    // The bottom gives up a text line for the size. A cell of 108 by 144 leaves an icon area of
    // 106 by 122 in PaintThumbCell; with margin 4 and text height 16 the picture gets 98 by 102.
    return icon.adjusted(m_nThumbMargin, m_nThumbMargin, -m_nThumbMargin, -m_nTextHeight);
}

QRect CListCtrl4Base::GetCellRect(int32_t row, int32_t columnPosition) const
{
    if (GetViewKind() != ListViewKind::Details || !m_pTable->model())
        return QRect();
    const int logical = m_pHeader->logicalIndex(columnPosition);
    if (logical < 0 || row < 0 || uint32_t(row) >= GetItemCount())
        return QRect();
    QRect cell = m_pTable->visualRect(m_pModel->index(row, logical));
    // Cuts the cell at the viewport's right edge so that an editor placed on it stays in sight. A
    // cell wholly beyond the edge becomes empty, which ViewScrolled takes as a reason to close the
    // editor.
    cell.setRight(std::min(cell.right(), m_pTable->viewport()->width() - 1));
    return cell;
}

QRect CListCtrl4Base::SmallIconBox(const QRect& cell)
{
    // A low cell shrinks the icon to its height. A side of 16 in a cell 22 high leaves 3 pixels
    // above and below.
    const int side = std::max(0, std::min(kSmallIconSide, cell.height()));
    return QRect(cell.left() + 2, cell.top() + (cell.height() - side) / 2, side, side);
}

bool CListCtrl4Base::ItemViewShowsIcons() const
{
    // The item view has no columns of its own, so the column in first place decides for it.
    const int logical = m_pHeader->logicalIndex(0);
    return logical >= 0 && GetColumnState(m_pHeader->GetColumnId(logical)) != 0;
}

QRect CListCtrl4Base::GetSmallIconRect(int32_t row) const
{
    if (row < 0 || uint32_t(row) >= GetItemCount() || !GetView()->model())
        return QRect();
    switch (GetViewKind())
    {
    case ListViewKind::Details:
        // The first shown column with icons, from the left, gives the rectangle. It comes from the
        // same SmallIconBox that the painting uses, so both agree on the place.
        for (int visual = 0; visual < m_pHeader->count(); ++visual)
        {
            const int logical = m_pHeader->logicalIndex(visual);
            if (m_pHeader->isSectionHidden(logical) ||
                GetColumnState(m_pHeader->GetColumnId(logical)) == 0)
                continue;
            return SmallIconBox(m_pTable->visualRect(m_pModel->index(row, logical)));
        }
        return QRect();
    case ListViewKind::List:
    case ListViewKind::Tile:
        return ItemViewShowsIcons() ? SmallIconBox(m_pItems->visualRect(m_pModel->index(row, 0)))
                                    : QRect();
    case ListViewKind::Icon:
        return QRect();
    }
    return QRect();
}

void CListCtrl4Base::PaintSmallIcon(QPainter* painter, const QRect& cell, const QRect& box,
                                    int32_t row)
{
    const QIcon icon = GetItemSmallIcon(row);
    if (icon.isNull() || box.isEmpty())
        return;
    // A column narrower than the icon shows what fits of it.
    painter->save();
    painter->setClipRect(cell, Qt::IntersectClip);
    icon.paint(painter, box, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    painter->restore();
}

// ---------------------------------------------------------------------------
// Visible range and the picture cache.

uint32_t CListCtrl4Base::NowMilliseconds() const
{
    // The steady clock does not jump when the system time is set. Cut to 32 bits, the count starts
    // over after about 49.7 days.
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

int32_t CListCtrl4Base::GetFirstVisibleItem() const
{
    const uint32_t count = GetItemCount();
    QAbstractItemView* view = GetView();
    if (count == 0 || !view->model())
        return -1;
    // rowAt gives -1 when no row lies at the top, and row 0 is used then.
    if (view == m_pTable)
        return std::max(0, m_pTable->rowAt(0));
    const QModelIndex nearest = view->indexAt(QPoint(1, 1));
    // In the List kind items run from top to bottom, so the item in the corner is the first one.
    // The other kinds fill lines from left to right and need the walk below to reach the start of
    // the line.
    if (GetViewKind() == ListViewKind::List)
        return nearest.isValid() ? nearest.row() : 0;
    const QRect client = view->viewport()->rect();
    return VisibleRange::FirstFromNearest(
        nearest.isValid() ? nearest.row() : 0, count, [&](int32_t row)
        { return view->visualRect(m_pModel->index(row, 0)).intersects(client); });
}

int32_t CListCtrl4Base::GetLastVisibleItem(int32_t first) const
{
    const uint32_t count = GetItemCount();
    QAbstractItemView* view = GetView();
    if (count == 0 || !view->model() || first < 0)
        return -1;
    const QRect client = view->viewport()->rect();
    int32_t start = first;
    // Divides the height by the row height: 440 pixels with rows of 22 and first row 100 start the
    // walk at row 120. LastFrom then cuts the result at the end of the list.
    if (view == m_pTable)
        start = first + client.height() / std::max(1, m_pTable->verticalHeader()->defaultSectionSize());
    else
    {
        // The corner may fall in the gap right of the last column or below
        // a short last line: then walk forward from the first row, not
        // from the end, or every row below the screen counts as shown.
        const QModelIndex nearest = view->indexAt(client.bottomRight() - QPoint(1, 1));
        start = nearest.isValid() ? nearest.row() : first;
    }
    return VisibleRange::LastFrom(first, start, count, [&](int32_t row)
                                  { return view->visualRect(m_pModel->index(row, 0)).intersects(client); });
}

void CListCtrl4Base::UpdateVisibleRange()
{
    // Does nothing until OnCreateList has started the worker, so earlier calls from the
    // constructor or from layout do no harm.
    if (!m_pThread || GetItemCount() == 0)
        return;
    const int32_t first = GetFirstVisibleItem();
    const int32_t last = GetLastVisibleItem(first);
    // A negative first row means that nothing is shown. It is tested first, so that CheckRange
    // does not report an empty view as a broken range.
    if (first < 0 || !VisibleRange::CheckRange(first, last))
        return;
    m_vecScratch.clear();
    // Collects the rows that still need data; when there are none the worker is left undisturbed.
    if (!NeedDataForRange(m_vecScratch, uint32_t(first), uint32_t(last)))
        return;
    HandOverItemWork(m_itemWorkerInfo, m_vecScratch, m_trimmer, m_nCacheMax, uint32_t(first),
                     uint32_t(last), m_sizeThumb[0], m_sizeThumb[1], NowMilliseconds());
}

void CListCtrl4Base::ClearItemImageCache()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapItemImages.clear();
}

void CListCtrl4Base::FreeItemImagesInRange(uint32_t first, uint32_t last)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Both ends are included: 5 and 8 remove rows 5, 6, 7 and 8. first must not be greater than
    // last, or the two iterators would be in the wrong order.
    m_mapItemImages.erase(m_mapItemImages.lower_bound(first), m_mapItemImages.upper_bound(last));
}

void CListCtrl4Base::TrimItemImageCache(uint32_t first, uint32_t last)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trimmer.TrimItemImageCache(m_mapItemImages, first, last, NowMilliseconds());
}

// ---------------------------------------------------------------------------
// Drawing.

void CListCtrl4Base::PaintCell(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    const int32_t row = index.row();
    // The view can still hold rows the core no longer has, because the model's count is set in a
    // step of its own.
    if (row < 0 || uint32_t(row) >= GetItemCount())
        return;
    switch (GetViewKind())
    {
    case ListViewKind::Details:
        PaintDetailsCell(painter, option, index);
        return;
    case ListViewKind::Icon:
        PaintThumbCell(painter, option.rect, row);
        return;
    case ListViewKind::List:
    case ListViewKind::Tile:
        PaintListCell(painter, option.rect, row);
        return;
    }
}

namespace
{
// The outline of a row drawn cell by cell: top and bottom always, the
// sides only at the row's ends.
void FrameRowPart(QPainter* painter, const QRect& r, bool leftEnd, bool rightEnd)
{
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (leftEnd)
        painter->drawLine(r.topLeft(), r.bottomLeft());
    if (rightEnd)
        painter->drawLine(r.topRight(), r.bottomRight());
}

QPen FocusPen(const QColor& color)
{
    QPen pen(color);
    pen.setStyle(Qt::DotLine);
    return pen;
}

Qt::Alignment CellAlignment(int format)
{
    // Right is tested first and wins if both bits are set; with neither the text goes left.
    if (format & int(ColumnInfo::kAlignRight))
        return Qt::AlignRight | Qt::AlignVCenter;
    if (format & int(ColumnInfo::kAlignCenter))
        return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}
} // namespace

void CListCtrl4Base::PaintDetailsCell(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    const int32_t row = index.row();
    const int position = m_pHeader->visualIndex(index.column());
    // Finds the outermost columns on show, since each cell is painted alone and only these two
    // draw the sides of the row's outline.
    int firstShown = -1, lastShown = -1;
    for (int visual = 0; visual < m_pHeader->count(); ++visual)
    {
        if (m_pHeader->isSectionHidden(m_pHeader->logicalIndex(visual)))
            continue;
        if (firstShown < 0)
            firstShown = visual;
        lastShown = visual;
    }
    const bool selected = Blocks().IsItemSelected(uint32_t(row));
    const bool focusLook = row == GetFocusedItem() && HasListFocus();
    const QRect r = option.rect;
    QColor text = GetItemTextColor(row, option.palette.color(QPalette::Text));
    painter->save();
    // Selection colours win over the focus colour. A row that is both still gets the dotted focus
    // frame at the end.
    if (selected)
    {
        painter->fillRect(r, ColorFromColorRef(m_colors.selected));
        painter->setPen(ColorFromColorRef(m_colors.selectedRect));
        FrameRowPart(painter, r, position == firstShown, position == lastShown);
    }
    else if (focusLook)
    {
        painter->fillRect(r, ColorFromColorRef(m_colors.inFocus));
        text = QColor(0, 0, 64);
    }
    // A name holding a line break stays on its row.
    WString cell = OneLineText(GetCellText(row, position));
    // Only what fits is laid out: a cell of a million characters costs its
    // conversion, not a layout of every character.
    const int room = std::max(1, r.width() / std::max(1, fontMetrics().averageCharWidth() / 2));
    if (cell.size() > size_t(room) + 1)
        cell.resize(size_t(room) + 1);
    int format = 0;
    if (CDataDisplay4Base* display = GetDataDisplay())
        format = display->GetCellAlignment(uint32_t(row), position);
    QRect textRect = r.adjusted(4, 0, -4, 0);
    if (GetColumnState(m_pHeader->GetColumnId(index.column())) != 0)
    {
        // The text keeps its room right of the icon even where a row has none.
        const QRect box = SmallIconBox(r);
        PaintSmallIcon(painter, r, box, row);
        // The box's own right edge counts as used, hence the + 1 before the gap.
        textRect.setLeft(box.right() + 1 + kSmallIconGap);
    }
    painter->setPen(text);
    painter->setFont(option.font);
    // A narrow column can leave no width once the padding and the icon are taken off.
    if (textRect.width() > 0)
        painter->drawText(textRect, int(CellAlignment(format)),
                          painter->fontMetrics().elidedText(QString::fromStdU16String(cell),
                                                            Qt::ElideRight, textRect.width()));
    if (focusLook)
    {
        painter->setPen(FocusPen(text));
        // With no current column the dotted frame runs round the whole row, otherwise only round
        // the current cell.
        if (m_nCurrentColumn == -1)
            FrameRowPart(painter, r, position == firstShown, position == lastShown);
        else if (position == m_nCurrentColumn)
            painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

void CListCtrl4Base::PaintListCell(QPainter* painter, const QRect& cell, int32_t row)
{
    const bool selected = Blocks().IsItemSelected(uint32_t(row));
    const bool focusLook = row == GetFocusedItem() && HasListFocus();
    QColor text = GetItemTextColor(row, palette().color(QPalette::Text));
    painter->save();
    // drawRect paints one pixel further right and down than the rectangle's size, so the frame is
    // made one smaller.
    const QRect r = cell.adjusted(0, 0, -1, -1);
    if (selected)
    {
        painter->fillRect(cell, ColorFromColorRef(m_colors.selected));
        painter->setPen(ColorFromColorRef(m_colors.selectedRect));
        painter->drawRect(r);
    }
    else if (focusLook)
    {
        painter->fillRect(cell, ColorFromColorRef(m_colors.inFocus));
        text = QColor(0, 0, 64);
    }
    QRect textRect = cell.adjusted(4, 2, -4, -2);
    if (ItemViewShowsIcons())
    {
        const QRect box = SmallIconBox(cell);
        PaintSmallIcon(painter, cell, box, row);
        textRect.setLeft(box.right() + 1 + kSmallIconGap);
    }
    painter->setPen(text);
    // A tile shows the first two columns by position, one below the other; a List item shows the
    // first alone.
    const int lines = GetViewKind() == ListViewKind::Tile ? 2 : 1;
    for (int line = 0; line < lines && line < std::max(1, m_pHeader->count()) &&
                       textRect.width() > 0;
         ++line)
    {
        // Each line starts the text height plus 2 below the one before, so with a height of 16 the
        // second begins 18 further down.
        const QRect band(textRect.left(), textRect.top() + line * (m_nTextHeight + 2),
                         textRect.width(), m_nTextHeight);
        WString value = GetCellText(row, line);
        // Keeps a very long text from being measured in full just to be elided.
        if (value.size() > 4096)
            value.resize(4096);
        painter->drawText(band, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(QString::fromStdU16String(value),
                                                            Qt::ElideRight, band.width()));
    }
    if (focusLook)
    {
        painter->setPen(FocusPen(text));
        painter->drawRect(r);
    }
    painter->restore();
}

void CListCtrl4Base::PaintThumbCell(QPainter* painter, const QRect& cell, int32_t row)
{
    QAbstractItemView* view = GetView();
    // Cells outside the viewport are skipped, which also leaves the last use of their pictures
    // unchanged.
    if (!cell.intersects(view->viewport()->rect()))
        return;
    const bool selected = Blocks().IsItemSelected(uint32_t(row));
    const bool focusLook = row == GetFocusedItem() && HasListFocus();
    const QColor selectedColor = ColorFromColorRef(m_colors.selected);
    const QColor focusColor = ColorFromColorRef(m_colors.inFocus);
    const QColor rowColor =
        focusLook ? focusColor : selected ? selectedColor : palette().color(QPalette::Base);
    QColor text = GetItemTextColor(row, palette().color(QPalette::Text));
    painter->save();
    const QRect bounds = cell.adjusted(1, 1, -1, -1);
    if (selected)
        painter->fillRect(bounds, selectedColor);
    else if (focusLook)
    {
        painter->fillRect(bounds, focusColor);
        text = QColor(0, 0, 64);
    }
    QRect icon = bounds;
    icon.setHeight(bounds.height() - (m_nTextHeight + 4));
    painter->setPen(text);
    const QRect box = GetThumbPictureRect(icon);
    // The size goes under the item's own picture, above its name: at the
    // top of the cell it sat right under the name of the item above and
    // read as that one's.
    const WString top = GetThumbTopText(row);
    if (!top.empty())
    {
        const QRect band(icon.left() + m_nThumbMargin, box.bottom() + 1,
                         icon.width() - 2 * m_nThumbMargin, m_nTextHeight);
        painter->drawText(band, Qt::AlignHCenter | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(QString::fromStdU16String(top),
                                                            Qt::ElideRight, band.width()));
    }

    ItemImages images;
    bool cached = false;
    {
        // The entry is copied under the lock and drawn after its release, so the worker does not
        // wait for the painting. The time stamp marks the picture as used just now.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapItemImages.find(uint32_t(row));
        if (it != m_mapItemImages.end())
        {
            it->second.m_tLastUse = NowMilliseconds();
            images = it->second;
            cached = true;
        }
    }
    // Stands in until the worker has put an entry for this row into the cache.
    if (!cached)
        GetDefaultItemImages(row, images);
    QSize pictureSize;
    // What is drawn is chosen in this order: the thumbnail, the reason why there is none, an icon,
    // and last an empty box in the row's colour.
    if (!images.thumbnail.isNull())
    {
        // The picture is blended onto the row's colour, so a transparent
        // thumbnail shows the selection behind it.
        const QRect placed = PlacePicture(box, images.thumbnail.size());
        painter->fillRect(placed, rowColor);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(placed, images.thumbnail);
        pictureSize = images.thumbnail.size();
    }
    else if (!images.refusal.isEmpty())
    {
        // A picture that cannot be shown says why where it would stand.
        painter->fillRect(box, rowColor);
        painter->drawText(box, Qt::AlignCenter | Qt::TextWordWrap, images.refusal);
    }
    else if (!images.largeIcon.isNull() || !images.smallIcon.isNull())
    {
        const QIcon& iconImage = images.largeIcon.isNull() ? images.smallIcon : images.largeIcon;
        const QSize natural = NaturalIconSize(images);
        // Drawn large, whatever sizes the theme has: a 16- or 32-pixel icon
        // alone in a box made for pictures is lost there.
        const int side = std::min({box.width(), box.height(), kLargeIconSide});
        QRect placed(0, 0, side, side);
        placed.moveCenter(box.center());
        // The icon's own painting never enlarges a small image: it is
        // scaled here.
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(placed, iconImage.pixmap(placed.size()));
        pictureSize = natural;
    }
    else
        painter->fillRect(box, rowColor);

    // The size stays invalid for a refused picture and for an item without images, and neither
    // gets an info line. The line is drawn over the lower edge of the picture box.
    if (m_bShowPictureInfo && pictureSize.isValid())
    {
        const QRect band(icon.left() + m_nThumbMargin, box.bottom() - m_nTextHeight,
                         icon.width() - 2 * m_nThumbMargin, m_nTextHeight);
        painter->setPen(text);
        painter->drawText(band, Qt::AlignCenter, QString::fromStdU16String(PictureInfoOf(images)));
    }
    WString label = GetThumbLabelText(row);
    // Without a label of its own the item shows the text of its first column.
    if (label.empty())
        label = GetCellText(row, 0);
    label = OneLineText(std::move(label));
    if (label.size() > 4096)
        label.resize(4096);
    const QRect labelBand(bounds.left() + 2, icon.bottom() + 2, bounds.width() - 4, m_nTextHeight);
    painter->setPen(text);
    painter->drawText(labelBand, Qt::AlignCenter,
                      painter->fontMetrics().elidedText(QString::fromStdU16String(label),
                                                        Qt::ElideRight, labelBand.width()));
    const QRect frame = bounds.adjusted(0, 0, -1, -1);
    if (focusLook)
    {
        // An item both selected and focused gets two frames, the solid one outside and the dotted
        // one a pixel further in.
        if (selected)
        {
            painter->setPen(ColorFromColorRef(m_colors.selectedRect));
            painter->drawRect(frame);
        }
        painter->setPen(FocusPen(text));
        painter->drawRect(frame.adjusted(1, 1, -1, -1));
    }
    else if (selected)
    {
        painter->setPen(ColorFromColorRef(m_colors.selectedRect));
        painter->drawRect(frame);
    }
    painter->restore();
}

WString CListCtrl4Base::PictureInfoOf(const ItemImages& images)
{
    // The colour count is that of the bits in use: a 24-bit picture kept in
    // a 32-bit image without alpha still shows 16M.
    if (!images.thumbnail.isNull())
        return PictureInfoText(images.thumbnail.width(), images.thumbnail.height(),
                               uint32_t(images.thumbnail.bitPlaneCount()));
    // Without any icon there is no size to tell, and NaturalIconSize would give its fallback as if
    // it were one.
    if (images.largeIcon.isNull() && images.smallIcon.isNull())
        return WString();
    const QSize size = NaturalIconSize(images);
    return PictureInfoText(size.width(), size.height(), 0);
}

// ---------------------------------------------------------------------------
// Keys, mouse and wheel from the views.

bool CListCtrl4Base::ViewKeyPress(QAbstractItemView* view, QKeyEvent* e)
{
    ListKeyInput input;
    input.key = KeyFromQt(e);
    // The core only learns whether a key is pressed once or repeated: 1 for a single press, 2 for
    // any repetition.
    input.nRepeat = e->isAutoRepeat() || e->count() > 1 ? 2 : 1;
    // Backtab is Tab with Shift, so it counts as shifted whatever modifiers come with it.
    input.bShift = (e->modifiers() & Qt::ShiftModifier) || e->key() == Qt::Key_Backtab;
    input.bCtrl = e->modifiers() & Qt::ControlModifier;
    if (view->model())
    {
        const int logical = m_nCurrentColumn >= 0 ? m_pHeader->logicalIndex(m_nCurrentColumn)
                                                  : m_pHeader->logicalIndex(0);
        // The view's answer is worked out before the core sees the key, and is -1 for a key that
        // is no move. Shift is taken out so that extending a selection leads to the same row as a
        // plain move. The cast relies on the view being one of the two CListViewT kinds.
        input.nViewMove = dynamic_cast<IListView*>(view)->ViewMove(
            input.key, e->modifiers() & ~Qt::ShiftModifier, GetFocusedItem(), logical);
    }
    // Ctrl or Alt with a key the list has no name for goes back unhandled, so that it does not end
    // up in OnChar as typed text.
    if (input.key == ListKey::Other && e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (OnKeyDown(input))
        return true;
    // Keys the core did not want count as typing if they print. Only the first UTF-16 unit is
    // passed on.
    const QString text = e->text();
    if (!text.isEmpty() && text[0].isPrint())
    {
        OnChar(text[0].unicode());
        return true;
    }
    return input.key == ListKey::Shift;
}

bool CListCtrl4Base::ViewKeyRelease(QKeyEvent* e)
{
    // A release the core swallows is kept from the view; others go on to the base class.
    return IsKeyUpSwallowed(KeyFromQt(e));
}

int32_t CListCtrl4Base::RowAt(QAbstractItemView* view, const QPoint& pos) const
{
    const QModelIndex index = view->indexAt(pos);
    // Empty space gives -1, which the press and double-click code treat as "no row".
    return index.isValid() ? index.row() : -1;
}

void CListCtrl4Base::DefaultLButtonDown()
{
    GetView()->setFocus(Qt::MouseFocusReason);
}

void CListCtrl4Base::ViewMousePress(QAbstractItemView* view, QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() != Qt::LeftButton)
    {
        // Other buttons only bring the focus to the list; the selection stays as it is.
        ActivateList();
        e->ignore();
        return;
    }
    // The edit is committed before the click moves focus and selection, while its row is still the
    // current one.
    CloseEditor(true);
    const int32_t row = RowAt(view, pos);
    // With the whole row focused (-1) a click does not pick a column. Otherwise the clicked column
    // becomes current before OnLButtonDown runs, so the core works with the new cell.
    if (m_nCurrentColumn != -1 && view == m_pTable && row >= 0)
    {
        const int logical = m_pTable->columnAt(pos.x());
        if (logical >= 0)
            m_nCurrentColumn = m_pHeader->visualIndex(logical);
    }
    const Qt::KeyboardModifiers mods = e->modifiers();
    OnLButtonDown(row, pos.x(), pos.y(), mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
    RedrawFocusedItem();
}

void CListCtrl4Base::ViewMouseMove(QMouseEvent* e)
{
    // The views may report moves with no button held; the core is told only of those with the left
    // one down.
    if (e->buttons() & Qt::LeftButton)
        OnMouseMove(int32_t(e->position().x()), int32_t(e->position().y()));
}

void CListCtrl4Base::ViewMouseRelease(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonUp();
}

void CListCtrl4Base::ViewDoubleClick(QAbstractItemView* view, QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    const int32_t row = RowAt(view, pos);
    if (view == m_pTable && row >= 0)
    {
        const int logical = m_pTable->columnAt(pos.x());
        // Editing has the first try. EditSubItem refuses unless the list is editable, a cell is
        // current and the row has the focus, and then the item is opened instead.
        if (logical >= 0 && EditSubItem(row, m_pHeader->visualIndex(logical)))
            return;
    }
    if (row >= 0)
        NotifyOpenItem(row);
    else
        OnSelectionChanged();
}

bool CListCtrl4Base::ViewWheel(QWheelEvent* e)
{
    if (!(e->modifiers() & Qt::ControlModifier))
        return false;
    // Qt counts 120 to a wheel notch, so 240 is two notches. A smaller turn, such as 60, gives 0:
    // it changes no size but is still used up, so Ctrl and wheel do not scroll.
    const int notches = e->angleDelta().y() / 120;
    if (notches != 0)
    {
        int cx = m_sizeThumb[0], cy = m_sizeThumb[1];
        ThumbSizeForWheel(notches, cx, cy);
        // Holds back painting while the size changes, so the steps between do not show.
        setUpdatesEnabled(false);
        SetThumbSize(cx, cy);
        setUpdatesEnabled(true);
    }
    e->accept();
    return true;
}

void CListCtrl4Base::ViewScrolled()
{
    OnViewportChanging();
    UpdateVisibleRange();
    if (m_pEditor)
    {
        // The editor is a child of the viewport at a fixed place, so it has to be put over its
        // cell again. If the cell has gone out of reach, the text is committed.
        const QRect cell = GetCellRect(m_nEditRow, m_nEditColumn);
        if (cell.isEmpty())
            CloseEditor(true);
        else
            m_pEditor->setGeometry(cell.adjusted(0, 0, 0, -1));
    }
}

void CListCtrl4Base::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // Hands focus on to the view with its reason, as the list widget itself handles no keys.
    GetView()->setFocus(e->reason());
}

void CListCtrl4Base::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (GetItemCount() == 0)
        return;
    // A smaller window can push the focused row out of sight. It is brought back first, so the
    // visible range is taken from the final position.
    EnsureFocusedItemVisible(false);
    UpdateVisibleRange();
}

void CListCtrl4Base::OpenContextMenuAtFocus()
{
    QAbstractItemView* view = GetView();
    QRect rect = GetIconRect(GetFocusedItem());
    if (rect.isEmpty())
        return;
    QPoint centre = rect.center();
    // When the picture's centre lies off the top or left edge, the centre of the whole row is
    // tried instead.
    if (centre.x() < 1 || centre.y() < 1)
        centre = GetRowRect(GetFocusedItem()).center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, centre,
                           view->viewport()->mapToGlobal(centre));
    // Sent to the viewport, where a right click would arrive too, so keyboard and mouse share one
    // way to the menu.
    QApplication::sendEvent(view->viewport(), &menu);
}

// ---------------------------------------------------------------------------
// In-place editing.

bool CListCtrl4Base::EditSubItem(int32_t row, int32_t column)
{
    // Only the focused row in Details can be edited, and only while a single cell, not the whole
    // row (-1), is current.
    if (m_nCurrentColumn == -1 || !IsEditable() || row < 0 || uint32_t(row) >= GetItemCount() ||
        row != GetFocusedItem() || GetViewKind() != ListViewKind::Details)
        return false;
    const QRect cell = GetCellRect(row, column);
    if (cell.isEmpty())
        return false;
    // An open editor is committed before the new cell's text is read, so the text shows what that
    // commit may have changed. From here on a return of false still leaves the old editor closed
    // and the current column moved.
    CloseEditor(true);
    m_nCurrentColumn = column;
    const WString text = GetCellText(row, column);
    if (IsComboColumn(column))
    {
        // A column too narrow to show a choice gets no combo.
        if (cell.width() < 10)
            return false;
        std::vector<WString> choices;
        // The parent fills the vector through the pointer while the message is being handled.
        // Without a parent the combo has no choices.
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_LIST_COMBO_CHOICES, WPARAM(column), LPARAM(&choices));
        auto* combo = new CListCtrlInPlaceCombo(m_pTable->viewport(), row, column, choices, text,
                                                nullptr);
        // The callback carries its own editor, so OnEditorEnd can tell a late call from an editor
        // already closed.
        combo->SetEnd([this, combo](int32_t r, int32_t c, const WString& t, bool)
                      { OnEditorEnd(combo, r, c, t); });
        m_pEditor = combo;
    }
    else if (!IsReadOnlyColumn(column))
    {
        auto* edit = new CListCtrlInPlaceEdit(m_pTable->viewport(), row, column,
                                              m_strEditAllowedChars, text, nullptr,
                                              [this](bool backwards) { MoveEditing(backwards); });
        edit->SetEnd([this, edit](int32_t r, int32_t c, const WString& t, bool)
                     { OnEditorEnd(edit, r, c, t); });
        m_pEditor = edit;
    }
    else
        return false;
    m_nEditRow = row;
    m_nEditColumn = column;
    // One pixel is left free at the bottom, as in ViewScrolled, so the editor does not shift when
    // the list scrolls.
    m_pEditor->setGeometry(cell.adjusted(0, 0, 0, -1));
    m_pEditor->show();
    m_pEditor->setFocus(Qt::OtherFocusReason);
    return true;
}

void CListCtrl4Base::MoveEditing(bool backwards)
{
    const int32_t row = m_nEditRow;
    const int32_t columns = m_pHeader->count();
    if (!m_pEditor || columns == 0)
        return;
    // Wraps at both ends by adding columns - 1 instead of subtracting 1, which keeps the number
    // positive. With 4 columns, back from 0 gives 3 and forward from 3 gives 0.
    const int32_t next = (m_nEditColumn + (backwards ? columns - 1 : 1)) % columns;
    CloseEditor(true);
    m_nCurrentColumn = next;
    // On a read-only column the current cell still moves there, but no editor opens.
    if (IsEditable() && !IsReadOnlyColumn(next))
        EditSubItem(row, next);
    Repaint();
}

bool CListCtrl4Base::OnCreateList()
{
    CreateImageLists();
    // The worker has to exist before FillListCtrl, whose UpdateVisibleRange returns without asking
    // for pictures when there is none.
    m_pThread = StartItemWorker();
    FillListCtrl();
    return true;
}

void CListCtrl4Base::CloseEditor(bool commit)
{
    QWidget* editor = m_pEditor;
    if (!editor)
        return;
    // Cleared before the editor is hidden: hiding takes its focus, and an end callback set off by
    // that is then ignored by OnEditorEnd instead of committing twice.
    m_pEditor = nullptr;
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        text = edit->text();
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        // Without a choice picked the cell keeps its text.
        text = combo->currentIndex() < 0
                   ? QString::fromStdU16String(GetCellText(m_nEditRow, m_nEditColumn))
                   : combo->currentText();
    editor->hide();
    // Deleted later because the call can come from inside the editor's own key handling, as with
    // MoveEditing.
    editor->deleteLater();
    if (commit)
        CommitCellEdit(m_nEditRow, m_nEditColumn, text.toStdU16String());
    GetView()->setFocus(Qt::OtherFocusReason);
}

void CListCtrl4Base::OnEditorEnd(QWidget* editor, int32_t row, int32_t column, const WString& text)
{
    // An editor the list closed itself has been dealt with already.
    if (editor != m_pEditor)
        return;
    // The editor ended by itself. The pointer is cleared first, so that hiding it or committing
    // the text does not end the same edit again.
    m_pEditor = nullptr;
    editor->hide();
    editor->deleteLater();
    CommitCellEdit(row, column, text);
    GetView()->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------
// Messages.

void CListCtrl4Base::SendCommand(ListCommandTarget target, uint32_t id)
{
    if (target == ListCommandTarget::MainWindow)
    {
        ::SendMessage(GetMainWindowHandle(), WM_COMMAND, id);
        return;
    }
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, id);
}

void CListCtrl4Base::NotifyOpenItem(int32_t row)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_LIST_OPEN_ITEM, WPARAM(row), 0);
}

void CListCtrl4Base::NotifyFocusChanged(int32_t row)
{
    const WString text = GetFocusNotifyText(row);
    if (!text.empty())
    {
        const HWND main = GetMainWindowHandle();
        // The text is reached through both parameters of the message, so it has to live until
        // SendMessage returns.
        NMPAYLOAD nm = MakeNotify(main, 0, NM_LIST_FOCUS_TEXT, text);
        ::SendMessage(main, WM_NOTIFY, WPARAM(text.c_str()), LPARAM(&nm));
    }
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_LIST_FOCUS_CHANGED, WPARAM(row), LPARAM(row));
}

void CListCtrl4Base::OnSelectionChanged()
{
    SetStatusText(GetSelectionStatusText());
}

void CListCtrl4Base::SetStatusText(const WString& text)
{
    // Without a main window of the frame class the text is dropped.
    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(GetMainWindowHandle())))
        frame->SetMessageText(text);
}

void CListCtrl4Base::NotifyBeginDrag()
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    NMPAYLOAD nm = MakeNotify(m_hWnd, 0, 0);
    // The drag code travels in wParam here, while the header's own code stays 0.
    parent->SendMessage(WM_NOTIFY, LVN_BEGINDRAG, LPARAM(&nm));
}

void CListCtrl4Base::NotifyModelChanged()
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_LIST_MODEL_CHANGED, 0, 0);
}

void CListCtrl4Base::ForwardToParent(NMHDR* header)
{
    CWnd* parent = GetParent();
    if (!parent || m_bSuppressHeaderNotify)
        return;
    // Works on a copy, so the header's notification is not altered; the parent sees this list's
    // control id. The cast needs a header that is part of an NMPAYLOAD, which SendToOwner's
    // notifications are.
    NMPAYLOAD nm = *static_cast<NMPAYLOAD*>(header);
    nm.idFrom = UINT_PTR(GetDlgCtrlID());
    parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&nm));
}

void CListCtrl4Base::OnHeaderNotify(NMHDR* header)
{
    const int* item = GetNotifyPayload<int>(header);
    // Without a payload the index is -1, for which sortByColumn finds no column and does nothing.
    const int logical = item ? *item : -1;
    switch (header->code)
    {
    case HDN_ITEMCLICK:
        sortByColumn(logical);
        break;
    case HDN_BEGINDRAG:
        GetView()->setFocus(Qt::OtherFocusReason);
        break;
    case HDN_ENDDRAG:
        // The core gets the new order before anything is painted or saved, since both read the
        // columns by position.
        SyncColumnOrder();
        Repaint();
        if (CWnd* parent = GetParent())
            ::SendNotifyMessage(parent->m_hWnd, WM_COMMAND, ID_SAVE_VIEW_COLUMNS);
        NotifyModelChanged();
        break;
    case HDN_ENDTRACK:
        // Painted at once, so the rows show the clamped widths as soon as the drag ends.
        GetView()->viewport()->repaint();
        break;
    case HDN_FILTERCHANGE:
    case HDN_FILTERBTNCLICK:
        ForwardToParent(header);
        break;
    default:
        break;
    }
}

LRESULT CListCtrl4Base::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY)
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Only the header's own notifications are handled here; those of other windows take the
        // normal way through CWnd.
        if (header && header->hwndFrom == m_pHeader->m_hWnd)
        {
            OnHeaderNotify(header);
            return 0;
        }
    }
    // The framework's idle command updates are not the list's business.
    if (message == WM_IDLEUPDATECMDUI)
        return 0;
    return CWnd::WindowProc(message, wParam, lParam);
}
