/*
 * Walks NTFS structures that are already in memory and turns them into attributes, runs, list
 * entries and file names. NextAttribute makes the bounds checks, and FindAttribute and the
 * functions built on it step through a record with it. Run lists go through MappingPairsReader,
 * which Decode and CountRuns share. An ATTRIBUTE_LIST is handled in two steps: the collect
 * functions parse a resident list at once or return the runs of a non-resident one, and the read
 * functions then load those runs through the cache reader and parse the bytes.
 */
#include "sources/ntfs/NtfsRecords.h"

#include "base/LogManager.h"
#include "sources/ntfs/ICacheFileReader.h"

#include <algorithm>

using namespace Ntfs;

// `previous` must be a pointer this function returned for the same record, because its length is
// added to its offset without a new check. A first attribute at 56 with a length of 96 puts the
// next one at 152. `damaged` is set to true but not cleared here, so the caller initialises it.
const BYTE* NextAttribute(const BYTE* record, uint32_t recordSize, const BYTE* previous,
                          bool* damaged)
{
    const auto broken = [damaged]
    {
        if (damaged)
            *damaged = true;
        return nullptr;
    };
    // 64 bits wide, so that an offset plus a 32-bit length cannot wrap round and pass the checks
    // below.
    uint64_t pos;
    if (!previous)
    {
        if (!VARKEL_CHECK(recordSize >= kRecordHeaderSize))
            return broken();
        pos = Le16(record + kRecordFirstAttribute);
    }
    else
        pos = uint64_t(previous - record) + AttrLength(previous);
    // Every list ends with a type of all ones; a record without one is damaged.
    if (!VARKEL_CHECK(pos + 4 <= recordSize))
        return broken();
    const BYTE* attr = record + pos;
    if (AttrType(attr) == AT_END)
        return nullptr;
    // Room for a header is asked for after the end marker is ruled out: the marker needs just its
    // 4 type bytes and may be the last thing in the record.
    if (!VARKEL_CHECK(pos + kResidentHeaderSize <= recordSize))
        return broken();
    const uint32_t length = AttrLength(attr);
    // A length of 0 would leave the walk on the same attribute for good. It counts as a plain end
    // and does not set `damaged`.
    if (length == 0)
        return nullptr;
    const bool nonResident = AttrIsNonResident(attr);
    const uint32_t header = nonResident ? kNonResidentHeaderSize : kResidentHeaderSize;
    // This comes before the name, value and mapping pairs are looked at, because those fields lie
    // in the header whose size is tested here.
    if (!VARKEL_CHECK(length >= header && length <= recordSize - pos))
        return broken();
    // The name length counts 16-bit units: a name of 4 units at offset 64 ends at 72. For an
    // unnamed attribute the offset is not judged.
    const uint32_t nameEnd = Le16(attr + kAttrNameOffset) + 2u * AttrNameLength(attr);
    if (AttrNameLength(attr) > 0 && !VARKEL_CHECK(nameEnd <= length))
        return broken();
    // In the resident case the value's offset and its 32-bit length are added in 64 bits, as a
    // huge length could otherwise wrap to a small sum.
    if (nonResident)
    {
        // At least the end marker of the mapping pairs lies inside.
        if (!VARKEL_CHECK(Le16(attr + kAttrMappingPairsOffset) < length))
            return broken();
    }
    else if (!VARKEL_CHECK(uint64_t(Le16(attr + kAttrValueOffset)) + AttrValueLength(attr) <=
                           length))
        return broken();
    return attr;
}

// The loop body is empty because NextAttribute does the checking. A null alone does not tell the
// end of the list from damage, hence the flag.
bool HasSoundAttributes(const BYTE* record, uint32_t recordSize)
{
    bool damaged = false;
    for (const BYTE* attr = NextAttribute(record, recordSize, nullptr, &damaged); attr;
         attr = NextAttribute(record, recordSize, attr, &damaged))
    {
    }
    return !damaged;
}

// With attributes of types 0x10, 0x30 and 0x80, a search for 0x80 passes two and returns the
// third, while a search for 0x20 gives up at 0x30. No damage flag is passed on, so a damaged
// record and a missing type both give null.
const BYTE* FindAttribute(const BYTE* record, uint32_t recordSize, uint32_t type,
                          const BYTE* previous)
{
    for (const BYTE* attr = NextAttribute(record, recordSize, previous); attr;
         attr = NextAttribute(record, recordSize, attr))
    {
        const uint32_t t = AttrType(attr);
        if (t >= type)
            return t == type ? attr : nullptr;
    }
    return nullptr;
}

// `attr` has to be a non-resident attribute that NextAttribute has checked, so that the start lies
// before the end. m_pPos is initialised from m_pStart, which works because m_pStart is declared
// first in the class.
MappingPairsReader::MappingPairsReader(const BYTE* attr)
    : m_pStart(AttrMappingPairs(attr)), m_pPos(m_pStart), m_pEnd(attr + AttrLength(attr))
{
}

// The bytes 21 10 00 01 mean a 1-byte length and a 2-byte offset: length 16, delta 256, and the
// position moves on by 4. The position moves only when a run is returned, so a call after the end
// marker gives false again.
bool MappingPairsReader::Next(uint64_t& length, int64_t& delta, bool& hasOffset)
{
    if (m_bFailed)
        return false;
    const BYTE* pSerList = m_pPos;
    const BYTE* pSerListSave = m_pStart;
    // A list longer than this is reported once and still read: the bound
    // comes from 1 KiB records, and a 4 KiB record holds longer lists. What
    // keeps the reader inside the record is the attribute's end.
    if (!m_bLongReported && pSerList - pSerListSave > kMaxRunListBytes)
    {
        m_bLongReported = true;
        VARKEL_ASSERT(pSerList - pSerListSave <= 1024);
    }
    // A damaged list may lack its end marker and run up to the attribute's end, so the bound is
    // tested before the header byte is read.
    if (!VARKEL_CHECK(pSerList < m_pEnd))
    {
        m_bFailed = true;
        return false;
    }
    const BYTE header = *pSerList;
    if (header == 0)
        return false;
    const int length_size = header & 0x0F;
    const int offset_size = header >> 4;
    // Each half of the header byte can be as large as 15, but the fields are gathered into 64-bit
    // values, so more than 8 bytes is damage. An offset size of 0 is valid. A header of 0x31 needs
    // 1 + 1 + 3 = 5 bytes.
    if (!VARKEL_CHECK(0 < length_size && length_size <= 8) ||
        !VARKEL_CHECK(0 <= offset_size && offset_size <= 8) ||
        !VARKEL_CHECK(1 + length_size + offset_size <= m_pEnd - pSerList))
    {
        m_bFailed = true;
        return false;
    }
    const BYTE* p = pSerList + 1;
    length = 0;
    for (int i = 0; i < length_size; ++i)
        length |= uint64_t(p[i]) << (8 * i);
    p += length_size;
    uint64_t raw = 0;
    for (int i = 0; i < offset_size; ++i)
        raw |= uint64_t(p[i]) << (8 * i);
    // Sign-extend from the field's top bit.
    if (offset_size > 0 && offset_size < 8 && (p[offset_size - 1] & 0x80))
        raw |= ~uint64_t(0) << (8 * offset_size);
    // A 1-byte offset of F0 has its top bit set and becomes -16. A field of 8 bytes already fills
    // the value and is left out of the extension, where a shift by 64 would be undefined.
    delta = int64_t(raw);
    hasOffset = offset_size > 0;
    m_pPos = p + offset_size;
    return true;
}

namespace
{
// With `holes`, deltas of 100, 0 and 20 give the LCNs 100, hole, 120; without it they give 100,
// 100, 120. Runs are appended as they are read, so after a false return the vector still holds
// those before the damage.
bool Decode(const BYTE* attr, std::vector<NtfsRun>& runs, bool holes)
{
    MappingPairsReader reader(attr);
    uint64_t length;
    int64_t delta;
    bool hasOffset;
    // The running LCN that the deltas add up to. It stays at 0 or above, which lets the check
    // below test a positive delta by subtraction, without signed overflow.
    int64_t lcn = 0;
    while (reader.Next(length, delta, hasOffset))
    {
        const bool hole = holes && delta == 0;
        if (hasOffset && !hole)
        {
            // An LCN that leaves 0..2^63 cannot be on any volume.
            if (!VARKEL_CHECK(delta >= 0 ? lcn <= INT64_MAX - delta : lcn + delta >= 0))
                return false;
            lcn += delta;
        }
        runs.push_back(NtfsRun{hole ? kHoleLcn : uint64_t(lcn), length});
    }
    return !reader.Failed();
}

// Entries are appended until the data ends, a length of 0 is met or an entry does not fit. In the
// last case the entries already found are kept.
void ParseListEntries(const BYTE* data, uint64_t size, uint32_t type,
                      std::vector<AttrListEntry>& entries)
{
    uint64_t pos = 0;
    while (pos + kListEntryMinSize <= size)
    {
        const BYTE* e = data + pos;
        const uint16_t length = Le16(e + kListLength);
        if (length == 0)
            break;
        if (!VARKEL_CHECK(length >= kListEntryMinSize && length <= size - pos))
            break;
        const uint32_t t = Le32(e + kListType);
        if (type == 0 || t == type)
            entries.push_back(AttrListEntry{t, Le64(e + kListStartVcn),
                                            RecordOfReference(Le64(e + kListReference)),
                                            Le16(e + kListAttributeId)});
        pos += length;
    }
}

// Reads the list's bytes, its runs one after the other in VCN order, into
// the buffer; the number of bytes of the list it holds, or 0.
uint64_t ReadListBytes(uint32_t clusterSize, ICacheFileReader& reader, BYTE* buffer,
                       uint32_t bufferSize, const AttributeListRuns& list)
{
    // Rounds the buffer down to whole clusters: 10000 bytes with 4096-byte clusters give 8192. A
    // cluster size of 0 gives no room and fails the check below instead of dividing by zero.
    const uint64_t room = clusterSize ? uint64_t(bufferSize) / clusterSize * clusterSize : 0;
    if (!VARKEL_CHECK(room >= clusterSize && room > 0))
        return 0;
    // A list is at most 256 KiB; anything beyond the buffer is not read.
    VARKEL_ASSERT(list.dataSize <= room);
    const uint64_t want = std::min(list.dataSize, room);
    uint64_t have = 0;
    for (const NtfsRun& run : list.runs)
    {
        if (have >= want)
            break;
        // A hole has no place on the volume to read from, and the bound keeps the product of LCN
        // and cluster size inside 64 bits.
        if (!VARKEL_CHECK(run.lcn != kHoleLcn && run.lcn <= UINT64_MAX / clusterSize))
            return 0;
        // Whole clusters up to the end of the list; `room` is whole clusters
        // too, so the read stays inside the buffer.
        const uint64_t rest = (want - have + clusterSize - 1) / clusterSize * clusterSize;
        // The run's length is compared in clusters before it is multiplied, so a huge length
        // cannot overflow. For a list of 5000 bytes in 4096-byte clusters `rest` is 8192; a first
        // run of one cluster gives 4096, and the next run supplies the other 4096.
        const uint64_t bytes = run.length < rest / clusterSize ? run.length * clusterSize : rest;
        if (bytes == 0)
            continue;
        if (reader.ReadDirect(buffer + have, uint32_t(bytes), run.lcn * clusterSize) < bytes)
            return 0;
        have += bytes;
    }
    // Whole clusters were read, so `have` may pass the list's end: 8192 bytes read for a list of
    // 5000 give 5000, and the slack is not parsed as entries.
    return std::min(have, want);
}
} // namespace

bool DecodeRuns(const BYTE* attr, std::vector<NtfsRun>& runs)
{
    return Decode(attr, runs, false);
}

bool DecodeRunsWithHoles(const BYTE* attr, std::vector<NtfsRun>& runs)
{
    return Decode(attr, runs, true);
}

// Holes count like other runs, in both results. After a false return the results cover the runs
// before the damage.
bool CountRuns(const BYTE* attr, uint32_t& count, uint64_t& clusters)
{
    MappingPairsReader reader(attr);
    uint64_t length;
    int64_t delta;
    bool hasOffset;
    count = 0;
    clusters = 0;
    while (reader.Next(length, delta, hasOffset))
    {
        ++count;
        // The sum stays at the largest value instead of wrapping round to a small one.
        clusters = length > UINT64_MAX - clusters ? UINT64_MAX : clusters + length;
    }
    return !reader.Failed();
}

uint32_t CountAllocatedRuns(const BYTE* attr)
{
    uint32_t count;
    uint64_t clusters;
    return CountRuns(attr, count, clusters) ? count : 0;
}

bool CompareRunsByLcn(const NtfsRun& a, const NtfsRun& b)
{
    return a.lcn < b.lcn;
}

// Works in place, as `out` never passes `i`. Runs of (100, 8), (108, 4) and (200, 1) become (100,
// 12) and (200, 1); runs that overlap or leave a gap stay apart. Holes sort last and are not
// merged, because their LCN is a marker and no end can be computed from it.
void MergeRuns(std::vector<NtfsRun>& runs)
{
    std::sort(runs.begin(), runs.end(), CompareRunsByLcn);
    size_t out = 0;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        if (out > 0 && runs[out - 1].lcn != kHoleLcn &&
            runs[out - 1].lcn + runs[out - 1].length == runs[i].lcn)
            runs[out - 1].length += runs[i].length;
        else
            runs[out++] = runs[i];
    }
    runs.resize(out);
}

bool CompareListEntries(const AttrListEntry& a, const AttrListEntry& b)
{
    if (a.type != b.type)
        return a.type < b.type;
    return a.startVcn < b.startVcn;
}

bool CollectAttributeListEntries(const BYTE* record, uint32_t recordSize, uint32_t type,
                                 std::vector<AttrListEntry>& entries, AttributeListRuns& list)
{
    const BYTE* attr = FindAttribute(record, recordSize, AT_ATTRIBUTE_LIST);
    if (!attr)
        return false;
    // A caller tells the two cases apart by `list.runs`: when it is empty after a true return,
    // there is nothing left to read and `entries` is complete.
    if (!AttrIsNonResident(attr))
    {
        ParseListEntries(AttrValue(attr), AttrValueLength(attr), type, entries);
        return true;
    }
    // The runs stay in VCN order: the list is one stream of entries, and an
    // entry may cross from one cluster into the next.
    list.dataSize = AttrDataSize(attr);
    DecodeRuns(attr, list.runs);
    return true;
}

bool ReadAttributeListEntries(uint32_t clusterSize, ICacheFileReader& reader, BYTE* buffer,
                              uint32_t bufferSize, uint32_t type,
                              std::vector<AttrListEntry>& entries, const AttributeListRuns& list)
{
    const uint64_t size = ReadListBytes(clusterSize, reader, buffer, bufferSize, list);
    // A size of 0 stands for a failed read as well as for an empty list; `entries` is untouched in
    // both cases.
    if (size == 0)
        return false;
    ParseListEntries(buffer, size, type, entries);
    return true;
}

namespace
{
// The set drops repeats: a record that holds both the INDEX_ROOT and a part of the
// INDEX_ALLOCATION is kept once.
void KeepIndexRecords(const std::vector<AttrListEntry>& entries, std::set<uint64_t>& records)
{
    for (const auto& e : entries)
        if (e.type == AT_INDEX_ROOT || e.type == AT_INDEX_ALLOCATION)
            records.insert(e.record);
}
} // namespace

bool CollectIndexRecords(const BYTE* record, uint32_t recordSize, std::set<uint64_t>& records,
                         AttributeListRuns& list)
{
    std::vector<AttrListEntry> entries;
    // Two types are wanted, so the list is parsed with type 0 and filtered afterwards. For a
    // non-resident list nothing is added to `records` yet.
    if (!CollectAttributeListEntries(record, recordSize, 0, entries, list))
        return false;
    KeepIndexRecords(entries, records);
    return true;
}

bool ReadIndexRecordsFromList(uint32_t clusterSize, ICacheFileReader& reader, BYTE* buffer,
                              uint32_t bufferSize, std::set<uint64_t>& records,
                              const AttributeListRuns& list)
{
    std::vector<AttrListEntry> entries;
    if (!ReadAttributeListEntries(clusterSize, reader, buffer, bufferSize, 0, entries, list))
        return false;
    KeepIndexRecords(entries, records);
    return true;
}

// Changes the block in place and is meant to run once after each read. A 1024-byte block has two
// strides, so its count must be 3, and the words at 510 and 1022 are compared and replaced.
bool ApplyFixups(BYTE* block, uint32_t size)
{
    if (!VARKEL_CHECK(size >= kFixupStride && size % kFixupStride == 0))
        return false;
    const uint32_t nUsaOffset = Le16(block + kRecordUsaOffset);
    const uint32_t nUsaCount = Le16(block + kRecordUsaCount);
    if (!VARKEL_CHECK(nUsaCount == size / kFixupStride + 1) ||
        !VARKEL_CHECK(nUsaOffset + 2 * nUsaCount <= size))
        return false;
    const BYTE* usa = block + nUsaOffset;
    const uint16_t check = Le16(usa);
    for (uint32_t i = 1; i < nUsaCount; ++i)
    {
        BYTE* word = block + i * kFixupStride - 2;
        // The strides before a mismatch have already been replaced, so a block that gives false is
        // partly changed.
        if (Le16(word) != check)
            return false;
        PutLe16(word, Le16(usa + 2 * i));
    }
    return true;
}

bool IsRecordInUse(const BYTE* record)
{
    return HasFileSignature(record) && (RecordFlags(record) & MFT_RECORD_IN_USE) != 0;
}

const BYTE* FindBestFileName(const BYTE* record, uint32_t recordSize)
{
    const BYTE* best = nullptr;
    for (const BYTE* attr = FindAttribute(record, recordSize, AT_FILE_NAME); attr;
         attr = FindAttribute(record, recordSize, AT_FILE_NAME, attr))
    {
        if (AttrIsNonResident(attr))
            continue;
        const uint32_t valueLength = AttrValueLength(attr);
        const BYTE* value = AttrValue(attr);
        // The name length is one byte that counts 16-bit units. ReadFileName in the volume spider
        // copies the name without a check of its own and depends on this one.
        if (!VARKEL_CHECK(valueLength >= kFileNameName &&
                          kFileNameName + 2u * value[kFileNameLength] <= valueLength))
            continue;
        // The lower value wins, so a Win32 name (1) is taken over the DOS short name (2) of the
        // same file.
        if (!best || value[kFileNameNamespace] < AttrValue(best)[kFileNameNamespace])
            best = attr;
    }
    return best;
}
