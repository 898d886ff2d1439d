// The windows open in the main window's tabs, kept from one run to the
// next: when the program closes, each two-panel window (folders, columns,
// panes, view modes, splitter, panel tabs) and each text viewer (its file
// and place) is written into the settings as a DocumentToLoad record; at
// the next start they open again in the same order, the same tab selected.
//
// The application installs the two as the document manager's hook (called
// when every document is asked to save, before the windows close) and as
// its command 33245, which the main window sends once after it is shown.
#pragma once

#include "app/core/DocumentToLoad.h"

#include <vector>

class CDocument;

// Appends the record of one document (a two-panel or a viewer document;
// nothing for others).
void CollectDocumentState(CDocument* pDoc, std::vector<DocumentToLoad>& out, bool selected);

// The records of the main window's tabs, in tab order, into the settings.
void RecordOpenWindows();

// Opens the recorded windows again (one empty results window when there
// are none) and selects the tab that was selected.
void RestoreOpenWindows();
