// The text viewer's find cycle, replace, "bookmark all" and the bookmark
// keys, over what the viewer shows (the text control or the hex editor)
// seen through a small interface, so they run the same with or without a
// window.
//
// A find cycle starts with the first find after the caret moved by other
// means or the request changed; when a later find of the same cycle comes
// back to the cycle's first match after the view scrolled away from it, the
// user is told (IReachStartPrompt) that the search went round.
//
//   CViewerFind find;
//   find.FindText(content, prompt, request);   // F3, the find dialog
//   find.ToggleBookmark(content, warnings);     // Ctrl+F2
#pragma once

#include "base/FindReplaceRequest.h"
#include "base/Types.h"
#include "viewers/Bookmarks.h"

#include <cstdint>
#include <vector>

// What the viewer shows, as find and bookmarks need it. Offsets are the
// text control's characters or the hex editor's bytes.
class IViewerContent
{
public:
    // False while neither text nor hex is shown: nothing is found or marked.
    virtual bool IsSearchable() = 0;
    // Searches from request.startOffset (-1: the caret); on a match the
    // start offset holds its place and matchLength its length.
    virtual bool Find(FindReplaceRequest& request, uint64_t& matchLength) = 0;
    virtual bool Replace(FindReplaceRequest& request, bool all) = 0;
    virtual uint64_t GetLength() = 0;
    // -1 when neither text nor hex is shown.
    virtual int64_t GetCaretOffset() = 0;
    virtual int64_t GetFirstVisibleOffset() = 0;
    // The caret's line (the hex editor's row).
    virtual uint64_t GetCaretLine() = 0;
    virtual bool LineHasMark(uint64_t line) = 0;
    // Removes the marks of the line; answers every offset they marked.
    virtual std::vector<uint64_t> RemoveLineMarks(uint64_t line) = 0;
    virtual void MarkOffset(uint64_t offset) = 0;
    // Turns the marked offsets into line marks.
    virtual void FinishMarks() = 0;
    // Repaints and keeps the caret in view.
    virtual void Refresh() = 0;
    virtual void GoToOffset(int64_t offset) = 0;
    virtual WString GetFilePath() = 0;

protected:
    ~IViewerContent() = default;
};

// "Find reached the starting point of the search." with its "Always show
// this message" box; answers true for OK, with the box's state.
class IReachStartPrompt
{
public:
    virtual bool ShowReachStartPoint(bool& alwaysShow) = 0;

protected:
    ~IReachStartPrompt() = default;
};

// The viewer's warning box and its way to another file's viewer.
class IViewerHost
{
public:
    virtual void ShowWarning(const WString& text) = 0;
    // Finds or opens a viewer of the file and sends the command to its
    // views; false when none could be opened.
    virtual bool OpenFileAndSendCommand(const WString& path, UINT command) = 0;

protected:
    ~IViewerHost() = default;
};

// "Can't add more bookmarks. Max number is 1000."
WString MakeBookmarksFullText(const CBookmarks& bookmarks);

class CViewerFind
{
public:
    CViewerFind();

    // Find next. False when nothing was found (the cycle ends).
    bool FindText(IViewerContent& content, IReachStartPrompt* prompt, const WString& text,
                  bool matchCase, bool wholeWord, bool searchUp, bool searchHidden,
                  uint32_t patternKind);
    bool ReplaceText(IViewerContent& content, const WString& findText, const WString& replaceText,
                     bool matchCase, bool wholeWord, bool searchUp, bool searchHidden,
                     uint32_t patternKind, bool all);
    // Bookmarks every match; answers the number added.
    uint32_t BookmarkAllMatches(IViewerContent& content, IViewerHost& host, CBookmarks& bookmarks,
                                const WString& text, bool matchCase, bool wholeWord, bool searchUp,
                                bool searchHidden, uint32_t patternKind);
    // Ctrl+F2: a bookmark at the caret, or none on the caret's line; false
    // when the list was full.
    bool ToggleBookmark(IViewerContent& content, IViewerHost& host, CBookmarks& bookmarks);

    // F2 / Shift+F2 and the folder and document steps.
    void StepBookmark(IViewerContent& content, IViewerHost& host, CBookmarks& bookmarks,
                      BookmarkScope scope, bool forward);

    void ResetFindState();

    const FindReplaceRequest& GetLastFind() const { return m_lastFind; }
    bool m_showReachStartMessage = true;
    int64_t m_startViewport = -1;
    bool m_movedFromStart = false;
    int64_t m_caretAfterFind = -1;

private:
    FindReplaceRequest m_lastFind;
};

// The folder of a path: what lies before its last "/".
WString GetBookmarkFolder(const WString& path);
