// CDocument: the data one or more views show. It knows its views, title,
// path and modified flag, hands changes to its views (UpdateAllViews), and
// takes commands after its active view. A document made by a template
// closes, and deletes itself, when its last view goes (m_bAutoDelete).
#pragma once

#include "platform/CmdTarget.h"

#include <vector>

class CDocTemplate;
class CFrameWnd;
class CView;

// A place in a list of the framework (views, documents, templates); null
// after the last one.
struct CPositionTag;
using POSITION = CPositionTag*;

// A position in a vector is its index plus one.
template <class T> POSITION GetFirstPosition(const std::vector<T*>& list)
{
    return list.empty() ? nullptr : reinterpret_cast<POSITION>(uintptr_t(1));
}

template <class T> T* GetAtPositionAndAdvance(const std::vector<T*>& list, POSITION& rPosition)
{
    const size_t index = size_t(reinterpret_cast<uintptr_t>(rPosition)) - 1;
    if (!rPosition || index >= list.size())
    {
        rPosition = nullptr;
        return nullptr;
    }
    rPosition =
        index + 1 < list.size() ? reinterpret_cast<POSITION>(uintptr_t(index + 2)) : nullptr;
    return list[index];
}

class CDocument : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    const WString& GetTitle() const { return m_strTitle; }
    // Also retitles the frames of its views. An address in the title loses
    // its password (StripUrlPassword).
    virtual void SetTitle(const WString& title);
    const WString& GetPathName() const { return m_strPathName; }
    // The title becomes the path's file name.
    virtual void SetPathName(const WString& path, bool bAddToMRU = true);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual bool IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    const std::vector<CView*>& GetViews() const { return m_viewList; }
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& rPosition) const;
    // OnUpdate of every view but the sender.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
    // The list of views changed: without views an auto-delete document
    // closes.
    virtual void OnChangedViewList();
    // Retitles every frame that shows the document.
    virtual void UpdateFrameCounts();

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const WChar* lpszPathName);
    virtual bool OnSaveDocument(const WChar* lpszPathName);
    // Destroys every frame showing the document, empties it and, with
    // m_bAutoDelete, deletes it.
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}

    // A modified document asks "Save changes to <name>?" with Yes, No and
    // Cancel: true for No and for a save that worked, false for Cancel.
    virtual bool SaveModified();
    // Another frame still shows the document, or it may be closed.
    virtual bool CanCloseFrame(CFrameWnd* pFrame);
    virtual void PreCloseFrame(CFrameWnd*) {}
    // Saves to the path (false without one: the framework has no save
    // dialog; documents that ask for a name override it).
    virtual bool DoSave(const WChar* lpszPathName, bool bReplace = true);
    virtual bool DoFileSave();

    // The document's own map, then its template's.
    bool OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    bool m_bAutoDelete = true;

protected:
    WString m_strTitle;
    WString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_viewList;
    bool m_bModified = false;

private:
    friend class CDocTemplate;
};
