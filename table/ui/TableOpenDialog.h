// Opening a table file from a file dialog: Tools > Table > Open when no
// panel item is there to open.
//
//   OpenTableFromDialog(parent, u"/home/me/data");
#pragma once

#include "platform/WinTypes.h"

#include <QString>

class CDocument;
class QWidget;

// The name filters of the dialog: tables first (CSV, tab-separated values,
// table text), then any file.
QString TableOpenFilters();

// Asks for a file, starting in `folder` (the search project's folder when
// empty); its path, or empty when none was chosen.
WString AskTableFile(QWidget* parent, const WString& folder);

// AskTableFile, and the file chosen opened in a table window; the table's
// document, or null when none was chosen.
CDocument* OpenTableFromDialog(QWidget* parent, const WString& folder);
