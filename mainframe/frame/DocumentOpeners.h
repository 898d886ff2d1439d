// The one-line openers through which panels, the find dialog, the console
// and the bookmark commands show a file in the text viewer or the editor.
#pragma once

#include "platform/WinTypes.h"
#include "viewers/ViewPosition.h"

class CDocument;

// Null for an empty path or without a document manager; otherwise the
// open (or newly opened) viewer's document, placed at the position.
CDocument* OpenFileInViewer(const WString& path, ViewPosition position);
// Null without a document manager; the path goes to the manager unchecked.
CDocument* OpenFileInEditor(const WString& path, ViewPosition position);
