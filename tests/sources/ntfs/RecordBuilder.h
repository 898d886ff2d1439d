// Builds FILE records, run lists and attribute values byte by byte for the
// tests of the NTFS helpers, so that each damaged field can be set exactly.
// Finish() writes the end marker and protects the record with an update
// sequence (check value 0x0B0A), as a volume holds it.
#pragma once

#include "sources/ntfs/NtfsLayout.h"

#include <algorithm>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Stores the low `size` bytes of v, lowest first, so 0x0B0A with size 2 becomes 0A 0B. A buffer
// that is too short grows, and the gap is filled with zeros.
inline void PutLe(Bytes& b, size_t at, uint64_t v, int size)
{
    if (b.size() < at + size)
        b.resize(at + size);
    for (int i = 0; i < size; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Reverses PutLe, but never grows the buffer: at + size must lie within b.
inline uint64_t GetLe(const Bytes& b, size_t at, int size)
{
    uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= uint64_t(b[at + i]) << (8 * i);
    return v;
}

// Mapping pairs of (length, LCN delta) runs, each field in the fewest bytes;
// a delta of 0 is written with an offset field of size 0 (a hole).
inline Bytes MappingPairs(const std::vector<std::pair<uint64_t, int64_t>>& runs)
{
    Bytes out;
    for (const auto& [length, delta] : runs)
    {
        // A length takes at least one byte, even when it is 0. Stopping at 8 also keeps the shift
        // below 64 bits.
        int ls = 1;
        while (ls < 8 && (length >> (8 * ls)) != 0)
            ++ls;
        int os = 0;
        if (delta != 0)
        {
            // The delta is signed, so its top bit must be left for the sign: 127 and -128 fit in
            // one byte, 128 needs two (80 00).
            os = 1;
            while (os < 8 && !(delta >= -(int64_t(1) << (8 * os - 1)) &&
                               delta < (int64_t(1) << (8 * os - 1))))
                ++os;
        }
        // The low half of the header byte holds the size of the length, the high half that of the
        // delta. The run (0x10, 0x200) gives 21 10 00 02.
        out.push_back(uint8_t(ls | (os << 4)));
        for (int i = 0; i < ls; ++i)
            out.push_back(uint8_t(length >> (8 * i)));
        for (int i = 0; i < os; ++i)
            out.push_back(uint8_t(uint64_t(delta) >> (8 * i)));
    }
    // A header byte of 0 ends the run list.
    out.push_back(0);
    return out;
}

inline Bytes FileNameValue(uint64_t parent, const std::u16string& name, uint8_t space,
                           uint32_t flags = 0)
{
    Bytes v(Ntfs::kFileNameName + 2 * name.size(), 0);
    PutLe(v, Ntfs::kFileNameParent, parent, 8);
    PutLe(v, Ntfs::kFileNameFlags, flags, 4);
    // Counts UTF-16 units, not bytes, in a single byte, so a name may have at most 255 of them.
    v[Ntfs::kFileNameLength] = uint8_t(name.size());
    v[Ntfs::kFileNameNamespace] = space;
    for (size_t i = 0; i < name.size(); ++i)
        PutLe(v, Ntfs::kFileNameName + 2 * i, name[i], 2);
    return v;
}

// One ATTRIBUTE_LIST entry of 32 bytes.
inline Bytes ListEntry(uint32_t type, uint64_t startVcn, uint64_t record, uint16_t id = 0)
{
    Bytes e(32, 0);
    PutLe(e, Ntfs::kListType, type, 4);
    PutLe(e, Ntfs::kListLength, 32, 2);
    PutLe(e, Ntfs::kListStartVcn, startVcn, 8);
    // The low 48 bits hold the record number and the upper 16 the sequence number, here 1: record
    // 5 becomes 0x0001000000000005.
    PutLe(e, Ntfs::kListReference, record | (uint64_t(1) << 48), 8);
    PutLe(e, Ntfs::kListAttributeId, id, 2);
    return e;
}

// Attributes are laid down in the order of the calls, without sorting, each at m_next. Plain() and
// Finish() work on copies, so more attributes can be added after either.
class RecordBuilder
{
public:
    explicit RecordBuilder(uint32_t size = 1024, uint16_t flags = Ntfs::MFT_RECORD_IN_USE)
        : m_size(size), m_bytes(size, 0)
    {
        std::copy_n("FILE", 4, m_bytes.begin());
        // One slot for the check value and one for each 512-byte sector: 3 for a record of 1024
        // bytes.
        const uint32_t count = size / 512 + 1;
        PutLe(m_bytes, Ntfs::kRecordUsaOffset, 48, 2);
        PutLe(m_bytes, Ntfs::kRecordUsaCount, count, 2);
        PutLe(m_bytes, Ntfs::kRecordFlags, flags, 2);
        // The first attribute follows the update sequence array, rounded up to 8 bytes: with 3
        // slots the array ends at 54 and the attribute starts at 56.
        m_next = (48 + 2 * count + 7) / 8 * 8;
        PutLe(m_bytes, Ntfs::kRecordFirstAttribute, m_next, 2);
    }

    // Appends a resident attribute; its offset in the record.
    uint32_t Resident(uint32_t type, const Bytes& value, const std::u16string& name = u"")
    {
        const uint32_t at = m_next;
        const uint32_t nameOffset = Ntfs::kResidentHeaderSize;
        const uint32_t valueOffset = (nameOffset + 2 * uint32_t(name.size()) + 7) / 8 * 8;
        // The attribute's length is padded to a multiple of 8, which keeps the next one aligned;
        // the value length field keeps the exact size.
        const uint32_t length = (valueOffset + uint32_t(value.size()) + 7) / 8 * 8;
        Header(at, type, length, false, name, nameOffset);
        PutLe(m_bytes, at + Ntfs::kAttrValueLength, value.size(), 4);
        PutLe(m_bytes, at + Ntfs::kAttrValueOffset, valueOffset, 2);
        std::copy(value.begin(), value.end(), m_bytes.begin() + at + valueOffset);
        m_next += length;
        return at;
    }

    // Appends an attribute whose value is described by `pairs`, and returns its offset in the
    // record. dataSize is stored unrounded as both the allocated and the data size, and is not
    // checked against the runs.
    uint32_t NonResident(uint32_t type, const Bytes& pairs, uint64_t startVcn = 0,
                         uint64_t dataSize = 0, const std::u16string& name = u"",
                         uint16_t flags = 0)
    {
        const uint32_t at = m_next;
        const uint32_t nameOffset = Ntfs::kNonResidentHeaderSize;
        const uint32_t pairsOffset = (nameOffset + 2 * uint32_t(name.size()) + 7) / 8 * 8;
        const uint32_t length = (pairsOffset + uint32_t(pairs.size()) + 7) / 8 * 8;
        Header(at, type, length, true, name, nameOffset);
        PutLe(m_bytes, at + Ntfs::kAttrFlags, flags, 2);
        PutLe(m_bytes, at + Ntfs::kAttrStartVcn, startVcn, 8);
        PutLe(m_bytes, at + Ntfs::kAttrMappingPairsOffset, pairsOffset, 2);
        PutLe(m_bytes, at + Ntfs::kAttrAllocatedSize, dataSize, 8);
        PutLe(m_bytes, at + Ntfs::kAttrDataSize, dataSize, 8);
        std::copy(pairs.begin(), pairs.end(), m_bytes.begin() + at + pairsOffset);
        m_next += length;
        return at;
    }

    // The record with its end marker, unprotected (as after the fixups).
    Bytes Plain() const
    {
        Bytes b = m_bytes;
        // The marker goes only into the copy, where the next attribute would start.
        PutLe(b, m_next, Ntfs::AT_END, 4);
        return b;
    }
    // The record as the volume holds it.
    Bytes Finish() const
    {
        Bytes b = Plain();
        const uint32_t count = m_size / 512 + 1;
        PutLe(b, 48, 0x0B0A, 2);
        for (uint32_t i = 1; i < count; ++i)
        {
            // The sector's last two bytes must be saved in their slot before the check value
            // replaces them. With 1024 bytes, those at 510 go to 50 and those at 1022 to 52.
            PutLe(b, 48 + 2 * i, GetLe(b, i * 512 - 2, 2), 2);
            PutLe(b, i * 512 - 2, 0x0B0A, 2);
        }
        return b;
    }
    uint32_t Size() const { return m_size; }

private:
    // Writes the fields both attribute forms share, and the name. It leaves m_next alone; the
    // caller advances it once the value or the runs are in place.
    void Header(uint32_t at, uint32_t type, uint32_t length, bool nonResident,
                const std::u16string& name, uint32_t nameOffset)
    {
        PutLe(m_bytes, at + Ntfs::kAttrType, type, 4);
        PutLe(m_bytes, at + Ntfs::kAttrLength, length, 4);
        m_bytes[at + Ntfs::kAttrNonResident] = nonResident ? 1 : 0;
        m_bytes[at + Ntfs::kAttrNameLength] = uint8_t(name.size());
        PutLe(m_bytes, at + Ntfs::kAttrNameOffset, nameOffset, 2);
        for (size_t i = 0; i < name.size(); ++i)
            PutLe(m_bytes, at + nameOffset + 2 * i, name[i], 2);
    }

    uint32_t m_size;
    Bytes m_bytes;
    uint32_t m_next;
};
