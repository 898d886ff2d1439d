/*
 * Registers the program's document templates and opens, activates, saves and refreshes the
 * documents made from them. AddVarkelDocTemplates fills the list that GetTemplateAt indexes, so
 * the table's order and the position constants have to agree. Viewer and editor share
 * OpenViewerTemplate, which looks for an open document, turns special items away, and leaves the
 * wanted position in a shared slot before the template opens the file. Refreshes walk the
 * documents and send commands to their views.
 */
#include "app/ui/VarkelDocManager.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "base/FileQueries.h"
#include "platform/CommandIds.h"
#include "platform/FileStatus.h"
#include "platform/Ids.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/FileDialog.h"

#include <QFileDialog>
#include <QStringList>

#include <sys/stat.h>

IMPLEMENT_DYNCREATE(CVarkelDoc, CDocument)
IMPLEMENT_DYNAMIC(CVfsMultiDocTemplate, CMultiDocTemplate)
IMPLEMENT_DYNAMIC(CVarkelDocManager, CDocManager)

namespace
{
constexpr WChar kModifiedMark[] = u" *";

// Paths on Linux are their own long form.
WString ToLongPath(const WString& path)
{
    return path;
}

// What the item at the path is when it is no file a document can be made
// of, else empty. A FIFO, socket or character device has no contents to
// show or save (a read of one may never end); a block device is a volume,
// whose first bytes the viewer shows read-only. An item that cannot be
// looked at is left to the document, which says why.
WString SpecialItemKind(const WString& path)
{
    FileStatus status;
    if (path.empty() || !GetFileStatus(NativePath(path), status, true))
        return {};
    switch (status.mode & S_IFMT)
    {
    case S_IFIFO:
        return u"a FIFO (named pipe)";
    case S_IFSOCK:
        return u"a socket";
    case S_IFCHR:
        return u"a character device";
    // Regular files, folders and block devices end here and go on to be opened.
    default:
        return {};
    }
}

// Every live view of the document that is a window.
std::vector<CView*> WindowViewsOf(CDocument* doc)
{
    std::vector<CView*> views;
    // A null document gives an empty list, so callers loop over nothing and need no test of their
    // own.
    if (doc)
        for (CView* view : doc->GetViews())
            if (view && view->GetSafeHwnd())
                views.push_back(view);
    return views;
}

template <class F> void ForEachDocument(const std::vector<CDocTemplate*>& templates, F&& f)
{
    for (CDocTemplate* docTemplate : templates)
    {
        // A callback may close documents: walk a copy.
        const std::vector<CDocument*> docs = docTemplate->GetDocuments();
        for (CDocument* doc : docs)
            f(doc);
    }
}

WString TrimTrailingSlashes(WString path)
{
    // The size test keeps the root: "/" stays "/", "/home/u//" becomes "/home/u", and an empty
    // path stays empty.
    while (path.size() > 1 && (path.back() == u'/' || path.back() == u'\\'))
        path.pop_back();
    return path;
}
} // namespace

// Takes an old mark off before adding one, so repeated calls never stack marks: "a.txt *" gives
// "a.txt *" when modified and "a.txt" when not.
WString MakeModifiedTitle(const WString& title, bool modified)
{
    const size_t markLength = std::char_traits<WChar>::length(kModifiedMark);
    WString bare = title;
    if (bare.size() >= markLength &&
        bare.compare(bare.size() - markLength, markLength, kModifiedMark) == 0)
        bare.resize(bare.size() - markLength);
    return modified ? bare + kModifiedMark : bare;
}

void CVarkelDoc::SetTitle(const WString& title)
{
    // The mark comes from the document's own flag, so callers may pass a title with or without it.
    CDocument::SetTitle(MakeModifiedTitle(title, IsModified()));
}

void CVarkelDoc::SetPathName(const WString& path, bool)
{
    // Only stores the path; the second argument is ignored and the title stays as it is.
    m_strPathName = path;
}

void CVarkelDoc::SetModifiedFlag(bool bModified)
{
    // The flag has to change first, since SetTitle reads it through IsModified; the other way
    // round the title would show the previous state.
    CDocument::SetModifiedFlag(bModified);
    SetTitle(GetTitle());
}

bool CVarkelDoc::OnOpenDocument(const WChar* lpszPathName)
{
    if (!lpszPathName)
        return false;
    // Nothing is read from the file here; only the path is recorded. The base class's flag setter
    // is called directly, which skips the title rebuild of the override.
    m_strPathName = lpszPathName;
    CDocument::SetModifiedFlag(false);
    return true;
}

// Leaves the whole save to the first view that implements IViewSavesDocument. Without one, it asks
// for a path when none was given and sends the views ID_FILE_SAVE, whose non-zero answer means
// saved.
bool CVarkelDoc::DoSave(const WChar* lpszPathName, bool)
{
    WString path = lpszPathName ? WString(lpszPathName) : WString();
    // Such a view has its own file dialog and formats, and says whether it
    // wrote: a closing window must not go when the save was cancelled or
    // failed.
    for (CView* view : WindowViewsOf(this))
        if (auto* saver = dynamic_cast<IViewSavesDocument*>(view))
            return saver->SaveDocumentTo(path);
    if (path.empty())
    {
        const WString filter = CAppStringTable::GetInstance().GetString(173, u"IDS_TEXTFILESMASK");
        CFileDialog dialog(nullptr);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(ToQtNameFilters(filter).split(QStringLiteral(";;")));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().front().toStdU16String();
    }
    const WString oldPath = GetPathName();
    // Starts as "not saved", so a document without any window view reports false.
    LRESULT answer = 0;
    for (CView* view : WindowViewsOf(this))
    {
        // Still empty when the file dialog was cancelled: no view is asked and the save counts as
        // failed.
        if (path.empty())
            break;
        // The command carries no path, so the new one is put in the document first, where the view
        // can get it.
        SetPathName(path, true);
        answer = view->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    }
    // An unsuccessful save must not leave the document named after a file it was not written to.
    if (answer == 0 && !oldPath.empty())
        SetPathName(oldPath, true);
    return answer != 0;
}

void CVfsMultiDocTemplate::AddDocument(CDocument* pDoc)
{
    CMultiDocTemplate::AddDocument(pDoc);
    // Only documents that implement the interface get the handle, and they get the one held at the
    // moment they are added.
    if (auto* vfs = dynamic_cast<IVfsSourceDocument*>(pDoc))
        vfs->SetSourceWindow(m_hSourceWindow);
}

CDocTemplate* CVarkelDocManager::GetTemplateAt(int position) const
{
    // Positions outside the list give null, and the methods that open documents pass that on as
    // "nothing opened".
    if (position < 0 || size_t(position) >= m_templateList.size())
        return nullptr;
    return m_templateList[size_t(position)];
}

CDocument* CVarkelDocManager::OpenNewResultsWindow()
{
    CDocTemplate* docTemplate = GetTemplateAt(kSearchResultsTemplate);
    // A null path asks the template for a new document instead of one read from a file.
    return docTemplate ? docTemplate->OpenDocumentFile(nullptr, true) : nullptr;
}

CDocument* CVarkelDocManager::OpenNewFilesManager()
{
    // The template makes the document and its frame, and destroys the frame
    // again when the new document fails to come up.
    CDocTemplate* docTemplate = GetTemplateAt(kFilesManagerTemplate);
    return docTemplate ? docTemplate->OpenDocumentFile(nullptr, true) : nullptr;
}

CDocument* CVarkelDocManager::ActivateOpenViewerDocument(CDocTemplate* pTemplate,
                                                         const WString& path, WString& longPath)
{
    // Set before any return, because OpenViewerTemplate goes on to use it when no open document is
    // found.
    longPath = ToLongPath(path);
    if (!pTemplate)
        return nullptr;
    for (CDocument* doc : pTemplate->GetDocuments())
    {
        // Paths are compared as exact text, so "/a/b.txt" and "/a//b.txt" count as two documents.
        if (!dynamic_cast<IViewerDocument*>(doc) || doc->GetPathName() != longPath)
            continue;
        for (CView* view : WindowViewsOf(doc))
        {
            auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
            // A view outside an MDI child window ends the look at this document, and the search
            // goes on with the next.
            if (!child)
                break;
            if (CMDIFrameWnd* main = child->GetMDIFrame())
                main->MDIActivate(child);
            return doc;
        }
    }
    return nullptr;
}

CDocument* CVarkelDocManager::OpenViewerTemplate(int position, const WString& path,
                                                 ViewPosition wanted)
{
    CDocTemplate* docTemplate = GetTemplateAt(position);
    if (!docTemplate)
        return nullptr;
    WString longPath;
    if (CDocument* open = ActivateOpenViewerDocument(docTemplate, path, longPath))
        return open;
    if (const WString kind = SpecialItemKind(longPath); !kind.empty())
    {
        AfxMessageBox(u"'" + longPath + u"' is " + kind + u": it has no contents to open as a document.",
                      MB_OK | MB_ICONINFORMATION);
        return nullptr;
    }
    // A position given by the caller wins; the remembered one is looked up only when none was
    // given.
    if (wanted.IsUnset())
        CProgramOptions::GetInstance().GetViewerPosition(longPath, wanted);
    // OpenDocumentFile has no parameter for a position, so it travels through this slot. It is
    // written even when unset, so that a value left from an earlier opening does not apply to this
    // file.
    GetPendingViewerPosition() = wanted;
    return docTemplate->OpenDocumentFile(longPath.c_str(), true);
}

CDocument* CVarkelDocManager::OpenInViewer(const WString& path, ViewPosition position)
{
    return OpenViewerTemplate(kViewerTemplate, path, position);
}

CDocument* CVarkelDocManager::OpenInEditor(const WString& path, ViewPosition position)
{
    return OpenViewerTemplate(kEditorTemplate, path, position);
}

CDocument* CVarkelDocManager::OpenConsole(const WString& folder)
{
    CDocTemplate* docTemplate = GetTemplateAt(kConsoleTemplate);
    return docTemplate ? docTemplate->OpenDocumentFile(folder.c_str(), true) : nullptr;
}

CDocument* CVarkelDocManager::OpenWebBrowser()
{
    CDocTemplate* docTemplate = GetTemplateAt(kWebBrowserTemplate);
    return docTemplate ? docTemplate->OpenDocumentFile(nullptr, true) : nullptr;
}

CDocument* CVarkelDocManager::OpenWithOptionalPath(int position, const WString& file)
{
    CDocTemplate* docTemplate = GetTemplateAt(position);
    if (!docTemplate)
        return nullptr;
    const WString longPath = ToLongPath(file);
    // An empty path has to become null, or the template would try to open a file with an empty
    // name.
    return docTemplate->OpenDocumentFile(longPath.empty() ? nullptr : longPath.c_str(), true);
}

CDocument* CVarkelDocManager::OpenEmailWindow(const WString& file)
{
    return OpenWithOptionalPath(kEmailTemplate, file);
}

CDocument* CVarkelDocManager::OpenInTableViewer(const WString& file)
{
    return OpenWithOptionalPath(kTableTemplate, file);
}

void CVarkelDocManager::OnFileNew()
{
    // The template registered first decides what a new document is; AddVarkelDocTemplates puts a
    // CDocSearchResults2In1 there.
    if (!m_templateList.empty())
        m_templateList.front()->OpenDocumentFile(nullptr, true);
}

void CVarkelDocManager::OnFileOpen()
{
    auto& strings = CAppStringTable::GetInstance();
    // The stored text is only the description; the rest adds its pattern and the closing bars that
    // ToQtNameFilters expects.
    const WString filter = strings.GetString(61442, u"") + u"|*.*||";
    CWnd* main = AfxGetMainWnd();
    CFileDialog dialog(main ? main->GetWidget() : nullptr,
                       QString::fromStdU16String(strings.GetString(61440, u"")),
                       QString::fromStdU16String(GetSearchProject().GetDisplayName()));
    dialog.setObjectName(QString::fromStdU16String(GetOpenDialogObjectName()));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(ToQtNameFilters(filter).split(QStringLiteral(";;")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenInEditor(dialog.selectedFiles().front().toStdU16String(), ViewPosition());
}

bool CVarkelDocManager::SaveAllModified()
{
    // Runs before the base class deals with modified documents, and so also when that call then
    // returns false.
    if (m_recordOpenWindows)
        m_recordOpenWindows();
    return CDocManager::SaveAllModified();
}

void CVarkelDocManager::RefreshFolderViews(const WString& path)
{
    // Both sides are trimmed, so "/home/u/" also reaches a list showing "/home/u".
    const WString folder = TrimTrailingSlashes(path);
    ForEachDocument(m_templateList,
                    [&](CDocument* doc)
                    {
                        auto* results = dynamic_cast<IResultListDocument*>(doc);
                        if (!results)
                            return;
                        // One document can hold several lists; each is compared by itself, so only
                        // those showing this folder are refreshed. Lists without a folder are
                        // passed over.
                        for (const auto& list : results->GetResultLists())
                            if (!list.listedFolder.empty() &&
                                TrimTrailingSlashes(list.listedFolder) == folder)
                                NotifyCommandToDocViews(list.document, ID_VIEW_REFRESH);
                    });
}

void CVarkelDocManager::RefreshResultLists()
{
    ForEachDocument(m_templateList,
                    [](CDocument* doc)
                    {
                        // The reload function is optional, so a list that has none set is skipped.
                        if (auto* results = dynamic_cast<IResultListDocument*>(doc))
                            for (const auto& list : results->GetResultLists())
                                if (list.reloadColumnTitles)
                                    list.reloadColumnTitles();
                    });
}

void CVarkelDocManager::NotifyViewerDocuments()
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!main)
        return;
    for (CMDIChildWnd* child : main->GetChildFrames())
    {
        // Hidden child windows are left out and get no notice of the change.
        if (!child || !child->GetSafeHwnd() || !child->IsWindowVisible())
            continue;
        CDocument* doc = child->GetActiveDocument();
        if (dynamic_cast<IViewerDocument*>(doc))
            NotifyCommandToDocViews(doc, ID_BOOKMARKS_CHANGED);
    }
}

CVarkelDocManager* GetVarkelDocManager()
{
    CWinApp* app = AfxGetApp();
    // Null before there is an application, or when its manager is of another class, so callers
    // have to test the result.
    return app ? dynamic_cast<CVarkelDocManager*>(app->m_pDocManager) : nullptr;
}

void AddVarkelDocTemplates(CDocManager& manager)
{
    struct Classes
    {
        const char* document;
        const char* frame;
        const char* view;
    };
    // Named, not linked: each class joins the program with its own window.
    static const Classes kTemplates[kVarkelTemplateCount] = {
        {"CDocSearchResults2In1", "CFrame2Columns", "CViewPicturesList"},
        {"CDocSearchResults2In1", "CFrame2Columns", "CViewPicturesList"},
        {"CDocVarkelViewer", "CFrameSingleChild", "CViewVarkelViewer"},
        {"CDocVarkelEditor", "CFrameSingleChild", "CViewVarkelEditor"},
        {"CVarkelDoc", "CFrameSingleChild", "CViewExplorerTree"},
        {"CVarkelDoc", "CFrameSingleChild", "CViewConsole"},
        {"CVarkelDoc", "CFrameSingleChild", "CViewIExplorer"},
        {"CVarkelDoc", "CFrameSingleChild", "CEmailsSend2Dlg"},
        {"CDocVarkelTable", "CFrameSingleChild", "CViewTableViewer"},
        {"CVfsDoc", "CFrameSingleChild", "CViewFullScreen"},
    };
    // Table row i becomes template position i. A row inserted in the middle shifts those after it,
    // and the position constants and kVarkelTemplateCount have to follow.
    for (int i = 0; i < kVarkelTemplateCount; ++i)
    {
        const Classes& c = kTemplates[i];
        // Only the full-screen template needs the derived class, which tells its documents their
        // source window.
        CDocTemplate* docTemplate =
            i == kFullScreenTemplate
                ? new CVfsMultiDocTemplate(kVarkelDocStringId, c.document, c.frame, c.view)
                : new CMultiDocTemplate(kVarkelDocStringId, c.document, c.frame, c.view);
        // Seven fields separated by newlines, as in MFC: window title, document name, new-file
        // name, filter name, filter extension, registry id and registry name. The empty ones still
        // need their newline to keep the later ones in place.
        docTemplate->m_strDocStrings = u"Varkel\n\nVarkel\n\n\nVarkel.Document\nVarkel.Document";
        manager.AddDocTemplate(docTemplate);
    }
}

// One value shared by the whole process, handed out by reference; it stays until someone
// overwrites it.
ViewPosition& GetPendingViewerPosition()
{
    static ViewPosition pending;
    return pending;
}

// Turns an MFC filter into Qt's form by reading pairs of description and patterns.
// "Text|*.txt;*.log||" splits into "Text", "*.txt;*.log" and two empty parts; the first pair gives
// "Text (*.txt *.log)" and the empty pair ends the loop.
QString ToQtNameFilters(const WString& filter)
{
    const QStringList parts =
        QString::fromStdU16String(filter).split(QLatin1Char('|'), Qt::KeepEmptyParts);
    QStringList filters;
    // Testing i + 1 drops a last description that has no patterns after it.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    {
        const QString& description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (description.isEmpty() && patterns.isEmpty())
            break;
        // A description that already shows its patterns, such as "Text (*.txt)", is kept, so they
        // do not appear twice.
        filters << (description.contains(QLatin1Char('(') + patterns + QLatin1Char(')'))
                        ? description
                        : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

// SendMessage returns only after a view has handled the command, so the views run one after
// another before the caller goes on.
void SendCommandToDocViews(CDocument* pDoc, UINT nID)
{
    for (CView* view : WindowViewsOf(pDoc))
        view->SendMessage(WM_COMMAND, nID, 0);
}

// Unlike SendCommandToDocViews, this uses SendNotifyMessage, which does not wait for a window of
// another thread; no view's answer is reported back.
void NotifyCommandToDocViews(CDocument* pDoc, UINT nID)
{
    for (CView* view : WindowViewsOf(pDoc))
        SendNotifyMessage(view->GetSafeHwnd(), WM_COMMAND, nID, 0);
}
