#include "filemanager/shell/list/ListCtrl4Shell.h"

#include "jobs/core/ThreadsManager.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "filemanager/shell/GroupSelection.h"
#include "filemanager/shell/ShellListTexts.h"
#include "filemanager/shell/ui/ItemIcons.h"
#include "jobs/core/ThreadsManager.h"
#include "base/PathNames.h"
#include "kestrin/results/ResultStructure.h"
#include "mainframe/ui/ExtentionIconManager.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/WindowMessages.h"
#include "platform/ui/DesktopOpen.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QRegion>
#include <QResizeEvent>
#include <QContextMenuEvent>
#include <QIcon>
#include <QMenu>

#include <chrono>

namespace
{
constexpr const char16_t* kAssertSource = u"ListCtrl4Shell";

void ShellAssert(bool ok, const char16_t* what, uint32_t line)
{
    if (!ok)
        ReportAssertion(what, kAssertSource, line);
}

uint32_t SteadyMilliseconds()
{
    // The cut to 32 bits makes the value start again from 0 after about 49.7 days, so two of these
    // times can be compared only by their unsigned difference.
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// A worker's icon as an index of the program's icon registry, where lists
// and trees find it: the type's own icon where the theme has it, else the
// generic one; the overlay bits kept.
int32_t RegistryIndexOf(const ItemIcon& icon)
{
    if (icon.IsEmpty())
        return -1;
    IconImageManager& registry = *ExtentionIconManager::GetInstance().GetImageManager();
    int index = -1;
    if (!icon.strName.isEmpty() && QIcon::hasThemeIcon(icon.strName))
        index = registry.GetIndexForName(icon.strName);
    if (index < 0 && !icon.strGeneric.isEmpty())
        index = registry.GetIndexForName(icon.strGeneric);
    // Neither name gave an index so far: the type's own name is registered even though the theme
    // lacks it. A negative index after this means no icon.
    if (index < 0)
        index = registry.GetIndexForName(icon.strName);
    if (index < 0)
        return -1;
    // The eight bits from kOverlayShift up say which overlay to draw; they are taken from the
    // worker's index and set above the registry index. Whoever needs the plain registry index must
    // mask them off again, as GetItemSmallIcon does.
    const uint32_t overlay = icon.nIndex & (0xFFu << kOverlayShift);
    return int32_t(uint32_t(index) | overlay);
}

// The extension of a name (after its last dot; a leading dot marks a
// hidden name, not an extension).
WString NameExtension(const WString& path)
{
    const WString name = ExtractFileName(path);
    const size_t dot = name.find_last_of(u'.');
    // "a.tar.gz" gives "gz", while ".profile", "name." and a name without a dot give an empty
    // text.
    if (dot == WString::npos || dot == 0 || dot + 1 == name.size())
        return WString();
    return name.substr(dot + 1);
}

// The wait cursor while a group command walks the rows.
struct WaitCursor
{
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore. Tying the
    // pair to the scope covers early returns, and a copy would restore once too often.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

bool IsSizeColumn(int32_t id)
{
    return id == CDataDisplay4Shell::COLUMN_SIZE || id == CDataDisplay4Shell::COLUMN_SIZE_IN_BYTES;
}
} // namespace

CListCtrl4Shell::CListCtrl4Shell(QWidget* parent, Clock clock) : CListCtrl4Base(parent, clock)
{
    // The worker gets m_shellInfo and through it these members by address, so they must stay alive
    // until the thread has been stopped.
    m_shellInfo.pMutex = &m_shellMutex;
    m_shellInfo.pEvents = &m_workerEvents;
    m_shellInfo.pList = this;
    m_shellInfo.pItemImages = &m_shellEntries;
}

CListCtrl4Shell::~CListCtrl4Shell()
{
    // Runs before the members go: the threads manager must drop its pointer to this list, and the
    // worker must stop using the mutex, events and entries that belong to it.
    CThreadsManager::GetInstance().ForgetFolderSizeList(this);
    StopItemWorker();
}

void CListCtrl4Shell::RedrawRow(uint32_t row)
{
    const QRect rect = GetRowRect(int32_t(row));
    if (!rect.isEmpty())
        GetView()->viewport()->update(rect);
}

void CListCtrl4Shell::SetShellModel(CDataDisplay4Shell* model, bool clearSelection)
{
    // A batch for the old rows must not fill the new rows' entries.
    m_workerEvents.m_hEventTerminateWork.Set();
    {
        // Entries are keyed by row number, so those of the old model would pass for the new
        // model's rows. They are emptied together with the list's own pictures before the new
        // model is set.
        std::lock_guard<std::mutex> lock(m_shellMutex);
        m_shellEntries.clear();
    }
    ClearItemImageCache();
    SetResultDisplayStructure(model, clearSelection);
}

CDataDisplay4Shell* CListCtrl4Shell::GetShellModel() const
{
    // Null without a model and also for a model of another type, which is why the callers test the
    // result before using it.
    return dynamic_cast<CDataDisplay4Shell*>(GetDataDisplay());
}

// ---------------------------------------------------------------------------
// The worker.

std::thread* CListCtrl4Shell::StartItemWorker()
{
    // A second call answers the thread there already is. Assigning over a joinable std::thread
    // would end the program.
    if (m_worker.joinable())
        return &m_worker;
    ShellWorkerSetup setup;
    setup.hWnd = GetSafeHwnd();
    m_worker = std::thread(ShellItemWorkerMain, &m_shellInfo, setup);
    m_shellInfo.pThread = &m_worker;
    return &m_worker;
}

void CListCtrl4Shell::StopItemWorker()
{
    if (!m_worker.joinable())
        return;
    StopShellItemWorker(m_workerEvents, m_worker);
    m_pThread = nullptr;
}

void CListCtrl4Shell::UpdateVisibleRange()
{
    if (!m_worker.joinable() || GetItemCount() == 0)
        return;
    const int32_t first = GetFirstVisibleItem();
    const int32_t last = GetLastVisibleItem(first);
    if (first < 0 || !VisibleRange::CheckRange(first, last))
        return;
    // Trimming comes before the search for missing rows, so that NeedDataForRange works on entries
    // from which the dropped rows are already gone.
    TrimPictures(uint32_t(first), uint32_t(last));
    std::vector<ItemWork> work;
    if (!NeedDataForRange(work, uint32_t(first), uint32_t(last)))
        return;
    // The size of the thumbnails goes along with the work, so the worker need not ask the window
    // for it.
    const QSize thumb = GetThumbSize();
    HandOverItemWork(m_shellInfo, work, m_shellTrimmer, m_nCacheMax, uint32_t(first),
                     uint32_t(last), thumb.width(), thumb.height(), SteadyMilliseconds());
}

// The pictures the list draws obey the cache limit as the worker's do: above
// it the longest unused go, the shown rows stay. The worker forgets the rows
// the list let go, so that they are loaded again when they come into view.
void CListCtrl4Shell::TrimPictures(uint32_t first, uint32_t last)
{
    std::vector<uint32_t> before;
    {
        std::lock_guard<std::mutex> lock(GetListMutex());
        auto& images = GetItemImages();
        // Trimming starts only above the limit; a cache of exactly m_nCacheMax rows is left alone.
        if (images.size() <= m_nCacheMax)
            return;
        // TrimItemImageCache does not tell which rows it let go. The row numbers are noted before
        // it runs and compared with what is left afterwards; the difference is what the worker's
        // entries must lose.
        before.reserve(images.size());
        for (const auto& entry : images)
            before.push_back(entry.first);
    }
    TrimItemImageCache(first, last);
    std::vector<uint32_t> dropped;
    {
        std::lock_guard<std::mutex> lock(GetListMutex());
        auto& images = GetItemImages();
        for (uint32_t row : before)
            if (!images.count(row))
                dropped.push_back(row);
    }
    // Without this the rows would still have an entry, NeedDataForRange would skip them, and their
    // pictures would not come back on scrolling.
    std::lock_guard<std::mutex> lock(m_shellMutex);
    for (uint32_t row : dropped)
        m_shellEntries.erase(row);
}

bool CListCtrl4Shell::NeedDataForRange(std::vector<ItemWork>& work, uint32_t first, uint32_t last)
{
    CDataDisplay4Shell* model = GetShellModel();
    if (!model)
        return false;
    const uint32_t count = GetItemCount();
    ShellAssert(first <= last, u"first <= last", __LINE__);
    std::lock_guard<std::mutex> lock(m_shellMutex);
    // The row count is checked as well, so a visible range reaching past the last row adds nothing
    // for rows that do not exist.
    for (uint32_t row = first; row <= last && row < count; ++row)
    {
        // Having an entry is enough to be skipped, whatever the entry holds. Erasing a row from
        // m_shellEntries is therefore the way to have it loaded again.
        if (m_shellEntries.count(row))
            continue;
        // A row is the place on screen and a position the item's place in the model. Entries and
        // work are keyed by row, while the model's item getters take a position.
        const uint32_t position = model->GetItemIndex(row);
        ItemWork item;
        item.nItem = row;
        // Row 0 of a listing with head rows is the ".." entry. Its picture is asked for with the
        // path of the folder being shown and with the folder attribute set here, not with what the
        // model holds for it.
        if (row == 0 && model->m_nHeadRows > 0)
        {
            ShellAssert(model->GetItemName(position) == u"..",
                        u"0 == GetRDS4Shell()->getItemName( nItemIndexOrder ).CompareNoCase( "
                        u"_T(\"..\") )",
                        __LINE__);
            item.dwAttributes = FILE_ATTRIBUTE_DIRECTORY;
            item.strPath = CurrentFolderPath();
        }
        else
        {
            item.dwAttributes = model->GetItemAttributes(position);
            item.strPath = model->GetItemPath(position);
        }
        work.push_back(std::move(item));
    }
    return !work.empty();
}

LRESULT CListCtrl4Shell::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message carries the first loaded row in wParam and the last one in lParam, both
    // included.
    if (message == WM_ITEM_RANGE_LOADED)
    {
        OnItemRangeLoaded(uint32_t(wParam), uint32_t(lParam));
        return 0;
    }
    return CListCtrl4Base::WindowProc(message, wParam, lParam);
}

// The worker's entries become the list's pictures here, where icons may be
// made.
void CListCtrl4Shell::OnItemRangeLoaded(uint32_t first, uint32_t last)
{
    ShellAssert(first <= last, u"loaded range", __LINE__);
    // The entries are copied so that m_shellMutex is free again before icons are made, and the
    // worker does not wait for that.
    std::map<uint32_t, ShellItemEntry> loaded;
    {
        std::lock_guard<std::mutex> lock(m_shellMutex);
        for (auto it = m_shellEntries.lower_bound(first);
             it != m_shellEntries.end() && it->first <= last; ++it)
            loaded.insert(*it);
    }
    {
        std::lock_guard<std::mutex> lock(GetListMutex());
        auto& images = GetItemImages();
        for (auto& [row, entry] : loaded)
        {
            // Takes the row's existing pictures or makes an empty set. An icon the worker left
            // empty does not overwrite one that is already there, whereas the thumbnail and the
            // refusal text are replaced each time.
            ItemImages& out = images[row];
            out.thumbnail = entry.bitmap;
            out.refusal = entry.bitmap.isNull() ? PictureRefusalText(entry.status, entry.error)
                                                : QString();
            if (!entry.largeIcon.IsEmpty())
            {
                out.largeIcon = LoadItemIcon(entry.largeIcon);
                out.nLargeIndex = RegistryIndexOf(entry.largeIcon);
            }
            if (!entry.smallIcon.IsEmpty())
            {
                out.smallIcon = LoadItemIcon(entry.smallIcon);
                out.nSmallIndex = RegistryIndexOf(entry.smallIcon);
            }
            out.m_tLastUse = entry.m_tLastUse;
        }
    }
    // Only the loaded rows still on screen are drawn again, at once.
    m_nRedrawFirst = m_nRedrawLast = -1;
    QAbstractItemView* view = GetView();
    const int32_t firstShown = GetFirstVisibleItem();
    if (!view || firstShown < 0)
        return;
    const int32_t lastShown = GetLastVisibleItem(firstShown);
    // The loaded and the shown range are cut to their overlap: loaded 10 to 40 with 25 to 60 on
    // screen redraws 25 to 40. The 64-bit type holds both the unsigned rows and the signed ones
    // without a change of value.
    const int64_t from = std::max<int64_t>(first, firstShown);
    const int64_t to = std::min<int64_t>(last, lastShown);
    if (from > to)
        return;
    // Joining the rows' rectangles into one region lets a single repaint cover them. repaint draws
    // before it returns, where update would only queue the drawing.
    QRegion region;
    for (int64_t row = from; row <= to; ++row)
        region += GetRowRect(int32_t(row));
    m_nRedrawFirst = int32_t(from);
    m_nRedrawLast = int32_t(to);
    if (!region.isEmpty())
        view->viewport()->repaint(region);
}

void CListCtrl4Shell::DropPictures(const std::vector<uint32_t>& rows)
{
    {
        std::lock_guard<std::mutex> lock(m_shellMutex);
        for (uint32_t row : rows)
            m_shellEntries.erase(row);
    }
    // Both stores must forget the rows: the worker's entries so that the rows are asked for again,
    // the list's pictures so that the old ones are not drawn meanwhile.
    for (uint32_t row : rows)
        FreeItemImagesInRange(row, row);
    // Only the rows on screen are asked for now; the others follow when they are scrolled into
    // view.
    UpdateVisibleRange();
    if (QAbstractItemView* view = GetView())
        view->viewport()->update();
}

void CListCtrl4Shell::ForceImageCacheCleanup()
{
    DropPictures(ActedOnRows());
}

// ---------------------------------------------------------------------------
// Texts.

uint32_t CListCtrl4Shell::RowAttributes(int32_t row)
{
    CDataDisplay4Shell* model = GetShellModel();
    if (!model || row < 0 || uint32_t(row) >= GetItemCount())
        return 0;
    const uint32_t position = model->GetItemIndex(uint32_t(row));
    uint32_t attributes = model->GetItemAttributes(position);
    // 0 means the model has not learned the attributes yet. What the file system answers is not
    // written back, so the next call for the row asks it again; 0 also comes back for a row out of
    // range or an item that cannot be found.
    if (attributes == 0)
    {
        WIN32_FIND_DATAW data{};
        if (GetFindData(model->GetItemPath(position), data))
            attributes = data.dwFileAttributes;
    }
    return attributes;
}

// The model's size, or the file system's while the model has none.
uint64_t CListCtrl4Shell::RowSize(int32_t row, bool& isFolder)
{
    isFolder = false;
    CDataDisplay4Shell* model = GetShellModel();
    if (!model || row < 0 || uint32_t(row) >= GetItemCount())
        return kNoSize;
    const uint32_t position = model->GetItemIndex(uint32_t(row));
    const uint32_t attributes = model->GetItemAttributes(position);
    // With attributes present the row counts as filled, and the model's size is taken as it is.
    if (attributes != 0)
    {
        isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return model->GetItemSize(position);
    }
    WIN32_FIND_DATAW data{};
    if (!GetFindData(model->GetItemPath(position), data))
        return kNoSize;
    isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A listing made without sizes still shows a folder's total once it
    // has been summed.
    if (uint64_t total = 0; isFolder && model->GetItemSizeSet(position, total))
    {
        // Reported as a file on purpose: FormatSizeCellText leaves folders blank, and
        // FormatThumbSizeText leaves out a folder of 0 bytes, so the total would not show.
        isFolder = false;
        return total;
    }
    // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296 bytes. Without the
    // cast the shift would run on a 32-bit value and lose the high half.
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

WString CListCtrl4Shell::GetCellText(int32_t row, int32_t columnPosition)
{
    const int32_t id = GetColumnIdAtOrder(columnPosition);
    CDataDisplay4Shell* model = GetShellModel();
    // Only the size cells of rows without attributes go to the file system. Every other cell takes
    // the base class's text.
    if (model && IsSizeColumn(id) && row >= 0 && uint32_t(row) < GetItemCount() &&
        model->GetItemAttributes(model->GetItemIndex(uint32_t(row))) == 0)
    {
        bool isFolder = false;
        const uint64_t size = RowSize(row, isFolder);
        return size == kNoSize ? WString() : FormatSizeCellText(id, size, isFolder);
    }
    return CListCtrl4Base::GetCellText(row, columnPosition);
}

QColor CListCtrl4Shell::GetItemTextColor(int32_t row, const QColor& color)
{
    // A COLORREF holds red in the lowest byte, then green, then blue: red 255, green 128 and blue
    // 0 make 0x000080FF.
    const COLORREF def = COLORREF(color.red() | (color.green() << 8) | (color.blue() << 16));
    const COLORREF c = GetItemTextColorFor(RowAttributes(row), def);
    // Handing back the given QColor when nothing changed keeps what a COLORREF cannot carry, such
    // as its alpha.
    return c == def ? color : ColorFromColorRef(c);
}

WString CListCtrl4Shell::GetThumbTopText(int32_t row)
{
    bool isFolder = false;
    const uint64_t size = RowSize(row, isFolder);
    // Rows count from 0 and the text from 1, so the first of 20 rows reads 1/20.
    return FormatThumbTopText(FormatThumbSizeText(size, isFolder), uint32_t(row) + 1,
                              GetItemCount(), m_bShowThumbPosition, m_bShowThumbSize);
}

WString CListCtrl4Shell::GetItemPathText(int32_t row)
{
    CDataDisplay4Shell* model = GetShellModel();
    if (!model || row < 0 || uint32_t(row) >= GetItemCount())
        return WString();
    const uint32_t position = model->GetItemIndex(uint32_t(row));
    return model->GetItemPath(position);
}

WString CListCtrl4Shell::CurrentFolderPath()
{
    CDataDisplay4Shell* model = GetShellModel();
    // Without head rows there is no parent entry and so no folder to name. The empty text also
    // tells ShowsAsFolder that row 0 is not a folder.
    if (!model || model->m_nHeadRows == 0 || !model->GetResultStructure())
        return WString();
    WString folder = model->GetResultStructure()->GetSearchPaths();
    // Noted before the slashes are cut, since "/" alone would end up empty. "/home/a//" becomes
    // "/home/a", and "/" stays "/".
    const bool rooted = !folder.empty() && folder.front() == u'/';
    while (!folder.empty() && folder.back() == u'/')
        folder.pop_back();
    if (folder.empty() && rooted)
        folder.push_back(u'/');
    return folder;
}

WString CListCtrl4Shell::ActionPath(uint32_t row)
{
    CDataDisplay4Shell* model = GetShellModel();
    // Opening ".." acts on the folder CurrentFolderPath names, not on the path the model gives for
    // that row.
    if (row == 0 && model && model->m_nHeadRows > 0)
        return CurrentFolderPath();
    WString path = GetItemPathText(int32_t(row));
    // A stream is listed as "file/stream" but opened as "file:stream".
    // Should an item of the listed name really exist, that item is meant.
    if (model && row < GetItemCount() &&
        (model->GetItemAttributes(model->GetItemIndex(row)) & FILE_ATTRIBUTE_STREAM_ITEM) &&
        !PathExists(path))
    {
        // The last slash becomes a colon: "/d/a.txt/s" turns into "/d/a.txt:s". A slash at the
        // very start or end is left, as there would be no file or no stream name beside it.
        const size_t slash = path.find_last_of(u'/');
        if (slash != WString::npos && slash > 0 && slash + 1 < path.size())
            path[slash] = u':';
    }
    return path;
}

WString CListCtrl4Shell::GetFocusNotifyText(int32_t row)
{
    return row >= 0 ? ActionPath(uint32_t(row)) : WString();
}

WString CListCtrl4Shell::GetThumbLabelText(int32_t row)
{
    CDataDisplay4Shell* model = GetShellModel();
    if (!model || row < 0 || uint32_t(row) >= GetItemCount())
        return WString();
    return model->GetItemName(model->GetItemIndex(uint32_t(row)));
}

void CListCtrl4Shell::SetupImages()
{
    // The type pictures of a folder and of a text file stand for every row
    // the worker has not reached yet.
    const auto make = [](const WString& type, ItemImages& out)
    {
        // The large and small icon of a type are each kept twice, as a picture to draw and as a
        // registry index, since GetDefaultItemImages hands out both and GetItemImageIndex only the
        // index.
        ShellImageExtractor extractor;
        extractor.ExtractLargeIcon(type, true);
        extractor.ExtractSmallIcon(type, true);
        out = ItemImages();
        out.largeIcon = LoadItemIcon(extractor.m_largeIcon);
        out.smallIcon = LoadItemIcon(extractor.m_smallIcon);
        out.nLargeIndex = RegistryIndexOf(extractor.m_largeIcon);
        out.nSmallIndex = RegistryIndexOf(extractor.m_smallIcon);
    };
    make(u".", m_defaultFolder);
    make(u".txt", m_defaultFile);
    // The users of the default pictures test this flag and call SetupImages on first need, so the
    // icons are not made before a row wants one.
    m_bDefaultsMade = true;
}

bool CListCtrl4Shell::ShowsAsFolder(int32_t row)
{
    // The parent entry is a folder when the list shows one (not for search
    // results).
    CDataDisplay4Shell* model = GetShellModel();
    // The parent entry is settled here, before RowAttributes could ask the file system about it.
    if (row == 0 && model && model->m_nHeadRows > 0)
        return !CurrentFolderPath().empty();
    return (RowAttributes(row) & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CListCtrl4Shell::GetDefaultItemImages(int32_t row, ItemImages& images)
{
    if (!m_bDefaultsMade)
        SetupImages();
    const bool folder = ShowsAsFolder(row);
    images = folder ? m_defaultFolder : m_defaultFile;
    images.m_tLastUse = 0;
    if (folder)
        return;
    // A file waiting for its pictures already shows its type's small icon.
    const int32_t index = GetItemImageIndex(row);
    // An index equal to the default file's would only bring the same icon again, so the copy made
    // above is kept.
    if (index >= 0 && index != m_defaultFile.nSmallIndex)
    {
        // The index keeps its overlay bits, but the registry is asked with those bits masked off,
        // as it numbers plain icons only.
        images.nSmallIndex = index;
        images.smallIcon = ExtentionIconManager::GetInstance().GetImageManager()->GetIcon(
            int(uint32_t(index) & ((1u << kOverlayShift) - 1)));
    }
}

int32_t CListCtrl4Shell::GetItemImageIndex(int32_t row)
{
    if (row < 0 || uint32_t(row) >= GetItemCount())
        return -1;
    {
        // The lock ends with this block, before SetupImages and the file system are reached, so
        // other users of the pictures do not wait for them.
        std::lock_guard<std::mutex> lock(GetListMutex());
        auto& images = GetItemImages();
        auto it = images.find(uint32_t(row));
        // A row with an entry is settled here and does not go on to its type's icon; an entry
        // without a small index gives a negative answer.
        if (it != images.end())
            return it->second.nSmallIndex >= 0 || !it->second.smallIcon.isNull()
                       ? it->second.nSmallIndex
                       : -1;
    }
    if (!m_bDefaultsMade)
        SetupImages();
    if (ShowsAsFolder(row))
        return m_defaultFolder.nSmallIndex;
    // Until the worker has reached the row, the extension alone picks the icon, without opening
    // the file.
    const WString extension = NameExtension(GetItemPathText(row));
    if (extension.empty())
        return m_defaultFile.nSmallIndex;
    return ExtentionIconManager::GetInstance().GetIconIndexForExtension(extension);
}

QIcon CListCtrl4Shell::GetItemSmallIcon(int32_t row)
{
    if (row < 0 || uint32_t(row) >= GetItemCount())
        return QIcon();
    {
        // The block must end before GetItemImageIndex is called, because that method locks the
        // same std::mutex and a second lock by one thread is not allowed.
        std::lock_guard<std::mutex> lock(GetListMutex());
        auto& images = GetItemImages();
        auto it = images.find(uint32_t(row));
        if (it != images.end() && !it->second.smallIcon.isNull())
            return it->second.smallIcon;
    }
    const int32_t index = GetItemImageIndex(row);
    if (index < 0)
        return QIcon();
    return ExtentionIconManager::GetInstance().GetImageManager()->GetIcon(
        int(uint32_t(index) & ((1u << kOverlayShift) - 1)));
}

void CListCtrl4Shell::OnSelectionChanged()
{
    CDataDisplay4Shell* model = GetShellModel();
    if (!model)
    {
        CListCtrl4Base::OnSelectionChanged();
        return;
    }
    std::vector<RowBlock> blocks;
    // Blocks are half-open: begin 3 and end 6 stand for rows 3, 4 and 5.
    for (const SelectedBlock& b : GetSelectedBlocks())
        blocks.emplace_back(b.nIndexBegin, b.nIndexEnd);
    CDataDisplay4Shell::SelectionSums sums;
    model->SumSelection(blocks, sums);
    SetStatusText(FormatSelectionStatus(sums, GetItemCount()));
}

// ---------------------------------------------------------------------------
// Group commands.

void CListCtrl4Shell::SelectRows(const std::vector<uint32_t>& rows, bool select)
{
    for (uint32_t row : rows)
    {
        if (select)
            AddSelectionRange(int32_t(row), int32_t(row) + 1);
        else
            RemoveSelectionRange(int32_t(row), int32_t(row) + 1);
    }
    // Called once after all rows, so the sums and the status text are worked out a single time. An
    // empty list of rows still refreshes both the status and the view.
    OnSelectionChanged();
    if (QAbstractItemView* view = GetView())
        view->viewport()->update();
}

void CListCtrl4Shell::ClearSelection()
{
    // Only the selection goes; the status text is left to the caller, which follows up with
    // SelectRows or OnSelectionChanged where it must be right at once.
    RemoveSelectionRange(0, int32_t(GetItemCount()));
}

std::vector<uint32_t> CListCtrl4Shell::ActedOnRows()
{
    std::vector<uint32_t> rows;
    for (const SelectedBlock& b : GetSelectedBlocks())
        for (uint32_t r = b.nIndexBegin; r < b.nIndexEnd; ++r)
            rows.push_back(r);
    const int32_t focused = GetFocusedItem();
    // The focused row stands in only when nothing is selected. The answer is empty when there is
    // no valid focus either.
    if (rows.empty() && focused >= 0 && uint32_t(focused) < GetItemCount())
        rows.push_back(uint32_t(focused));
    return rows;
}

void CListCtrl4Shell::SelectGroupByMask(const WString& mask)
{
    WaitCursor wait;
    if (CDataDisplay4Shell* model = GetShellModel())
    {
        // The matches replace the selection, so a mask that matches nothing leaves no row
        // selected.
        ClearSelection();
        SelectRows(FindRowsByMask(*model, mask), true);
    }
}

void CListCtrl4Shell::UnselectGroupByMask(const WString& mask)
{
    WaitCursor wait;
    CDataDisplay4Shell* model = GetShellModel();
    if (!model)
        return;
    // Only the rows selected now are tested against the mask. They are copied out first, because
    // SelectRows changes the blocks they come from.
    std::vector<uint32_t> selected;
    for (const SelectedBlock& b : GetSelectedBlocks())
        for (uint32_t row = b.nIndexBegin; row < b.nIndexEnd; ++row)
            selected.push_back(row);
    SelectRows(MatchRowsByMask(*model, selected, mask), false);
}

void CListCtrl4Shell::SelectGroupByFilter(const CFileFilterInfo& filter)
{
    WaitCursor wait;
    if (CDataDisplay4Shell* model = GetShellModel())
    {
        ClearSelection();
        SelectRows(FindRowsByFilter(*model, filter), true);
    }
}

void CListCtrl4Shell::SelectFilesWithStreams()
{
    WaitCursor wait;
    CDataDisplay4Shell* model = GetShellModel();
    if (!model)
        return;
    // The selection is not cleared first, unlike in the mask and filter commands, so rows selected
    // before are not dropped by a reset here.
    for (uint32_t row : FindRowsWithStreams(*model))
        ToggleItemSelection(int32_t(row), true);
    // The empty list changes no row; the call is there for the new status text and the redraw.
    SelectRows({}, true);
}

bool CListCtrl4Shell::FocusItemByName(const WString& name)
{
    CDataDisplay4Shell* model = GetShellModel();
    if (!model)
        return false;
    const std::optional<uint32_t> row = FindRowByName(*model, name);
    // A name that is not found leaves focus and selection as they were.
    if (!row)
        return false;
    ClearSelection();
    SetFocusedItem(int32_t(*row));
    EnsureFocusedItemVisible(false);
    // Bringing the row into view may have scrolled the list, so the rows now shown are checked for
    // missing pictures.
    UpdateVisibleRange();
    OnSelectionChanged();
    if (QAbstractItemView* view = GetView())
        view->viewport()->update();
    return true;
}

// ---------------------------------------------------------------------------
// The context menu.

std::vector<uint32_t> CListCtrl4Shell::PrepareContextMenu(const QPoint& viewportPos)
{
    ActivateList();
    QAbstractItemView* view = GetView();
    const QModelIndex index = view ? view->indexAt(viewportPos) : QModelIndex();
    const int32_t row = index.isValid() ? index.row() : -1;
    // A menu over a huge selection would hand the desktop thousands of
    // items: the selection is let go and the row under the mouse is used.
    if (GetSelectedCount() > kMaxContextMenuRows)
        ClearSelection();
    // A click beside the rows gives -1 and leaves the focus where it is, so the menu may still act
    // on the focused row.
    if (row >= 0 && uint32_t(row) < GetItemCount() && row != GetFocusedItem())
        SetFocusedItem(row);
    if (view)
        view->viewport()->update();
    return ActedOnRows();
}

void CListCtrl4Shell::ShowContextMenu(const QPoint& viewportPos, const QPoint& globalPos)
{
    const std::vector<uint32_t> rows = PrepareContextMenu(viewportPos);
    m_lastMenuRows = rows;
    // With neither a selection nor a focused row the main window shows the menu for the list's
    // background instead.
    if (rows.empty())
    {
        ::SendMessage(GetMainWindowHandle(), WM_COMMAND, ID_LIST_BACKGROUND_MENU);
        OnSelectionChanged();
        return;
    }
    QMenu menu(this);
    QAction* open = menu.addAction(QStringLiteral("Open"));
    menu.setDefaultAction(open);
    // m_execMenu, when set, takes the place of the menu's own event loop and must answer the
    // chosen action, or null for none.
    QAction* chosen = m_execMenu ? m_execMenu(menu, globalPos) : menu.exec(globalPos);
    // Null means the menu was dismissed: nothing was run, so the loaded pictures are kept.
    if (!chosen)
        return;
    if (chosen == open)
    {
        std::vector<WString> paths;
        // ActionPath rather than the listed path, so that ".." opens the current folder and a
        // stream gets its colon.
        for (uint32_t row : rows)
            paths.push_back(ActionPath(row));
        if (m_openItems)
            m_openItems(paths);
        else
            for (const WString& path : paths)
                OpenWithDesktop(path);
    }
    // A command may have changed the items: their pictures are loaded again.
    DropPictures(rows);
    OnSelectionChanged();
}

void CListCtrl4Shell::resizeEvent(QResizeEvent* e)
{
    // A new size lays the header out again with the row count set anew.
    if (GetItemCount() > 0)
        LayoutHeader(0, true);
    CListCtrl4Base::resizeEvent(e);
}

void CListCtrl4Shell::contextMenuEvent(QContextMenuEvent* e)
{
    QAbstractItemView* view = GetView();
    if (!view)
        return;
    // indexAt works in the coordinates of the view's viewport, which a header or a frame shifts
    // against this widget's, so the position is mapped from the global one.
    const QPoint pos = view->viewport()->mapFromGlobal(e->globalPos());
    ShowContextMenu(pos, e->globalPos());
    e->accept();
}
