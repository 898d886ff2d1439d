/*
 * Turns the sector chains of a compound file into entries that read and seek like plain files.
 * Open loads the tables in the order they depend on each other: MSAT, then BBD, which ReadChain
 * follows to load the SBD and the directory, and last the root entry. MakeEntry resolves an
 * entry's chain into a sector list, and OleEntry::Read maps positions through that list, for short
 * sectors by way of the root entry's list. Entries hold a reference to their COle and use its
 * tables and stream, so they must not be used after it is closed or gone.
 */
#include "sources/filters/Ole.h"

#include "base/LogManager.h"
#include "kestrin/streams/DataStreamI.h"
#include "sources/filters/DocDiagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace
{
const BYTE kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kDirEntrySize = 128;
constexpr uint32_t kHeaderMsatEntries = 109;

uint32_t U32(const BYTE* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t U16(const BYTE* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// The format's special links, such as 0xFFFFFFFE for the end of a chain, have the top bit set, so
// one signed test catches them.
bool IsNegative(uint32_t link)
{
    return int32_t(link) < 0;
}

void AppendWords(const std::vector<BYTE>& bytes, std::vector<uint32_t>& words)
{
    words.reserve(words.size() + bytes.size() / 4);
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        words.push_back(U32(&bytes[i]));
}
} // namespace

// ---- OleEntry ----

int OleEntry::Open()
{
    m_nPos = 0;
    return 0;
}

uint32_t OleEntry::BlockSize() const
{
    return m_bBig ? m_ole.m_nSectorSize : m_ole.m_nShortSectorSize;
}

bool OleEntry::BlockOffset(size_t n, uint64_t& offset) const
{
    if (n >= m_sectors.size())
        return false;
    if (m_bBig)
    {
        offset = m_ole.SectorOffset(m_sectors[n]);
        return true;
    }
    // A short sector lies inside the root entry's stream of big sectors.
    const OleEntry* root = m_ole.m_pRoot.get();
    if (!root || m_ole.m_nShortSectorSize == 0)
        return false;
    // At least 2, since Open demands a short sector smaller than a big one. With sectors of 512
    // and 64 bytes the ratio is 8: short sector 19 lies in block 2 of the root's stream, 3 * 64 =
    // 192 bytes into it.
    const uint32_t ratio = m_ole.m_nSectorSize / m_ole.m_nShortSectorSize;
    const uint32_t shortSector = m_sectors[n];
    const size_t rootIndex = shortSector / ratio;
    if (rootIndex >= root->m_sectors.size())
        return false;
    offset = m_ole.SectorOffset(root->m_sectors[rootIndex]) +
             uint64_t(shortSector % ratio) * m_ole.m_nShortSectorSize;
    return true;
}

size_t OleEntry::Read(void* buffer, size_t size, size_t count)
{
    const uint32_t block = BlockSize();
    if (size == 0 || count == 0 || block == 0 || m_nPos >= m_nLength)
        return 0;
    const uint32_t left = m_nLength - m_nPos;
    // Dividing first keeps size * count from overflowing, and only whole items are asked for. With
    // 10 bytes left, size 4 and count 5, 5 exceeds 10 / 4 = 2, so 10 - 2 = 8 bytes are wanted.
    const size_t wanted = count > left / size ? size_t(left) - left % size : size * count;
    BYTE* out = static_cast<BYTE*>(buffer);
    size_t got = 0;
    while (got < wanted)
    {
        uint64_t offset = 0;
        if (!BlockOffset(m_nPos / block, offset))
            break;
        const uint32_t inBlock = m_nPos % block;
        const size_t take = std::min<size_t>(block - inBlock, wanted - got);
        // Needed for each block: neighbouring blocks may lie far apart in the file, and other
        // entries move the same stream between calls.
        if (m_ole.m_stream.Seek(int64_t(offset + inBlock), 0) != 0)
            break;
        const size_t n = m_ole.m_stream.Read(out + got, 1, take);
        got += n;
        m_nPos += uint32_t(n);
        if (n < take)
            break;
    }
    // After a short read an incomplete last item is not counted, though m_nPos has moved past its
    // bytes.
    return got / size;
}

int OleEntry::Seek(int64_t offset, int origin)
{
    int64_t target = 0;
    if (!DataStreamI::SeekTarget(offset, origin, m_nPos, m_nLength, ~0ull, target))
    {
        errno = EINVAL;
        return -1;
    }
    // A target before the start or behind the end moves to the nearer end. The end itself has no
    // block, so the test below covers only positions inside the entry; on failure m_nPos is
    // unchanged.
    target = std::clamp<int64_t>(target, 0, m_nLength);
    const uint32_t block = BlockSize();
    if (uint32_t(target) < m_nLength && (block == 0 || target / block >= int64_t(m_sectors.size())))
        return -1;
    m_nPos = uint32_t(target);
    return 0;
}

bool OleEntry::Skip(uint64_t count)
{
    // Compared with what is left instead of being added to the position, so a huge count cannot
    // wrap around.
    if (count > m_nLength - std::min(m_nPos, m_nLength))
    {
        m_nPos = m_nLength;
        return false;
    }
    m_nPos += uint32_t(count);
    return true;
}

// ---- COle ----

COle::~COle()
{
    Close();
}

// Destroys the root entry, so the pointer that Open returned ends here. With no entries left,
// ReadDir returns null until the next successful Open.
void COle::Close()
{
    m_bbd.clear();
    m_bbd.shrink_to_fit();
    m_sbd.clear();
    m_sbd.shrink_to_fit();
    m_dir.clear();
    m_dir.shrink_to_fit();
    m_visited.clear();
    m_visited.shrink_to_fit();
    m_nEntries = 0;
    m_nNextEntry = 0;
    m_nFileLength = 0;
    m_nFileSectors = 0;
    m_pRoot.reset();
}

bool COle::ReadSector(uint32_t sector, BYTE* out)
{
    // The bound also counts the header's space, so it can let a number through that lies just past
    // the end: 5120 bytes in sectors of 512 give 10, but behind the header only sectors 0 to 8
    // fit. The length check on the read refuses sector 9.
    if (sector >= m_nFileSectors)
        return false;
    if (m_stream.Seek(int64_t(SectorOffset(sector)), 0) != 0)
        return false;
    return m_stream.Read(out, 1, m_nSectorSize) == m_nSectorSize;
}

bool COle::ReadMsat(const std::vector<BYTE>& header, std::vector<uint32_t>& msat)
{
    // The first 109 entries fill the header exactly to its end: 76 + 109 * 4 = 512.
    for (uint32_t i = 0; i < kHeaderMsatEntries; ++i)
        msat.push_back(U32(&header[76 + i * 4]));
    uint32_t sector = U32(&header[68]);
    const uint32_t count = U32(&header[72]);
    if (IsNegative(sector))
        return true;
    if (count > m_nFileSectors)
        return false;
    std::vector<bool> seen(m_nFileSectors);
    std::vector<BYTE> bytes(m_nSectorSize);
    // The last word of a master sector links to the next one, so a sector of 512 bytes gives 127
    // entries and a link.
    const uint32_t perSector = m_nSectorSize / 4 - 1;
    for (uint32_t k = 0; k < count; ++k)
    {
        if (sector >= m_nFileSectors || !ReadSector(sector, bytes.data()))
            return false;
        // A master table that comes back to one of its sectors ends there.
        if (seen[sector])
            break;
        seen[sector] = true;
        for (uint32_t i = 0; i < perSector; ++i)
            msat.push_back(U32(&bytes[i * 4]));
        sector = U32(&bytes[perSector * 4]);
        if (IsNegative(sector))
            break;
    }
    return true;
}

// Needs m_nFileSectors and m_bbd in place and m_visited at least m_nFileSectors long. A chain cut
// short is no error here: out keeps the sectors read so far.
void COle::ReadChain(uint32_t start, std::vector<BYTE>& out)
{
    std::vector<uint32_t> chain;
    uint32_t sector = start;
    while (sector < m_nFileSectors && !m_visited[sector])
    {
        const size_t at = out.size();
        out.resize(at + m_nSectorSize);
        if (!ReadSector(sector, out.data() + at))
        {
            // Takes back the room made for the sector that did not read, so out holds whole
            // sectors only.
            out.resize(at);
            break;
        }
        m_visited[sector] = true;
        chain.push_back(sector);
        if (sector >= m_bbd.size())
            break;
        const uint32_t next = m_bbd[sector];
        if (IsNegative(next))
            break;
        sector = next;
    }
    // Clears only this chain's marks, which costs the chain's length instead of the whole table's.
    for (uint32_t s : chain)
        m_visited[s] = false;
}

OleEntry* COle::Open(const BYTE*, size_t)
{
    Close();
    if (m_stream.Seek(0, 0) != 0 || m_stream.Seek(0, 2) != 0)
    {
        DocDiagnostic(DocStream::Error, "Can't seek in file");
        return nullptr;
    }
    m_nFileLength = uint64_t(std::max<int64_t>(0, m_stream.Tell()));
    if (m_stream.Seek(0, 0) != 0)
    {
        DocDiagnostic(DocStream::Error, "Can't seek in file");
        return nullptr;
    }
    std::vector<BYTE> header(kHeaderBytes);
    if (m_stream.Read(header.data(), 1, kHeaderBytes) != kHeaderBytes ||
        std::memcmp(header.data(), kSignature, sizeof kSignature) != 0)
        return nullptr;

    // Sector sizes outside these bounds would overflow the arithmetic below
    // or make the short-sector ratio meaningless; no writer makes them.
    const uint32_t shift = header[30] & 31;
    const uint32_t shortShift = header[32] & 31;
    if (shift < kMinSectorShift || shift > kMaxSectorShift || shortShift >= shift)
        return nullptr;
    m_nSectorSize = 1u << shift;
    m_nShortSectorSize = 1u << shortShift;
    // Sector n lies behind the header, which fills a whole sector when
    // sectors are larger than it.
    m_nHeaderSize = std::max(kHeaderBytes, m_nSectorSize);
    m_nFileSectors = m_nFileLength / m_nSectorSize;
    m_visited.assign(m_nFileSectors, false);

    // The sizes allocated here come from the file, so running out of memory is treated like a
    // damaged file: everything is released and null is returned.
    try
    {
        std::vector<uint32_t> msat;
        if (!ReadMsat(header, msat))
        {
            DocDiagnostic(DocStream::Error, "Error read MSAT!");
            Close();
            return nullptr;
        }
        const uint32_t bbdSectors = U32(&header[44]);
        // The second test keeps msat[i] in range in the loop below.
        if (bbdSectors > m_nFileSectors || bbdSectors > msat.size())
        {
            DocDiagnostic(DocStream::Error, "Bad BBD entry!");
            Close();
            return nullptr;
        }
        std::vector<BYTE> sector(m_nSectorSize);
        m_bbd.reserve(size_t(bbdSectors) * (m_nSectorSize / 4));
        for (uint32_t i = 0; i < bbdSectors; ++i)
        {
            if (IsNegative(msat[i]) || msat[i] >= m_nFileSectors)
            {
                DocDiagnostic(DocStream::Error, "Bad BBD entry!");
                Close();
                return nullptr;
            }
            if (!ReadSector(msat[i], sector.data()))
            {
                DocDiagnostic(DocStream::Error, "Can't read BBD!");
                Close();
                return nullptr;
            }
            AppendWords(sector, m_bbd);
        }
    }
    catch (const std::bad_alloc&)
    {
        DocDiagnostic(DocStream::Error, "MSAT realloc error");
        Close();
        return nullptr;
    }

    try
    {
        const uint32_t sbdStart = U32(&header[60]);
        if (int32_t(sbdStart) > 0)
        {
            std::vector<BYTE> bytes;
            ReadChain(sbdStart, bytes);
            AppendWords(bytes, m_sbd);
        }
    }
    catch (const std::bad_alloc&)
    {
        DocDiagnostic(DocStream::Error, "SBD realloc error");
        Close();
        return nullptr;
    }

    const uint32_t dirStart = U32(&header[48]);
    if (IsNegative(dirStart))
    {
        Close();
        return nullptr;
    }
    try
    {
        ReadChain(dirStart, m_dir);
        m_nEntries = uint32_t(m_dir.size() / kDirEntrySize);
        // From here on the marks also serve chains of short sectors, whose numbers are bounded by
        // the SBD. Sizing them to the largest table lets BuildSectorList index them with any link
        // that lies inside its table.
        m_visited.assign(std::max<size_t>({m_nFileSectors, m_bbd.size(), m_sbd.size()}), false);
    }
    catch (const std::bad_alloc&)
    {
        DocDiagnostic(DocStream::Error, "Properties realloc error");
        Close();
        return nullptr;
    }

    // The search uses ReadDir itself, so it also ends at the first entry that ReadDir refuses.
    // Building entries needs only the tables, not m_pRoot, which is still null here.
    m_nNextEntry = 0;
    while (std::unique_ptr<OleEntry> entry = ReadDir())
    {
        if (entry->GetType() == OleEntry::Root)
        {
            m_pRoot = std::move(entry);
            break;
        }
    }
    // Rewound so that the caller's first ReadDir starts at the first entry; the root then comes
    // out again as a separate object.
    m_nNextEntry = 0;
    m_stream.Seek(0, 0);
    if (!m_pRoot)
    {
        DocDiagnostic(DocStream::Error,
                      "Broken OLE structure. Cannot find root entry in this file!");
        Close();
        return nullptr;
    }
    return m_pRoot.get();
}

std::unique_ptr<OleEntry> COle::ReadDir()
{
    if (m_nNextEntry >= m_nEntries)
        return nullptr;
    const size_t at = size_t(m_nNextEntry++) * kDirEntrySize;
    const BYTE* record = m_dir.data() + at;
    return MakeEntry(record, uint32_t(m_dir.size() - at));
}

std::unique_ptr<OleEntry> COle::MakeEntry(const BYTE* record, uint32_t remaining)
{
    const uint8_t type = record[66];
    if (type != OleEntry::Storage && type != OleEntry::Stream && type != OleEntry::LockBytes &&
        type != OleEntry::Root)
        return nullptr;
    const uint16_t nameLength = U16(record + 64);
    if (nameLength > remaining)
    {
        ReportAssertion(u"0", u"ole", __LINE__);
        return nullptr;
    }
    std::unique_ptr<OleEntry> entry;
    try
    {
        entry.reset(new OleEntry(*this));
        // The name field holds 32 UTF-16 units; a longer length is a lie.
        const uint32_t units = std::min<uint32_t>(nameLength, 64) / 2;
        for (uint32_t i = 0; i < units && record[i * 2] != 0; ++i)
            entry->m_strName.push_back(char(record[i * 2]));
        entry->m_nType = type;
        const uint32_t start = U32(record + 116);
        entry->m_nLength = U32(record + 120);
        // The root's stream holds the short sectors, so it must be read through big ones whatever
        // its length. For other entries the length decides: 4095 bytes use short sectors, 4096 big
        // ones.
        entry->m_bBig = entry->m_nLength >= kBigEntryLength || entry->m_strName == "Root Entry";
        const uint32_t block = entry->m_bBig ? m_nSectorSize : m_nShortSectorSize;
        // Without an SBD no short sector can be placed: short streams then
        // have no sectors and read nothing.
        if (!IsNegative(start) && start < m_nFileLength / block &&
            (entry->m_bBig || !m_sbd.empty()))
            BuildSectorList(*entry, start);
        // Trims a declared length to what the chain holds: 5000 bytes with only two sectors of 512
        // become 1024. Reads and seeks rely on this, as each position below m_nLength then has a
        // block.
        entry->m_nLength = uint32_t(
            std::min<uint64_t>(entry->m_nLength, uint64_t(entry->m_sectors.size()) * block));
    }
    catch (const std::bad_alloc&)
    {
        DocDiagnostic(DocStream::Error, "Can't allocate memory");
        return nullptr;
    }
    return entry;
}

// MakeEntry sets the length and m_bBig first, since they decide where the list ends and which
// table is followed.
void COle::BuildSectorList(OleEntry& entry, uint32_t start)
{
    const std::vector<uint32_t>& table = entry.m_bBig ? m_bbd : m_sbd;
    const uint64_t block = entry.m_bBig ? m_nSectorSize : m_nShortSectorSize;
    std::vector<uint32_t>& list = entry.m_sectors;
    uint32_t sector = start;
    for (;;)
    {
        list.push_back(sector);
        if (sector < m_visited.size())
            m_visited[sector] = true;
        // Stops once the list covers the length: 1300 bytes in sectors of 512 need three, and a
        // longer chain is not followed further. The start sector is listed even when the length is
        // 0 or the table has no link for it.
        if (list.size() * block >= entry.m_nLength || sector >= table.size())
            break;
        const uint32_t next = table[sector];
        // A link of 0 or below ends the chain, as does one past the table
        // or one back to a sector of the chain.
        if (int32_t(next) <= 0 || next >= table.size() || m_visited[next])
            break;
        sector = next;
    }
    // Marks are shared by all chains; one left set would cut short a later chain that passes
    // through the same number.
    for (uint32_t s : list)
        if (s < m_visited.size())
            m_visited[s] = false;
}
