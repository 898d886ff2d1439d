// A child of the viewer (the text control, the hex editor) as the viewer's
// find and bookmarks see it: searches, marks, caret and scroll place go to
// the child's operations, and nothing is searchable while the child is not
// the one shown. Each child's source defines the operations for its own
// core (TextViewContent.cpp, HexViewContent.cpp); the names of the two are
// CTextViewContent and CHexViewContent.
#pragma once

#include "viewers/ViewerFind.h"

template <class Core> class CViewerChildContent : public IViewerContent
{
public:
    // core may be null (the child could not be made).
    CViewerChildContent(Core* core, bool shown, WString filePath)
        : m_pCore(core), m_bShown(shown), m_filePath(std::move(filePath))
    {
    }
    virtual ~CViewerChildContent() = default;

    bool IsSearchable() override { return m_pCore && m_bShown; }
    bool Find(FindReplaceRequest& request, uint64_t& matchLength) override;
    bool Replace(FindReplaceRequest& request, bool all) override;
    uint64_t GetLength() override;
    int64_t GetCaretOffset() override;
    int64_t GetFirstVisibleOffset() override;
    uint64_t GetCaretLine() override;
    bool LineHasMark(uint64_t line) override;
    std::vector<uint64_t> RemoveLineMarks(uint64_t line) override;
    void MarkOffset(uint64_t offset) override;
    void FinishMarks() override;
    void Refresh() override;
    void GoToOffset(int64_t offset) override;
    WString GetFilePath() override { return m_filePath; }

private:
    Core* m_pCore;
    bool m_bShown;
    WString m_filePath;
};
