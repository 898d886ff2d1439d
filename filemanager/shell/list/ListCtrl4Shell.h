// CListCtrl4Shell: the list of file rows (a folder listing or search
// results) over a CDataDisplay4Shell. Sizes the model has not filled are
// read from the file system when shown; pictures of the rows on screen are
// loaded by a worker (ShellItemWorker) and the rows it loaded are redrawn on
// WM_ITEM_RANGE_LOADED. The worker makes QImages and icon names only; the
// icons are made here on the GUI thread.
//
// The context menu is the program's own: "Open" hands the acted-on items to
// the desktop's default handler. A right-click outside every row sends
// ID_LIST_BACKGROUND_MENU to the main window.
#pragma once

#include "filemanager/lists/ui/ListCtrl4Base.h"
#include "filemanager/shell/ui/ShellItemWorker.h"
#include "jobs/core/DetectFolderSizeUpdate.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/walk/CFileFilterInfo.h"
#include "platform/CommandIds.h"

#include <functional>

class QMenu;

// More selected rows than this are let go before a context menu.
constexpr uint64_t kMaxContextMenuRows = 1000;

class CListCtrl4Shell : public CListCtrl4Base, public IFolderSizeList
{
public:
    explicit CListCtrl4Shell(QWidget* parent = nullptr, Clock clock = Clock());
    // Folder-size jobs for this list forget it.
    ~CListCtrl4Shell() override;

    // Where folder-size jobs write their totals.
    int32_t GetFirstRowInView() override { return GetFirstVisibleItem(); }
    int32_t GetLastRowInView() override { return GetLastVisibleItem(GetFirstVisibleItem()); }
    void DropRowImage(uint32_t row) override { FreeItemImagesInRange(row, row); }
    void RedrawRow(uint32_t row) override;
    void RefreshRowsInView() override { UpdateVisibleRange(); }

    void SetShellModel(CDataDisplay4Shell* model, bool clearSelection);
    CDataDisplay4Shell* GetShellModel() const;

    // Group commands; each ends with OnSelectionChanged.
    void SelectGroupByMask(const WString& mask);
    void UnselectGroupByMask(const WString& mask);
    void SelectGroupByFilter(const CFileFilterInfo& filter);
    void SelectFilesWithStreams();
    bool FocusItemByName(const WString& name);
    // Drops the cached pictures of the selected rows (the focused row when
    // nothing is selected) so they are loaded again.
    void ForceImageCacheCleanup();

    // The rows a context menu at a viewport point acts on, after the steps
    // before the menu (focus on the row under the point, the 1000-row
    // rule): the selected rows, else the focused row; empty for none.
    std::vector<uint32_t> PrepareContextMenu(const QPoint& viewportPos);
    // Shows the menu at a viewport point of the shown view.
    void ShowContextMenu(const QPoint& viewportPos, const QPoint& globalPos);

    // Seams: how the menu is run (default: QMenu::exec) and how items are
    // opened (default: the desktop's handler).
    std::function<QAction*(QMenu& menu, const QPoint& globalPos)> m_execMenu;
    std::function<void(const std::vector<WString>& paths)> m_openItems;
    // The rows of the last menu shown.
    std::vector<uint32_t> m_lastMenuRows;
    // The rows the last WM_ITEM_RANGE_LOADED drew again (the loaded ones
    // on screen); -1 when none.
    int32_t m_nRedrawFirst = -1;
    int32_t m_nRedrawLast = -1;

    // Overrides of the list.
    void SetupImages() override;
    std::thread* StartItemWorker() override;
    void StopItemWorker() override;
    void UpdateVisibleRange() override;
    bool NeedDataForRange(std::vector<ItemWork>& work, uint32_t first, uint32_t last) override;
    QColor GetItemTextColor(int32_t row, const QColor& color) override;
    WString GetThumbTopText(int32_t row) override;
    WString GetItemPathText(int32_t row) override;
    WString GetFocusNotifyText(int32_t row) override;
    WString GetThumbLabelText(int32_t row) override;
    void GetDefaultItemImages(int32_t row, ItemImages& images) override;
    // The loaded entry's small icon (its overlay drawn in), else the icon
    // registry's icon of GetItemImageIndex; null for -1.
    QIcon GetItemSmallIcon(int32_t row) override;
    bool IsEditable() override { return false; }
    bool IsReadOnlyColumn(int32_t) override { return true; }
    WString GetCellText(int32_t row, int32_t columnPosition) override;
    void OnSelectionChanged() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool m_bShowThumbPosition = true;
    bool m_bShowThumbSize = true;

    // The small icon's index in the program's icon registry (the overlay in
    // its top 8 bits) for a row outside the icon view: the cached entry's,
    // -1 when it has none; without an entry, a folder's default picture, a
    // file's extension's icon, or the plain file's picture without one.
    int32_t GetItemImageIndex(int32_t row);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnItemRangeLoaded(uint32_t first, uint32_t last);
    // The folder the parent entry stands for; empty without one.
    WString CurrentFolderPath();
    // A row's path as the desktop sees it: the parent entry is its folder, a
    // stream row is "file:stream".
    WString ActionPath(uint32_t row);
    void SelectRows(const std::vector<uint32_t>& rows, bool select);
    void ClearSelection();
    std::vector<uint32_t> ActedOnRows();
    void DropPictures(const std::vector<uint32_t>& rows);
    void TrimPictures(uint32_t first, uint32_t last);
    uint64_t RowSize(int32_t row, bool& isFolder);
    uint32_t RowAttributes(int32_t row);
    // The row has no picture of its own yet and is shown as a folder.
    bool ShowsAsFolder(int32_t row);

    // The default pictures of a folder and of a plain file.
    ItemImages m_defaultFolder;
    ItemImages m_defaultFile;
    bool m_bDefaultsMade = false;
    std::mutex m_shellMutex;
    std::map<uint32_t, ShellItemEntry> m_shellEntries;
    ShellWorkerInfo m_shellInfo;
    std::thread m_worker;
    CItemImageTrimmer m_shellTrimmer;
};
