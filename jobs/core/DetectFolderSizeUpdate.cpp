/*
 * Writes measured folder sizes back into the list that asked for them when the job's record is
 * destroyed. WriteBack normalises the wanted paths, FindFolderSizes looks them up in the result's
 * trees, and each size found goes into the model at the folder's data position; the row now
 * showing that position is then refreshed. The path list, the size list and m_vecFolderRows share
 * one index, so their order must stay the same. With the document or the list forgotten, nothing
 * is written.
 */
#include "jobs/core/DetectFolderSizeUpdate.h"

#include "base/FilePaths.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2FileBase.h"
#include "kestrin/tree/RecordBlocks.h"

#include <optional>
#include <unordered_map>

namespace
{
constexpr const WChar* kSource = u"DetectFolderSizeUpdate";
// The attribute bit of a folder whose size is not summed yet.
constexpr uint32_t kSizePending = 0x80000000;

WString WithoutTrailingSeparators(WString path)
{
    // The size test keeps the root: "/home//" becomes "/home", but "//" stops at "/".
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    return path;
}

// The summed size of each folder, from the first tree (in registration
// order) that holds it; none for a folder no tree holds. One pass over each
// tree: only records named like a wanted folder have their paths built (a
// walk's start folder is one record named by its whole path).
std::vector<std::optional<uint64_t>> FindFolderSizes(ResultStructure& result,
                                                     const std::vector<WString>& folders)
{
    std::vector<std::optional<uint64_t>> sizes(folders.size());
    std::unordered_multimap<WString, size_t> byName;
    for (size_t k = 0; k < folders.size(); ++k)
    {
        // Each folder is entered by its whole path, which matches a start folder's record, and by
        // its last name, which matches a folder met deeper in a walk: "/data/music" is found under
        // "/data/music" and under "music".
        byName.emplace(folders[k], k);
        const WString name = ExtractFileName(folders[k]);
        if (!name.empty() && name != folders[k])
            byName.emplace(name, k);
    }
    // Counts the list entries still without a size; at 0 the remaining trees are not read. A
    // folder listed twice counts twice, and one record fills both entries.
    size_t missing = folders.size();
    for (uint32_t t = 0; t < result.GetIndex2FileSize() && missing; ++t)
    {
        Index2FileBase* tree = result.GetIndex2File(t);
        if (!tree)
            continue;
        const Index2FileBase::Block block = tree->GetBlock(kBlockSize);
        if (block.m_nStart == cUIMax)
            continue;
        const auto sizeAt = [&](uint32_t record)
        {
            // The size is stored as two words; the high one is widened before the shift so that
            // its bits are not lost. High 1 and low 5 give 4294967301.
            return uint64_t(tree->GetWord(record, uint8_t(block.m_nStart + SizeWord::SizeHigh)))
                       << 32 |
                   tree->GetWord(record, uint8_t(block.m_nStart + SizeWord::SizeLow));
        };
        std::vector<bool> found(folders.size(), false);
        const uint32_t records = tree->GetSize();
        for (uint32_t i = 0; i < records; ++i)
        {
            const WChar* name = tree->GetResourceName(i);
            const auto [first, end] = byName.equal_range(name ? WString(name) : WString());
            if (first == end)
                continue;
            // The name only narrows the choice: "/a/src" and "/b/src" are both found under "src",
            // so the whole path decides.
            const WString path = tree->GetResourcePath(i);
            for (auto it = first; it != end; ++it)
                if (!sizes[it->second] && !found[it->second] && path == folders[it->second])
                {
                    found[it->second] = true;
                    sizes[it->second] = sizeAt(i);
                    --missing;
                }
        }
    }
    return sizes;
}
} // namespace

CDetectFolderSizeUpdate::~CDetectFolderSizeUpdate()
{
    // The destructor's body runs before the members are destroyed, so the publisher and its result
    // can still be read here.
    WriteBack();
}

void CDetectFolderSizeUpdate::Forget(const IRPublisher* document)
{
    if (m_pDocument == document)
        m_pDocument = nullptr;
}

void CDetectFolderSizeUpdate::Forget(const IFolderSizeList* list)
{
    if (m_pList == list)
        m_pList = nullptr;
}

void CDetectFolderSizeUpdate::WriteBack()
{
    ResultStructure* result = m_publisher.GetResult();
    if (!result || !m_pDocument || !m_pList)
        return;
    // A cast across to a separate interface: it gives null unless the document's class also
    // implements IListModelSource.
    const auto* source = dynamic_cast<const IListModelSource*>(m_pDocument);
    if (!source)
    {
        ReportAssertion(u"pDocumentSearchResults", kSource, __LINE__);
        return;
    }
    // With no rows in view both ends are -1; a row found below is at least 0, so it fails the test
    // against last and is not redrawn.
    const int32_t first = m_pList->GetFirstRowInView();
    const int32_t last = m_pList->GetLastRowInView();
    std::vector<WString> folders;
    folders.reserve(m_vecFolderRows.size());
    for (const FolderRow& folder : m_vecFolderRows)
        folders.push_back(WithoutTrailingSeparators(folder.strFolder));
    const std::vector<std::optional<uint64_t>> sizes = FindFolderSizes(*result, folders);

    if (CDataDisplay4Shell* model = source->GetDisplayStructure())
    {
        // Shown row by data position, built once if a row has moved.
        std::unordered_map<uint32_t, uint32_t> shownRows;
        bool shownRowsBuilt = false;
        for (size_t k = 0; k < m_vecFolderRows.size(); ++k)
        {
            const FolderRow& folder = m_vecFolderRows[k];
            if (!sizes[k])
                continue;
            const uint32_t position = folder.nPosition;
            // After a new listing the position may show another item.
            if (WithoutTrailingSeparators(model->GetItemPath(position)) != folders[k])
                continue;
            model->SetItemSize(position, *sizes[k]);
            // Clears the pending bit alone: 0x80000010 becomes 0x00000010. A folder without a size
            // was skipped above and keeps its mark.
            model->SetItemAttributes(position, model->GetItemAttributes(position) & ~kSizePending);

            const uint32_t count = model->GetItemCount();
            int64_t row = -1;
            // The row the folder was asked from is tried first, which spares building the map
            // while nothing has moved. A row of -1, or one past the end of a shortened list, goes
            // to the map instead.
            if (folder.nRow >= 0 && uint32_t(folder.nRow) < count &&
                model->GetItemIndex(uint32_t(folder.nRow)) == position)
                row = folder.nRow;
            else
            {
                if (!shownRowsBuilt)
                {
                    for (uint32_t r = 0; r < count; ++r)
                        shownRows.emplace(model->GetItemIndex(r), r);
                    shownRowsBuilt = true;
                }
                if (const auto it = shownRows.find(position); it != shownRows.end())
                    row = it->second;
            }
            // The model can hold the position without showing it in a row; the size is stored by
            // then and there is nothing to redraw.
            if (row < 0)
                continue;
            // Dropped for rows out of view too, or scrolling to one later could show the picture
            // cached before its size was known.
            m_pList->DropRowImage(uint32_t(row));
            if (row >= first && row <= last)
                m_pList->RedrawRow(uint32_t(row));
        }
    }
    m_pList->RefreshRowsInView();
}
