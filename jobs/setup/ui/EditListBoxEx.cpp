/*
 * Shows a list of strings that can be added, edited in place, moved and deleted, with an optional
 * toolbar above. EditItem lays a CEditListItem over a row, one at a time, and the editor reports
 * its end once through OnEditEnded, which keeps or drops the text. Selections by mouse or arrow
 * key pass from EditList through a callback to NotifySelChange, which tells the owner window.
 * Initialize finds that owner and shows the toolbar, so it has to follow SetListEditStyle and
 * precede the first selection by the user.
 */
#include "jobs/setup/ui/EditListBoxEx.h"

#include "app/core/AppStringTable.h"
#include "base/LogManager.h"
#include "jobs/setup/ui/SetupFileDialogs.h"
#include "jobs/setup/ui/SetupIcons.h"
#include "mainframe/ui/UiText.h"
#include "platform/Ids.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CEditListBoxEx, CWnd)

namespace
{
// The list window: the kit's keys and mouse around Qt's own list.
class EditList : public QListWidget
{
public:
    explicit EditList(QWidget* pParent) : QListWidget(pParent) {}

    // Both callbacks may stay empty, as each is tested before the call; the CEditListBoxEx
    // constructor fills them.
    std::function<void()> onUserSelect;
    std::function<void()> onDoubleClick;

protected:
    void mousePressEvent(QMouseEvent* pEvent) override
    {
        // Qt's handler goes first so that the selection has already moved when the callback asks
        // for it.
        QListWidget::mousePressEvent(pEvent);
        if (pEvent->button() == Qt::LeftButton && onUserSelect)
            onUserSelect();
    }
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override
    {
        QListWidget::mouseDoubleClickEvent(pEvent);
        if (pEvent->button() == Qt::LeftButton && onDoubleClick)
            onDoubleClick();
    }
    void keyPressEvent(QKeyEvent* pEvent) override
    {
        const int count = this->count();
        switch (pEvent->key())
        {
        case Qt::Key_Up:
        case Qt::Key_Down:
        {
            if (count == 0)
                return;
            // The arrows wrap around. With 3 entries, Up on row 0 goes to row 2 and Down on row 2
            // goes to row 0. No current row (-1) counts as row 0, so Down then lands on row 1. The
            // empty list had to be ruled out above, or Up would ask for row -1.
            const int caret = currentRow() < 0 ? 0 : currentRow();
            const int next = pEvent->key() == Qt::Key_Up ? (caret == 0 ? count - 1 : caret - 1)
                                                         : (caret >= count - 1 ? 0 : caret + 1);
            setCurrentRow(next);
            if (onUserSelect)
                onUserSelect();
            return;
        }
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Left:
        case Qt::Key_Right:
            // The list moves the selection with the arrows above only.
            return;
        default:
            QListWidget::keyPressEvent(pEvent);
        }
    }
};
} // namespace

// ------------------------------------------------------------ item editor

CEditListItem::CEditListItem(CEditListBoxEx* pList, int row, bool bNewItem, UINT style,
                             const WString& browseTitle, const WString& browseFilter)
    : QWidget(pList->GetList()->viewport()), m_pList(pList), m_nRow(row), m_bNewItem(bNewItem),
      m_nStyle(style), m_strTitle(browseTitle), m_strFilter(browseFilter)
{
    setObjectName(QStringLiteral("EditListItem"));
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pEdit = new QLineEdit(this);
    m_pEdit->setText(Q(pList->GetText(row)));
    layout->addWidget(m_pEdit, 1);
    // Either style bit brings the browse button. If both are set, the click handler tests the
    // folder bit first, so a folder is chosen.
    if (style & (LBS_XT_CHOOSEDIR | LBS_XT_CHOOSEFILE))
    {
        m_pBrowse = new QToolButton(this);
        m_pBrowse->setObjectName(QStringLiteral("BrowseButton"));
        m_pBrowse->setText(QStringLiteral("..."));
        // Were the button to take the focus, the line edit's focus-out would commit the entry
        // before the click could open the file dialog.
        m_pBrowse->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(m_pBrowse);
        QObject::connect(m_pBrowse, &QToolButton::clicked, this,
                         [this]
                         {
                             if (m_nStyle & LBS_XT_CHOOSEDIR)
                                 ChooseDirectory();
                             else
                                 ChooseFile();
                         });
    }
    m_pEdit->installEventFilter(this);
    // A click on the browse button keeps the focus in the editor.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(m_pEdit);
    // visualItemRect answers in viewport coordinates and the editor is a child of the viewport, so
    // the rectangle goes to setGeometry without conversion.
    QListWidget* list = pList->GetList();
    // Over the entry's row, narrowed by 2 pixels at the sides and 2 taller
    // above and below.
    QRect rect = list->visualItemRect(list->item(row)).adjusted(2, -2, -2, 2);
    // A row at (0, 40) sized 200 by 18 becomes (2, 38) sized 196 by 22. If the line edit wants 24,
    // the height grows to 24 downwards, and in a viewport 300 wide the width is raised to 296.
    rect.setHeight(std::max(rect.height(), m_pEdit->sizeHint().height()));
    rect.setWidth(std::max(rect.width(), list->viewport()->width() - 4));
    setGeometry(rect);
    // A child created after its parent is on screen stays hidden until shown, and it must be
    // visible to take the focus.
    show();
    m_pEdit->setFocus();
    m_pEdit->selectAll();
}

CEditListItem::~CEditListItem() = default;

void CEditListItem::ChooseDirectory()
{
    Browse(FileDialogRequest::Folder,
           CAppStringTable::GetInstance().GetString(283, u"IDS_SELECT_DIRECTORY"), WString());
}

void CEditListItem::ChooseFile()
{
    Browse(FileDialogRequest::Open, m_strTitle, m_strFilter);
}

void CEditListItem::Browse(int kind, const WString& title, const WString& filter)
{
    // While this is set, eventFilter ignores the focus lost to the file dialog; otherwise opening
    // it would commit and end the editor. It is cleared only after the chosen text is in place.
    m_bBrowsing = true;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind(kind);
    request.parent = m_pList;
    request.title = title;
    request.filter = filter;
    // The whole text, however long, is where the dialog starts.
    request.initial = m_pEdit->text().toStdU16String();
    WString chosen;
    if (GetSetupFileDialogs().Ask(request, chosen))
        m_pEdit->setText(Q(chosen));
    m_bBrowsing = false;
    m_pEdit->setFocus();
}

void CEditListItem::Commit()
{
    // Ending the editor can come back here: OnEditEnded gives the focus to the list, and the
    // focus-out that follows calls Commit through eventFilter. The flag is set before that call,
    // so the second pass returns at once, and a cancelled edit is not committed on the way out.
    if (m_bDone)
        return;
    m_bDone = true;
    m_pList->OnEditEnded(this, true);
    hide();
    // Deferred because this can run inside the event filter of the editor's own line edit, where
    // an immediate delete would destroy objects still in use.
    deleteLater();
}

void CEditListItem::Cancel()
{
    if (m_bDone)
        return;
    m_bDone = true;
    m_pList->OnEditEnded(this, false);
    hide();
    deleteLater();
}

bool CEditListItem::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched != m_pEdit)
        return false;
    if (pEvent->type() == QEvent::KeyPress)
    {
        const int key = static_cast<QKeyEvent*>(pEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
        {
            Commit();
            // True swallows the key, so Enter ends the edit without also pressing the dialog's
            // default button. Escape below is held back in the same way, or it would close the
            // dialog.
            return true;
        }
        if (key == Qt::Key_Escape)
        {
            Cancel();
            return true;
        }
    }
    else if (pEvent->type() == QEvent::FocusOut && !m_bBrowsing)
    {
        // A window that pops up (a dialog of ours) is no reason to end.
        if (static_cast<QFocusEvent*>(pEvent)->reason() != Qt::PopupFocusReason &&
            static_cast<QFocusEvent*>(pEvent)->reason() != Qt::ActiveWindowFocusReason)
            Commit();
    }
    return false;
}

// ------------------------------------------------------------ list

CEditListBoxEx::CEditListBoxEx(QWidget* pParent) : QWidget(pParent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pToolBar = new QWidget(this);
    m_pToolBar->setObjectName(QStringLiteral("EditListToolBar"));
    auto* bar = new QHBoxLayout(m_pToolBar);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(1);
    m_pCaption = new QLabel(m_pToolBar);
    bar->addWidget(m_pCaption, 1);
    // The position in this array is also the picture's number in the strip and the case in the
    // click handler, so the three must be changed together.
    const char* names[] = {"NewButton", "DeleteButton", "UpButton", "DownButton"};
    for (int i = 0; i < 4; ++i)
    {
        auto* button = new QToolButton(m_pToolBar);
        button->setObjectName(QString::fromLatin1(names[i]));
        button->setIcon(GetSetupIcon(IDB_EDIT_LIST_TOOLBAR, i));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(button);
        QObject::connect(button, &QToolButton::clicked, this,
                         [this, i]
                         {
                             switch (i)
                             {
                             case 0:
                                 EditItem(true);
                                 break;
                             case 1:
                                 DeleteSelected();
                                 break;
                             case 2:
                                 MoveItem(-1);
                                 break;
                             default:
                                 MoveItem(1);
                             }
                         });
    }
    m_pToolBar->hide();
    layout->addWidget(m_pToolBar);

    auto* list = new EditList(this);
    list->setObjectName(QStringLiteral("EditList"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformItemSizes(true);
    list->onUserSelect = [this] { NotifySelChange(); };
    list->onDoubleClick = [this] { EditItem(false); };
    m_pList = list;
    layout->addWidget(m_pList, 1);
    setFocusProxy(m_pList);
}

CEditListBoxEx::~CEditListBoxEx()
{
    ReleaseHandle();
}

void CEditListBoxEx::Initialize()
{
    // NotifySelChange asserts on this owner, so Initialize must run, with a parent in place,
    // before the user can select anything.
    m_pOwner = CWnd::FromWidgetOrAncestor(parentWidget());
    if (m_nStyle & LBS_XT_NOTOOLBAR)
    {
        m_pToolBar->hide();
        return;
    }
    m_pCaption->setText(Q(m_strCaption));
    m_pToolBar->show();
}

void CEditListBoxEx::SetListEditStyle(const WString& browseTitle, UINT style)
{
    m_strBrowseTitle = browseTitle;
    m_nStyle = style;
    // Takes effect at once only for hiding. Dropping the bit later does not bring the toolbar
    // back; Initialize does that.
    if (style & LBS_XT_NOTOOLBAR)
        m_pToolBar->hide();
}

int CEditListBoxEx::GetCount() const
{
    return m_pList->count();
}

WString CEditListBoxEx::GetText(int row) const
{
    // A row out of range gives a null item and so an empty string, which callers cannot tell from
    // an empty entry.
    const QListWidgetItem* item = m_pList->item(row);
    return item ? item->text().toStdU16String() : WString();
}

std::vector<WString> CEditListBoxEx::GetStrings() const
{
    std::vector<WString> strings;
    strings.reserve(size_t(m_pList->count()));
    for (int i = 0; i < m_pList->count(); ++i)
        strings.push_back(m_pList->item(i)->text().toStdU16String());
    return strings;
}

int CEditListBoxEx::AddString(const WString& text)
{
    m_pList->addItem(Q(text));
    return m_pList->count() - 1;
}

void CEditListBoxEx::AddStrings(const std::vector<WString>& texts)
{
    QStringList list;
    list.reserve(qsizetype(texts.size()));
    for (const WString& text : texts)
        list.append(Q(text));
    m_pList->addItems(list);
}

void CEditListBoxEx::SetText(int row, const WString& text)
{
    if (QListWidgetItem* item = m_pList->item(row))
        item->setText(Q(text));
}

void CEditListBoxEx::DeleteString(int row)
{
    // takeItem hands the item over to the caller, hence the delete. For a row out of range it
    // returns null, and the delete does nothing.
    delete m_pList->takeItem(row);
}

void CEditListBoxEx::ResetContent()
{
    // The editor remembers a row number, so it is ended while the rows still exist. Through
    // OnEditEnded this also removes the row of an unfinished new entry and resets m_pEditor.
    if (m_pEditor)
        m_pEditor->Cancel();
    m_pList->clear();
}

int CEditListBoxEx::GetCurSel() const
{
    const QListWidgetItem* item = m_pList->currentItem();
    // Qt can have a current item that is not selected; that case answers -1, the same as no item.
    return item && item->isSelected() ? m_pList->row(item) : -1;
}

void CEditListBoxEx::SetCurSel(int row)
{
    if (row < 0 || row >= m_pList->count())
    {
        m_pList->clearSelection();
        m_pList->setCurrentRow(-1);
        return;
    }
    m_pList->setCurrentRow(row);
}

void CEditListBoxEx::EditItem(bool bNewItem)
{
    if (!m_bEditEnabled || m_pEditor)
        return;
    const int count = GetCount();
    int selected = GetCurSel();
    if (uint32_t(count) >= m_nMaxItems)
    {
        // Full: no new entry, but the selected one may still change.
        if (bNewItem || selected < 0)
            return;
    }
    // With nothing selected, a request to edit becomes a request to add, so a double click in an
    // empty list starts a new entry.
    bool isNew = bNewItem || selected < 0;
    int row = selected;
    if (isNew)
    {
        // The empty row gives the editor something to lie over. OnEditEnded deletes it again if
        // the user cancels or types nothing.
        row = AddString(WString());
        SetCurSel(row);
    }
    else if (row >= count)
    {
        SetCurSel(-1);
        return;
    }
    // Scrolling comes first because the editor's constructor takes its position from the row's
    // place on screen.
    m_pList->scrollToItem(m_pList->item(row));
    m_pEditor = new CEditListItem(this, row, isNew, m_nStyle, m_strBrowseTitle, m_strBrowseFilter);
}

void CEditListBoxEx::OnEditEnded(CEditListItem* pEditor, bool bKeep)
{
    const int row = pEditor->GetRow();
    const WString text = pEditor->GetEdit()->text().toStdU16String();
    // Enter on a new entry left empty deletes the row, just as cancelling does. An existing entry
    // that was emptied and committed stays as an empty string, and a cancelled one keeps its old
    // text.
    if (bKeep && !(pEditor->IsNewItem() && text.empty()))
        SetText(row, text);
    else if (pEditor->IsNewItem())
        DeleteString(row);
    // Reset before the focus moves, so EditItem can open another editor from here on; the old one
    // deletes itself later.
    m_pEditor = nullptr;
    m_pList->setFocus();
}

void CEditListBoxEx::MoveItem(int delta)
{
    const int row = GetCurSel();
    // The row needs its own test below: with no selection, -1 + 1 gives target 0, which looks
    // valid.
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= GetCount())
        return;
    // The target holds for the list after the removal. Moving row 1 of A B C down leaves A C, and
    // inserting B at 2 gives A C B.
    QListWidgetItem* item = m_pList->takeItem(row);
    m_pList->insertItem(target, item);
    SetCurSel(target);
}

void CEditListBoxEx::DeleteSelected()
{
    const int row = GetCurSel();
    if (row < 0)
        return;
    DeleteString(row);
    // Selects the entry that moved up into the gap, or the new last one: deleting row 2 of 3 gives
    // min(2, 1) = 1. Deleting the only entry gives -1, which clears the selection.
    SetCurSel(std::min(row, GetCount() - 1));
}

void CEditListBoxEx::NotifySelChange()
{
    // The message has the form of a Win32 list box notification: control id in the low word,
    // LBN_SELCHANGE in the high word, window handle in LPARAM. SetCurSel does not come through
    // here, so moving or deleting an entry sends no notice to the owner.
    CWnd* pOwner = m_pOwner;
    VARKEL_ASSERT(pOwner);
    if (pOwner)
        ::SendMessage(pOwner->m_hWnd, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), LBN_SELCHANGE),
                      LPARAM(m_hWnd));
}
