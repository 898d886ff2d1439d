// The panel's clipboard, drag and drop: its rows go out as file lists, file
// lists pasted or dropped onto it are copied into its folder by a copy job.
// The rules live in filemanager/operations/PanelClipboard.h; here the panel
// hands over its rows and its location and talks to Qt.
#include "base/DropFiles.h"
#include "base/LogManager.h"
#include "filemanager/operations/PanelClipboard.h"
#include "filemanager/operations/PathsListProcessor.h"
#include "filemanager/lists/ui/ListViews.h"
#include "filemanager/panel/ViewPicturesList.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/UiHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>

namespace
{
constexpr const char* kGnomeCopiedFiles = "x-special/gnome-copied-files";
// "Copy path(s)" takes at most this many paths.
constexpr size_t kCopyPathsLimit = 100;

// The files as other programs take them.
QMimeData* MakeFilesMimeData(const std::vector<WString>& paths)
{
    DropFilesBuilder builder;
    for (const WString& path : paths)
        builder.Add(path);
    builder.Build();
    auto* data = new QMimeData;
    const std::string& uris = builder.GetBlockText();
    data->setData(DropFilesBuilder::MimeType, QByteArray(uris.data(), qsizetype(uris.size())));
    const std::string gnome = MakeGnomeCopiedFiles(uris);
    data->setData(kGnomeCopiedFiles, QByteArray(gnome.data(), qsizetype(gnome.size())));
    return data;
}

bool HasFiles(const QMimeData* data)
{
    return data && (data->hasFormat(DropFilesBuilder::MimeType) || data->hasFormat(kGnomeCopiedFiles));
}

std::string_view Bytes(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// The line edit that has the keyboard focus: a plain one, or the edit of
// an editable combo box.
QLineEdit* FocusedEdit()
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->isEditable())
        return combo->lineEdit();
    return nullptr;
}
} // namespace

void CViewPicturesList::GetSelectionPathsText(const SelectedBlocks& blocks, WString& text,
                                              size_t limit)
{
    ::GetSelectionPathsText(blocks, GetDisplayStructure(), text, limit);
}

bool CViewPicturesList::CopyFilesToClipboard()
{
    std::vector<WString> paths;
    const int32_t focused = m_pShellList ? m_pShellList->GetFocusedItem() : -1;
    if (!CollectDropFilePaths(GetSelectedBlocks(), focused, GetDisplayStructure(), paths))
    {
        // More rows than a file list carries: the clipboard keeps what it had.
        ReportAssertion(u"0", u"ViewPicturesList", __LINE__);
        return false;
    }
    QGuiApplication::clipboard()->setMimeData(MakeFilesMimeData(paths));
    return true;
}

bool CViewPicturesList::DropDataObject(const QMimeData* data)
{
    if (!data)
        return false;
    std::vector<WString> paths;
    if (data->hasFormat(DropFilesBuilder::MimeType))
        paths = ParseUriList(Bytes(data->data(DropFilesBuilder::MimeType)));
    else if (data->hasFormat(kGnomeCopiedFiles))
        paths = ParseGnomeCopiedFiles(Bytes(data->data(kGnomeCopiedFiles)));
    else
        return false;
    return DropFiles(paths);
}

bool CViewPicturesList::DropFiles(const std::vector<WString>& paths)
{
    CDataDisplay4Shell* model = GetDisplayStructure();
    const WString location = model ? GetModelLocation(*model) : WString();
    const std::vector<WString> taken = PathsToDropInto(location, paths);
    if (taken.empty())
        return false;
    SetDocumentJobId(StartDropCopy(CThreadsManager::GetInstance(), location, taken, m_hWnd));
    return true;
}

void CViewPicturesList::OnEditCopy()
{
    if (m_pShellList && m_pShellList->HasListFocus())
        CopyFilesToClipboard();
    else if (QLineEdit* edit = FocusedEdit())
        edit->copy();
}

void CViewPicturesList::OnEditCut()
{
    // Nothing is marked for moving: a cut of files copies them.
    if (m_pShellList && m_pShellList->HasListFocus())
        CopyFilesToClipboard();
    else if (QLineEdit* edit = FocusedEdit())
        edit->cut();
}

void CViewPicturesList::OnEditPaste()
{
    if (m_pShellList && m_pShellList->HasListFocus())
        DropDataObject(QGuiApplication::clipboard()->mimeData());
    else if (QLineEdit* edit = FocusedEdit())
        edit->paste();
}

void CViewPicturesList::OnCopyPaths()
{
    WString text;
    GetSelectionPathsText(GetSelectedBlocks(false), text, kCopyPathsLimit);
    if (!text.empty())
        SetClipboardText(text);
}

void CViewPicturesList::OnUpdateEditCopy(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(QApplication::focusWidget() != nullptr);
}

void CViewPicturesList::OnUpdateEditCut(CCmdUI* pCmdUI)
{
    OnUpdateEditCopy(pCmdUI);
}

void CViewPicturesList::OnUpdateEditPaste(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(QApplication::focusWidget() != nullptr);
}

void CViewPicturesList::OnBeginDrag()
{
    std::vector<WString> paths;
    const int32_t focused = m_pShellList ? m_pShellList->GetFocusedItem() : -1;
    if (!CollectDropFilePaths(GetSelectedBlocks(), focused, GetDisplayStructure(), paths) ||
        paths.empty())
        return;
    QDrag drag(this);
    drag.setMimeData(MakeFilesMimeData(paths));
    // Whatever the target did with the files is its own business.
    if (m_seams.runDrag)
        m_seams.runDrag(drag);
    else
        drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void CViewPicturesList::InstallDropTarget()
{
    if (!m_pShellList)
        return;
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_pShellList->GetTableView()),
          static_cast<QAbstractItemView*>(m_pShellList->GetItemView())})
        if (view)
        {
            view->setAcceptDrops(true);
            view->viewport()->setAcceptDrops(true);
            view->viewport()->installEventFilter(this);
        }
}

bool CViewPicturesList::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type())
    {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!HasFiles(drag->mimeData()))
        {
            drag->ignore();
            return true;
        }
        // Move is offered unless Ctrl is held; a drop copies either way.
        drag->setDropAction((drag->modifiers() & Qt::ControlModifier) ? Qt::CopyAction
                                                                       : Qt::MoveAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop:
    {
        auto* drop = static_cast<QDropEvent*>(event);
        if (DropDataObject(drop->mimeData()))
        {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        }
        else
        {
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
        }
        return true;
    }
    default:
        break;
    }
    return CView::eventFilter(watched, event);
}
