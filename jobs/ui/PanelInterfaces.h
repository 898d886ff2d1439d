// What the results documents ask of the windows that show them, declared
// here and implemented by the file panel's view and the two-panel frame.
//
// A panel view is a view of a results document that is also an IPanelView;
// the document reaches it for the panel's look (view mode, thumbnails, the
// item-information pane), for the row to focus after "Up One Level", and
// to rebuild its list columns.
#pragma once

#include "base/Types.h"

#include <vector>

class IPanelView
{
public:
    // "Icon", "SmallIcon", "List" or "Report".
    virtual WString GetViewModeName() = 0;
    // Other names are ignored.
    virtual void SetViewModeByName(const WString& name) = 0;
    virtual int GetThumbnailSize() = 0;
    virtual void SetThumbSize(int cx, int cy) = 0;

    // The item-information pane; the setters do nothing without it.
    virtual bool HasItemInfoPane() = 0;
    // 0 without the pane.
    virtual int GetInfoWndHeight() = 0;
    // Clamped to 1..300 by the pane.
    virtual void SetInfoPaneHeight(int height) = 0;
    // The pane's six show flags (picture, name, type, per-user quotas, total
    // size, free space); empty without the pane.
    virtual std::vector<bool> GetInfoWndVisibility() = 0;
    virtual void SetInfoWndFlag(size_t index, bool show) = 0;

    // After the next listing whose folder is a proper prefix of the path,
    // the view focuses the item named by the next component of the path.
    virtual void SetPathToFocus(const WString& path) = 0;
    // Deletes and adds the list's columns again, keeping focus and scroll.
    virtual void RecreateViewColumns() = 0;
    // Around every replacement of the document's rows (a new listing). With
    // keep (a refresh of the same source) the view remembers its selected
    // and focused rows by what they hold and afterwards finds them among the
    // new rows; rows that are gone drop out of the selection.
    virtual void OnRowsReplacing(bool keep) = 0;
    virtual void OnRowsReplaced() = 0;

protected:
    ~IPanelView() = default;
};

// The two-panel frame: the panels' shares of its width and its splitter.
class IFrame2Columns
{
public:
    // The first and second pane's share (two doubles), or null while the
    // frame has no share record.
    virtual double* GetPaneShares() = 0;
    // Lays the splitter out again (the frame holds its in-layout flag set
    // meanwhile).
    virtual void RelayoutSplitter() = 0;

protected:
    ~IFrame2Columns() = default;
};
