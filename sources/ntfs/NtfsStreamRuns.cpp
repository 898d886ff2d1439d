/*
 * Gathers the runs, sizes and flags of one DATA stream whose parts may be spread over several MFT
 * records. DataRecords names the base record and the extension records that the attribute list
 * gives for DATA. ReadStreamRuns reads these in turn, keeps the attributes whose name matches and
 * collects one Extent for each non-resident part. The extents are then sorted by starting VCN and
 * flattened into the parallel arrays of the result.
 */
#include "sources/ntfs/NtfsStreamRuns.h"

#include "base/LockedBuffer.h"
#include "sources/ntfs/MFTNtfsFileHandler.h"
#include "sources/ntfs/NtfsRecords.h"

#include <algorithm>

using namespace Ntfs;

namespace
{
// An attribute list never passes 256 KiB.
constexpr uint32_t kListBufferSize = 0x40000;

// Compares unit by unit, so case matters. An empty name matches just the unnamed stream.
bool NameIs(const BYTE* attr, const WString& name)
{
    if (AttrNameLength(attr) != name.size())
        return false;
    const BYTE* chars = AttrName(attr);
    for (size_t i = 0; i < name.size(); ++i)
        if (Le16(chars + 2 * i) != name[i])
            return false;
    return true;
}

struct Extent
{
    uint64_t startVcn;
    std::vector<NtfsRun> runs;
};

// The records that hold the file's DATA attributes: the base record and the
// ones its attribute list names.
bool DataRecords(MFTNtfsFileHandler& mft, uint64_t base, const BYTE* record,
                 std::vector<uint64_t>& records)
{
    records.assign(1, base);
    std::vector<AttrListEntry> entries;
    AttributeListRuns list;
    if (!CollectAttributeListEntries(record, mft.m_nRecordSize, AT_DATA, entries, list))
        return true;
    // Runs are present when the list is non-resident; its entries still have to be read. A
    // resident list has already filled `entries`.
    if (!list.runs.empty())
    {
        LockedBuffer buffer;
        if (!buffer.Reserve(kListBufferSize) ||
            !ReadAttributeListEntries(mft.m_nClusterSize, mft.m_cache, buffer.GetData(),
                                      buffer.GetSize(), AT_DATA, entries, list))
            return false;
    }
    // A record that holds several parts is named several times. Taking it twice would add its runs
    // twice.
    for (const AttrListEntry& e : entries)
        if (std::find(records.begin(), records.end(), e.record) == records.end())
            records.push_back(e.record);
    return true;
}
} // namespace

bool ReadStreamRuns(MFTNtfsFileHandler& mft, uint64_t record, const WString& name,
                    NtfsStreamRuns& out)
{
    out = NtfsStreamRuns();
    const uint32_t size = mft.m_nRecordSize;
    if (!mft.SetRecordNumber(record))
        return false;
    const BYTE* read = mft.ReadRecord();
    // A base reference other than 0 marks an extension record, which is not a file of its own.
    if (!read || !IsRecordInUse(read) || RecordBaseReference(read) != 0)
        return false;
    // A copy, because ReadRecord is called again for the extension records while this one is still
    // needed.
    const std::vector<BYTE> base(read, read + size);
    std::vector<uint64_t> records;
    if (!DataRecords(mft, record, base.data(), records))
        return false;

    std::vector<Extent> extents;
    bool found = false;
    for (const uint64_t r : records)
    {
        std::vector<BYTE> extension;
        const BYTE* data = base.data();
        if (r != record)
        {
            // The extension has to point back to this file; a list entry may lead to a record that
            // now belongs to another.
            if (!mft.SetRecordNumber(r) || !(read = mft.ReadRecord()) || !IsRecordInUse(read) ||
                RecordOfReference(RecordBaseReference(read)) != record)
                return false;
            extension.assign(read, read + size);
            data = extension.data();
        }
        bool held = false;
        for (const BYTE* attr = FindAttribute(data, size, AT_DATA); attr;
             attr = FindAttribute(data, size, AT_DATA, attr))
        {
            if (!NameIs(attr, name))
                continue;
            found = held = true;
            if (!AttrIsNonResident(attr))
            {
                out.resident = true;
                out.value.assign(AttrValue(attr), AttrValue(attr) + AttrValueLength(attr));
                out.info.m_nRealSize = out.value.size();
                continue;
            }
            Extent extent{AttrStartVcn(attr), {}};
            if (!DecodeRunsWithHoles(attr, extent.runs))
                return false;
            // The sizes and the compression unit are taken from the part that starts at VCN 0.
            if (extent.startVcn == 0)
            {
                out.info.m_nRealSize = AttrDataSize(attr);
                out.info.m_nCompressionUnit = AttrCompressionUnit(attr);
                out.info.m_nPackFlag =
                    AttrFlags(attr) & (ATTR_IS_COMPRESSED | ATTR_IS_ENCRYPTED | ATTR_IS_SPARSE);
            }
            extents.push_back(std::move(extent));
        }
        // Counts records, not attributes: two parts in one record add 1.
        out.records += held ? 1 : 0;
    }
    if (!name.empty())
        out.info.m_nPackFlag |= kNtfsPackStream;
    std::sort(extents.begin(), extents.end(),
              [](const Extent& a, const Extent& b) { return a.startVcn < b.startVcn; });
    for (const Extent& extent : extents)
    {
        // VCNs are not stored with the runs but summed up: an extent at 16 with runs of 8 and 4
        // gives 16 and 24. Holes advance the VCN too.
        uint64_t vcn = extent.startVcn;
        for (const NtfsRun& run : extent.runs)
        {
            out.lcns.push_back(run.lcn);
            out.lengths.push_back(run.length);
            out.vcns.push_back(vcn);
            vcn += run.length;
        }
    }
    return found;
}
