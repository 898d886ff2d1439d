// Helpers over NTFS structures in memory: attributes of a FILE record,
// mapping pairs (run lists), ATTRIBUTE_LIST entries, and the update-sequence
// fixups of records and index blocks. The MFT reader, the files set and the
// volume spider all read records through them.
//
// Every helper takes the size of the buffer it looks at and never reads
// outside it: a damaged structure reports its check through ReportAssertion
// and ends the walk (null, false or a count of what was sound).
#pragma once

#include "sources/ntfs/NtfsLayout.h"

#include <cstdint>
#include <set>
#include <vector>

class ICacheFileReader;

// One run: a cluster count at an LCN; kHoleLcn marks a hole of a sparse
// stream where holes are kept.
struct NtfsRun
{
    uint64_t lcn = 0;
    uint64_t length = 0;
};
constexpr uint64_t kHoleLcn = UINT64_MAX;

// One ATTRIBUTE_LIST entry.
struct AttrListEntry
{
    uint32_t type = 0;
    uint64_t startVcn = 0;
    uint64_t record = 0; // the low 48 bits of the file reference
    uint16_t id = 0;
};

// A non-resident ATTRIBUTE_LIST: its runs in VCN order and its size in bytes.
struct AttributeListRuns
{
    std::vector<NtfsRun> runs;
    uint64_t dataSize = 0;
};

// The most bytes of mapping pairs a run list is expected to take (its end
// marker not counted); longer lists are reported.
constexpr uint32_t kMaxRunListBytes = 1024;

// The first attribute of the record, or the one after `previous`; null at
// the end marker, at a length of 0, or at an attribute that does not lie
// whole inside the record (reported, and damaged set when given). A returned attribute's header, name,
// resident value or mapping pairs lie inside the record.
const BYTE* NextAttribute(const BYTE* record, uint32_t recordSize, const BYTE* previous = nullptr,
                          bool* damaged = nullptr);
// Whether the record's attribute list reads to its end without reaching an
// attribute that does not lie whole inside the record (reported).
bool HasSoundAttributes(const BYTE* record, uint32_t recordSize);

// The next attribute of `type` after `previous` (from the first when null).
// Attributes are in ascending type order: the search stops at the first one
// whose type is not lower than the wanted one.
const BYTE* FindAttribute(const BYTE* record, uint32_t recordSize, uint32_t type,
                          const BYTE* previous = nullptr);

// Reads the mapping pairs of a non-resident attribute run by run: length
// and offset field sizes of at most 8 bytes, a length field of at least one,
// every run inside the attribute. A list longer than kMaxRunListBytes is
// reported (once) and still read.
class MappingPairsReader
{
public:
    explicit MappingPairsReader(const BYTE* attr);
    // The next run's cluster count and signed LCN delta (hasOffset false
    // for an offset field of size 0). False at the end marker or at a
    // damaged run (Failed() then tells which).
    bool Next(uint64_t& length, int64_t& delta, bool& hasOffset);
    bool Failed() const { return m_bFailed; }

private:
    const BYTE* m_pStart;
    const BYTE* m_pPos;
    const BYTE* m_pEnd;
    bool m_bFailed = false;
    bool m_bLongReported = false;
};

// Decodes the mapping pairs into runs appended to `runs`. An offset field of
// size 0 leaves the LCN as it was (index and list runs are never sparse).
// False on a damaged list or an LCN outside 0..2^63.
bool DecodeRuns(const BYTE* attr, std::vector<NtfsRun>& runs);
// The same where a delta of 0 is a hole: kHoleLcn, the running LCN unchanged.
bool DecodeRunsWithHoles(const BYTE* attr, std::vector<NtfsRun>& runs);
// Number of runs and total clusters; false on a damaged list.
bool CountRuns(const BYTE* attr, uint32_t& count, uint64_t& clusters);
// Number of runs (0 on a damaged list).
uint32_t CountAllocatedRuns(const BYTE* attr);
bool CompareRunsByLcn(const NtfsRun& a, const NtfsRun& b);
// Sorts by LCN and merges each run into the one before when it starts
// where that one ends.
void MergeRuns(std::vector<NtfsRun>& runs);

// Orders list entries by type, then by starting VCN.
bool CompareListEntries(const AttrListEntry& a, const AttrListEntry& b);

// Reads the record's ATTRIBUTE_LIST. Resident: every entry of `type` (any
// type for 0) is appended to `entries`. Non-resident: its runs and size go
// to `list` instead, for ReadAttributeListEntries. False when the record has
// no ATTRIBUTE_LIST.
bool CollectAttributeListEntries(const BYTE* record, uint32_t recordSize, uint32_t type,
                                 std::vector<AttrListEntry>& entries, AttributeListRuns& list);
// Reads a non-resident list through `reader` into `buffer` (at most
// bufferSize rounded down to whole clusters) and appends its entries of
// `type` (any for 0). False when a read comes back short or the buffer is
// smaller than a cluster.
bool ReadAttributeListEntries(uint32_t clusterSize, ICacheFileReader& reader, BYTE* buffer,
                              uint32_t bufferSize, uint32_t type,
                              std::vector<AttrListEntry>& entries, const AttributeListRuns& list);
// The same two steps for folders: the record numbers of the entries for
// INDEX_ROOT or INDEX_ALLOCATION.
bool CollectIndexRecords(const BYTE* record, uint32_t recordSize, std::set<uint64_t>& records,
                         AttributeListRuns& list);
bool ReadIndexRecordsFromList(uint32_t clusterSize, ICacheFileReader& reader, BYTE* buffer,
                              uint32_t bufferSize, std::set<uint64_t>& records,
                              const AttributeListRuns& list);

// Applies the update-sequence fixups of a FILE record or an INDX block of
// `size` bytes: the last word of every 512-byte stride must equal the check
// value and is replaced by its saved word. False on a mismatch; false with
// the check reported when the entry count is not size / 512 + 1 or the
// array does not lie inside the block.
bool ApplyFixups(BYTE* block, uint32_t size);

// A record is in use when it carries the "FILE" signature and its in-use
// flag: a record of zeros or one marked bad ("BAAD") is not.
bool IsRecordInUse(const BYTE* record);

// The resident FILE_NAME of the record with the lowest namespace value (the
// first of equals), or null. Its value holds the whole name.
const BYTE* FindBestFileName(const BYTE* record, uint32_t recordSize);
