// What the main window asks of the views it shows in its docking panes and
// of the results documents. The views implement these beside their own
// classes; the main window finds them with a run-time type check, so a view
// that is not part of the program yet simply leaves its pane empty.
#pragma once

#include "app/core/ExternalCommand.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <vector>

// The "Output" pane's view: lines published to it (any thread).
class IOutputPaneView
{
public:
    virtual void Publish(const WString& text, int level) = 0;
    // Off: lines published meanwhile are dropped.
    virtual void SetPublishing(bool bOn) { (void)bOn; }

protected:
    ~IOutputPaneView() = default;
};

// The viewer shown in the "Document" pane: told once it is created that it
// is the pane's viewer rather than a window of its own.
class IDocumentPaneViewer
{
public:
    virtual void SetDocumentPaneState(int32_t state) = 0;

protected:
    ~IDocumentPaneViewer() = default;
};

// A console view: the pane's console is marked as such; Ctrl+Space opens
// its drive menu.
class IConsolePaneView
{
public:
    virtual void SetPaneConsole(bool bPaneConsole) = 0;
    virtual void ChooseDrive() = 0;

protected:
    ~IConsolePaneView() = default;
};

// The viewer's drive menu (Ctrl+Space in a viewer window).
class IViewerDrivesMenu
{
public:
    virtual void ShowDrivesMenu() = 0;

protected:
    ~IViewerDrivesMenu() = default;
};

// The folder tree: shows a folder; false when it did not (synchronising is
// off, or a selection is under way).
class IFolderTreeView
{
public:
    virtual bool SelectFolder(const WString& path) = 0;

protected:
    ~IFolderTreeView() = default;
};

// A choice in a folder tree, sent to the tree's owner (the main window) as
// message 0x273C with lParam pointing at this record: a local item's path,
// a network item's smb:// address, empty for "Network" itself.
constexpr UINT WM_FOLDERTREE_SELECT = 0x273C;
struct FolderTreeSelection
{
    WString path;
};

class CDocSearchResults;

// A window the find dialog works for, reached through the handle the main
// window tracks for it. A file panel hands over the results document that
// a file search fills; a text or table viewer finds in its own text.
class IFindTarget
{
public:
    // The panel's results document; null for targets that are not panels.
    virtual CDocSearchResults* GetFindResultsDocument() = 0;
    // True for the viewers, which take FindText.
    virtual bool FindsTextItself() const = 0;
    // Finds the next match from the caret; syntax is the find dialog's
    // code (0 plain text, 1 regular expressions, 2 wildcards, 3 a hex
    // sequence).
    virtual void FindText(const WString& text, bool matchCase, bool wholeWord, bool searchUp,
                          bool searchHidden, uint32_t syntax) = 0;
    // The quick replace and bookmark operations, with Find's syntax codes.
    // Targets without them (a file panel) do nothing.
    virtual void ReplaceText(const WString& /*findText*/, const WString& /*replaceText*/,
                             bool /*matchCase*/, bool /*wholeWord*/, bool /*searchUp*/,
                             bool /*searchHidden*/, uint32_t /*syntax*/)
    {
    }
    virtual void ReplaceAllText(const WString& /*findText*/, const WString& /*replaceText*/,
                                bool /*matchCase*/, bool /*wholeWord*/, bool /*searchUp*/,
                                bool /*searchHidden*/, uint32_t /*syntax*/)
    {
    }
    virtual void BookmarkAllMatches(const WString& /*text*/, bool /*matchCase*/, bool /*wholeWord*/,
                                    bool /*searchUp*/, bool /*searchHidden*/, uint32_t /*syntax*/)
    {
    }

protected:
    ~IFindTarget() = default;
};

// The find dialog hosted by the find view: F3 presses its Find button.
class IFindFileDialog
{
public:
    virtual void OnFind() = 0;

protected:
    ~IFindFileDialog() = default;
};

// A pane's own results list: File > Results > Save Paths As saves its rows
// while it is the list with the focus.
class IPaneResultsPaths
{
public:
    // Whether the results list is the pane's widget that had the focus
    // last.
    virtual bool ResultsHaveFocus() const = 0;
    // Whether a save may start now (a result shown, no save or filter
    // running over its rows).
    virtual bool CanSavePaths() const = 0;
    // Asks for the file and saves the rows shown, in their order.
    virtual void SavePaths() = 0;

protected:
    ~IPaneResultsPaths() = default;
};

// A results document's job: the id of the job that fills it.
class IResultsJobDocument
{
public:
    virtual uint64_t GetJobId() const = 0;

protected:
    ~IResultsJobDocument() = default;
};

// The find dialog as the main window drives it: its layout style, its
// focus, the window it works for, its find-what text and "Search up".
class IFindDialogControl
{
public:
    virtual int GetLayoutStyle() const = 0;
    // Applies the style on its own timer shortly after.
    virtual void RequestLayoutStyle(int style) = 0;
    virtual void RestoreFocus() = 0;
    virtual void SetTargetWindow(HWND target) = 0;
    // The window worked for gives the look-in text: a panel its folder, a
    // viewer its file (as when the dialog takes the focus).
    virtual void TakeTargetLocation() {}
    virtual void SetFindText(const WString& text) = 0;
    virtual bool GetSearchUp() const = 0;
    virtual void SetSearchUp(bool up) = 0;

protected:
    ~IFindDialogControl() = default;
};

// A console that follows folders, takes typed text and repaints with its
// colours.
class IConsoleFolderView
{
public:
    virtual void SetConsoleDirectory(const WString& folders) = 0;
    virtual void PasteText(const WString& text) = 0;
    virtual void RefreshNow() = 0;

protected:
    ~IConsoleFolderView() = default;
};

// The viewer of the "Document" pane: shows a file, gives its text.
class IDocumentFileViewer
{
public:
    virtual void OpenFile(const WString& path, bool force) = 0;
    virtual WString GetDocumentText() = 0;

protected:
    ~IDocumentFileViewer() = default;
};

// A results document's folders and its flat mode.
class IResultsFoldersDocument
{
public:
    virtual std::vector<WString> GetFolders() = 0;
    virtual void SetFlatMode(bool flat) = 0;

protected:
    ~IResultsFoldersDocument() = default;
};

// A dialog that edits one external command, made by its run-time class
// name: the caller fills the command before DoModal and reads it after OK.
class IExternalCommandDialog
{
public:
    virtual ExternalCommand& GetEditedCommand() = 0;

protected:
    ~IExternalCommandDialog() = default;
};
