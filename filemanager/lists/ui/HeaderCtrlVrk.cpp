/*
 * Draws a column header with a filter row beneath its captions and turns what the user does there
 * into notifications. Section signals, mouse handlers and filter edits end in SendToOwner, which
 * sends the owner list a WM_NOTIFY; a changed filter text first goes through
 * CFilterEdit::ApplyFilterText into the header's map. The edits and buttons are children of the
 * viewport, not of the sections, so a change of size, order, scroll or visibility has to be
 * followed by PlaceFilterEdits. Column ids have to be set with SetColumnIds first, since they are
 * the keys of the filter map.
 */
#include "filemanager/lists/ui/HeaderCtrlVrk.h"

#include "base/LogManager.h"
#include "filemanager/controls/ComboEditing.h"
#include "jobs/model/DataDisplay4Base.h"
#include "platform/Ids.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <climits>
#include <set>

namespace
{
constexpr int kFilterButtonWidth = 14;
constexpr const WChar* kSource = u"HeaderCtrlVrk";
} // namespace

// ---------------------------------------------------------------------------
// CFilterEdit

CFilterEdit::CFilterEdit(CHeaderCtrlVrk* header, int logicalIndex)
    : QLineEdit(header->viewport()), m_pHeader(header), m_nLogical(logicalIndex)
{
    // Filter texts of any length: a pasted list of a megabyte is applied.
    setMaxLength(INT_MAX);
    setFrame(false);
    // Move events then arrive with no button held, which mouseMoveEvent relies on.
    setMouseTracking(true);
}

int32_t CFilterEdit::ColumnId() const
{
    return m_pHeader->GetColumnId(m_nLogical);
}

// Cheap to call too often: the map reports whether the text changed anything, so the key, mouse
// and focus handlers can all end here and the owner still hears of one change once. A section
// without an id gives -1 and is left alone.
bool CFilterEdit::ApplyFilterText()
{
    const int32_t column = ColumnId();
    if (column < 0)
        return false;
    if (!m_pHeader->m_filters.ApplyFilterText(column, text().toStdU16String()))
        return false;
    m_pHeader->NotifyFilterChange();
    return true;
}

void CFilterEdit::SetFilterText(const WString& text)
{
    // Select and insert keeps the old text on the undo stack; setText would clear the undo
    // history.
    selectAll();
    insert(QString::fromStdU16String(text));
    ApplyFilterText();
}

bool CFilterEdit::event(QEvent* e)
{
    // Accepting a ShortcutOverride makes Qt deliver the key to this edit as a normal press instead
    // of firing a window shortcut. Every Ctrl combination is claimed, so the window's Ctrl
    // shortcuts rest while a filter has the focus.
    if (e->type() == QEvent::ShortcutOverride)
    {
        // The edit's own keys come before the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(e);
        if (HandleEditShortcut(this, e) || key->key() == Qt::Key_Escape ||
            key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
            (key->modifiers() & Qt::ControlModifier))
        {
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress)
    {
        auto* key = static_cast<QKeyEvent*>(e);
        // Tab and Shift+Tab move between the filters, not along the focus
        // chain.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        {
            keyPressEvent(key);
            return true;
        }
        if (HandleEditShortcut(this, e))
            return true;
    }
    if (e->type() == QEvent::FocusOut)
    {
        // The base handles the focus loss first; then text not applied yet goes to the map, so
        // leaving the field does not drop it.
        QLineEdit::event(e);
        ApplyFilterText();
        return true;
    }
    return QLineEdit::event(e);
}

void CFilterEdit::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key())
    {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (ctrl)
        {
            // Ctrl+Tab leaves the filter row for the owner list; plain Tab goes round the filters.
            if (CWnd* owner = m_pHeader->GetOwner(); owner && owner->GetWidget())
                owner->GetWidget()->setFocus(Qt::TabFocusReason);
        }
        else
            m_pHeader->MoveFilterEditing(m_nLogical, shift || e->key() == Qt::Key_Backtab);
        e->accept();
        return;
    case Qt::Key_Escape:
    {
        CWnd* owner = m_pHeader->GetOwner();
        CWnd* view = owner ? owner->GetParent() : nullptr;
        // A result of 0 from the view counts as not handled, and only then does the main window
        // get the filter bar command.
        if (!view || view->SendMessage(WM_COMMAND, ID_FILTER_ESCAPE) == 0)
            ::SendMessage(GetMainWindowHandle(), WM_COMMAND, ID_VIEW_FILTERBAR);
        e->accept();
        return;
    }
    case Qt::Key_Clear:
        // Without Ctrl this key removes just the selected text; with Ctrl it goes on to QLineEdit.
        if (!ctrl)
        {
            if (hasSelectedText())
                insert(QString());
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(e);
}

void CFilterEdit::keyReleaseEvent(QKeyEvent* e)
{
    // The base runs first, so the text read afterwards holds the result of the key.
    QLineEdit::keyReleaseEvent(e);
    ApplyFilterText();
}

void CFilterEdit::mouseMoveEvent(QMouseEvent* e)
{
    // Catches text changed by the mouse, such as a selection dragged elsewhere, where no key
    // release follows.
    QLineEdit::mouseMoveEvent(e);
    ApplyFilterText();
}

void CFilterEdit::leaveEvent(QEvent* e)
{
    QLineEdit::leaveEvent(e);
    ApplyFilterText();
}

void CFilterEdit::contextMenuEvent(QContextMenuEvent* e)
{
    if (!isVisible())
        return;
    setFocus(Qt::MouseFocusReason);
    m_pHeader->OpenFilterMenu(this, e->globalPos());
    e->accept();
}

// ---------------------------------------------------------------------------
// CHeaderCtrlVrk

CHeaderCtrlVrk::CHeaderCtrlVrk(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setStretchLastSection(false);
    setMinimumSectionSize(CHeaderFilters::kMinColumnWidth);
    setMaximumSectionSize(CHeaderFilters::kMaxColumnWidth);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionResized, this,
            [this](int logical, int, int)
            {
                // Code that resizes a section sets this flag too. It gains its meaning from
                // mousePressEvent, which clears it: if it is set again by the release, the user
                // has dragged a divider.
                m_bTracking = true;
                PlaceFilterEdits();
            });
    connect(this, &QHeaderView::sectionMoved, this,
            [this](int logical, int, int)
            {
                // The edits are put in place before the owner hears of the move, so they match the
                // new order while it reacts.
                PlaceFilterEdits();
                SendToOwner(HDN_ENDDRAG, logical);
            });
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int logical) { SendToOwner(HDN_ITEMCLICK, logical); });
    connect(this, &QHeaderView::geometriesChanged, this, [this] { PlaceFilterEdits(); });
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { PlaceFilterEdits(); });
}

CWnd* CHeaderCtrlVrk::GetOwner() const
{
    // Without an explicit owner the parent window gets the notifications.
    return m_pOwner ? m_pOwner : GetParent();
}

void CHeaderCtrlVrk::SendToOwner(UINT code, int logicalIndex)
{
    CWnd* owner = GetOwner();
    if (!owner)
        return;
    // The payload lives on this stack frame, so it has to be sent and not posted.
    NMPAYLOAD nm = MakeNotify(m_hWnd, UINT_PTR(GetDlgCtrlID()), code, logicalIndex);
    owner->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&nm));
}

void CHeaderCtrlVrk::SetColumnIds(std::vector<int32_t> ids)
{
    m_vecColumnIds = std::move(ids);
    // The edits are deleted at once, not later, so a call must not come from inside one of their
    // own event handlers.
    for (CFilterEdit* edit : m_vecEdits)
        delete edit;
    for (QToolButton* button : m_vecButtons)
        delete button;
    m_vecEdits.clear();
    m_vecButtons.clear();
    for (int logical = 0; logical < int(m_vecColumnIds.size()); ++logical)
    {
        auto* edit = new CFilterEdit(this, logical);
        // Texts come back by column id, so a filter stays with its column when the column gets
        // another logical index. setText does not pass through ApplyFilterText, so rebuilding
        // announces nothing.
        edit->setText(QString::fromStdU16String(m_filters.GetFilterText(m_vecColumnIds[logical])));
        edit->home(false);
        m_vecEdits.push_back(edit);
        auto* button = new QToolButton(viewport());
        button->setArrowType(Qt::DownArrow);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        // The captured index stays right because the buttons are made anew whenever the ids
        // change.
        connect(button, &QToolButton::clicked, this,
                [this, logical] { SendToOwner(HDN_FILTERBTNCLICK, logical); });
        m_vecButtons.push_back(button);
    }
    updateGeometry();
    PlaceFilterEdits();
}

int32_t CHeaderCtrlVrk::GetColumnId(int logicalIndex) const
{
    // The model can have sections before ids are set; callers take the -1 as "no column" and do
    // nothing.
    if (logicalIndex < 0 || logicalIndex >= int(m_vecColumnIds.size()))
        return -1;
    return m_vecColumnIds[size_t(logicalIndex)];
}

int CHeaderCtrlVrk::LogicalIndexOfColumn(int32_t columnId) const
{
    for (size_t i = 0; i < m_vecColumnIds.size(); ++i)
        if (m_vecColumnIds[i] == columnId)
            return int(i);
    return -1;
}

void CHeaderCtrlVrk::ClearSortArrow()
{
    if (m_nArrowSection < 0)
        return;
    m_nArrowSection = -1;
    viewport()->update();
}

void CHeaderCtrlVrk::SetSortArrow(int logicalIndex, bool descending)
{
    m_nArrowSection = logicalIndex;
    m_bArrowDown = descending;
    viewport()->update();
}

void CHeaderCtrlVrk::ShowFilterBar(bool show)
{
    if (m_bFilterBar == show)
        return;
    m_bFilterBar = show;
    updateGeometry();
    PlaceFilterEdits();
    viewport()->update();
}

void CHeaderCtrlVrk::ClearAllFilters()
{
    // An edit may hold text that has not reached the map yet, so the map is told whether any had
    // some. Clearing the edits applies nothing by itself, and the owner gets a single notification
    // instead of one per column.
    bool editHadText = false;
    for (CFilterEdit* edit : m_vecEdits)
    {
        if (!edit->text().isEmpty())
            editHadText = true;
        edit->clear();
    }
    if (m_filters.ClearAllFilters(editHadText))
        NotifyFilterChange();
}

void CHeaderCtrlVrk::NotifyFilterChange()
{
    SendToOwner(HDN_FILTERCHANGE, -1);
}

CFilterEdit* CHeaderCtrlVrk::GetFilterEdit(int logicalIndex) const
{
    if (logicalIndex < 0 || logicalIndex >= int(m_vecEdits.size()))
        return nullptr;
    return m_vecEdits[size_t(logicalIndex)];
}

void CHeaderCtrlVrk::EditFilter(int visualIndex)
{
    if (!m_bFilterBar)
        return;
    // Takes a visual position and converts it, while the edits are stored by logical index. A
    // position outside the header converts to -1 and finds no edit.
    CFilterEdit* edit = GetFilterEdit(logicalIndex(visualIndex));
    if (!edit)
        return;
    m_nFilterItem = visualIndex;
    edit->setFocus(Qt::TabFocusReason);
    edit->home(false);
}

void CHeaderCtrlVrk::MoveFilterEditing(int fromLogical, bool backwards)
{
    // Works on visual positions, so Tab follows the columns as the user sees them after they were
    // moved. A negative result means there is no filter to go to.
    const int next = CHeaderFilters::NextFilterItem(visualIndex(fromLogical), count(), backwards);
    if (next >= 0)
        EditFilter(next);
}

void CHeaderCtrlVrk::OpenFilterMenu(CFilterEdit* edit, const QPoint& globalPos)
{
    const size_t popup = edit->ColumnId() == CHeaderFilters::kExtensionColumnId ? 2 : 0;
    // The menu can stay open while SetColumnIds deletes the edits; the guarded pointer then turns
    // null and the command is dropped.
    QPointer<CFilterEdit> target(edit);
    OpenComboEditMenu(
        m_filterMenu, popup, this,
        [target](UINT nID)
        {
            if (!target)
                return;
            // A command that stands for a list of extensions replaces the whole text and is
            // applied by SetFilterText. Other commands edit the text in place, so a successful one
            // has to be applied here.
            WString fill = FilterMenuExtensions(nID);
            if (!fill.empty())
            {
                target->SetFilterText(fill);
                return;
            }
            if (RunComboEditCommand(target, nID))
                target->ApplyFilterText();
        },
        kSource, globalPos);
}

void CHeaderCtrlVrk::OpenColumnMenu(const QPoint& globalPos)
{
    CWnd* owner = GetOwner();
    CWnd* view = owner ? owner->GetParent() : nullptr;
    if (!view)
    {
        ReportAssertion(u"pWnd != 0", kSource, __LINE__);
        return;
    }
    // The view answers through the message's result, a pointer to its display structure. With 0
    // there is nothing to list and no menu opens.
    NMPAYLOAD nm = MakeNotify(view->m_hWnd, 0, NM_GETDISPLAYSTRUCTURE);
    auto* display =
        reinterpret_cast<CDataDisplay4Base*>(view->SendMessage(WM_NOTIFY, 1, LPARAM(&nm)));
    if (!display)
        return;
    const ColumnMap columns = display->GetColumns();
    // Collects the ids of the sections on show, from which BuildColumnMenu works out the check
    // marks.
    std::set<int32_t> shown;
    for (int logical = 0; logical < count(); ++logical)
        if (!isSectionHidden(logical))
            shown.insert(GetColumnId(logical));
    const auto items = BuildColumnMenu(columns, shown, m_bAddColumnMenu);
    // The menu deletes itself on closing, which also empties the guarded pointer, so closing an
    // open one here leaves nothing to free.
    if (m_columnMenu)
        m_columnMenu->close();
    m_columnMenu = new QMenu(this);
    m_columnMenu->setAttribute(Qt::WA_DeleteOnClose);
    // popup returns at once and the choice comes later, so the action keeps copies of the window
    // handle and command, not references to locals.
    const HWND target = view->m_hWnd;
    for (const ColumnMenuItem& item : items)
    {
        if (item.bSeparator)
        {
            m_columnMenu->addSeparator();
            continue;
        }
        QAction* action = m_columnMenu->addAction(QString::fromStdU16String(item.strText));
        action->setCheckable(true);
        action->setChecked(item.bChecked);
        const UINT command = item.nCommand;
        connect(action, &QAction::triggered, this,
                [target, command] { ::SendMessage(target, WM_COMMAND, command); });
    }
    m_columnMenu->popup(globalPos);
}

int CHeaderCtrlVrk::CaptionHeight() const
{
    // Asks the base class on purpose: this class's own sizeHint adds the filter row, which would
    // push the edits down by a row.
    return QHeaderView::sizeHint().height();
}

QSize CHeaderCtrlVrk::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (m_bFilterBar)
        size.setHeight(size.height() + fontMetrics().height() + 6);
    return size;
}

QSize CHeaderCtrlVrk::minimumSizeHint() const
{
    return QSize(QHeaderView::minimumSizeHint().width(), sizeHint().height());
}

void CHeaderCtrlVrk::PlaceFilterEdits()
{
    const int top = CaptionHeight();
    const int height = viewport()->height() - top;
    for (size_t i = 0; i < m_vecEdits.size(); ++i)
    {
        const int logical = int(i);
        // There can be more edits than sections for a moment, as a model reset comes before
        // SetColumnIds; the extra ones are hidden.
        const bool show = m_bFilterBar && logical < count() && !isSectionHidden(logical) &&
                          height > 0;
        m_vecEdits[i]->setVisible(show);
        m_vecButtons[i]->setVisible(show);
        if (!show)
            continue;
        const int x = sectionViewportPosition(logical);
        const int width = sectionSize(logical);
        // In a narrow column the button takes at most half. A section 100 wide at x = 0 gets an
        // edit at 1 to 84 and a button at 85 to 98; one 20 wide gets a button of 10.
        const int button = std::min(kFilterButtonWidth, width / 2);
        m_vecEdits[i]->setGeometry(x + 1, top + 1, width - button - 2, height - 2);
        m_vecButtons[i]->setGeometry(x + width - button - 1, top + 1, button, height - 2);
    }
}

void CHeaderCtrlVrk::ClampSection(int logicalIndex)
{
    const int width = sectionSize(logicalIndex);
    const int clamped = CHeaderFilters::ClampColumnWidth(width);
    // Resizing only on a difference avoids a needless sectionResized signal.
    if (clamped != width)
        resizeSection(logicalIndex, clamped);
}

void CHeaderCtrlVrk::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QRect caption = rect;
    if (m_bFilterBar)
    {
        // The base draws into the caption band alone; left with the full rectangle, it would
        // centre the title over the filter row as well.
        caption.setHeight(CaptionHeight());
        painter->fillRect(QRect(rect.left(), caption.bottom() + 1, rect.width(),
                                rect.height() - caption.height()),
                          palette().base());
    }
    // The style's header drawing puts back the clip it found, and a painter
    // without a clip of its own reports an empty one: without the save,
    // everything drawn after it (the arrow) would be clipped away.
    painter->save();
    QHeaderView::paintSection(painter, caption, logicalIndex);
    painter->restore();
    if (logicalIndex != m_nArrowSection)
        return;
    // The arrow sits at the right of the caption: down for a descending
    // sort, up for an ascending one.
    const int size = 4;
    // With size 4 the triangle is 8 wide and 4 high. A caption whose right edge is 99 puts its
    // centre at 89 and its corners at 85 and 93.
    const QPointF centre(caption.right() - 10, caption.center().y() + 0.5);
    QPainterPath path;
    if (m_bArrowDown)
    {
        path.moveTo(centre.x() - size, centre.y() - size / 2.0);
        path.lineTo(centre.x() + size, centre.y() - size / 2.0);
        path.lineTo(centre.x(), centre.y() + size / 2.0);
    }
    else
    {
        path.moveTo(centre.x() - size, centre.y() + size / 2.0);
        path.lineTo(centre.x() + size, centre.y() + size / 2.0);
        path.lineTo(centre.x(), centre.y() - size / 2.0);
    }
    path.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, palette().text());
    painter->restore();
}

void CHeaderCtrlVrk::resizeEvent(QResizeEvent* e)
{
    QHeaderView::resizeEvent(e);
    PlaceFilterEdits();
}

void CHeaderCtrlVrk::scrollContentsBy(int dx, int dy)
{
    QHeaderView::scrollContentsBy(dx, dy);
    PlaceFilterEdits();
}

void CHeaderCtrlVrk::SetScrollOffset(int offset)
{
    // The offset is set from outside and not by the header's own scrolling, so the edits are moved
    // here.
    setOffset(offset);
    PlaceFilterEdits();
}

void CHeaderCtrlVrk::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton)
    {
        OpenColumnMenu(e->globalPosition().toPoint());
        e->accept();
        return;
    }
    // Forgets resizes made by code, so that the release sees only those of this drag.
    m_bTracking = false;
    // A press in the filter row is no start of a drag. The list answers this notification by
    // taking the focus, which makes a focused filter edit apply its text.
    if (e->button() == Qt::LeftButton && e->position().y() < CaptionHeight())
        SendToOwner(HDN_BEGINDRAG, logicalIndexAt(e->position().toPoint()));
    QHeaderView::mousePressEvent(e);
}

void CHeaderCtrlVrk::mouseReleaseEvent(QMouseEvent* e)
{
    QHeaderView::mouseReleaseEvent(e);
    if (!m_bTracking)
        return;
    m_bTracking = false;
    // Widths are clamped after the drag, when the mouse no longer works against it. Hidden
    // sections report width 0 and are skipped, as clamping would replace the width they get back
    // when shown.
    for (int logical = 0; logical < count(); ++logical)
        if (!isSectionHidden(logical))
            ClampSection(logical);
    SendToOwner(HDN_ENDTRACK, -1);
}
