// What the main window asks of the views it shows in its docking panes and
// of the results documents. The views implement these beside their own
// classes; the main window finds them with a run-time type check, so a view
// that is not part of the program yet simply leaves its pane empty.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

// The "Output" pane's view: lines published to it (any thread).
class IOutputPaneView
{
public:
    virtual void Publish(const WString& text, int level) = 0;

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

// The find dialog hosted by the find view: F3 presses its Find button.
class IFindFileDialog
{
public:
    virtual void OnFind() = 0;

protected:
    ~IFindFileDialog() = default;
};

// A results document's job: the id of the job that fills it.
class IResultsJobDocument
{
public:
    virtual uint64_t GetJobId() const = 0;

protected:
    ~IResultsJobDocument() = default;
};
