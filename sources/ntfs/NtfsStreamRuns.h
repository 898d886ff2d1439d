// The runs and information of one DATA stream of a file, read from its base
// record and from the extension records its ATTRIBUTE_LIST names: what a
// tool needs to read a single file's content without walking the volume.
//
//   NtfsStreamRuns runs;
//   if (ReadStreamRuns(mft, record, u"", runs) && !runs.resident)
//       ... add runs.lcns/lengths/vcns to a files set, or hand them to a
//       DataStreamNtfs with runs.info ...
#pragma once

#include "base/Types.h"
#include "sources/ntfs/NtfsFilesSetHandler.h"

#include <cstdint>
#include <vector>

class MFTNtfsFileHandler;

struct NtfsStreamRuns
{
    // In VCN order, holes as kHoleLcn.
    std::vector<uint64_t> lcns;
    std::vector<uint64_t> lengths;
    std::vector<uint64_t> vcns;
    // Real size, compression unit and pack flags (0x2000 for a named stream).
    NtfsStreamInfo info;
    bool resident = false;
    std::vector<BYTE> value; // a resident stream's bytes
    // The records that held a part of the stream.
    uint32_t records = 0;
};

// The stream `name` (empty: the unnamed one) of base record `record`. False
// when the record is not a base record in use, has no such stream, or a
// record or run list on the way is damaged.
bool ReadStreamRuns(MFTNtfsFileHandler& mft, uint64_t record, const WString& name,
                    NtfsStreamRuns& out);
