/*
 * Decodes the raw boot sector fields and derives the cluster size, the MFT record size and the
 * volume's cluster count from them. Load must run first. The sizes are worked out anew on each
 * call, and callers must test for 0, which marks an unusable value.
 */
#include "sources/ntfs/NtfsLayout.h"

#include "base/LogManager.h"

#include <cctype>

using namespace Ntfs;

void NtfsBootSector::Load(const BYTE* sector)
{
    std::memcpy(oem_id, sector + 3, sizeof(oem_id));
    bytes_per_sector = Le16(sector + 11);
    sectors_per_cluster = sector[13];
    number_of_sectors = Le64(sector + 40);
    mft_lcn = Le64(sector + 48);
    // The sign matters: byte 0xF6 becomes -10, which RecordSize reads as 2^10 = 1024 bytes.
    clusters_per_mft_record = int8_t(sector[64]);
    clusters_per_INDX_block = Le32(sector + 68);
}

bool NtfsBootSector::HasNtfsId() const
{
    static const char kId[] = "ntfs";
    for (int i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(oem_id[i])) != kId[i])
            return false;
    return true;
}

uint64_t NtfsBootSector::ClusterSize() const
{
    const bool powerOfTwo =
        bytes_per_sector != 0 && (bytes_per_sector & (bytes_per_sector - 1)) == 0;
    VARKEL_ASSERT(powerOfTwo);
    VARKEL_ASSERT(sectors_per_cluster != 0);
    if (!powerOfTwo || sectors_per_cluster == 0)
        return 0;
    // 0x80 itself is a count of 128; above it the byte is a negative
    // power of two (0xF4 is 2^12 sectors).
    uint64_t cluster;
    if (sectors_per_cluster <= 0x80)
        cluster = uint64_t(sectors_per_cluster) * bytes_per_sector;
    else
    {
        // 0xF4 gives 256 - 244 = 12, and 512 << 12 is 2097152, just within the limit. A shift of
        // 32 or more becomes a size one above the limit, so the check below rejects it.
        const unsigned shift = 256u - sectors_per_cluster;
        cluster = shift < 32 ? (uint64_t(bytes_per_sector) << shift) : kMaxClusterSize + 1;
    }
    VARKEL_ASSERT(cluster <= kMaxClusterSize);
    return cluster <= kMaxClusterSize ? cluster : 0;
}

uint64_t NtfsBootSector::RecordSize() const
{
    uint64_t size = 0;
    if (clusters_per_mft_record < 0)
    {
        const int exponent = -clusters_per_mft_record;
        VARKEL_ASSERT(exponent <= 31);
        if (exponent > 31)
            return 0;
        size = uint64_t(1) << exponent;
    }
    else
        size = uint64_t(clusters_per_mft_record) * ClusterSize();
    VARKEL_ASSERT(size != 0 && size % kFixupStride == 0 && size <= kMaxRecordSize);
    return size != 0 && size % kFixupStride == 0 && size <= kMaxRecordSize ? size : 0;
}

uint64_t NtfsBootSector::ClusterCount() const
{
    const uint64_t cluster = ClusterSize();
    // The inner division gives sectors per cluster, 4096 / 512 = 8; sectors short of a whole
    // cluster at the end are not counted.
    return cluster ? number_of_sectors / (cluster / bytes_per_sector) : 0;
}
