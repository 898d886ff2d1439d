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
#include "app/shell/StartupSteps.h"

#include <string>
#include <vector>

class CDocument;
class CMDIChildWnd;

// Appends the record of one document (a two-panel or a viewer document;
// nothing for others).
void CollectDocumentState(CDocument* pDoc, std::vector<DocumentToLoad>& out, bool selected);

// The records of the main window's tabs, in tab order, into the settings.
void RecordOpenWindows();

// Opens the recorded windows again and selects the tab that was selected;
// with no records and no window open, one empty results window. A panel
// whose folder is gone shows the nearest folder above it, and says so over
// its list.
void RestoreOpenWindows();

// Opens what the command line names: a folder in both panels of a new
// two-panel window, a results file in a results window, another file in the
// viewer. A path that cannot be looked at is said in a message box. The
// window opened, or null.
CMDIChildWnd* OpenCommandLinePath(const CommandLineOpen& open);

// Brings the window to the front when it is still one of the main window's.
void ActivateIfOpen(CMDIChildWnd* window);

// Opens an absolute path a later start handed over (RunningProgram.h) as
// the command line opens one, and brings the program to the front.
void OpenHandedOverPath(const std::string& path);
