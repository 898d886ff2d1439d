// The text control as the viewer's find and bookmarks see it: offsets are
// characters, lines are the control's lines.
#pragma once

#include "viewers/ViewerChildContent.h"

class TextViewCore;

using CTextViewContent = CViewerChildContent<TextViewCore>;
