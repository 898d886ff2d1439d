// The main window's bookmark jump, for when no viewer is the active view: it
// shows the current bookmark itself (opening its file in the viewer) and
// leaves the moving on to that viewer, whose own jump command it forwards.
//
// The viewer's handler steps the index in the command's direction before it
// looks at the bookmark, so the index is first stepped one the other way:
// the viewer's step then lands on the bookmark shown, and the next command,
// now the viewer's, moves on from it.
//
//   Bookmark shown;
//   if (GetBookmarkToShow(GetBookmarks(), shown))
//       if (CDocument* doc = Open(shown)) {
//           PrepareViewerStep(GetBookmarks(), forward);
//           ForwardTo(doc);
//       }
#pragma once

#include "viewers/Bookmarks.h"

#include <cstdint>

// Copies the current bookmark; false when there is none or it names no file.
bool GetBookmarkToShow(const CBookmarks& list, Bookmark& out);
// Steps the index one enabled bookmark against the direction. Called only
// once the file opened: a jump whose file does not open leaves the index
// where it was.
void PrepareViewerStep(CBookmarks& list, bool forward);
// The caret offset a viewer opens at for the bookmark: held to the signed
// range the viewer measures in (an offset past the file's end is the
// viewer's to clamp).
int64_t BookmarkCaretOffset(const Bookmark& bookmark);
