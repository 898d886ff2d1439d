#include "sources/ntfs/DataStreamNtfs.h"

#include "base/LogManager.h"
#include "base/SystemProbes.h"
#include "kestrin/streams/CopyHookI.h"
#include "sources/ntfs/HardDriveInfo.h"
#include "sources/ntfs/ICacheFileReader.h"
#include "sources/ntfs/NtfsRecords.h"

#include <algorithm>
#include <cstring>

namespace
{
uint64_t SaturatingMul(uint64_t a, uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}
} // namespace

DataStreamNtfs::DataStreamNtfs(ICacheFileReader* cache, CopyHookI* copyData) : m_pCache(cache)
{
    SetCopyData(copyData);
    m_nSize = 0;
    m_bHasNext = false;
    // The spider binds the native functions at start; a stream made alone
    // (a tool, a test) binds them here unless someone already did.
    if (!RtlDecompressBuffer)
        BindNtdllFunctions();
}

DataStreamNtfs::~DataStreamNtfs()
{
    Close(true);
}

void DataStreamNtfs::SetRuns(uint64_t clusterSize, uint32_t count, uint64_t* lcns,
                             uint64_t* lengths, uint64_t* vcns, const NtfsStreamInfo& info)
{
    if (count == 0)
        return;
    m_nClusterSize = clusterSize;
    m_pOffset = lcns;
    m_pLength = lengths;
    m_pVCNNum = vcns;
    uint32_t kept = 1;
    uint64_t vcn = m_pVCNNum[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        VARKEL_ASSERT(vcn <= m_pVCNNum[i]);
        if (m_pVCNNum[i] <= vcn)
            continue;
        vcn = m_pVCNNum[i];
        m_pOffset[kept] = m_pOffset[i];
        m_pLength[kept] = m_pLength[i];
        m_pVCNNum[kept] = m_pVCNNum[i];
        ++kept;
    }
    m_nRuns = kept;
    // Without a cluster size no run can be placed on the volume.
    if (!VARKEL_CHECK(m_nClusterSize > 0))
        m_nRuns = 0;
    m_nRealSize = info.m_nRealSize;
    m_nPackFlag = info.m_nPackFlag;
    m_nCompressionUnit = info.m_nCompressionUnit;
    m_nSize = m_nRealSize;
}

bool DataStreamNtfs::Open()
{
    // A stream with a size but no runs to read it from has nothing to give.
    m_bEndedEarly = m_nRuns == 0 && m_nRealSize > 0;
    m_bReadFailed = false;
    m_nHighWater = 0;
    if (m_pCopyData)
        m_pCopyData->CreateTargetFile(m_strFullName, m_strName, m_findData, -1);
    m_bOpen = true;
    ResetBuffer();
    return true;
}

void DataStreamNtfs::ResetBuffer()
{
    DataStreamI::ResetBuffer();
    m_nIdx = 0;
    m_nIdxK = 0;
    m_nRunOffset = 0;
    m_bHasNext = m_nRuns != 0;
}

bool DataStreamNtfs::Close(bool keepPosition)
{
    if (!keepPosition)
        m_nIdxK = 0;
    bool result = true;
    if (m_pCopyData && m_bOpen)
        result = m_pCopyData->CloseTargetFile();
    m_bOpen = false;
    m_bHasNext = false;
    return result;
}

DataStreamNtfs::Kind DataStreamNtfs::ReadKind() const
{
    // The mark of a named stream says nothing about how it is stored.
    const uint16_t flags = m_nPackFlag & ~kNtfsPackStream;
    if (flags == 0)
        return Kind::Plain;
    if (flags & kNtfsPackCompressed)
        return Kind::Compressed;
    if (flags & kNtfsPackEncrypted)
        return Kind::Encrypted;
    if (flags & kNtfsPackSparse)
        return Kind::Plain;
    return Kind::None;
}

uint64_t DataStreamNtfs::UnitBytes() const
{
    if (!VARKEL_CHECK(m_nCompressionUnit <= kMaxCompressionUnit))
        return 0;
    const uint64_t cpcu = uint64_t(1) << m_nCompressionUnit;
    const uint64_t nUnitBytes = SaturatingMul(cpcu, m_nClusterSize);
    if (!VARKEL_CHECK(nUnitBytes <= kMaxUnitBytes))
        return 0;
    return nUnitBytes;
}

void DataStreamNtfs::EndAtFailedRead()
{
    // What could not be read counts as no data, and nothing after it is
    // read: the stream comes out shorter. Going on past it would only shift
    // later bytes, and a run list damaged to point off the volume would
    // fail piece after piece for as long as its runs claim.
    m_bReadFailed = true;
    m_bEndedEarly = true;
    ConsumeAllRuns();
}

void DataStreamNtfs::ConsumeAllRuns()
{
    m_nIdx = m_nRuns;
    m_nIdxK = 0;
}

uint32_t DataStreamNtfs::ReadBlock(uint64_t& requested, int skip)
{
    m_nBuffOut = 0;
    m_nBuffRead = 0;
    if (!VARKEL_CHECK(m_bHasNext))
        return 0;
    const uint32_t idxBefore = m_nIdx;
    const uint64_t idxKBefore = m_nIdxK;
    uint64_t nRetSize = 0;
    switch (ReadKind())
    {
    case Kind::Plain:
        nRetSize = ReadPlain(requested, skip != 0);
        break;
    case Kind::Compressed:
        nRetSize = ReadCompressed(requested, skip != 0);
        break;
    case Kind::Encrypted:
        // Its bytes are ciphertext: the stream gives none.
        m_nReadOffset = m_nRealSize;
        m_bEndedEarly = m_nRealSize > 0;
        break;
    case Kind::None:
        m_nReadOffset = m_nRealSize;
        m_bEndedEarly = m_nRealSize > 0;
        break;
    }
    VARKEL_ASSERT(nRetSize <= m_nRealSize);
    VARKEL_ASSERT(m_nReadOffset <= m_nRealSize);
    m_nReadOffset = std::min(m_nReadOffset, m_nRealSize);
    if (m_nReadOffset + nRetSize < m_nRealSize)
        m_nReadOffset += nRetSize;
    else
    {
        nRetSize = m_nRealSize - m_nReadOffset;
        m_nReadOffset = m_nRealSize;
        m_bHasNext = false;
        ConsumeAllRuns();
    }
    if (m_nIdx >= m_nRuns)
    {
        VARKEL_ASSERT(m_nIdx == m_nRuns);
        VARKEL_ASSERT(m_nIdxK == 0);
        if (m_bHasNext)
        {
            // The runs ended before the real size (or a read failed): the
            // stream is shorter.
            if (!m_bReadFailed)
                VARKEL_ASSERT(m_nReadOffset == m_nRealSize);
            m_bEndedEarly = true;
        }
        m_bHasNext = false;
    }
    else if (m_bHasNext && nRetSize == 0 && m_nIdx == idxBefore && m_nIdxK == idxKBefore)
    {
        // Nothing could be read and nothing moved (no buffer, a unit that
        // cannot be read): asking again would give nothing again.
        VARKEL_ASSERT(nRetSize > 0);
        m_bHasNext = false;
        m_bEndedEarly = true;
    }
    m_nBuffOut = uint32_t(nRetSize);
    return m_nBuffOut;
}

BYTE* DataStreamNtfs::ReserveBuffer(uint64_t bytes, uint32_t& capacity)
{
    capacity = 0;
    LockedBuffer* buffer = GetBuffer();
    if (!VARKEL_CHECK(buffer != nullptr))
        return nullptr;
    const uint64_t sector = HardDriveInfo::getInstance().GetMaxSectorSize();
    const uint64_t want = (std::max<uint64_t>(bytes, 1) + sector - 1) / sector * sector;
    BYTE* data = want <= UINT32_MAX ? buffer->Reserve(uint32_t(want)) : nullptr;
    if (!VARKEL_CHECK(data != nullptr))
        return nullptr;
    capacity = buffer->GetSize();
    VARKEL_ASSERT(capacity % HardDriveInfo::getInstance().GetMaxSectorSize() == 0);
    return data;
}

uint32_t DataStreamNtfs::ReadRun(BYTE* buffer, uint64_t length, uint64_t lcn, uint64_t inRun,
                                 uint64_t streamOffset, bool copy)
{
    if (!VARKEL_CHECK(lcn <= (UINT64_MAX - inRun) / m_nClusterSize) ||
        !VARKEL_CHECK(m_pCache != nullptr) || !VARKEL_CHECK(length <= UINT32_MAX))
        return 0;
    const uint64_t offset = lcn * m_nClusterSize + inRun;
    const uint32_t size = uint32_t(length);
    CopyHookI* const copyData = copy ? m_pCopyData : nullptr;
    if (streamOffset < m_nHighWater)
    {
        const uint32_t got = m_pCache->ReadDirect(buffer, size, offset);
        if (copyData && got > 0)
        {
            uint32_t written = got;
            copyData->WriteData(written, buffer);
        }
        return got;
    }
    m_nHighWater = std::max(m_nHighWater, streamOffset + size);
    return copyData ? m_pCache->ReadAndCopy(buffer, size, offset, copyData)
                    : m_pCache->Read(buffer, size, offset);
}

uint64_t DataStreamNtfs::ReadPlain(uint64_t requested, bool skip)
{
    uint32_t capacity = 0;
    BYTE* data = ReserveBuffer(std::min(requested, kBlockRequest), capacity);
    if (!data)
        return 0;
    uint64_t nReadBlockSize = std::min<uint64_t>(requested, capacity);
    if (requested >= kBlockRequest)
    {
        nReadBlockSize = capacity / m_nClusterSize * m_nClusterSize;
        if (nReadBlockSize == 0)
            nReadBlockSize = capacity;
    }
    // Nothing past the real size is read: the buffer and a copy target get
    // the stream's bytes only, not the slack of its last cluster.
    nReadBlockSize = std::min(nReadBlockSize, m_nRealSize - std::min(m_nReadOffset, m_nRealSize));
    uint64_t nRetSize = 0;
    while (m_nIdx < m_nRuns && nRetSize < nReadBlockSize)
    {
        const uint64_t runBytes = SaturatingMul(m_nClusterSize, m_pLength[m_nIdx]);
        VARKEL_ASSERT(runBytes >= m_nIdxK);
        const uint64_t rest = runBytes > m_nIdxK ? runBytes - m_nIdxK : 0;
        const uint64_t take = std::min(rest, nReadBlockSize - nRetSize);
        if (take > 0 && !skip)
        {
            BYTE* at = data + nRetSize;
            if (m_pOffset[m_nIdx] == kHoleLcn)
            {
                std::memset(at, 0, size_t(take));
                // The zeros go to a copy too, so that it equals the source.
                if (m_pCopyData)
                {
                    uint32_t size = uint32_t(take);
                    m_pCopyData->WriteData(size, at);
                }
            }
            else if (ReadRun(at, take, m_pOffset[m_nIdx], m_nIdxK, m_nRunOffset, true) != take)
            {
                VARKEL_ASSERT(false);
                EndAtFailedRead();
                break;
            }
        }
        nRetSize += take;
        m_nRunOffset += take;
        if (take == rest)
        {
            ++m_nIdx;
            m_nIdxK = 0;
        }
        else
            m_nIdxK += take;
    }
    return nRetSize;
}

uint64_t DataStreamNtfs::ReadCompressed(uint64_t requested, bool skip)
{
    const uint64_t nUnitBytes = UnitBytes();
    if (nUnitBytes == 0)
        return 0;
    const uint64_t cpcu = nUnitBytes / m_nClusterSize;
    const uint64_t request = std::min(std::max(requested, nUnitBytes), kBlockRequest);
    uint32_t capacity = 0;
    BYTE* data = ReserveBuffer(2 * request, capacity);
    if (!data)
        return 0;
    // The first half takes the output, the second the compressed input.
    const uint64_t half = capacity / 2;
    uint64_t nReadBlockSize = requested >= kBlockRequest ? half / m_nClusterSize * m_nClusterSize
                                                         : std::min(request, half);
    BYTE* const input = data + half;
    if (!VARKEL_CHECK(nUnitBytes <= half))
        return 0;
    const uint64_t left = m_nRealSize - std::min(m_nReadOffset, m_nRealSize);
    uint64_t nRetSize = 0;
    while (m_nIdx < m_nRuns && nRetSize + nUnitBytes <= nReadBlockSize && nRetSize < left)
    {
        // A unit starts at a unit boundary of the stream.
        VARKEL_ASSERT(m_nRunOffset % nUnitBytes == 0);
        // The unit's clusters from the current run on: its real clusters
        // (the compressed data when a hole follows them) and its holes.
        const uint64_t unitOffset = m_nRunOffset;
        m_unitPieces.clear();
        uint64_t gathered = 0;
        bool hole = false;
        bool realAfterHole = false;
        while (gathered < cpcu && m_nIdx < m_nRuns)
        {
            VARKEL_ASSERT(m_nIdxK <= m_pLength[m_nIdx]);
            const uint64_t avail = m_pLength[m_nIdx] > m_nIdxK ? m_pLength[m_nIdx] - m_nIdxK : 0;
            const uint64_t take = std::min(avail, cpcu - gathered);
            if (take > 0)
            {
                if (m_pOffset[m_nIdx] == kHoleLcn)
                    hole = true;
                else
                {
                    realAfterHole = realAfterHole || hole;
                    m_unitPieces.push_back(UnitPiece{m_pOffset[m_nIdx], take, m_nIdxK, gathered});
                }
                gathered += take;
            }
            m_nIdxK += take;
            if (m_nIdxK >= m_pLength[m_nIdx])
            {
                ++m_nIdx;
                m_nIdxK = 0;
            }
        }
        if (gathered == 0)
            break;
        // Runs that end inside a unit leave its rest as a hole.
        if (gathered < cpcu)
        {
            VARKEL_ASSERT(0 == gathered % cpcu);
            hole = true;
        }
        VARKEL_ASSERT(!realAfterHole);
        BYTE* const out = data + nRetSize;
        bool readOk = true;
        if (!skip)
        {
            // A unit without holes is stored as it is: read straight into
            // the output. Otherwise the real clusters are compressed data.
            BYTE* const target = hole ? input : out;
            // Only a damaged unit has holes between its real clusters.
            if (realAfterHole)
                std::memset(input, 0, size_t(nUnitBytes));
            uint64_t realBytes = 0;
            for (const UnitPiece& piece : m_unitPieces)
            {
                const uint64_t bytes = piece.clusters * m_nClusterSize;
                const uint64_t inUnit = piece.atCluster * m_nClusterSize;
                const uint64_t nReadSize = bytes;
                const uint32_t status =
                    ReadRun(target + inUnit, bytes, piece.lcn, piece.inRun * m_nClusterSize,
                            unitOffset + inUnit, false);
                if (!VARKEL_CHECK(status == nReadSize))
                {
                    readOk = false;
                    break;
                }
                realBytes =
                    std::max(realBytes, (piece.atCluster + piece.clusters) * m_nClusterSize);
            }
            if (readOk && hole)
            {
                uint32_t finalSize = 0;
                const bool decompressed =
                    realBytes == 0 ||
                    (RtlDecompressBuffer &&
                     RtlDecompressBuffer(COMPRESSION_FORMAT_LZNT1, out, uint32_t(nUnitBytes), input,
                                         uint32_t(realBytes), &finalSize) == STATUS_SUCCESS);
                VARKEL_ASSERT(decompressed);
                // What the data does not fill is zeros; a damaged unit
                // reads as zeros whole.
                if (!decompressed)
                {
                    finalSize = 0;
                    m_bEndedEarly = true;
                }
                finalSize = std::min<uint32_t>(finalSize, uint32_t(nUnitBytes));
                std::memset(out + finalSize, 0, size_t(nUnitBytes - finalSize));
            }
        }
        m_nRunOffset = unitOffset + nUnitBytes;
        if (!readOk)
        {
            EndAtFailedRead();
            break;
        }
        const uint64_t nWrite = std::min(nUnitBytes, left - nRetSize);
        VARKEL_ASSERT(nReadBlockSize - nRetSize >= nWrite);
        if (m_pCopyData && !skip)
        {
            uint32_t size = uint32_t(nWrite);
            m_pCopyData->WriteData(size, out);
        }
        nRetSize += nWrite;
        VARKEL_ASSERT(nRetSize <= nReadBlockSize);
    }
    return nRetSize;
}

size_t DataStreamNtfs::Read(void* buffer, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    if (m_nPosition < 0 || uint64_t(m_nPosition) >= m_nSize)
        return 0;
    if (count > SIZE_MAX / elementSize)
        count = SIZE_MAX / elementSize;
    const size_t wanted = elementSize * count;
    BYTE* out = static_cast<BYTE*>(buffer);
    size_t got = TakePushedBack(out);
    while (got < wanted && (m_nBuffRead < m_nBuffOut || HasMore()))
    {
        if (m_nBuffRead >= m_nBuffOut)
        {
            const uint64_t at = uint64_t(m_nPosition) + got;
            // After a seek into a compression unit the next block starts at
            // the unit: the bytes before the target are passed over.
            uint64_t skip = 0;
            if (VARKEL_CHECK(m_nReadOffset <= at))
                skip = at - m_nReadOffset;
            const BYTE* old = GetBufferData();
            m_nPrevBlockLast = (old && m_nBuffOut > 0) ? old[m_nBuffOut - 1] : -1;
            uint64_t request =
                std::clamp<uint64_t>(wanted - got + skip, kMinReadRequest, kBlockRequest);
            ReadBlock(request, 0);
            if (m_nBuffOut == 0)
            {
                if (m_bHasNext)
                    VARKEL_ASSERT(m_nBuffOut > 0);
                break;
            }
            m_nBuffRead = uint32_t(std::min<uint64_t>(skip, m_nBuffOut));
            continue;
        }
        VARKEL_ASSERT(m_nBuffRead <= m_nBuffOut);
        const size_t take = std::min<size_t>(m_nBuffOut - m_nBuffRead, wanted - got);
        if (out)
            std::memcpy(out + got, GetBufferData() + m_nBuffRead, take);
        m_nBuffRead += uint32_t(take);
        got += take;
    }
    m_nPosition += int64_t(got);
    return got / elementSize;
}

void DataStreamNtfs::SeekRuns(uint64_t target, uint64_t clusterBytes)
{
    // Sums of run lengths in the unit of the position (bytes or clusters).
    uint64_t start = 0;
    for (uint32_t i = 0; i < m_nRuns; ++i)
    {
        const uint64_t length = SaturatingMul(m_pLength[i], clusterBytes);
        if (target - start < length)
        {
            m_nIdx = i;
            m_nIdxK = target - start;
            VARKEL_ASSERT(length >= m_nIdxK);
            return;
        }
        start = length > UINT64_MAX - start ? UINT64_MAX : start + length;
    }
    ConsumeAllRuns();
}

int DataStreamNtfs::Seek(int64_t offset, int origin)
{
    // Origin 0 the start, 1 the position, 2 the end (the real size is always
    // known); any other origin stays where it is.
    int64_t target = m_nPosition;
    if (origin >= 0 && origin <= 2)
    {
        const int64_t base = origin == 0   ? 0
                             : origin == 1 ? m_nPosition
                                           : int64_t(std::min<uint64_t>(m_nSize, INT64_MAX));
        if (__builtin_add_overflow(base, offset, &target))
            return -1;
    }
    if (target < 0)
        return -1;
    ResetBuffer();
    const uint64_t t = uint64_t(target);
    const Kind kind = ReadKind();
    const uint64_t nUnitBytes = kind == Kind::Compressed ? UnitBytes() : 0;
    if (t >= m_nRealSize || kind == Kind::Encrypted || kind == Kind::None ||
        (kind == Kind::Compressed && nUnitBytes == 0))
    {
        // Nothing is read from there on.
        m_nReadOffset = m_nRealSize;
        m_nRunOffset = m_nRealSize;
        ConsumeAllRuns();
        m_bHasNext = false;
    }
    else if (kind == Kind::Plain)
    {
        SeekRuns(t, m_nClusterSize);
        m_nReadOffset = t;
        m_nRunOffset = t;
    }
    else
    {
        // Compressed: from the start of the unit that holds the target,
        // wherever that unit begins (a hole may span several units); the
        // next Read passes over the bytes before the target.
        const uint64_t unitStart = t / nUnitBytes * nUnitBytes;
        SeekRuns(unitStart / m_nClusterSize, 1);
        m_nReadOffset = unitStart;
        m_nRunOffset = unitStart;
    }
    if (m_nIdx >= m_nRuns)
        m_bHasNext = false;
    // The position reached lies beyond the target (an encrypted stream,
    // whose data is skipped whole): the seek fails.
    if (m_nReadOffset > t)
        return -1;
    m_nPosition = target;
    return 0;
}
