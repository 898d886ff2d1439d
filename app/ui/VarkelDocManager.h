// The application's document templates and document manager. Every inner
// window of the main window comes from one of ten templates at a fixed
// position; the manager opens each kind of window, reuses an open viewer of
// a file, and walks the open documents to refresh lists and viewers.
//
// A template names its classes; one whose classes are not all part of the
// program yet opens nothing, and its opener answers null.
//
//   CVarkelDocManager* docs = GetVarkelDocManager();
//   if (docs)
//       docs->OpenInViewer(u"/data/notes.txt", ViewPosition());
#pragma once

#include "jobs/core/JobWindows.h"
#include "platform/CommandIds.h"
#include "platform/ui/DocManager.h"
#include "platform/ui/Document.h"
#include "viewers/ViewPosition.h"

#include <QString>

#include <functional>

// The template positions, the index of each template everywhere.
enum VarkelTemplatePosition
{
    kSearchResultsTemplate = 0,
    kFilesManagerTemplate = 1,
    kViewerTemplate = 2,
    kEditorTemplate = 3,
    kFoldersTreeTemplate = 4,
    kConsoleTemplate = 5,
    kWebBrowserTemplate = 6,
    kEmailTemplate = 7,
    kTableTemplate = 8,
    kFullScreenTemplate = 9,
    kVarkelTemplateCount = 10,
};

// The document string every template shares.
constexpr UINT kVarkelDocStringId = 128;

// What the results documents offer the manager: the lists they hold (one,
// or the left and right panel).
class IResultListDocument
{
public:
    struct ResultList
    {
        // The folder the list shows, empty when it shows no folder listing.
        WString listedFolder;
        // The document whose views show the list.
        CDocument* document = nullptr;
        // Reloads the column titles from the string table.
        std::function<void()> reloadColumnTitles;
    };
    virtual std::vector<ResultList> GetResultLists() = 0;

protected:
    ~IResultListDocument() = default;
};

// What the viewer and editor documents offer: the path they show is their
// path name; the marker says the document is one.
class IViewerDocument
{
protected:
    ~IViewerDocument() = default;
};

// A view of a plain document that writes the document itself, in its own
// format and with its own file dialog: the document's save is its save.
class IViewSavesDocument
{
public:
    // Writes the document to the path, or, with an empty path, to the
    // document's path, asking for a name when it has none; true when written.
    virtual bool SaveDocumentTo(const WString& path) = 0;

protected:
    ~IViewSavesDocument() = default;
};

// " *" after the title while modified; the same title otherwise.
WString MakeModifiedTitle(const WString& title, bool modified);

// The plain document of windows that hold no data of their own: its path
// name is the folder or file the view works on.
class CVarkelDoc : public CDocument
{
    DECLARE_DYNCREATE(CVarkelDoc)
public:
    void SetTitle(const WString& title) override;
    // Only stores the path: no title change, no recent-file entry.
    void SetPathName(const WString& path, bool bAddToMRU = true) override;
    void SetModifiedFlag(bool bModified = true) override;
    // Stores the path and reads nothing.
    bool OnOpenDocument(const WChar* lpszPathName) override;
    // Each view saves the document: it gets the path and ID_FILE_SAVE; a
    // view that saves the document itself (IViewSavesDocument) is asked
    // alone, and its answer counts.
    bool DoSave(const WChar* lpszPathName, bool bReplace = true) override;
};

// The full-screen pictures template: documents made while a panel opens
// the view learn that panel's window.
class CVfsMultiDocTemplate : public CMultiDocTemplate
{
    DECLARE_DYNAMIC(CVfsMultiDocTemplate)
public:
    using CMultiDocTemplate::CMultiDocTemplate;
    void AddDocument(CDocument* pDoc) override;

    HWND m_hSourceWindow = nullptr;
};

// Where a full-screen document keeps the panel that opened it.
class IVfsSourceDocument
{
public:
    virtual void SetSourceWindow(HWND window) = 0;

protected:
    ~IVfsSourceDocument() = default;
};

class CVarkelDocManager : public CDocManager, public IFolderRefresher
{
    DECLARE_DYNAMIC(CVarkelDocManager)
public:
    CDocTemplate* GetTemplateAt(int position) const;

    CDocument* OpenNewResultsWindow();
    CDocument* OpenNewFilesManager();
    CDocument* OpenInViewer(const WString& path, ViewPosition position);
    CDocument* OpenInEditor(const WString& path, ViewPosition position);
    CDocument* OpenConsole(const WString& folder);
    CDocument* OpenWebBrowser();
    // An empty path opens an empty window.
    CDocument* OpenEmailWindow(const WString& file);
    CDocument* OpenInTableViewer(const WString& file);
    // Activates the window of a viewer document of the template that shows
    // the path (compared as it is: paths on Linux are case-sensitive);
    // longPath receives the path's long form (the path itself).
    CDocument* ActivateOpenViewerDocument(CDocTemplate* pTemplate, const WString& path,
                                          WString& longPath);

    // A new window of the first template.
    void OnFileNew() override;
    // Asks for a file and opens it in the editor.
    void OnFileOpen() override;
    // Records the open windows (the hook), then asks the documents.
    bool SaveAllModified() override;
    void SetRecordOpenWindowsHook(std::function<void()> hook)
    {
        m_recordOpenWindows = std::move(hook);
    }

    void RefreshFolderViews(const WString& path) override;
    void RefreshResultLists();
    void NotifyViewerDocuments();

    // The file dialog of File > Open (tests answer it through its widgets).
    static const WChar* GetOpenDialogObjectName() { return u"VarkelFileOpenDialog"; }

private:
    CDocument* OpenViewerTemplate(int position, const WString& path, ViewPosition wanted);
    CDocument* OpenWithOptionalPath(int position, const WString& file);

    std::function<void()> m_recordOpenWindows;
};

// The application's manager, or null without an application or when its
// manager is of another class.
CVarkelDocManager* GetVarkelDocManager();

// Adds the ten templates in their order to the manager.
void AddVarkelDocTemplates(CDocManager& manager);

// The position the next viewer or editor view starts at; taken by the
// views when they start. Unset at program start.
ViewPosition& GetPendingViewerPosition();

// Turns the program's filter strings ("Text|*.txt|All Files (*.*)|*.*||")
// into Qt name filters ("Text (*.txt);;All Files (*.*) (*.*)" style, one per
// pair; a description already showing its patterns is kept as it is).
QString ToQtNameFilters(const WString& filter);

// WM_COMMAND id to every view of the document: Send waits for each view,
// Notify posts to views of other threads.
void SendCommandToDocViews(CDocument* pDoc, UINT nID);
void NotifyCommandToDocViews(CDocument* pDoc, UINT nID);
