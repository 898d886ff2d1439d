/*
 * Holds the document templates and passes application-wide requests on to them. Saving, closing
 * and counting go through the whole list, while opening a file and File New use the front template
 * alone, so the order of AddDocTemplate calls decides which one that is.
 */
#include "platform/ui/DocManager.h"

IMPLEMENT_DYNAMIC(CDocManager, CObject)

CDocManager::~CDocManager()
{
    for (CDocTemplate* t : m_templateList)
        delete t;
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (pTemplate)
        m_templateList.push_back(pTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const
{
    return GetFirstPosition(m_templateList);
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& rPos) const
{
    return GetAtPositionAndAdvance(m_templateList, rPos);
}

bool CDocManager::SaveAllModified()
{
    // Stops at the first refusal; documents saved before it stay saved.
    for (CDocTemplate* t : m_templateList)
        if (!t->SaveAllModified())
            return false;
    return true;
}

void CDocManager::CloseAllDocuments(bool bEndSession)
{
    for (CDocTemplate* t : m_templateList)
        t->CloseAllDocuments(bEndSession);
}

int CDocManager::GetOpenDocumentCount() const
{
    size_t count = 0;
    for (const CDocTemplate* t : m_templateList)
        count += t->GetDocuments().size();
    return int(count);
}

CDocument* CDocManager::OpenDocumentFile(const WChar* lpszFileName)
{
    // Without a template the answer is null, the same as for a failed open.
    return m_templateList.empty() ? nullptr
                                  : m_templateList.front()->OpenDocumentFile(lpszFileName);
}

void CDocManager::OnFileNew()
{
    if (!m_templateList.empty())
        m_templateList.front()->OpenDocumentFile(nullptr);
}
