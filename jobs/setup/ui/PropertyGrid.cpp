/*
 * Shows a tree of property items as a two-column list, captions left and values right, and edits
 * the values in place. The items hold the data and the rows only mirror them: a new category, sort
 * or image manager marks the view dirty, and the rows are remade on a later turn of the event loop
 * or as soon as a method needs them. Row and item point at each other, so the links are cut before
 * either side is destroyed. An edit runs from the view's mouse and key handlers through the
 * delegate's editor to CommitItemValue, which tells the parent window when the value really
 * changed.
 */
#include "jobs/setup/ui/PropertyGrid.h"

#include "jobs/setup/ui/SetupIcons.h"
#include "mainframe/ui/ExtentionIconManager.h"
#include "mainframe/ui/UiText.h"
#include "platform/Ids.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CPropertyGrid, CWnd)

namespace
{
// The data role under which column 0 of a row keeps the address of its item; AddRow writes it and
// ItemOfRow reads it.
constexpr int kItemRole = Qt::UserRole + 1;

// The bounds are in UTC like the editor that uses them, so no time zone or daylight saving shift
// can move a typed time.
const QDateTime& MinDateTime()
{
    static const QDateTime min(QDate(100, 1, 1), QTime(0, 0, 0), Qt::UTC);
    return min;
}

const QDateTime& MaxDateTime()
{
    static const QDateTime max(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    return max;
}

// Serves both as the display format and as the text setModelData passes to the item, so a change
// here also changes what SetValue must parse. Five past two in the afternoon on 3 March 2020 reads
// 2020-03-03 14:05:00.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A value with a browse button: the text (editable with the edit flag)
// and "..." beside it.
class BrowseEditor : public QWidget
{
public:
    BrowseEditor(QWidget* parent, bool editable) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_pEdit = new QLineEdit(this);
        m_pEdit->setReadOnly(!editable);
        m_pEdit->setFrame(false);
        m_pButton = new QToolButton(this);
        m_pButton->setObjectName(QStringLiteral("BrowseButton"));
        m_pButton->setText(QStringLiteral("..."));
        // The button never takes the focus, so the text cursor stays in the line edit during a
        // click.
        m_pButton->setFocusPolicy(Qt::NoFocus);
        row->addWidget(m_pEdit, 1);
        row->addWidget(m_pButton);
        // A click on the button keeps the focus (and the edit) here.
        setFocusPolicy(Qt::ClickFocus);
        // Focus given to the editor lands in the line edit; keyPressEvent of the view also follows
        // this proxy to find where typed text belongs.
        setFocusProxy(m_pEdit);
        // Without a filled background the cell's own text would show through behind the editor.
        setAutoFillBackground(true);
    }
    QLineEdit* m_pEdit;
    QToolButton* m_pButton;
};
} // namespace

// ------------------------------------------------------------ view

class CPropertyGrid::View : public QTreeWidget
{
public:
    explicit View(CPropertyGrid* pGrid) : QTreeWidget(pGrid), m_pGrid(pGrid)
    {
        setColumnCount(2);
        setHeaderHidden(true);
        setUniformRowHeights(true);
        setRootIsDecorated(true);
        setIndentation(14);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        // Qt opens no editor by itself; edits start through EditItem, which turns away Bool items
        // and items that are not editable.
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        // mouseDoubleClickEvent does the expanding, through the item.
        setExpandsOnDoubleClick(false);
        setAllColumnsShowFocus(true);
        header()->setStretchLastSection(true);
        header()->setSectionResizeMode(0, QHeaderView::Interactive);
    }

    // Closes the open editor without committing, so text not yet kept is dropped. It has to run
    // before rows are cleared, because an editor belongs to a row.
    void CancelEdit()
    {
        if (m_pEditor && IsEditing())
            closeEditor(m_pEditor, QAbstractItemDelegate::NoHint);
    }
    void SetEditor(QWidget* pEditor) { m_pEditor = pEditor; }
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

    // Gives the caption column its share of the width, but at least 20 pixels: a viewport of 400
    // with a divider of 0.4 gives 160, one of 40 gives 20 instead of 16. The result depends on the
    // current width, so it is worked out again on resize and on show.
    void ApplyDivider()
    {
        setColumnWidth(0, std::max(20, int(viewport()->width() * m_pGrid->m_dDivider)));
    }

protected:
    void resizeEvent(QResizeEvent* pEvent) override
    {
        QTreeWidget::resizeEvent(pEvent);
        ApplyDivider();
    }

    // Qt's handling runs first, so the clicked row is already current when its edit starts. Only a
    // left click in the value column goes further: it flips a Bool at once and opens the editor of
    // other kinds.
    void mousePressEvent(QMouseEvent* pEvent) override
    {
        QTreeWidget::mousePressEvent(pEvent);
        const QModelIndex index = indexAt(pEvent->pos());
        if (pEvent->button() != Qt::LeftButton || !index.isValid() || index.column() != 1)
            return;
        CPropertyGridItem* item = m_pGrid->ItemOfRow(itemFromIndex(index));
        if (!item || item->IsCategory())
            return;
        if (item->GetKind() == CPropertyGridItem::Kind::Bool)
            Toggle(item);
        else
            m_pGrid->EditItem(item);
    }

    // Qt delivers the second press of a double click here and not to mousePressEvent, so a Bool
    // must be flipped here too. Two quick clicks on the value False give True and then False
    // again; on the caption, where a single press flips nothing, they give True.
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override
    {
        const QModelIndex index = indexAt(pEvent->pos());
        CPropertyGridItem* item = index.isValid() ? m_pGrid->ItemOfRow(itemFromIndex(index)) : nullptr;
        if (item && item->HasChilds())
            ToggleExpansion(item);
        else if (item && item->GetKind() == CPropertyGridItem::Kind::Bool)
            Toggle(item);
        else
            QTreeWidget::mouseDoubleClickEvent(pEvent);
    }

    // With no current item or with an editor open, Qt handles the key. Otherwise Space and Enter
    // open or close an item that has children, while F2 goes past that to the value itself.
    void keyPressEvent(QKeyEvent* pEvent) override
    {
        CPropertyGridItem* item = m_pGrid->ItemOfRow(currentItem());
        if (!item || state() == QAbstractItemView::EditingState)
        {
            QTreeWidget::keyPressEvent(pEvent);
            return;
        }
        const int key = pEvent->key();
        const bool isBool = item->GetKind() == CPropertyGridItem::Kind::Bool;
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
            key == Qt::Key_F2)
        {
            if (item->HasChilds() && key != Qt::Key_F2)
                ToggleExpansion(item);
            else if (isBool)
                Toggle(item);
            else
                m_pGrid->EditItem(item);
            return;
        }
        // Typing on a row starts its edit with what was typed.
        const QString text = pEvent->text();
        // Control and Alt are excluded so that shortcuts do not start an edit, and Bool items
        // because they have no text to replace.
        if (!isBool && !text.isEmpty() && text.at(0).isPrint() &&
            !(pEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && item->IsEditable())
        {
            if (m_pGrid->EditItem(item) && m_pEditor)
            {
                // The key went to the view before the editor existed, so the editor is emptied and
                // a copy of the key sent to it. Typing 7 on a value of 120 thus leaves 7. A browse
                // editor is reached through its focus proxy, an editable combo box through its
                // line edit; a date editor is not emptied and takes the key in its current
                // section.
                QWidget* editor = m_pEditor;
                QWidget* target = editor->focusProxy() ? editor->focusProxy() : editor;
                if (auto* line = qobject_cast<QLineEdit*>(target))
                    line->clear();
                else if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->lineEdit())
                    combo->lineEdit()->clear();
                QKeyEvent copy(pEvent->type(), key, pEvent->modifiers(), text);
                QApplication::sendEvent(target, &copy);
            }
            return;
        }
        QTreeWidget::keyPressEvent(pEvent);
    }

private:
    // The cast relies on the callers having checked for Kind::Bool. The new state goes through
    // CommitItemValue as text, so the parent hears of it just as it does of a typed value.
    void Toggle(CPropertyGridItem* item)
    {
        if (item->GetReadOnly())
            return;
        auto* check = static_cast<CPropertyGridItemBool*>(item);
        m_pGrid->CommitItemValue(item, check->GetBool() ? u"False" : u"True");
    }
    void ToggleExpansion(CPropertyGridItem* item)
    {
        if (item->IsExpanded())
            item->Collapse();
        else
            item->Expand();
    }

    CPropertyGrid* m_pGrid;
    // Qt deletes an editor after closing it; the QPointer then reads null instead of dangling.
    QPointer<QWidget> m_pEditor;
};

// ------------------------------------------------------------ editors

class CPropertyGrid::Delegate : public QStyledItemDelegate
{
public:
    Delegate(CPropertyGrid* pGrid, View* pView) : QStyledItemDelegate(pView), m_pGrid(pGrid), m_pView(pView)
    {
    }

    // Picks the widget by the item's kind. A null answer means no edit takes place, and EditItem
    // then reports false.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        CPropertyGridItem* item = ItemOf(index);
        if (!item || index.column() != 1 || !item->IsEditable())
            return nullptr;
        QWidget* editor = nullptr;
        switch (item->GetKind())
        {
        case CPropertyGridItem::Kind::Number:
        {
            auto* edit = new QLineEdit(parent);
            // Digits only, so no sign or decimal point can be typed. The pattern also matches
            // nothing at all, so SetValue may receive an empty text.
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), edit));
            editor = edit;
            break;
        }
        case CPropertyGridItem::Kind::Date:
        {
            auto* edit = new QDateTimeEdit(parent);
            edit->setTimeSpec(Qt::UTC);
            edit->setDateTimeRange(MinDateTime(), MaxDateTime());
            edit->setDisplayFormat(kDateFormat);
            edit->setCalendarPopup(true);
            editor = edit;
            break;
        }
        // A drop-down is tested before the browse button, so an item with both gets the combo box
        // alone.
        case CPropertyGridItem::Kind::Text:
            if (item->HasDropDown())
            {
                auto* combo = new QComboBox(parent);
                combo->setEditable(item->GetConstraintEdit());
                // Without this, Enter would add the typed text to the list of choices.
                combo->setInsertPolicy(QComboBox::NoInsert);
                // What is typed is the value: no completion from the choices.
                if (combo->isEditable())
                    combo->setCompleter(nullptr);
                for (const WString& choice : item->GetConstraints())
                    combo->addItem(Q(choice));
                // A choice is kept as soon as it is made; the list stays
                // open for the next one until Enter or a click elsewhere.
                QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo,
                                 [this, combo](int)
                                 { emit const_cast<Delegate*>(this)->commitData(combo); });
                editor = combo;
            }
            else if (item->GetFlags() & PGI_HAS_BROWSE_BUTTON)
            {
                auto* browse = new BrowseEditor(parent, (item->GetFlags() & PGI_HAS_EDIT) != 0);
                CPropertyGrid* grid = m_pGrid;
                QObject::connect(browse->m_pButton, &QToolButton::clicked, browse,
                                 [grid, item, browse]
                                 {
                                     // The button's handler may lead to a rebuild that closes this
                                     // editor, so the line edit is checked for being alive
                                     // afterwards.
                                     QPointer<QLineEdit> edit = browse->m_pEdit;
                                     grid->OnItemButton(item);
                                     // The open editor must take over the new value, or its old
                                     // text would be committed on closing and undo what the button
                                     // set.
                                     if (edit)
                                         edit->setText(Q(item->GetValue()));
                                 });
                editor = browse;
            }
            else
                editor = new QLineEdit(parent);
            break;
        default:
            return nullptr;
        }
        // createEditor runs inside the view's editItem call, so the view knows its editor by the
        // time EditItem returns; CancelEdit and the typed-key path depend on that.
        m_pView->SetEditor(editor);
        return editor;
    }

    // BrowseEditor is found with dynamic_cast because it has no Q_OBJECT macro, which qobject_cast
    // needs.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        CPropertyGridItem* item = ItemOf(index);
        if (!item)
            return;
        const QString value = Q(item->GetValue());
        if (auto* date = dynamic_cast<QDateTimeEdit*>(editor))
        {
            const auto* dateItem = static_cast<CPropertyGridItemDate*>(item);
            SYSTEMTIME st;
            // A date that does not convert leaves the editor at its initial value.
            if (dateItem->GetDate().ToSystemTime(st))
                date->setDateTime(QDateTime(QDate(st.wYear, st.wMonth, st.wDay),
                                            QTime(st.wHour, st.wMinute, st.wSecond), Qt::UTC));
        }
        else if (auto* combo = qobject_cast<QComboBox*>(editor))
        {
            // A value that is not among the choices gives -1, which leaves nothing chosen;
            // setModelData then keeps the old value of a limited list.
            const int at = combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
            combo->setCurrentIndex(at);
            // Has to follow setCurrentIndex, which replaces the edit text with that of the chosen
            // entry, or with nothing for -1.
            if (combo->isEditable())
                combo->setEditText(value);
        }
        else if (auto* browse = dynamic_cast<BrowseEditor*>(editor))
            browse->m_pEdit->setText(value);
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(value);
    }

    // Writes to the item and not to the model, since the row only mirrors the item.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        CPropertyGridItem* item = ItemOf(index);
        if (!item)
            return;
        QString text;
        if (auto* date = dynamic_cast<QDateTimeEdit*>(editor))
            text = date->dateTime().toString(kDateFormat);
        else if (auto* combo = qobject_cast<QComboBox*>(editor))
        {
            if (combo->isEditable())
                text = combo->currentText();
            else if (combo->currentIndex() >= 0)
                text = combo->itemText(combo->currentIndex());
            else
                return; // a limited list with nothing chosen keeps its value
        }
        else if (auto* browse = dynamic_cast<BrowseEditor*>(editor))
        {
            if (browse->m_pEdit->isReadOnly())
                return; // only the browse button changes it
            text = browse->m_pEdit->text();
        }
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            text = line->text();
        // An editor can commit the same text more than once, for example on Enter and again on
        // closing; CommitItemValue compares values, so the repeat sends no notice.
        m_pGrid->CommitItemValue(item, text.toStdU16String());
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress)
        {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
            {
                // Kept and closed at once, so the field holds the value when
                // the key is done (Qt's own handling waits a turn of the
                // event loop, in which a click elsewhere closes it first).
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                // Answering true keeps the key from the editor and from Qt's own delayed commit.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    // The editor covers the whole value cell; Qt's default would ask the style for the text part
    // of it.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

private:
    CPropertyGridItem* ItemOf(const QModelIndex& index) const
    {
        return m_pGrid->ItemOfRow(m_pView->itemFromIndex(index));
    }

    CPropertyGrid* m_pGrid;
    View* m_pView;
};

// ------------------------------------------------------------ grid

CPropertyGrid::CPropertyGrid(QWidget* pParent) : QWidget(pParent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("PropertyGridToolBar"));
    m_pToolBar->setIconSize(QSize(16, 16));
    // Each pair is a command id and the index of its picture in the toolbar's image strip.
    const std::pair<UINT, int> sorts[] = {{ID_GRID_SORT_CATEGORIZED, 0},
                                          {ID_GRID_SORT_ALPHABETICAL, 1}};
    for (const auto& [id, image] : sorts)
    {
        QAction* action = m_pToolBar->addAction(GetSetupIcon(IDB_GRID_TOOLBAR, image), QString());
        // The id stored here is what the click handler sends and what SetPropertySort compares to
        // set the check marks.
        action->setData(id);
        action->setCheckable(true);
    }
    // A click is sent to the grid's own window as WM_COMMAND, so it ends in OnCommand like a
    // command from elsewhere. An action without data reads as 0 and is ignored.
    QObject::connect(m_pToolBar, &QToolBar::actionTriggered, this,
                     [this](QAction* action)
                     {
                         const UINT id = action->data().toUInt();
                         if (id != 0)
                             ::SendMessage(m_hWnd, WM_COMMAND, WPARAM(id), 0);
                     });
    m_pToolBar->hide();
    layout->addWidget(m_pToolBar);

    m_pView = new View(this);
    m_pView->setItemDelegate(new Delegate(this, m_pView));
    layout->addWidget(m_pView, 1);
    QObject::connect(m_pView, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* current, QTreeWidgetItem*)
                     {
                         // During a rebuild the current row changes because rows are cleared and
                         // remade, not because the user chose another, so the parent must not hear
                         // of it.
                         if (m_bRebuilding)
                             return;
                         UpdateHelp();
                         NotifyParent(PGN_SELECTION_CHANGED, ItemOfRow(current));
                     });
    // The expansion is remembered in the item, from where the next rebuild restores it. Changes
    // made by the rebuild itself must not overwrite it.
    QObject::connect(m_pView, &QTreeWidget::itemExpanded, this,
                     [this](QTreeWidgetItem* row)
                     {
                         if (CPropertyGridItem* item = ItemOfRow(row); item && !m_bRebuilding)
                             item->m_bExpanded = true;
                     });
    QObject::connect(m_pView, &QTreeWidget::itemCollapsed, this,
                     [this](QTreeWidgetItem* row)
                     {
                         if (CPropertyGridItem* item = ItemOfRow(row); item && !m_bRebuilding)
                             item->m_bExpanded = false;
                     });

    m_pHelp = new QLabel(this);
    m_pHelp->setObjectName(QStringLiteral("PropertyGridHelp"));
    m_pHelp->setTextFormat(Qt::RichText);
    m_pHelp->setWordWrap(true);
    m_pHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pHelp->setFrameShape(QFrame::StyledPanel);
    m_pHelp->setMargin(3);
    // Room for three lines of text plus 8 pixels, so a line spacing of 16 gives 56. The maximum is
    // set to the same height, which keeps the list from jumping as descriptions change in length.
    m_pHelp->setMinimumHeight(m_pHelp->fontMetrics().lineSpacing() * 3 + 8);
    m_pHelp->setMaximumHeight(m_pHelp->minimumHeight());
    layout->addWidget(m_pHelp);
    // Comes after the toolbar's actions exist, because it sets their check marks; it also posts
    // the first build of the rows.
    SetPropertySort(SortCategorized);
}

CPropertyGrid::~CPropertyGrid()
{
    // The rows go with the view; the items must not reach them meanwhile.
    for (const auto& category : m_categories)
        DetachRows(category.get());
    // Deleting the view can still emit signals, and their handlers would reach into a grid that is
    // being destroyed. The view is deleted here because QWidget would delete it only after members
    // such as m_categories are gone.
    QObject::disconnect(m_pView, nullptr, this, nullptr);
    delete m_pView;
    m_pView = nullptr;
    ReleaseHandle();
}

// The grid owns the category; the returned pointer holds until ResetContent or the end of the
// grid. Its row appears with the next rebuild.
CPropertyGridItem* CPropertyGrid::AddCategory(const WString& caption)
{
    auto* category = new CPropertyGridItemCategory(caption);
    m_categories.emplace_back(category);
    category->Attach(this);
    InvalidateView();
    return category;
}

// Destroys every item, so pointers handed out earlier become invalid. The rows go first because
// they hold the items' addresses.
void CPropertyGrid::ResetContent()
{
    m_pView->CancelEdit();
    for (const auto& category : m_categories)
        DetachRows(category.get());
    m_bRebuilding = true;
    m_pView->clear();
    m_bRebuilding = false;
    m_categories.clear();
    // Nothing is left to build, so a rebuild already posted finds no work.
    m_bDirty = false;
    UpdateHelp();
}

// Walks the items depth first with its own stack. Pushing in reverse makes them come out in order:
// category A with a1 and a2, then B, is searched as A, a1, a2, B. The first exact match wins, so a
// later item with the same caption is not found; no match gives null.
CPropertyGridItem* CPropertyGrid::FindItem(const WString& caption) const
{
    std::vector<CPropertyGridItem*> stack;
    for (auto it = m_categories.rbegin(); it != m_categories.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty())
    {
        CPropertyGridItem* item = stack.back();
        stack.pop_back();
        if (item->GetCaption() == caption)
            return item;
        const auto& childs = item->GetChilds();
        for (auto it = childs.rbegin(); it != childs.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

// Many changes in a row share one rebuild: adding 50 categories posts a single timer. The dirty
// mark is set before the early return, so a change made after an EnsureView is still picked up by
// the timer already waiting.
void CPropertyGrid::InvalidateView()
{
    m_bDirty = true;
    if (m_bRebuildPosted)
        return;
    m_bRebuildPosted = true;
    // The timer is tied to this object and does not fire once the grid is destroyed.
    QTimer::singleShot(0, this,
                       [this]
                       {
                           m_bRebuildPosted = false;
                           EnsureView();
                       });
}

// Methods that look at rows call this first, since until a pending rebuild has run an item may
// have no row yet.
void CPropertyGrid::EnsureView()
{
    if (m_bDirty)
        RebuildView();
}

// Clears the row pointers of the item and everything below it. Run it before the rows are deleted;
// the other methods take null to mean that the item has no row.
void CPropertyGrid::DetachRows(CPropertyGridItem* pItem)
{
    pItem->m_pRow = nullptr;
    for (const auto& child : pItem->GetChilds())
        DetachRows(child.get());
}

CPropertyGridItem* CPropertyGrid::ItemOfRow(QTreeWidgetItem* pRow) const
{
    if (!pRow)
        return nullptr;
    return reinterpret_cast<CPropertyGridItem*>(pRow->data(0, kItemRole).value<quintptr>());
}

QTreeWidgetItem* CPropertyGrid::AddRow(CPropertyGridItem* pItem, QTreeWidgetItem* pParentRow)
{
    auto* row = pParentRow ? new QTreeWidgetItem(pParentRow) : new QTreeWidgetItem(m_pView);
    row->setData(0, kItemRole, QVariant::fromValue(quintptr(pItem)));
    pItem->m_pRow = row;
    if (pItem->IsCategory())
    {
        // Spanning works only for a row that is already in the tree, which the constructors above
        // have seen to.
        row->setFirstColumnSpanned(true);
        QFont bold = m_pView->font();
        bold.setBold(true);
        row->setFont(0, bold);
        row->setBackground(0, palette().color(QPalette::Button));
    }
    ShowRow(pItem);
    return row;
}

void CPropertyGrid::RebuildView()
{
    // Cleared at the start, so a change made while rebuilding marks the view dirty again instead
    // of being lost.
    m_bDirty = false;
    m_pView->CancelEdit();
    // The selection and scroll position are read now because clearing the rows loses both.
    CPropertyGridItem* selected = ItemOfRow(m_pView->currentItem());
    const int scroll = m_pView->verticalScrollBar() ? m_pView->verticalScrollBar()->value() : 0;
    for (const auto& category : m_categories)
        DetachRows(category.get());
    m_bRebuilding = true;
    m_pView->setUpdatesEnabled(false);
    m_pView->clear();
    std::vector<CPropertyGridItem*> expanded;
    // The lambda receives itself as an argument, which lets it recurse; expanded items are
    // collected and opened once the rows stand.
    auto addTree = [&](auto&& self, CPropertyGridItem* item, QTreeWidgetItem* parentRow) -> void
    {
        QTreeWidgetItem* row = AddRow(item, parentRow);
        for (const auto& child : item->GetChilds())
            self(self, child.get(), row);
        if (item->IsExpanded())
            expanded.push_back(item);
    };
    if (m_nSort == SortCategorized)
    {
        for (const auto& category : m_categories)
            addTree(addTree, category.get(), nullptr);
    }
    else
    {
        // Outside the categorized sort the category rows are left out and their direct children
        // become top rows, still with their own children below them. The stable sort keeps equal
        // captions in category order, and children further down are not sorted.
        std::vector<CPropertyGridItem*> items;
        for (const auto& category : m_categories)
            for (const auto& child : category->GetChilds())
                items.push_back(child.get());
        if (m_nSort == SortAlphabetical)
            std::stable_sort(items.begin(), items.end(),
                             [](const CPropertyGridItem* a, const CPropertyGridItem* b)
                             {
                                 return QString::localeAwareCompare(Q(a->GetCaption()),
                                                                    Q(b->GetCaption())) < 0;
                             });
        for (CPropertyGridItem* item : items)
            addTree(addTree, item, nullptr);
    }
    for (CPropertyGridItem* item : expanded)
        item->m_pRow->setExpanded(true);
    // A selected category has no row in the flat sorts, so nothing is selected then.
    if (selected && selected->m_pRow)
        m_pView->setCurrentItem(selected->m_pRow);
    m_pView->setUpdatesEnabled(true);
    m_bRebuilding = false;
    // Restored last, because making a row current may scroll the view.
    if (m_pView->verticalScrollBar())
        m_pView->verticalScrollBar()->setValue(scroll);
    // The selection signal was ignored during the rebuild, so the help text is refreshed by hand.
    UpdateHelp();
}

// An item without a row is skipped; the rebuild that makes its row calls this again.
void CPropertyGrid::ShowRow(CPropertyGridItem* pItem)
{
    QTreeWidgetItem* row = pItem->m_pRow;
    if (!row)
        return;
    row->setText(0, Q(pItem->GetCaption()));
    QIcon icon;
    // A negative index means no picture; the empty icon then also removes one shown before.
    if (m_pImageManager && pItem->GetIconIndex() >= 0)
        icon = m_pImageManager->GetIcon(pItem->GetIconIndex());
    row->setIcon(0, icon);
    if (pItem->IsCategory())
        return;
    // ItemIsUserCheckable is left out on purpose, or Qt would flip the check without going through
    // CommitItemValue. ItemIsEditable is added below because editItem opens nothing without it.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (pItem->GetKind() == CPropertyGridItem::Kind::Bool)
    {
        // Drawn as a check; the grid flips it itself.
        const bool checked = static_cast<CPropertyGridItemBool*>(pItem)->GetBool();
        row->setData(1, Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
        row->setText(1, QString());
    }
    else
    {
        row->setText(1, Q(pItem->GetValue()));
        if (pItem->IsEditable())
            flags |= Qt::ItemIsEditable;
    }
    row->setFlags(flags);
    row->setForeground(1, palette().brush(pItem->GetReadOnly() ? QPalette::Disabled
                                                                 : QPalette::Active,
                                          QPalette::Text));
    row->setToolTip(1, Q(pItem->GetValue()));
}

void CPropertyGrid::ShowRowExpanded(CPropertyGridItem* pItem)
{
    if (pItem->m_pRow)
        pItem->m_pRow->setExpanded(pItem->IsExpanded());
}

// Lists items from top to bottom, leaving out those under a collapsed row. Rows merely scrolled
// out of sight are included.
std::vector<CPropertyGridItem*> CPropertyGrid::GetVisibleRows()
{
    EnsureView();
    std::vector<CPropertyGridItem*> rows;
    auto walk = [&](auto&& self, QTreeWidgetItem* row) -> void
    {
        if (CPropertyGridItem* item = ItemOfRow(row))
            rows.push_back(item);
        if (!row->isExpanded())
            return;
        for (int i = 0; i < row->childCount(); ++i)
            self(self, row->child(i));
    };
    for (int i = 0; i < m_pView->topLevelItemCount(); ++i)
        walk(walk, m_pView->topLevelItem(i));
    return rows;
}

CPropertyGridItem* CPropertyGrid::GetSelectedItem()
{
    EnsureView();
    return ItemOfRow(m_pView->currentItem());
}

void CPropertyGrid::SelectItem(CPropertyGridItem* pItem)
{
    EnsureView();
    if (pItem && pItem->m_pRow)
    {
        m_pView->setCurrentItem(pItem->m_pRow, 1);
        m_pView->scrollToItem(pItem->m_pRow);
    }
}

// Answers whether an editor is really open. Bool items are refused because they are flipped, not
// edited.
bool CPropertyGrid::EditItem(CPropertyGridItem* pItem)
{
    EnsureView();
    if (!pItem || !pItem->m_pRow || !pItem->IsEditable() ||
        pItem->GetKind() == CPropertyGridItem::Kind::Bool)
        return false;
    SelectItem(pItem);
    m_pView->editItem(pItem->m_pRow, 1);
    return m_pView->IsEditing();
}

// The rectangle is in the coordinates of the view's viewport, and empty for an item without a row.
QRect CPropertyGrid::GetItemRect(CPropertyGridItem* pItem, int column)
{
    EnsureView();
    if (!pItem || !pItem->m_pRow)
        return QRect();
    return m_pView->visualRect(m_pView->indexFromItem(pItem->m_pRow, column));
}

// The rows are up to date on return, but the next rebuild deletes them, so row pointers should not
// be kept.
QTreeWidget* CPropertyGrid::GetView()
{
    EnsureView();
    return m_pView;
}

void CPropertyGrid::SetPropertySort(PropertySort sort)
{
    m_nSort = sort;
    // Clicking a button that is already checked makes Qt uncheck it; setting both marks from the
    // sort puts that right.
    for (QAction* action : m_pToolBar->actions())
    {
        const UINT id = action->data().toUInt();
        if (id == ID_GRID_SORT_CATEGORIZED)
            action->setChecked(sort == SortCategorized);
        else if (id == ID_GRID_SORT_ALPHABETICAL)
            action->setChecked(sort == SortAlphabetical);
    }
    InvalidateView();
}

void CPropertyGrid::ShowToolBar(bool bShow)
{
    m_pToolBar->setVisible(bShow);
}

bool CPropertyGrid::IsToolBarVisible() const
{
    // Asks isHidden and not isVisible, so the answer is right even while the grid itself is not on
    // screen.
    return !m_pToolBar->isHidden();
}

void CPropertyGrid::ShowHelp(bool bShow)
{
    m_pHelp->setVisible(bShow);
}

bool CPropertyGrid::IsHelpVisible() const
{
    return !m_pHelp->isHidden();
}

void CPropertyGrid::SetViewDivider(double divider)
{
    // The value is a share of the width, held so that both columns stay usable: 0.95 becomes 0.9.
    m_dDivider = std::clamp(divider, 0.1, 0.9);
    m_pView->ApplyDivider();
}

void CPropertyGrid::SetImageManager(std::shared_ptr<IconImageManager> pManager)
{
    m_pImageManager = std::move(pManager);
    InvalidateView();
}

void CPropertyGrid::UpdateHelp()
{
    CPropertyGridItem* item = ItemOfRow(m_pView->currentItem());
    if (!item)
    {
        m_pHelp->clear();
        return;
    }
    // The label shows rich text, so caption and description are escaped; otherwise a caption
    // containing <b> would be read as markup.
    QString text = QStringLiteral("<b>") + Q(item->GetCaption()).toHtmlEscaped() +
                   QStringLiteral("</b>");
    if (!item->GetDescription().empty())
        text += QStringLiteral("<br>") + Q(item->GetDescription()).toHtmlEscaped();
    m_pHelp->setText(text);
}

// Compares the item's value before and after instead of the text passed in, so whatever SetValue
// makes of the text decides whether the parent is told.
void CPropertyGrid::CommitItemValue(CPropertyGridItem* pItem, const WString& value)
{
    const WString before = pItem->GetValue();
    pItem->SetValue(value);
    if (pItem->GetValue() != before)
        NotifyParent(PGN_ITEMVALUE_CHANGED, pItem);
}

// The parent hears of the press before the item acts on it, and a second time if the value
// changed.
void CPropertyGrid::OnItemButton(CPropertyGridItem* pItem)
{
    NotifyParent(PGN_INPLACEBUTTONDOWN, pItem);
    const WString before = pItem->GetValue();
    pItem->OnInplaceButtonDown();
    if (pItem->GetValue() != before)
        NotifyParent(PGN_ITEMVALUE_CHANGED, pItem);
}

// SendMessage returns only after the parent has handled the notice. The item may be null when a
// selection change leaves no current row.
void CPropertyGrid::NotifyParent(WPARAM code, CPropertyGridItem* pItem)
{
    if (CWnd* parent = CWnd::FromWidgetOrAncestor(parentWidget()))
        ::SendMessage(parent->m_hWnd, WM_PROPERTYGRID_NOTIFY, code, LPARAM(pItem));
}

// Sort commands end here and others go to the base class first, then to the nearest CWnd above. A
// forwarded command counts as handled whatever the parent does with it.
bool CPropertyGrid::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == ID_GRID_SORT_CATEGORIZED || id == ID_GRID_SORT_ALPHABETICAL)
    {
        SetPropertySort(id == ID_GRID_SORT_CATEGORIZED ? SortCategorized : SortAlphabetical);
        return true;
    }
    if (CWnd::OnCommand(wParam, lParam))
        return true;
    CWnd* parent = CWnd::FromWidgetOrAncestor(parentWidget());
    if (!parent)
        return false;
    ::SendMessage(parent->m_hWnd, WM_COMMAND, wParam, lParam);
    return true;
}

// The rows are built before the first paint, and the divider is applied after the base call, when
// the view's width can be relied on.
void CPropertyGrid::showEvent(QShowEvent* pEvent)
{
    EnsureView();
    QWidget::showEvent(pEvent);
    m_pView->ApplyDivider();
}
