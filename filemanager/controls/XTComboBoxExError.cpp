#include "filemanager/controls/XTComboBoxExError.h"

#include "base/FolderText.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "filemanager/controls/ComboEditing.h"
#include "platform/Ids.h"
#include "platform/ui/DropTextTarget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

namespace
{
const WChar kSource[] = u"XTComboBoxExError";
}

СXTComboBoxExError::СXTComboBoxExError(QWidget* pParent) : QComboBox(pParent)
{
    setEditable(true);
    // Enter sends the text away; it never adds an item by itself.
    setInsertPolicy(QComboBox::NoInsert);
    // Keys reach the combo when it has the focus and the edit when it is
    // addressed itself; drops land on either: both are watched.
    lineEdit()->installEventFilter(this);
    installEventFilter(this);
}

СXTComboBoxExError::~СXTComboBoxExError()
{
    ReleaseHandle();
}

bool СXTComboBoxExError::Create(CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    if (!CWnd::Create(pParentWnd, nID, pContext))
        return false;
    if (m_bDropTarget)
        ReportAssertion(u"m_pDropTarget == 0", kSource, __LINE__);
    m_bDropTarget = true;
    setAcceptDrops(true);
    return true;
}

LRESULT СXTComboBoxExError::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
    {
        m_bDropTarget = false;
        setAcceptDrops(false);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void СXTComboBoxExError::FocusMainWindow()
{
    if (CWnd* main = CWnd::FromHandle(GetMainWindowHandle()))
        main->SetFocus();
}

void СXTComboBoxExError::OnEnter()
{
    const HWND main = GetMainWindowHandle();
    WString text = currentText().toStdU16String();
    if (m_nPathMode)
    {
        NormalizeFolderList(text);
        NMPAYLOAD list = MakeNotify(m_hWnd, 0, NM_SET_PROJECT_PATH, text);
        ::SendMessage(main, list);
        NMPAYLOAD changed = MakeNotify(m_hWnd, 0, NM_FOLDER_CHANGED, WPARAM(1));
        ::SendMessage(main, changed);
    }
    else
    {
        Trim(text);
        NMPAYLOAD search = MakeNotify(m_hWnd, 0, NM_SEARCH_TEXT, text);
        ::SendMessage(main, search);
    }
}

void СXTComboBoxExError::OnContextCommand(UINT nID)
{
    // Its popups hold the edit commands and, in the path box, the fixed
    // drives; Cut, Copy and Paste work as they do everywhere else.
    if (RunComboEditCommand(lineEdit(), nID))
        lineEdit()->setFocus();
}

void СXTComboBoxExError::OpenContextMenu(const QPoint& globalPos)
{
    OpenComboEditMenu(
        m_pMenu, m_nPathMode, this, [this](UINT nID) { OnContextCommand(nID); }, kSource,
        globalPos);
}

bool СXTComboBoxExError::OnDrop(QEvent* pEvent)
{
    // The same drop rules as every edit box: files give their paths joined
    // with ';', text itself; addresses are refused.
    CDropTextTarget target(this);
    if (pEvent->type() == QEvent::Drop)
    {
        // The drag was weighed when it entered; a drop weighs it again.
        QDragEnterEvent enter(static_cast<QDropEvent*>(pEvent)->position().toPoint(),
                              static_cast<QDropEvent*>(pEvent)->possibleActions(),
                              static_cast<QDropEvent*>(pEvent)->mimeData(),
                              static_cast<QDropEvent*>(pEvent)->buttons(),
                              static_cast<QDropEvent*>(pEvent)->modifiers());
        target.HandleEvent(&enter);
    }
    return target.HandleEvent(pEvent);
}

bool СXTComboBoxExError::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched != lineEdit() && pWatched != this)
        return QComboBox::eventFilter(pWatched, pEvent);
    switch (pEvent->type())
    {
    case QEvent::ShortcutOverride:
        if (HandleEditShortcut(lineEdit(), pEvent))
            return true;
        // Esc is also a window shortcut, which may take the key before the
        // edit sees it: the focus moves here already (moving it twice does
        // no harm).
        if (static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Escape && GetMainWindowHandle())
            FocusMainWindow();
        break;
    case QEvent::KeyPress:
    {
        if (HandleEditShortcut(lineEdit(), pEvent))
            return true;
        if (!GetMainWindowHandle())
            break;
        const int key = static_cast<QKeyEvent*>(pEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
        {
            QPointer<СXTComboBoxExError> self(this);
            OnEnter();
            if (!self)
                return true;
            // The focus leaves the box for the main window, unless what the
            // text started took it already (the find pane opening).
            QWidget* focus = QApplication::focusWidget();
            if (!focus || focus == this || isAncestorOf(focus))
                FocusMainWindow();
            // Taken when the edit has it: the edit would leave the key to
            // the combo, which would run the command a second time.
            if (pWatched == lineEdit())
                return true;
        }
        else if (key == Qt::Key_Escape)
            FocusMainWindow();
        else if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        {
            // Taken here: the toolkit's own Tab would move the focus on
            // from the main window at once.
            FocusMainWindow();
            return true;
        }
        break;
    }
    case QEvent::ContextMenu:
        OpenContextMenu(static_cast<QContextMenuEvent*>(pEvent)->globalPos());
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (m_bDropTarget)
            return OnDrop(pEvent);
        break;
    default:
        break;
    }
    return QComboBox::eventFilter(pWatched, pEvent);
}
