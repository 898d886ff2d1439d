// The text control as the viewer's find and bookmarks see it: searches,
// marks, caret and scroll place go to the control's operations, and
// nothing is searchable while the control is not the child shown.
#pragma once

#include "viewers/ViewerFind.h"

class TextViewCore;

class CTextViewContent : public IViewerContent
{
public:
    // view may be null (the control could not be made).
    CTextViewContent(TextViewCore* view, bool shown, WString filePath)
        : m_pView(view), m_bShown(shown), m_filePath(std::move(filePath))
    {
    }
    virtual ~CTextViewContent() = default;

    bool IsSearchable() override { return m_pView && m_bShown; }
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
    TextViewCore* m_pView;
    bool m_bShown;
    WString m_filePath;
};
