/*
 * Turns find data into the words of a record and later rolls file sizes up into folders.
 * SetDataStream supplies the stream; ResourceDone has the subclass's FillWords lay out the words
 * and writes them to the tree. A worker instead queues a copy of the find data per resource:
 * DetachDataStream opens an entry, SetDataStream fills it, ForgetResource drops it and
 * ResourceDone takes the oldest, with m_seenLock guarding the queue. SumFolderSizes works on words
 * already stored, so it has to come after them.
 */
#include "kestrin/facts/RPTimeSize.h"

#include "base/LogManager.h"
#include "kestrin/streams/DataStreamI.h"
#include "kestrin/tree/Index2FileBase.h"

#include <vector>

// For example 0x10000020 becomes 0x30 and then 0x80000030; a file's attributes pass through
// unchanged.
uint32_t MakeAttributeWord(DWORD attributes)
{
    uint32_t word = attributes;
    if (word & cAttrNtfsFolder)
        word = (word & ~cAttrNtfsFolder) | FILE_ATTRIBUTE_DIRECTORY;
    if (word & FILE_ATTRIBUTE_DIRECTORY)
        word |= cAttrWordNotSummed;
    return word;
}

void RPFindDataBase::SetDataStream(DataStreamI* stream)
{
    m_pStream = stream;
    std::lock_guard lock(m_seenLock);
    // The newest entry belongs to the resource now being read; a null stream or a failed fetch
    // leaves it marked unknown.
    if (m_bWorker && !m_seen.empty())
        m_seen.back().known = stream && stream->FetchFindData(m_seen.back().data) == 0;
}

void RPFindDataBase::DetachDataStream()
{
    m_pStream = nullptr;
    // A worker is told this before each resource: nothing seen of it yet.
    if (m_bWorker)
    {
        std::lock_guard lock(m_seenLock);
        m_seen.emplace_back();
    }
}

void RPFindDataBase::ForgetResource()
{
    std::lock_guard lock(m_seenLock);
    // Takes back the entry of the newest resource, so that the queue stays matched one to one with
    // the ResourceDone calls to come.
    if (m_bWorker && !m_seen.empty())
        m_seen.pop_back();
}

std::unique_ptr<IResourceProcessor> RPFindDataBase::CreateWorker()
{
    std::unique_ptr<RPFindDataBase> worker = MakeSame();
    if (!worker)
        return nullptr;
    // The same block of the same tree, not one of its own.
    worker->m_pIndex2File = m_pIndex2File;
    // Copied as it stands now, so this processor must be bound to its block beforehand.
    worker->m_nBlockStart = m_nBlockStart;
    worker->m_strCharset = m_strCharset;
    worker->m_bWorker = true;
    return worker;
}

bool RPFindDataBase::ResourceDone(uint32_t first, uint32_t, bool recordedBefore)
{
    if (!m_pIndex2File)
        return false;
    const uint32_t count = GetBlockSize();
    // Zeroed so that a first record without find data stores zeros; a block may have at most 16
    // words.
    uint32_t words[16] = {};
    WIN32_FIND_DATAW data;
    bool known = false;
    if (m_bWorker)
    {
        std::lock_guard lock(m_seenLock);
        if (!m_seen.empty())
        {
            known = m_seen.front().known;
            data = m_seen.front().data;
            // Removed even when nothing gets written below, or the next resource would receive
            // this one's data.
            m_seen.pop_front();
        }
    }
    else
        known = m_pStream && m_pStream->FetchFindData(data) == 0;
    // A file whose content did not open comes back without a stream; the
    // words it got when it was first recorded stay.
    if (!known && recordedBefore)
        return false;
    if (known)
        FillWords(data, words);
    bool ok = true;
    for (uint32_t k = 0; k < count && ok; ++k)
        ok = m_pIndex2File->SetWord(first, words[k], uint8_t(m_nBlockStart + k));
    return known && ok;
}

void RPFindDataBase::SumFolderSizes(Index2FileBase* tree, const WString& blockName,
                                    uint32_t sizeWord, uint32_t attrWord, const WChar* source)
{
    if (!tree)
        return;
    const Index2FileBase::Block block = tree->GetBlock(blockName);
    if (block.m_nStart == cUIMax)
    {
        ReportAssertion(u"cUIMax != pi.m_nStart", source, __LINE__);
        return;
    }
    const uint8_t lo = uint8_t(block.m_nStart + sizeWord);
    const uint8_t hi = uint8_t(block.m_nStart + sizeWord + 1);
    const uint8_t at = uint8_t(block.m_nStart + attrWord);
    const uint32_t n = tree->GetSize();

    // Every file's own size goes to each ancestor once, whatever the order
    // of the records; the sums are added to the stored words at the end.
    std::vector<uint32_t> parent(n);
    for (uint32_t i = 0; i < n; ++i)
        parent[i] = tree->GetParent(i);
    std::vector<uint64_t> added(n, 0);
    std::vector<bool> reached(n, false);
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t attributes = tree->GetWord(i, at);
        // Folders are skipped because the files below them reach each ancestor directly; passing
        // folder sizes up as well would count those files twice.
        if (attributes & (cAttrStreamItem | FILE_ATTRIBUTE_DIRECTORY))
            continue;
        const uint64_t size = uint64_t(tree->GetWord(i, hi)) << 32 | tree->GetWord(i, lo);
        if (size == 0)
            continue;
        // A damaged chain cannot loop: no path is longer than the tree.
        uint32_t steps = 0;
        // A 10-byte file in folder 5, whose parent is folder 2, adds 10 to each of them; a parent
        // index of n or more ends the climb.
        for (uint32_t p = parent[i]; p < n && steps < n; p = parent[p], ++steps)
        {
            added[p] += size;
            reached[p] = true;
        }
    }
    for (uint32_t r = 0; r < n; ++r)
    {
        if (!reached[r])
            continue;
        // Added in 64 bits so that the low word carries: stored 0xFFFFFFFF plus 1 gives low 0 and
        // high 1. A second run over the same records would add the files again.
        const uint64_t sum =
            (uint64_t(tree->GetWord(r, hi)) << 32 | tree->GetWord(r, lo)) + added[r];
        tree->SetWord(r, uint32_t(sum), lo);
        tree->SetWord(r, uint32_t(sum >> 32), hi);
        // A folder with no non-empty file below it does not get here and keeps the bit.
        tree->SetWord(r, tree->GetWord(r, at) & ~cAttrWordNotSummed, at);
    }
}

void RPTimeSize::FillWords(const WIN32_FIND_DATAW& data, uint32_t* words)
{
    using namespace TimeSizeWord;
    words[LastAccessLow] = data.ftLastAccessTime.dwLowDateTime;
    words[LastAccessHigh] = data.ftLastAccessTime.dwHighDateTime;
    words[CreationLow] = data.ftCreationTime.dwLowDateTime;
    words[CreationHigh] = data.ftCreationTime.dwHighDateTime;
    words[LastWriteLow] = data.ftLastWriteTime.dwLowDateTime;
    words[LastWriteHigh] = data.ftLastWriteTime.dwHighDateTime;
    words[SizeLow] = data.nFileSizeLow;
    words[SizeHigh] = data.nFileSizeHigh;
    words[Attributes] = MakeAttributeWord(data.dwFileAttributes);
}

void RPTimeSize::SumFolderSizes(Index2FileBase* tree)
{
    RPFindDataBase::SumFolderSizes(tree, kBlockTimeSize, TimeSizeWord::SizeLow,
                                   TimeSizeWord::Attributes, u"RPTimeSize");
}

void RPSize::FillWords(const WIN32_FIND_DATAW& data, uint32_t* words)
{
    words[SizeWord::SizeLow] = data.nFileSizeLow;
    words[SizeWord::SizeHigh] = data.nFileSizeHigh;
    words[SizeWord::Attributes] = MakeAttributeWord(data.dwFileAttributes);
}

void RPSize::SumFolderSizes(Index2FileBase* tree)
{
    RPFindDataBase::SumFolderSizes(tree, kBlockSize, SizeWord::SizeLow, SizeWord::Attributes,
                                   u"RPSize");
}
