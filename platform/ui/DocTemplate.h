// Document templates: which document, frame and view classes make one kind
// of window, and the documents open in it. A class may be named before it
// is part of the program; a template whose classes are not all there opens
// nothing.
//
//   auto* t = new CMultiDocTemplate(128, RUNTIME_CLASS(CDocFoo),
//                                   RUNTIME_CLASS(CMDIChildWnd), "CViewFoo");
//   app.AddDocTemplate(t);
//   t->OpenDocumentFile(nullptr);        // a new, untitled document
//   t->OpenDocumentFile(u"/path/file");  // or one read from a file
#pragma once

#include "platform/ui/Document.h"

class CFrameWnd;

class CDocTemplate : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // The fields of the document string, separated by "\n".
    enum DocStringIndex
    {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName,
    };

    CDocTemplate(UINT nIDResource, CRuntimeClassRef docClass, CRuntimeClassRef frameClass,
                 CRuntimeClassRef viewClass);
    ~CDocTemplate() override;
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    virtual bool GetDocString(WString& rString, DocStringIndex index) const;

    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    const std::vector<CDocument*>& GetDocuments() const { return m_docList; }
    POSITION GetFirstDocPosition() const;
    CDocument* GetNextDoc(POSITION& rPos) const;

    // Whether the document, frame and view classes are all in the program.
    bool HasClasses() const;
    virtual CDocument* CreateNewDocument();
    // A frame of the template's class showing the document in a view of
    // its view class; null when it cannot be made.
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, bool bMakeVisible = true);

    // Null path: a new document; else the document read from the path.
    // Null when anything fails (nothing is left open then).
    virtual CDocument* OpenDocumentFile(const WChar* lpszPathName, bool bMakeVisible = true) = 0;
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;

    virtual bool SaveAllModified();
    virtual void CloseAllDocuments(bool bEndSession);

    UINT m_nIDResource;
    CRuntimeClassRef m_pDocClass;
    CRuntimeClassRef m_pFrameClass;
    CRuntimeClassRef m_pViewClass;
    // Window title, document name, new-file name, filter, extension, file
    // type id and name, each ended by "\n".
    WString m_strDocStrings;

protected:
    std::vector<CDocument*> m_docList;
};

// Many documents at once, each in its own MDI child frame.
class CMultiDocTemplate : public CDocTemplate
{
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    using CDocTemplate::CDocTemplate;

    CDocument* OpenDocumentFile(const WChar* lpszPathName, bool bMakeVisible = true) override;
    // The document name followed by the number of untitled documents made
    // so far plus one ("Untitled1" without a name).
    void SetDefaultTitle(CDocument* pDocument) override;

protected:
    UINT m_nUntitledCount = 0;
};
