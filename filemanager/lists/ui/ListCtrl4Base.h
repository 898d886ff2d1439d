// CListCtrl4Base: the owner-data list under every result list, file panel
// and table. It never stores rows: one table model over the bound
// CDataDisplay4Base answers counts and texts on demand, and the selection
// is the core's blocks beside its focused row (Qt's own selection is off).
//
// The details view is a QTableView with a fixed row height; the list, icon
// (thumbnail) and tile views are a QListView laid out in wrapping flows.
// The header (CHeaderCtrlVrk) stands above whichever view is shown and
// drives the table's columns.
//
// Messages to the parent (synchronous unless said):
//   1026 (row, 0)           open the row (Enter on a read-only cell, double click)
//   1027 (row, row)         the focused row changed to a valid row
//   1028 (0, 0)             a sort by header click, a column moved, an edit changed the model
//   33788 (column, list*)   the choices of a combo column (std::vector<WString>*)
//   WM_COMMAND 33068        posted after a column was dragged to a new place
//   WM_NOTIFY LVN_BEGINDRAG a drag starts (wParam -109, code 0)
//   WM_NOTIFY HDN_FILTERCHANGE / HDN_FILTERBTNCLICK, forwarded from the
//                           header unless m_bSuppressHeaderNotify
//   WM_COMMAND from keys    see CListCtrlCore::OnKeyDown
// and to the main window WM_NOTIFY 1134 (wParam: the focus text) and its
// status line.
#pragma once

#include "filemanager/lists/ItemImageCache.h"
#include "filemanager/lists/ItemWorker.h"
#include "filemanager/lists/ListCtrlCore.h"
#include "filemanager/lists/ui/HeaderCtrlVrk.h"
#include "platform/CommandIds.h"
#include "platform/ui/Wnd.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

class QAbstractItemView;
class QComboBox;
class QLineEdit;
class QStackedLayout;
class QStyleOptionViewItem;
class CListTableModel;
class CListTableView;
class CListItemView;
class CProgramOptions;

constexpr UINT WM_LIST_OPEN_ITEM = 1026;
constexpr UINT WM_LIST_FOCUS_CHANGED = 1027;
constexpr UINT WM_LIST_MODEL_CHANGED = 1028;
constexpr UINT WM_LIST_COMBO_CHOICES = 33788;
constexpr UINT NM_LIST_FOCUS_TEXT = 1134;
constexpr WPARAM LVN_BEGINDRAG = WPARAM(-109);

// One entry of the item-picture cache, keyed by shown row: a thumbnail, or
// the large and small icons with their icon-registry indexes (low 24 bits)
// and overlay (top 8 bits), and when the row was last drawn.
struct ItemImages
{
    QImage thumbnail;
    // Why a file that claims to be a picture has no thumbnail ("too large
    // to show", "damaged"...): said in its cell; empty otherwise.
    QString refusal;
    QIcon largeIcon;
    QIcon smallIcon;
    int32_t nLargeIndex = -1;
    int32_t nSmallIndex = -1;
    uint32_t m_tLastUse = 0;
};

// The list's colours, COLORREF 0x00BBGGRR as the settings keep them.
struct ListColors
{
    uint32_t selected = 0xf8f0df;     // COLOR_LIST_ITEM_SELECTED
    uint32_t selectedRect = 0xf9d996; // COLOR_LIST_ITEM_SELECTED_RECT
    uint32_t inFocus = 0xdcffff;      // COLOR_LIST_ITEM_IN_FOCUS
};
QColor ColorFromColorRef(uint32_t color);

class CListCtrl4Base : public QWidget, public CWnd, public CListCtrlCore
{
public:
    explicit CListCtrl4Base(QWidget* parent = nullptr, Clock clock = Clock());
    ~CListCtrl4Base() override;

    // Colours, thumbnail size and cache limit from the program's settings.
    void ApplyProgramOptions(const CProgramOptions& options);
    void SetColors(const ListColors& colors);
    const ListColors& GetColors() const { return m_colors; }

    // The header's columns: ids (the model's column ids) and widths, in
    // logical order.
    void SetColumns(const std::vector<int32_t>& ids, const std::vector<int>& widths);
    CHeaderCtrlVrk* GetHeader() const { return m_pHeader; }
    // The fixed row height of the details view.
    void SetRowHeight(int height);
    // The view's widget for the current mode.
    QAbstractItemView* GetView() const;
    CListTableView* GetTableView() const { return m_pTable; }
    CListItemView* GetItemView() const { return m_pItems; }

    void SetViewMode(ListViewKind view);
    void SetResultDisplayStructure(CDataDisplay4Base* model, bool clearSelection);
    void FillListCtrl();
    void ShowFilterBar(bool show);
    // Re-lays out the header; with resetCount the row count is set to 0
    // and back (the focused row is not scrolled to meanwhile).
    void LayoutHeader(int ignored, bool resetCount);
    // The filter edits follow the header's current geometry.
    void SizeHeaderFilters();
    bool IsFilterBarShown() const { return m_bFilterBarShown; }
    void SetThumbSize(int cx, int cy);
    QSize GetThumbSize() const { return QSize(m_sizeThumb[0], m_sizeThumb[1]); }
    // The widths of the header items in item order, joined with ",".
    WString GetColumnWidths() const;
    void GetFilterTexts(FilterMap& out);
    void SetSortArrowItem(int headerItem, bool descending);
    void sortByColumn(int headerItem);
    void EnsureFocusedItemVisible(bool partial);
    void ActivateList();
    void RedrawFocusedItem();
    bool HasListFocus() const;

    // Visible range (rows of the current view).
    int32_t GetFirstVisibleItem() const;
    int32_t GetLastVisibleItem(int32_t first) const;
    void UpdateVisibleRange() override;
    void ClearItemImageCache();
    void FreeItemImagesInRange(uint32_t first, uint32_t last);
    void TrimItemImageCache(uint32_t first, uint32_t last);
    std::map<uint32_t, ItemImages>& GetItemImages() { return m_mapItemImages; }
    std::mutex& GetListMutex() { return m_mutex; }
    uint32_t m_nCacheMax = CItemImageTrimmer::kDefaultCacheMax;

    // The information line of a thumbnail cell: the thumbnail's size and
    // colour count, an icon's size alone, empty without a picture.
    static WString PictureInfoOf(const ItemImages& images);

    // The rectangle of a row in the current view's viewport (empty when
    // it is not laid out).
    QRect GetRowRect(int32_t row) const;
    // The selection bounds of a row in the details view, or the icon cell.
    QRect GetIconRect(int32_t row) const;
    // Where a row's small icon is drawn in the current view: the left of
    // its icon column's cell (details) or of its item (list, small icon);
    // empty in the icon view or when no shown column carries icons.
    QRect GetSmallIconRect(int32_t row) const;
    // The side of the small icons and the room between one and the text.
    static constexpr int kSmallIconSide = 16;
    static constexpr int kSmallIconGap = 4;

    // The derived list's part of creation, called by the owner once the
    // list is made (the constructor cannot reach a derived list's
    // overrides): its image lists and its item worker. A derived list that
    // starts a worker stops it in its own destructor (StopItemWorker).
    bool OnCreateList();

    // Overridable operations of the list.
    virtual void SetupImages() {}
    virtual void CreateImageLists();
    virtual void CreateThumbViewImageList() {}
    virtual std::thread* StartItemWorker() { return nullptr; }
    virtual void StopItemWorker() {}
    void OnSelectionChanged() override;
    virtual bool NeedDataForRange(std::vector<ItemWork>& work, uint32_t first, uint32_t last)
    {
        return false;
    }
    virtual QColor GetItemTextColor(int32_t row, const QColor& color) { return color; }
    virtual WString GetThumbTopText(int32_t row) { return WString(); }
    virtual WString GetItemPathText(int32_t row) { return WString(); }
    virtual WString GetFocusNotifyText(int32_t row) { return WString(); }
    virtual WString GetThumbLabelText(int32_t row) { return WString(); }
    virtual QRect GetThumbPictureRect(const QRect& icon) const;
    virtual void GetDefaultItemImages(int32_t row, ItemImages& images) {}
    // The small icon a row shows at the left of its icon columns in the
    // details, list and small-icon views; null leaves the room empty.
    virtual QIcon GetItemSmallIcon(int32_t row) { return QIcon(); }
    virtual bool IsEditable() { return true; }
    virtual bool IsComboColumn(int32_t column) { return false; }
    virtual uint32_t GetCodePage() { return m_nCodePage; }
    virtual void SetCodePage(uint32_t codePage) { m_nCodePage = codePage; }
    bool EditSubItem(int32_t row, int32_t column) override;

    bool m_bShowPictureInfo = false;
    int m_nThumbMargin = 7;
    int m_nTextHeight = 12;
    bool m_bShowHeader = true;
    bool m_bSuppressHeaderNotify = false;
    WString m_strEditAllowedChars;
    WString m_strPictureExtensions = u"awd;bmp;dcx;dib;eps;gif;ico;jpg;jpe;jif;jpeg;mac;pcd;pcx;pct;"
                                     u"pic;png;ppm;psd;ras;rle;tga;tif;tiff";
    std::map<int32_t, uint8_t> m_mapColumnState;
    uint8_t GetColumnState(int32_t column) const;
    void SetColumnState(int32_t column, uint8_t state) { m_mapColumnState[column] = state; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // What the views hand to the list (their events come here first).
    bool ViewKeyPress(QAbstractItemView* view, QKeyEvent* e);
    bool ViewKeyRelease(QKeyEvent* e);
    void ViewMousePress(QAbstractItemView* view, QMouseEvent* e);
    void ViewMouseMove(QMouseEvent* e);
    void ViewMouseRelease(QMouseEvent* e);
    void ViewDoubleClick(QAbstractItemView* view, QMouseEvent* e);
    bool ViewWheel(QWheelEvent* e);
    void ViewScrolled();
    void PaintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    QSize ItemSizeHint() const;
    // The open in-place editor, if any.
    QWidget* GetInPlaceEditor() const { return m_pEditor; }

protected:
    // CListCtrlCore's window hooks.
    void SendCommand(ListCommandTarget target, uint32_t id) override;
    void NotifyOpenItem(int32_t row) override;
    void NotifyFocusChanged(int32_t row) override;
    void SetStatusText(const WString& text) override;
    void EnsureItemVisible(int32_t row, bool partial) override;
    void EnsureCellVisible() override;
    void Repaint() override;
    void DefaultLButtonDown() override;
    void NotifyBeginDrag() override;
    void NotifyModelChanged() override;
    void SetSortArrow(int32_t columnId, bool descending) override;
    void ClearSortArrows() override;
    void SetVirtualItemCount(uint32_t count) override;
    void OpenContextMenuAtFocus() override;

    void focusInEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    // The item worker's shared state (a derived list starts the worker).
    std::mutex m_mutex;
    ItemWorkerEvents m_workerEvents;
    ItemWorkerInfo<ItemImages> m_itemWorkerInfo;
    std::thread* m_pThread = nullptr;

private:
    void OnHeaderNotify(NMHDR* header);
    // The table's hidden header follows ours: widths, order, hidden columns.
    void SyncTableColumns();
    // The core's column order follows the header's display order.
    void SyncColumnOrder();
    void LayoutViews();
    void PaintDetailsCell(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index);
    void PaintThumbCell(QPainter* painter, const QRect& cell, int32_t row);
    void PaintListCell(QPainter* painter, const QRect& cell, int32_t row);
    QRect GetCellRect(int32_t row, int32_t columnPosition) const;
    // The icon's box at the left of a cell (at most the cell's height).
    static QRect SmallIconBox(const QRect& cell);
    // The column shown first in the list and small-icon views carries icons.
    bool ItemViewShowsIcons() const;
    // Draws the row's small icon into the box, clipped to the cell.
    void PaintSmallIcon(QPainter* painter, const QRect& cell, const QRect& box, int32_t row);
    void CloseEditor(bool commit);
    // An in-place editor ended by itself (Enter, Escape, focus lost).
    void OnEditorEnd(QWidget* editor, int32_t row, int32_t column, const WString& text);
    // Tab in the cell editor: the next (or previous) column, wrapping.
    void MoveEditing(bool backwards);
    void ForwardToParent(NMHDR* header);
    int32_t RowAt(QAbstractItemView* view, const QPoint& pos) const;
    uint32_t NowMilliseconds() const;

    CListTableModel* m_pModel = nullptr;
    CHeaderCtrlVrk* m_pHeader = nullptr;
    CListTableView* m_pTable = nullptr;
    CListItemView* m_pItems = nullptr;
    QStackedLayout* m_pStack = nullptr;
    ListColors m_colors;
    int m_sizeThumb[2] = {150, 150};
    bool m_bFilterBarShown = false;
    bool m_bCountReset = false;
    uint32_t m_nCodePage = 0;
    FilterMap m_mapColumnFilters;
    std::map<uint32_t, ItemImages> m_mapItemImages;
    CItemImageTrimmer m_trimmer;
    std::vector<ItemWork> m_vecScratch;
    // The in-place editor and the cell it edits.
    QWidget* m_pEditor = nullptr;
    int32_t m_nEditRow = -1;
    int32_t m_nEditColumn = -1;
};
