// The hex editor as the viewer's find and bookmarks see it: searches, marks,
// caret and scroll place go to the editor's operations, offsets are bytes,
// lines are the editor's rows, and nothing is searchable while the editor
// is not the child shown.
#pragma once

#include "viewers/ViewerFind.h"

class HexViewCore;

class CHexViewContent : public IViewerContent
{
public:
    // hex may be null (the editor could not be made).
    CHexViewContent(HexViewCore* hex, bool shown, WString filePath)
        : m_pHex(hex), m_bShown(shown), m_filePath(std::move(filePath))
    {
    }
    virtual ~CHexViewContent() = default;

    bool IsSearchable() override { return m_pHex && m_bShown; }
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
    HexViewCore* m_pHex;
    bool m_bShown;
    WString m_filePath;
};
