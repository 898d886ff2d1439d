/*
 * Builds a document together with its frame and view from runtime classes and keeps the list of
 * documents open in the template. OpenDocumentFile checks the classes, creates the document, then
 * the frame, and only then fills the document and runs the initial update; a failure at any step
 * undoes the earlier ones. The list does not own the documents: they enter it through AddDocument
 * and leave it through RemoveDocument, which their destructor calls.
 */
#include "platform/ui/DocTemplate.h"

#include "base/LogManager.h"
#include "base/Strings.h"
#include "platform/ui/FrameWnd.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClassRef docClass, CRuntimeClassRef frameClass,
                           CRuntimeClassRef viewClass)
    : m_nIDResource(nIDResource), m_pDocClass(docClass), m_pFrameClass(frameClass),
      m_pViewClass(viewClass)
{
}

CDocTemplate::~CDocTemplate()
{
    // The documents may outlive the template. Clearing the link keeps their destructor from
    // calling RemoveDocument on a deleted object.
    for (CDocument* doc : m_docList)
        doc->m_pDocTemplate = nullptr;
}

bool CDocTemplate::GetDocString(WString& rString, DocStringIndex index) const
{
    rString.clear();
    size_t start = 0;
    // Skips one "\n" for each field before the wanted one. In "\nText\nNew", docName (1) starts at
    // 1 and ends at 5, giving "Text"; filterName (3) finds no third "\n" and fails. An empty
    // field, such as windowTitle here, also answers false.
    for (int i = 0; i < int(index); ++i)
    {
        start = m_strDocStrings.find(u'\n', start);
        if (start == WString::npos)
            return false;
        ++start;
    }
    const size_t end = m_strDocStrings.find(u'\n', start);
    rString = m_strDocStrings.substr(start, end == WString::npos ? WString::npos : end - start);
    return !rString.empty();
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    // A document belongs to one template at a time, so it leaves the former list first.
    if (pDoc->m_pDocTemplate && pDoc->m_pDocTemplate != this)
        pDoc->m_pDocTemplate->RemoveDocument(pDoc);
    if (std::find(m_docList.begin(), m_docList.end(), pDoc) == m_docList.end())
        m_docList.push_back(pDoc);
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    m_docList.erase(std::remove(m_docList.begin(), m_docList.end(), pDoc), m_docList.end());
    if (pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

POSITION CDocTemplate::GetFirstDocPosition() const
{
    return GetFirstPosition(m_docList);
}

CDocument* CDocTemplate::GetNextDoc(POSITION& rPos) const
{
    return GetAtPositionAndAdvance(m_docList, rPos);
}

bool CDocTemplate::HasClasses() const
{
    for (const CRuntimeClassRef* ref : {&m_pDocClass, &m_pFrameClass, &m_pViewClass})
        if (!ref->Resolve())
        {
            LogLine(u"Document template " + UIntToStr(m_nIDResource) + u": class " +
                        AsciiToWide(ref->GetName()) + u" is not part of the program",
                    LOG_ERROR);
            return false;
        }
    return true;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    auto* doc = CreateObjectAs<CDocument>(m_pDocClass.Resolve());
    if (!doc)
        return nullptr;
    // Listed before it has any content, so it already counts as open while its frame is being
    // made.
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    auto* frame = CreateObjectAs<CFrameWnd>(m_pFrameClass.Resolve());
    if (!frame)
        return nullptr;
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    if (!frame->LoadFrame(m_nIDResource, 0, nullptr, &context))
        return nullptr; // LoadFrame destroyed it
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, bool bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

bool CDocTemplate::SaveAllModified()
{
    // A copy, because SaveModified is virtual and may change the list.
    const std::vector<CDocument*> docs = m_docList;
    for (CDocument* doc : docs)
        if (!doc->SaveModified())
            return false;
    return true;
}

void CDocTemplate::CloseAllDocuments(bool)
{
    // Closing a document can delete it and shorten m_docList, so the loop walks a copy and looks
    // each pointer up in the live list before using it.
    const std::vector<CDocument*> docs = m_docList;
    for (CDocument* doc : docs)
        if (std::find(m_docList.begin(), m_docList.end(), doc) != m_docList.end())
            doc->OnCloseDocument();
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const WChar* lpszPathName, bool bMakeVisible)
{
    if (!HasClasses())
        return nullptr;
    CDocument* doc = CreateNewDocument();
    if (!doc)
        return nullptr;
    // Held while the frame comes up: a failing frame must not take the
    // document with it half-way.
    const bool autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = false;
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame)
    {
        delete doc;
        return nullptr;
    }
    // A document that fails to come up goes with its frame.
    const auto abandon = [&]
    {
        // Worked out before DestroyWindow, since the document may be gone afterwards: when its
        // last view leaves, an auto-delete document closes and deletes itself. Without views or
        // auto-delete nothing else frees it, so it is deleted here.
        const bool deletedWithViews = doc->m_bAutoDelete && !doc->GetViews().empty();
        frame->DestroyWindow();
        if (!deletedWithViews)
            delete doc;
        return nullptr;
    };
    if (!lpszPathName)
    {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument())
            return abandon();
        // Counted only on success: if the document titled "Untitled1" fails, the next one gets
        // that title again.
        ++m_nUntitledCount;
    }
    else
    {
        if (!doc->OnOpenDocument(lpszPathName))
            return abandon();
        // Set after reading, so OnOpenDocument has to use its argument and not GetPathName.
        doc->SetPathName(lpszPathName);
    }
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    WString name;
    if (!GetDocString(name, docName))
        name = u"Untitled";
    pDocument->SetTitle(name + UIntToStr(m_nUntitledCount + 1));
}
