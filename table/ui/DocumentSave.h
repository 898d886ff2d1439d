// The save of documents whose views write the file: the document hands the
// target path to each of its views with WM_COMMAND 110 and keeps its old
// path when none saved. The table, viewer and editor documents share it,
// with the " *" title mark that follows the modified flag.
#pragma once

#include "platform/WinTypes.h"

class CDocument;

// The save request a view answers: lParam is the target path (const
// WChar*); non-zero when the view wrote its document there.
constexpr UINT kSaveToPathCommand = 110;

// Without a path asks for one with the text-files filter ("Text files
// (*.txt)|*.txt|All Files (*.*)|*.*||"). Every live view is given the path
// in turn, the document taking it first; the last answer counts. False,
// with the old path back, when there was no path, no live view, or the view
// did not save.
bool SaveDocumentThroughViews(CDocument& doc, const WChar* lpszPathName);

// The title the document shows: " *" appended while modified, cut off when
// not, never twice.
WString MakeDocumentTitle(const WString& title, bool modified);
