// CDocManager: the application's document templates. The program's own
// manager derives from it (File New and File Open, the windows recorded
// when documents are saved at exit).
#pragma once

#include "platform/ui/DocTemplate.h"

class CDocManager : public CObject
{
    DECLARE_DYNAMIC(CDocManager)
public:
    CDocManager() = default;
    // Deletes the templates.
    ~CDocManager() override;
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;

    // Takes ownership.
    virtual void AddDocTemplate(CDocTemplate* pTemplate);
    const std::vector<CDocTemplate*>& GetTemplates() const { return m_templateList; }
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& rPos) const;

    // Asks every modified document of every template; false when one says
    // Cancel.
    virtual bool SaveAllModified();
    virtual void CloseAllDocuments(bool bEndSession);
    virtual int GetOpenDocumentCount() const;
    // Through the first template.
    virtual CDocument* OpenDocumentFile(const WChar* lpszFileName);
    // A new document of the first template.
    virtual void OnFileNew();
    // Nothing here: the program's manager asks for the file.
    virtual void OnFileOpen() {}

protected:
    std::vector<CDocTemplate*> m_templateList;
};
