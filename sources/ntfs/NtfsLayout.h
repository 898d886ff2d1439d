// The NTFS on-disk structures the MFT reader uses: the boot sector, FILE
// records, attribute headers, the values of FILE_NAME and ATTRIBUTE_LIST
// entries, and index entries. Everything is read from bytes with explicit
// little-endian loads at the documented offsets, never by casting structs.
//
// The accessors take a pointer that the caller has already checked: a record
// buffer of the record size, or an attribute that FindAttribute (or
// NextAttribute) returned, whose header, name, value and mapping pairs are
// known to lie inside the record.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <cstring>

namespace Ntfs
{
inline uint16_t Le16(const BYTE* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t Le32(const BYTE* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t Le64(const BYTE* p)
{
    return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32;
}
inline void PutLe16(BYTE* p, uint16_t v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

// Attribute types.
constexpr uint32_t AT_STANDARD_INFORMATION = 0x10;
constexpr uint32_t AT_ATTRIBUTE_LIST = 0x20;
constexpr uint32_t AT_FILE_NAME = 0x30;
constexpr uint32_t AT_DATA = 0x80;
constexpr uint32_t AT_INDEX_ROOT = 0x90;
constexpr uint32_t AT_INDEX_ALLOCATION = 0xA0;
constexpr uint32_t AT_END = 0xFFFFFFFF;

// FILE record header.
constexpr uint32_t kRecordUsaOffset = 4;
constexpr uint32_t kRecordUsaCount = 6;
constexpr uint32_t kRecordFirstAttribute = 20;
constexpr uint32_t kRecordFlags = 22;
constexpr uint32_t kRecordBaseReference = 32;
// The smallest header that holds every field above.
constexpr uint32_t kRecordHeaderSize = 42;
constexpr uint16_t MFT_RECORD_IN_USE = 0x0001;
constexpr uint16_t MFT_RECORD_IS_DIRECTORY = 0x0002;

// The update sequence protects the last two bytes of every 512-byte stride
// of a record or index block, whatever the sector size.
constexpr uint32_t kFixupStride = 512;

// Attribute header.
constexpr uint32_t kAttrType = 0;
constexpr uint32_t kAttrLength = 4;
constexpr uint32_t kAttrNonResident = 8;
constexpr uint32_t kAttrNameLength = 9;
constexpr uint32_t kAttrNameOffset = 10;
constexpr uint32_t kAttrFlags = 12;
constexpr uint32_t kAttrValueLength = 16;
constexpr uint32_t kAttrValueOffset = 20;
constexpr uint32_t kAttrStartVcn = 16;
constexpr uint32_t kAttrMappingPairsOffset = 32;
constexpr uint32_t kAttrCompressionUnit = 34;
constexpr uint32_t kAttrAllocatedSize = 40;
constexpr uint32_t kAttrDataSize = 48;
constexpr uint32_t kResidentHeaderSize = 24;
constexpr uint32_t kNonResidentHeaderSize = 64;
constexpr uint16_t ATTR_IS_COMPRESSED = 0x0001;
constexpr uint16_t ATTR_IS_ENCRYPTED = 0x4000;
constexpr uint16_t ATTR_IS_SPARSE = 0x8000;

// FILE_NAME value (also the key of an index entry).
constexpr uint32_t kFileNameParent = 0;
constexpr uint32_t kFileNameCreation = 8;
constexpr uint32_t kFileNameModification = 16;
constexpr uint32_t kFileNameLastAccess = 32;
constexpr uint32_t kFileNameAllocatedSize = 40;
constexpr uint32_t kFileNameRealSize = 48;
constexpr uint32_t kFileNameFlags = 56;
constexpr uint32_t kFileNameLength = 64;
constexpr uint32_t kFileNameNamespace = 65;
constexpr uint32_t kFileNameName = 66;
// Namespaces: a lower value is the better name for display.
constexpr uint8_t FILE_NAME_POSIX = 0;
constexpr uint8_t FILE_NAME_WIN32 = 1;
constexpr uint8_t FILE_NAME_DOS = 2;
constexpr uint8_t FILE_NAME_WIN32_AND_DOS = 3;

// STANDARD_INFORMATION value.
constexpr uint32_t kStdInfoCreation = 0;
constexpr uint32_t kStdInfoModification = 8;
constexpr uint32_t kStdInfoLastAccess = 24;

// ATTRIBUTE_LIST entry.
constexpr uint32_t kListType = 0;
constexpr uint32_t kListLength = 4;
constexpr uint32_t kListStartVcn = 8;
constexpr uint32_t kListReference = 16;
constexpr uint32_t kListAttributeId = 24;
constexpr uint32_t kListEntryMinSize = 26;

// INDEX_ROOT value, index header and index entry.
constexpr uint32_t kIndexRootBlockSize = 8;
constexpr uint32_t kIndexRootHeader = 16;
constexpr uint32_t kIndexBlockHeader = 24;
constexpr uint32_t kEntryReference = 0;
constexpr uint32_t kEntryLength = 8;
constexpr uint32_t kEntryKeyLength = 10;
constexpr uint32_t kEntryFlags = 12;
constexpr uint32_t kEntryKey = 16;
constexpr uint8_t INDEX_ENTRY_END = 0x02;

// The record number inside a file reference.
constexpr uint64_t kReferenceMask = 0x0000FFFFFFFFFFFFull;
inline uint64_t RecordOfReference(uint64_t reference)
{
    return reference & kReferenceMask;
}

// Record header fields.
inline uint16_t RecordFlags(const BYTE* record)
{
    return Le16(record + kRecordFlags);
}
inline uint64_t RecordBaseReference(const BYTE* record)
{
    return Le64(record + kRecordBaseReference);
}
inline bool HasFileSignature(const BYTE* record)
{
    return std::memcmp(record, "FILE", 4) == 0;
}

// Attribute header fields.
inline uint32_t AttrType(const BYTE* attr)
{
    return Le32(attr + kAttrType);
}
inline uint32_t AttrLength(const BYTE* attr)
{
    return Le32(attr + kAttrLength);
}
inline bool AttrIsNonResident(const BYTE* attr)
{
    return attr[kAttrNonResident] != 0;
}
inline uint8_t AttrNameLength(const BYTE* attr)
{
    return attr[kAttrNameLength];
}
inline const BYTE* AttrName(const BYTE* attr)
{
    return attr + Le16(attr + kAttrNameOffset);
}
inline uint16_t AttrFlags(const BYTE* attr)
{
    return Le16(attr + kAttrFlags);
}
inline uint32_t AttrValueLength(const BYTE* attr)
{
    return Le32(attr + kAttrValueLength);
}
inline const BYTE* AttrValue(const BYTE* attr)
{
    return attr + Le16(attr + kAttrValueOffset);
}
inline uint64_t AttrStartVcn(const BYTE* attr)
{
    return Le64(attr + kAttrStartVcn);
}
inline const BYTE* AttrMappingPairs(const BYTE* attr)
{
    return attr + Le16(attr + kAttrMappingPairsOffset);
}
inline uint16_t AttrCompressionUnit(const BYTE* attr)
{
    return Le16(attr + kAttrCompressionUnit);
}
inline uint64_t AttrAllocatedSize(const BYTE* attr)
{
    return Le64(attr + kAttrAllocatedSize);
}
inline uint64_t AttrDataSize(const BYTE* attr)
{
    return Le64(attr + kAttrDataSize);
}
} // namespace Ntfs

// The boot sector fields the reader uses, decoded from the first 512 bytes
// of the volume.
struct NtfsBootSector
{
    char oem_id[8] = {};
    uint16_t bytes_per_sector = 0;
    uint8_t sectors_per_cluster = 0; // the raw byte (see ClusterSize)
    uint64_t number_of_sectors = 0;
    uint64_t mft_lcn = 0;
    int8_t clusters_per_mft_record = 0;
    // The byte at 68 read with the three after it, as a 32-bit value (so a
    // negative byte such as 0xF4 reads as 244).
    uint32_t clusters_per_INDX_block = 0;

    static constexpr uint32_t kSize = 512;
    void Load(const BYTE* sector);
    // Whether the OEM identifier, lower-cased, starts with "ntfs".
    bool HasNtfsId() const;
    // The cluster size in bytes: sectors per cluster times bytes per sector,
    // where a byte above 0x80 means 2 to the power (256 - value) sectors. 0
    // when bytes per sector is not a power of two, sectors per cluster is 0,
    // or the cluster would exceed kMaxClusterSize; each reports the check.
    uint64_t ClusterSize() const;
    // The record size in bytes from clusters per MFT record (negative n:
    // 2 to the power -n bytes, else n clusters). 0 when the value is 0, the
    // exponent passes 31, or the size is not a whole number of fixup strides
    // or exceeds kMaxRecordSize; each reports the check.
    uint64_t RecordSize() const;
    // The volume's size in clusters (0 when the cluster size is invalid).
    uint64_t ClusterCount() const;

    // NTFS formats clusters of up to 2 MiB; a larger value only comes from a
    // damaged sector.
    static constexpr uint64_t kMaxClusterSize = 0x200000;
    // The first-attribute and update-sequence offsets of a record are 16-bit
    // fields, so no record is larger than 64 KiB.
    static constexpr uint64_t kMaxRecordSize = 0x10000;
};
