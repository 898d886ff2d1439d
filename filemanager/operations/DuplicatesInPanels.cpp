#include "filemanager/operations/DuplicatesInPanels.h"

#include "base/FilePaths.h"
#include "base/Strings.h"
#include "base/TypedSorts.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/SmbClient.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace
{
constexpr size_t kBlock = 64 * 1024;
constexpr DWORD kDirectoryAttribute = 0x10;

int CompareKeys(const WChar* nameA, uint64_t sizeA, const WChar* nameB, uint64_t sizeB)
{
    const int byName = CompareNoCasePtr(nameA, nameB);
    if (byName != 0)
        return byName;
    return sizeA < sizeB ? -1 : (sizeA > sizeB ? 1 : 0);
}

// One side of a comparison: a local regular file or a file of an SMB share.
class ContentSource
{
public:
    bool Open(const WString& path)
    {
        if (IsSmbPath(path))
        {
            m_smb = std::make_unique<SmbFile>();
            SmbEntry entry;
            if (!m_smb->Open(WideToUtf8(path)) || !m_smb->GetItem(entry) ||
                entry.kind != SmbEntryKind::File)
                return false;
            m_size = entry.size;
            return true;
        }
        // A FIFO or device of that name would hold the open (or the read)
        // for ever: only regular files are opened, and OpenFileForRead opens
        // without blocking and checks the kind again on what it opened.
        struct stat st;
        const std::string local = WideToUtf8(path);
        if (::stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        m_fd = FileHandle(OpenFileForRead(local));
        if (!m_fd.IsValid() || ::fstat(m_fd.Get(), &st) != 0)
            return false;
        m_size = uint64_t(st.st_size);
        return true;
    }
    uint64_t Size() const { return m_size; }
    int64_t ReadAt(uint8_t* buffer, size_t size, uint64_t offset)
    {
        if (m_smb)
            return m_smb->ReadAt(buffer, size, offset);
        return ::ReadAt(m_fd.Get(), buffer, size, offset);
    }

private:
    FileHandle m_fd;
    std::unique_ptr<SmbFile> m_smb;
    uint64_t m_size = 0;
};
} // namespace

void SortNamesWithSizes(const WChar** names, uint64_t* values, uint32_t* rows, size_t count)
{
    if (!names || !values || !rows)
        return;
    sorts_detail::QuickSortIndexed(
        count,
        [&](ptrdiff_t a, ptrdiff_t b)
        { return CompareKeys(names[a], values[a], names[b], values[b]); },
        [&](ptrdiff_t a, ptrdiff_t b)
        {
            std::swap(names[a], names[b]);
            std::swap(values[a], values[b]);
            std::swap(rows[a], rows[b]);
        });
}

DuplicateCandidates CollectDuplicateCandidates(CDataDisplay4Shell& model, uint32_t maxRows)
{
    DuplicateCandidates out;
    const uint32_t count = model.GetItemCount();
    uint32_t start = 0;
    if (count > 0 && model.GetItemName(model.GetItemIndex(0)) == u"..")
        start = 1;
    const uint32_t end = count - start > maxRows ? start + maxRows : count;
    constexpr size_t kGrowth = 10000;
    out.storage.reserve(std::min<size_t>(kGrowth, end - start));
    for (uint32_t row = start; row < end; ++row)
    {
        const uint32_t position = model.GetItemIndex(row);
        if (model.GetItemAttributes(position) & kDirectoryAttribute)
            continue;
        out.storage.push_back(model.GetItemName(position));
        out.sizes.push_back(model.GetItemSize(position));
        out.rows.push_back(row);
    }
    out.names.reserve(out.storage.size());
    for (const WString& name : out.storage)
        out.names.push_back(name.c_str());
    SortNamesWithSizes(out.names.data(), out.sizes.data(), out.rows.data(), out.names.size());
    return out;
}

int CompareFileContents(const WString& first, const WString& second)
{
    ContentSource a, b;
    if (!a.Open(first) || !b.Open(second))
        return 1;
    if (a.Size() != b.Size())
        return 1;
    const uint64_t size = a.Size();
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[2 * kBlock]);
    uint8_t* left = buffer.get();
    uint8_t* right = buffer.get() + kBlock;
    // Only the bytes the sizes promised are read: a file that grows while
    // it is read cannot keep the comparison going, and one that shrinks
    // gives a short block and counts as different.
    for (uint64_t offset = 0; offset < size;)
    {
        const size_t want = size_t(std::min<uint64_t>(kBlock, size - offset));
        const int64_t gotA = a.ReadAt(left, want, offset);
        const int64_t gotB = b.ReadAt(right, want, offset);
        if (gotA != int64_t(want) || gotB != int64_t(want))
            return 1;
        if (std::memcmp(left, right, want) != 0)
            return 1;
        offset += want;
    }
    return 0;
}

std::vector<uint32_t> FindDuplicatesInOpposite(CDataDisplay4Shell& mine, CDataDisplay4Shell& other,
                                               const ContentCompare& compare, uint32_t maxRows)
{
    std::vector<uint32_t> found;
    const DuplicateCandidates a = CollectDuplicateCandidates(mine, maxRows);
    const DuplicateCandidates b = CollectDuplicateCandidates(other, maxRows);
    size_t i = 0, j = 0;
    while (i < a.names.size() && j < b.names.size())
    {
        const int order = CompareKeys(a.names[i], a.sizes[i], b.names[j], b.sizes[j]);
        if (order < 0)
        {
            ++i;
            continue;
        }
        if (order > 0)
        {
            ++j;
            continue;
        }
        const WString path = mine.GetItemPath(mine.GetItemIndex(a.rows[i]));
        for (size_t k = j; k < b.names.size() &&
                           CompareKeys(a.names[i], a.sizes[i], b.names[k], b.sizes[k]) == 0;
             ++k)
        {
            if (compare(path, other.GetItemPath(other.GetItemIndex(b.rows[k]))) == 0)
            {
                found.push_back(a.rows[i]);
                break;
            }
        }
        // The next file of this panel may pair with the same run.
        ++i;
    }
    std::sort(found.begin(), found.end());
    return found;
}
