// The main window's bookmark commands, for when no viewer is the active
// view (a viewer that is answers them itself, before the frame is asked).
#include "mainframe/frame/MainFrame.h"

#include "app/ui/VarkelDocManager.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "mainframe/config/BookmarkJump.h"
#include "mainframe/frame/DocumentOpeners.h"
#include "platform/CommandIds.h"
#include "platform/ui/CmdUI.h"
#include "viewers/ViewerFind.h"

void CMainFrame::ShowCurrentBookmark(bool bForward)
{
    CBookmarks& list = GetBookmarks();
    Bookmark shown;
    if (!GetBookmarkToShow(list, shown))
        return;
    // A viewer opened here starts at the mark, so the bookmark shows even
    // when its own step finds no enabled bookmark to land on.
    ViewPosition position;
    position.caretOffset = BookmarkCaretOffset(shown);
    // A file gone since it was marked gets no empty viewer window.
    CDocument* doc = PathExists(shown.GetPath()) && !IsFolder(shown.GetPath())
                         ? OpenFileInViewer(shown.GetPath(), position)
                         : nullptr;
    if (!doc)
    {
        // The index stays: stepping it back here would make the next jump
        // go the wrong way through the list.
        LogLine(u"The bookmark's file could not be opened: " + shown.GetPath(), LOG_ERROR);
        return;
    }
    PrepareViewerStep(list, bForward);
    NotifyCommandToDocViews(doc, bForward ? ID_EDIT_BOOKMARKS_NEXT_BOOKMARK
                                          : ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK);
}

void CMainFrame::OnNextBookmark()
{
    ShowCurrentBookmark(true);
}

void CMainFrame::OnPreviousBookmark()
{
    ShowCurrentBookmark(false);
}

void CMainFrame::OnClearBookmarks()
{
    GetBookmarks().Clear();
    if (CVarkelDocManager* docs = GetVarkelDocManager())
        docs->NotifyViewerDocuments();
}

void CMainFrame::OnDisableAllBookmarks()
{
    GetBookmarks().DisableAll();
    if (CVarkelDocManager* docs = GetVarkelDocManager())
        docs->NotifyViewerDocuments();
}

void CMainFrame::OnEnableBookmark()
{
    GetBookmarks().EnableCurrent();
}

void CMainFrame::OnUpdateBookmarkCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetBookmarks().GetCount() != 0);
}

void CMainFrame::OnUpdateEnableBookmark(CCmdUI* pCmdUI)
{
    Bookmark current;
    pCmdUI->Enable(GetBookmarks().GetCurrent(current) && !current.m_enabled);
}
