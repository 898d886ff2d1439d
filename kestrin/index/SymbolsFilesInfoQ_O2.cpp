/*
 * Builds posting lists that need not fit in memory by spilling and merging. Postings collect in
 * level 1; when it is full, each symbol's chain goes to the run file as one run, noted in level 2,
 * and a full level 2 goes to the block file as blocks linked per symbol. Finishing flushes both
 * levels, follows each symbol's blocks to join its runs into one list, and writes the directory
 * from the same table records. Init must come before SetWorkFolder, which uses its file names, and
 * both before the first posting; a recorded failure stops later adds and flushes.
 */
#include "kestrin/index/SymbolsFilesInfoQ_O2.h"

#include <algorithm>

#include "base/ByteStream.h"
#include "base/FileOperations.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "platform/FileAccess.h"

#include <cerrno>
#include <cstring>

namespace
{
const WChar* const kOpRead = u"index.Read";
constexpr uint32_t kLinkBytes = 4;
// Merge also compares a symbol's m_nStart with this mark, so a symbol without any block, whose
// start is still cUIMax, skips the block loop.
constexpr uint32_t kLastLink = 0xFFFFFFFF;
// The merge's read windows over the two temporary files.
constexpr size_t kRunWindows = 32 << 20;
constexpr size_t kBlockWindows = 8 << 20;
// Chains a level-1 flush copies at once.
constexpr uint32_t kChainBatch = 32;
// How far ahead of a posting the hash slot of its symbol is fetched; its
// record follows half as far ahead.
constexpr uint32_t kPrefetchAhead = 16;
} // namespace

SymbolsFilesInfoQBaseO2::SymbolsFilesInfoQBaseO2()
    : m_pBuffer(new unsigned char[m_nMax]), m_pBufferII(new unsigned char[m_nMaxII])
{
}

bool SymbolsFilesInfoQBaseO2::SetWorkFolder(const WString& folder)
{
    m_error = IndexBuildError();
    m_strWorkFolder = folder;
    AddTrailingSeparator(m_strWorkFolder);
    // Cleared so that an older error is not reported when the call fails without setting one;
    // ENOTDIR then stands in. The code is saved below before PathExists can change it.
    errno = 0;
    if (CreateFolderPath(m_strWorkFolder))
        return true;
    const int code = errno;
    if (PathExists(m_strWorkFolder))
        return true;
    m_error.Set(kIndexOpSaveDir, code != 0 ? code : ENOTDIR, m_strWorkFolder);
    return false;
}

// A build that is given up before finishing still removes its temporary files here.
SymbolsFilesInfoQ_O2::~SymbolsFilesInfoQ_O2()
{
    DeleteTempFiles();
}

void SymbolsFilesInfoQ_O2::Init(uint32_t tableSize, uint32_t, uint32_t level1Size,
                                uint32_t level1Bits, uint32_t level2Size, uint32_t level2Bits,
                                const WString& runFile, const WString& postingsFile,
                                const WString& blockFile, const WString& directoryFile)
{
    // The sizes asked for are the most the formats allow for: the table
    // starts smaller and grows along with the symbols found (the directory
    // keeps them in first-seen order whatever its size), and level 1 is
    // flushed sooner (the lists do not depend on when).
    m_table.Init(std::min(tableSize, kFirstTableSlots));
    m_level1.Init(std::min(level1Size, kMostLevel1Bytes), level1Bits);
    m_level2.Init(level2Size, level2Bits);
    m_strRunName = runFile;
    m_strPostingsName = postingsFile;
    m_strBlockName = blockFile;
    m_strDirectoryName = directoryFile;
}

bool SymbolsFilesInfoQ_O2::Fail(const WString& operation, int code, const WString& path)
{
    m_error.Set(operation, code, path);
    return false;
}

bool SymbolsFilesInfoQ_O2::WriteTemp(IndexTempFile& file, uint64_t pos, const void* data,
                                     size_t size)
{
    return file.WriteAt(pos, data, size) || Fail(kIndexOpWrite, file.GetError(), file.GetPath());
}

bool SymbolsFilesInfoQ_O2::TooLarge(const WString& path)
{
    if (!m_error.IsSet())
        LogIndexTooLarge(path);
    return Fail(kIndexOpWrite, EFBIG, path);
}

bool SymbolsFilesInfoQ_O2::SetWorkFolder(const WString& folder)
{
    DeleteTempFiles();
    if (!SymbolsFilesInfoQBaseO2::SetWorkFolder(folder))
        return false;
    m_strTempFolder = MakePrivateFolder(m_strWorkFolder, u"varkel-index");
    if (m_strTempFolder.empty())
        return Fail(kIndexOpSaveDir, errno, m_strWorkFolder);
    if (!m_runFile.Create(m_strTempFolder + m_strRunName))
        Fail(kIndexOpSaveDir, m_runFile.GetError(), m_runFile.GetPath());
    else if (!m_blockFile.Create(m_strTempFolder + m_strBlockName))
        Fail(kIndexOpSaveDir, m_blockFile.GetError(), m_blockFile.GetPath());
    // Either failed creation ends up here, so a run file already made is removed again when the
    // block file could not be created.
    if (!Failed())
        return true;
    DeleteTempFiles();
    return false;
}

void SymbolsFilesInfoQ_O2::DeleteTempFiles()
{
    // The files go before the folder that holds them. Clearing the folder name lets the finishing
    // calls, SetWorkFolder and the destructor call this in turn without removing the folder twice.
    m_runFile.Remove();
    m_blockFile.Remove();
    if (!m_strTempFolder.empty())
        RemoveFolder(NativePath(m_strTempFolder));
    m_strTempFolder.clear();
}

bool SymbolsFilesInfoQ_O2::AddPosting(uint32_t symbol, uint32_t value, uint32_t resource)
{
    return Add(symbol, value, resource, true);
}

// The answer tells whether the build can go on, not whether the posting was stored: postings left
// out on purpose answer true, and false makes AddPostings stop.
bool SymbolsFilesInfoQ_O2::Add(uint32_t symbol, uint32_t value, uint32_t resource, bool newSymbol)
{
    if (symbol == 0)
        return true;
    if (Failed() || !m_runFile.IsOpen())
        return false;
    SymbolQueueSL* state = newSymbol ? m_table.FindOrAdd(symbol) : m_table.Find(symbol);
    if (!state)
    {
        // A null from FindOrAdd stops the adding. A null from Find only means that the symbol is
        // not known yet and may not be added, so its posting is counted as left out.
        if (newSymbol)
            return false;
        ++m_nBinaryLeftOut;
        return true;
    }
    uint32_t delta = resource;
    if (state->m_nLastResource != cUIMax)
    {
        // A resource given again, or out of order, would write a negative
        // delta that garbles the rest of the symbol's list: it is left out.
        if (resource <= state->m_nLastResource)
        {
            ReportAssertion(u"nFBase < nFile", u"SymbolsFilesInfoQ_O2", __LINE__);
            return true;
        }
        delta = resource - state->m_nLastResource;
    }
    // Checked before anything is written, because the shift would drop the delta's high bits. With
    // 3 bits the largest delta is 536870911.
    if (!PostingFits(delta, m_level1.GetBits()))
    {
        ReportAssertion(u"nDelta << nBits fits 32 bits", u"SymbolsFilesInfoQ_O2", __LINE__);
        return true;
    }
    // The flush may reset this symbol's chain and byte count but keeps its last resource, so the
    // checks above still hold afterwards. The counts below change only once there is room.
    if (!m_level1.HasRoom() && !FlushLevel1())
        return false;
    ++state->m_nResources;
    state->m_nBytes += m_level1.Add(*state, value, resource);
    // The level-1 Add sets just the newest entry. The first posting after a flush must set the
    // oldest one too, since FlushLevel1 takes a symbol without it as having nothing pending.
    if (state->m_nFirstL1 == cUIMax)
        state->m_nFirstL1 = state->m_nLastL1;
    return true;
}

// Answers how many postings were dealt with; less than count means that the one at that index
// stopped the adding.
uint32_t SymbolsFilesInfoQ_O2::AddPostings(const uint32_t* symbols, const uint32_t* values,
                                           uint32_t count, uint32_t resource, bool binary)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i + kPrefetchAhead < count)
            m_table.PrefetchSlot(symbols[i + kPrefetchAhead]);
        if (i + kPrefetchAhead / 2 < count)
            m_table.PrefetchValue(symbols[i + kPrefetchAhead / 2]);
        // Binary content adds new symbols while the build's allowance lasts.
        const uint32_t before = m_table.GetCount();
        if (!Add(symbols[i], values[i], resource, !binary || m_nBinarySymbols < m_nBinaryLimit))
            return i;
        // The table's growth shows whether the symbol was new. With a limit of 100 and 99 used,
        // one more new symbol is taken; after that binary content adds postings to known symbols
        // only.
        if (binary)
            m_nBinarySymbols += m_table.GetCount() - before;
    }
    return count;
}

void SymbolsFilesInfoQ_O2::GrowBuffer(std::unique_ptr<unsigned char[]>& buffer, uint32_t& capacity,
                                      uint32_t need, uint32_t used)
{
    if (need <= capacity)
        return;
    if (used > 0)
        ReportAssertion(u"nBuffer == 0", u"SymbolsFilesInfoQ_O2", __LINE__);
    // Small shortfalls grow by a fixed step so that slightly larger needs do not reallocate each
    // time: from 50000, a need of 52000 gives 60000, while a need of 70000 gives exactly 70000.
    const uint32_t grown = need - capacity <= 10000 ? capacity + 10000 : need;
    std::unique_ptr<unsigned char[]> bigger(new unsigned char[grown]);
    if (used > 0)
        std::memcpy(bigger.get(), buffer.get(), used);
    buffer = std::move(bigger);
    capacity = grown;
}

// Writes the pending chain of each symbol as one run, in table order. Merge visits the symbols in
// that same order, so its reads move forward through the part written by each flush.
bool SymbolsFilesInfoQ_O2::FlushLevel1()
{
    if (Failed())
        return false;
    uint64_t p = m_nRunEnd;
    m_vecRunRegions.push_back(p);
    uint32_t n = 0;
    // Runs wait in a batch for their chains to be copied together.
    SymbolsBufferO::Chain batch[kChainBatch];
    uint32_t batched = 0;
    // Copying is put off, so the bytes of batched runs are missing from m_pBuffer until this is
    // called. It has to run before the buffer is written and before level 1 is reset.
    auto copyBatch = [&]
    {
        m_level1.ExtractChains(batch, batched);
        batched = 0;
    };
    const uint32_t count = m_table.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        SymbolQueueSL& s = *m_table.GetValue(i);
        if (s.m_nFirstL1 == cUIMax)
            continue;
        const uint32_t a = s.m_nBytes;
        if (uint64_t(n) + a + 8 > m_nMax && n > 0)
        {
            copyBatch();
            if (!WriteTemp(m_runFile, p, m_pBuffer.get(), n))
                return false;
            p += n;
            n = 0;
        }
        // A run that is too large for the whole buffer has met the test above as well, so the
        // buffer is empty and no batched chain points into it when it is replaced.
        if (uint64_t(a) + 8 > m_nMax)
            GrowBuffer(m_pBuffer, m_nMax, a + 8, n);
        if (!m_level2.HasRoom() && !FlushLevel2())
            return false;
        // The place in the file is settled before the bytes are there: what was already written
        // ends at p, and the run starts n bytes into the buffer.
        const uint64_t runPosition = p + n;
        if (runPosition > m_nLimit)
            return TooLarge(m_runFile.GetPath());
        s.m_nBytesL2 += m_level2.Add(s, a, uint32_t(runPosition));
        if (s.m_nFirstL2 == cUIMax)
            s.m_nFirstL2 = s.m_nLastL2;
        m_level1.Prefetch(s.m_nLastL1);
        batch[batched++] = {s.m_nLastL1, m_pBuffer.get() + n, m_pBuffer.get() + n + a};
        if (batched == kChainBatch)
            copyBatch();
        // The batch holds its own copy of the newest position, so the chain can be marked empty
        // before it is copied. m_nLastResource stays, which lets the next run continue the deltas.
        s.m_nFirstL1 = s.m_nLastL1 = cUIMax;
        s.m_nBytes = 0;
        n += a;
    }
    copyBatch();
    if (!WriteTemp(m_runFile, p, m_pBuffer.get(), n))
        return false;
    m_nRunEnd = p + n;
    m_level1.Reset();
    return true;
}

// Writes one block for each symbol with pending entries and ties it to the symbol's previous
// block. With 5 bytes of entries at position 1000, the length takes byte 1000, the entries 1001 to
// 1005 and the link 1006 to 1009; m_fileLast becomes 1006.
bool SymbolsFilesInfoQ_O2::FlushLevel2()
{
    if (Failed())
        return false;
    uint64_t p = m_nBlockEnd;
    m_vecBlockRegions.push_back(p);
    uint32_t n = 0;
    unsigned char link[kLinkBytes];
    const uint32_t count = m_table.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        SymbolQueueSL& s = *m_table.GetValue(i);
        if (s.m_nFirstL2 == cUIMax)
            continue;
        // varint(c), c bytes of entries, the link.
        const uint64_t need = uint64_t(s.m_nBytesL2) + kMaxVarintBytes + kLinkBytes;
        if (n + need > m_nMaxII && n > 0)
        {
            if (!WriteTemp(m_blockFile, p, m_pBufferII.get(), n))
                return false;
            p += n;
            n = 0;
        }
        GrowBuffer(m_pBufferII, m_nMaxII, uint32_t(need), n);
        const uint64_t blockPosition = p + n;
        if (blockPosition + need > m_nLimit)
            return TooLarge(m_blockFile.GetPath());
        if (s.m_nStart == cUIMax)
            s.m_nStart = uint32_t(blockPosition);
        else
        {
            StoreLE32(link, uint32_t(blockPosition));
            // A symbol gets one block per flush, so its previous link normally lies below p,
            // already in the file, and is patched there. The other branch reports the case and
            // patches the buffer instead.
            if (s.m_fileLast >= p)
            {
                ReportAssertion(u"flush->m_fileLast < currenPos", u"SymbolsFilesInfoQ_O2",
                                __LINE__);
                if (s.m_fileLast + kLinkBytes <= p + n)
                    std::memcpy(m_pBufferII.get() + (s.m_fileLast - p), link, kLinkBytes);
            }
            else if (!WriteTemp(m_blockFile, s.m_fileLast, link, kLinkBytes))
                return false;
        }
        n += m_level2.Extract(s.m_nFirstL2, m_pBufferII.get() + n, s.m_nBytesL2);
        s.m_nFirstL2 = s.m_nLastL2 = cUIMax;
        s.m_nBytesL2 = 0;
        s.m_fileLast = uint32_t(p + n);
        // The block counts as the symbol's last until a later flush overwrites this link with the
        // next block's position.
        StoreLE32(m_pBufferII.get() + n, kLastLink);
        n += kLinkBytes;
    }
    if (!WriteTemp(m_blockFile, p, m_pBufferII.get(), n))
        return false;
    m_nBlockEnd = p + n;
    m_level2.Reset();
    return true;
}

bool SymbolsFilesInfoQ_O2::FlushAll()
{
    // Level 1 goes first, because its flush adds the final runs to level 2, which must then be
    // written too.
    const bool ok = !Failed() && m_runFile.IsOpen() && FlushLevel1() && FlushLevel2();
    // The level buffers are not needed any more: the merge's windows take
    // their place.
    m_level1.Init(0, m_level1.GetBits());
    // The bit count is kept through the emptying, since Merge reads it from here to decode the
    // block entries.
    m_level2.Init(0, m_level2.GetBits());
    if (!ok && !Failed())
        Fail(kIndexOpWrite, EBADF, m_runFile.GetPath());
    return ok;
}

// Moves a run through the shared output buffer, writing it out whenever it is full, so a run may
// be longer than the buffer. With room for 100, n at 90 and a run of 150, it copies 10, writes,
// copies 100, writes, and copies 40; n is left at 40 for the caller.
bool SymbolsFilesInfoQ_O2::CopyRun(IndexOutFile& out, RegionReader& runs, uint64_t pos,
                                   uint32_t length, uint32_t& n)
{
    while (length > 0)
    {
        if (n == m_nMax)
        {
            if (!out.Write(m_pBuffer.get(), n))
                return Fail(kIndexOpWrite, out.GetError(), out.GetPath());
            n = 0;
        }
        const uint32_t part = std::min(length, m_nMax - n);
        if (!runs.Read(pos, m_pBuffer.get() + n, part))
            return Fail(kOpRead, m_runFile.GetError(), m_runFile.GetPath());
        n += part;
        pos += part;
        length -= part;
    }
    return true;
}

bool SymbolsFilesInfoQ_O2::Merge(IndexOutFile& out, uint32_t resourceTotal)
{
    RegionReader runs(m_runFile, m_vecRunRegions, kRunWindows);
    RegionReader blocks(m_blockFile, m_vecBlockRegions, kBlockWindows);
    const uint8_t level2Bits = m_level2.GetBits();
    uint32_t n = 0;
    const uint32_t count = m_table.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        SymbolQueueSL& s = *m_table.GetValue(i);
        // m_nStart changes its meaning here, from the first block to the list's place in the
        // output, so the old value is taken before it is cleared.
        uint64_t block = s.m_nStart;
        s.m_nBytes = 0;
        s.m_nStart = cUIMax;
        // A symbol found in too large a share of the resources gets no list. Its directory entry
        // keeps the resource count, with 0 bytes and cUIMax as start.
        if (double(s.m_nResources) / double(resourceTotal) > m_dRatio)
            continue;
        uint32_t run = cUIMax;
        uint64_t lastLink = cUIMax;
        while (block != kLastLink)
        {
            unsigned char head[kMaxVarintBytes];
            const size_t got = blocks.ReadSome(block, head, sizeof(head));
            const unsigned char* h = head;
            uint32_t length = 0;
            if (!GetVarint(h, head + got, length))
                return Fail(kOpRead, m_blockFile.GetError() ? m_blockFile.GetError() : EIO,
                            m_blockFile.GetPath());
            const uint64_t body = block + uint64_t(h - head);
            // Tested before the buffer is grown, so a damaged length can neither ask for a huge
            // allocation nor lead the read past the end of the file.
            if (body + length + kLinkBytes > m_blockFile.GetSize())
                return Fail(kOpRead, EIO, m_blockFile.GetPath());
            GrowBuffer(m_pBufferII, m_nMaxII, length + kLinkBytes, 0);
            if (!blocks.Read(body, m_pBufferII.get(), length + kLinkBytes))
            {
                ReportAssertion(u"nBytes + sizeof( GUInt ) == fileII_R.gcount()",
                                u"SymbolsFilesInfoQ_O2", __LINE__);
                return Fail(kOpRead, m_blockFile.GetError(), m_blockFile.GetPath());
            }
            const unsigned char* e = m_pBufferII.get();
            const unsigned char* end = e + length;
            while (e < end)
            {
                uint32_t delta = 0, bytes = 0;
                if (!GetPosting(e, end, level2Bits, delta, bytes))
                    break;
                if (bytes == 0)
                    ReportAssertion(u"nBufferByteCounter > 0", u"SymbolsFilesInfoQ_O2", __LINE__);
                // Run positions are deltas that continue across blocks, so run is not reset for a
                // new block: after a run at 1000, a delta of 500 means 1500.
                run = run == cUIMax ? delta : run + delta;
                // Writing out early keeps a run in one piece when it fits the buffer; CopyRun
                // splits the longer ones.
                if (uint64_t(n) + bytes > m_nMax && n > 0)
                {
                    if (!out.Write(m_pBuffer.get(), n))
                        return Fail(kIndexOpWrite, out.GetError(), out.GetPath());
                    n = 0;
                }
                if (s.m_nStart == cUIMax)
                {
                    const uint64_t start = out.GetPosition() + n;
                    if (start > m_nLimit)
                        return TooLarge(out.GetPath());
                    s.m_nStart = uint32_t(start);
                }
                // The directory holds the list's length in 32 bits, so a longer list fails the
                // build instead of wrapping.
                if (uint64_t(s.m_nBytes) + bytes > UINT32_MAX)
                    return TooLarge(out.GetPath());
                s.m_nBytes += bytes;
                // The bytes are copied without decoding: the resource deltas run on from one run
                // to the next, so the runs laid end to end already form the finished list.
                if (!CopyRun(out, runs, run, bytes, n))
                    return false;
            }
            if (e != end)
                ReportAssertion(u"i == nBytes", u"SymbolsFilesInfoQ_O2", __LINE__);
            lastLink = body + length;
            const uint32_t next = LoadLE32(m_pBufferII.get() + length);
            // Blocks of a symbol lie ever further into the file; a link
            // back would loop.
            if (next != kLastLink && next <= block)
                return Fail(kOpRead, EIO, m_blockFile.GetPath());
            block = next;
        }
        // The last link followed must be the one FlushLevel2 recorded last; a difference means
        // that the chain ended early or went astray.
        if (lastLink != s.m_fileLast)
            ReportAssertion(u"fileNextPrev == info->m_fileLast", u"SymbolsFilesInfoQ_O2", __LINE__);
    }
    if (n > 0 && !out.Write(m_pBuffer.get(), n))
        return Fail(kIndexOpWrite, out.GetError(), out.GetPath());
    return true;
}

bool SymbolsFilesInfoQ_O2::WriteDirectory(ByteOutStream& out)
{
    constexpr uint32_t kEntry = 16;
    // The merge buffer is free again by now, as Merge has written its remainder. A buffer of
    // 100000 bytes takes 6250 entries at a time.
    const uint32_t perChunk = m_nMax / kEntry;
    const uint32_t count = m_table.GetCount();
    for (uint32_t i = 0; i < count;)
    {
        unsigned char* p = m_pBuffer.get();
        const uint32_t last = std::min(count, i + perChunk);
        for (; i < last; ++i, p += kEntry)
        {
            const SymbolQueueSL& s = *m_table.GetValue(i);
            StoreLE32(p, m_table.GetKey(i));
            StoreLE32(p + 4, s.m_nResources);
            StoreLE32(p + 8, s.m_nBytes);
            StoreLE32(p + 12, s.m_nStart);
        }
        if (!out.Write(m_pBuffer.get(), size_t(p - m_pBuffer.get())))
            return false;
    }
    return true;
}

// Appends the lists and then the directory to a stream the caller has opened and still has to
// commit. directoryPos stays cUIMax unless the lists were written and their end is within the
// limit.
bool SymbolsFilesInfoQ_O2::FinishToStream(IndexOutFile& out, uint32_t resourceTotal,
                                          uint32_t& directoryPos)
{
    directoryPos = cUIMax;
    bool ok = FlushAll() && Merge(out, resourceTotal);
    if (ok)
    {
        const uint64_t pos = out.GetPosition();
        if (pos > m_nLimit)
            ok = TooLarge(out.GetPath());
        else
            directoryPos = uint32_t(pos);
    }
    if (ok && !WriteDirectory(out))
        ok = Fail(kIndexOpWrite, out.GetError(), out.GetPath());
    DeleteTempFiles();
    return ok;
}

bool SymbolsFilesInfoQ_O2::FinishToFiles(uint32_t resourceTotal)
{
    bool ok = FlushAll();
    if (ok)
    {
        IndexOutFile postings;
        if (!postings.Create(m_strWorkFolder + m_strPostingsName))
            ok = Fail(kIndexOpWrite, postings.GetError(), postings.GetPath());
        else if (Merge(postings, resourceTotal) && !postings.Commit())
            ok = Fail(kIndexOpWrite, postings.GetError(), postings.GetPath());
        // A failed Merge skips the commit without touching ok, having recorded its own error, so
        // the failure is picked up here.
        ok = ok && !Failed();
    }
    // The temporary files served only the merge; they are removed in this
    // mode as well, so a build leaves nothing behind in the work folder but
    // its outputs.
    DeleteTempFiles();
    // The directory comes from the table in memory, which Merge has filled with starts and
    // lengths, so it can be written after the temporary files are gone.
    return ok && WriteDirectoryFile();
}

bool SymbolsFilesInfoQ_O2::WriteDirectoryFile()
{
    IndexOutFile file;
    // Creation, writing and commit all leave their error in the file object, so one report serves
    // the three.
    if (!file.Create(m_strWorkFolder + m_strDirectoryName) || !WriteDirectory(file) ||
        !file.Commit())
        return Fail(kIndexOpWrite, file.GetError(), file.GetPath());
    return true;
}
