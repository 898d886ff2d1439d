// The documents of the text viewer and editor windows. They hold no text:
// their views load and save the file. A document keeps the path, the title
// with the " *" mark while modified, the local copy of a file that is not
// on the local disk, the question asked before a modified file closes, and
// asks its view for the place shown (the settings remember it per file).
#pragma once

#include "app/ui/VarkelDocManager.h"
#include "platform/ui/Document.h"
#include "viewers/ViewPosition.h"

#include <memory>

class UPath;

class CDocVarkelViewer : public CDocument, public IViewerDocument
{
    DECLARE_DYNCREATE(CDocVarkelViewer)
public:
    CDocVarkelViewer();
    ~CDocVarkelViewer() override;

    void SetTitle(const WString& title) override;
    void SetPathName(const WString& path, bool bAddToMRU = true) override;
    void SetModifiedFlag(bool bModified = true) override;
    bool IsModified() override { return m_bModified; }
    bool OnOpenDocument(const WChar* lpszPathName) override;
    bool OnSaveDocument(const WChar* lpszPathName) override;
    void OnCloseDocument() override;
    bool SaveModified() override;
    bool DoSave(const WChar* lpszPathName, bool bReplace = true) override;

    // The path without trailing separators.
    WString GetDisplayPath() const;
    // Where the bytes are read: the local copy's path, else the display path.
    WString GetLocalPath() const;
    // Asks the first live view (codes 1274 to 1277); unset without one.
    void GetViewPosition(ViewPosition& position);

    bool IsClosing() const { return m_bClosing; }

private:
    bool m_bClosing = false;
    std::unique_ptr<UPath> m_pLocalPath;
};

class CDocVarkelEditor : public CDocVarkelViewer
{
    DECLARE_DYNCREATE(CDocVarkelEditor)
};
