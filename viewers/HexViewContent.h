// The hex editor as the viewer's find and bookmarks see it: offsets are
// bytes, lines are the editor's rows.
#pragma once

#include "viewers/ViewerChildContent.h"

class HexViewCore;

using CHexViewContent = CViewerChildContent<HexViewCore>;
