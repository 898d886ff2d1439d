/*
 * Breaks small NTFS images in one place at a time, in the boot sector or in MFT record 0, and
 * expects MFTNtfsFileHandler to refuse the volume and report the matching check. FreshImage makes
 * one image per cluster size; each case copies it, patches the two structures in memory, writes
 * them back and opens the copy. LoadRecord0 walks the attributes so that patches can aim at
 * offsets within the record, and SetPairs swaps the run list of its DATA attribute. A second test
 * does the reverse: a less usual but valid boot sector must still open.
 */
#include "sources/ntfs/CacheSequentialFilesSet.h"
#include "sources/ntfs/MFTNtfsFileHandler.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/sources/ntfs/NtfsTestImages.h"
#include "tests/sources/ntfs/RecordBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace damaged_volume_test
{
namespace
{
// Where things lie in record 0 of a small fresh volume (no attribute list).
struct Record0
{
    // As they lie in the image, with the update sequence still in the words at 510 and 1022, so
    // that the record can be written back unchanged except for the patch.
    Bytes bytes;
    uint32_t fileName = 0; // offset of the FILE_NAME attribute
    uint32_t data = 0;     // offset of the DATA attribute
    uint32_t pairs = 0;    // offset of its mapping pairs
    uint32_t end = 0;      // offset of the end marker
};

// Starts at the first attribute, whose offset is at byte 20, and steps by the length at byte 4 of
// each attribute. An offset left at 0 means not found, which is unambiguous because the record
// header lies there.
Record0 LoadRecord0(const std::string& image)
{
    Record0 r;
    r.bytes = ReadImageBytes(image, MftRecordOffset(image, 0), 1024);
    for (uint32_t at = uint32_t(GetLe(r.bytes, 20, 2)); at + 8 < r.bytes.size();
         at += uint32_t(GetLe(r.bytes, at + 4, 4)))
    {
        const uint32_t type = uint32_t(GetLe(r.bytes, at, 4));
        // Only the first attribute of a type counts; a later one does not move the offset.
        if (type == Ntfs::AT_FILE_NAME && !r.fileName)
            r.fileName = at;
        if (type == Ntfs::AT_DATA && !r.data)
        {
            r.data = at;
            r.pairs = at + uint32_t(GetLe(r.bytes, at + Ntfs::kAttrMappingPairsOffset, 2));
        }
        // Must come before the step: the end marker has no length to add, and a length of 0 would
        // keep the loop in place.
        if (type == Ntfs::AT_END || GetLe(r.bytes, at + 4, 4) == 0)
        {
            r.end = at;
            break;
        }
    }
    return r;
}

// Replaces the DATA attribute's mapping pairs (staying clear of the
// fixed-up word at 510). The DATA attribute grows over the BITMAP after it
// when they need the room.
void SetPairs(Record0& r, const Bytes& pairs)
{
    ASSERT_LT(r.pairs + pairs.size(), 510u);
    // The new length reaches up to the end marker, so a walk over the attributes goes from DATA
    // straight to the end and never lands inside the overwritten BITMAP.
    if (r.pairs + pairs.size() > r.data + GetLe(r.bytes, r.data + 4, 4))
        PutLe(r.bytes, r.data + 4, r.end - r.data, 4);
    ASSERT_LE(r.pairs + pairs.size(), r.end);
    std::copy(pairs.begin(), pairs.end(), r.bytes.begin() + r.pairs);
}

struct Damage
{
    const char* name;
    // Patches the boot sector (first 512 bytes) or record 0.
    std::function<void(Bytes& boot, Record0& record)> patch;
    const char* check; // the check reported, or null when none is
};

// Made on first use for each cluster size and shared by later callers, so tests must patch a copy.
// The returned reference stays valid when another size is added, since std::map does not move its
// elements.
const std::string& FreshImage(uint32_t cluster)
{
    static std::map<uint32_t, std::string> made;
    auto it = made.find(cluster);
    if (it == made.end())
    {
        const std::string path =
            ::testing::TempDir() + "fresh-c" + std::to_string(cluster) + ".img";
        // 16 MiB, which is 4096 clusters of 4096 bytes; the run cases below rely on that count.
        EXPECT_TRUE(MakeNtfsImage(path, NtfsVariant{512, cluster}, "dir /d\nfile /d/a 5000 1\n",
                                  uint64_t(16) << 20));
        it = made.emplace(cluster, path).first;
    }
    return it->second;
}

// The order of members matters: mft is built on cache, and the initializer of ok already calls
// mft. In reverse order, mft is destroyed while its cache still exists.
struct Opened
{
    CacheSequentialFilesSet cache;
    MFTNtfsFileHandler mft{cache};
    bool ok;
    explicit Opened(const std::string& image)
        : ok(mft.OpenVolume(Utf8ToWide(image)) != INVALID_HANDLE_VALUE)
    {
    }
};
} // namespace

TEST(DamagedVolumeTest, DamagedBootSectorsAndRecordsGiveTheInvalidHandle)
{
    // Bytes 13 and 64 of the boot sector hold a count or, when negative, a power of two. 0xF0 is
    // -16, so 2^16 sectors of 512 bytes make 32 MiB; 0xE0 is -32 and just misses the exponent
    // limit of 31, while 0xE1 passes it and fails on the size. A 1024-byte record needs 1024 / 512
    // + 1 = 3 update sequence words, so a count of 4 is wrong, and 3 words at offset 1020 would
    // end at 1026.
    const Damage cases[] = {
        // Boot sector.
        {"FAT identifier", [](Bytes& b, Record0&) { std::copy_n("MSDOS5.0", 8, b.begin() + 3); },
         nullptr},
        {"bytes per sector 0", [](Bytes& b, Record0&) { PutLe(b, 11, 0, 2); }, "powerOfTwo"},
        {"bytes per sector 768", [](Bytes& b, Record0&) { PutLe(b, 11, 768, 2); }, "powerOfTwo"},
        {"sectors per cluster 0", [](Bytes& b, Record0&) { b[13] = 0; },
         "sectors_per_cluster != 0"},
        {"clusters of 32 MiB", [](Bytes& b, Record0&) { b[13] = 0xF0; },
         "cluster <= kMaxClusterSize"},
        {"clusters of 2^127 sectors", [](Bytes& b, Record0&) { b[13] = 0x81; },
         "cluster <= kMaxClusterSize"},
        {"record exponent 32", [](Bytes& b, Record0&) { b[64] = 0xE0; }, "exponent <= 31"},
        {"record exponent 64", [](Bytes& b, Record0&) { b[64] = 0xC0; }, "exponent <= 31"},
        {"record exponent 31", [](Bytes& b, Record0&) { b[64] = 0xE1; },
         "size != 0 && size % kFixupStride == 0 && size <= kMaxRecordSize"},
        {"clusters per record 0", [](Bytes& b, Record0&) { b[64] = 0; },
         "size != 0 && size % kFixupStride == 0 && size <= kMaxRecordSize"},
        {"MFT beyond the volume", [](Bytes& b, Record0&) { PutLe(b, 48, 1u << 30, 8); },
         "m_bootNtfs.mft_lcn < volumeClusters"},
        {"volume of 0 sectors", [](Bytes& b, Record0&) { PutLe(b, 40, 0, 8); },
         "m_bootNtfs.mft_lcn < volumeClusters"},
        // Record 0: header and update sequence.
        {"update sequence count 0", [](Bytes&, Record0& r) { PutLe(r.bytes, 6, 0, 2); },
         "nUsaCount == size / kFixupStride + 1"},
        {"update sequence count above size / 512 + 1",
         [](Bytes&, Record0& r) { PutLe(r.bytes, 6, 4, 2); },
         "nUsaCount == size / kFixupStride + 1"},
        {"update sequence array outside the record",
         [](Bytes&, Record0& r) { PutLe(r.bytes, 4, 1020, 2); },
         "nUsaOffset + 2 * nUsaCount <= size"},
        {"update sequence mismatch", [](Bytes&, Record0& r) { r.bytes[1022] ^= 1; }, nullptr},
        {"record 0 not in use", [](Bytes&, Record0& r) { PutLe(r.bytes, 22, 0, 2); },
         "IsRecordInUse(pMFTRec)"},
        // Attributes.
        {"DATA length 0", [](Bytes&, Record0& r) { PutLe(r.bytes, r.data + 4, 0, 4); }, nullptr},
        {"DATA length past the record",
         [](Bytes&, Record0& r) { PutLe(r.bytes, r.data + 4, 0x800, 4); },
         "length >= header && length <= recordSize - pos"},
        {"FILE_NAME value outside its attribute",
         [](Bytes&, Record0& r) { PutLe(r.bytes, r.fileName + 20, 0x300, 2); },
         "uint64_t(Le16(attr + kAttrValueOffset)) + AttrValueLength(attr) <= length"},
        {"DATA name outside its attribute",
         [](Bytes&, Record0& r) { r.bytes[r.data + Ntfs::kAttrNameLength] = 200; },
         "nameEnd <= length"},
        {"mapping pairs outside the attribute",
         [](Bytes&, Record0& r) { PutLe(r.bytes, r.data + 32, 0x400, 2); },
         "Le16(attr + kAttrMappingPairsOffset) < length"},
        // Runs.
        {"length field of size 0",
         [](Bytes&, Record0& r) {
             // The low half of an entry's first byte is the size of its length field, the high
             // half that of its offset field: here 0 and 1.
             SetPairs(r, {0x10, 0x04, 0});
         },
         "0 < length_size && length_size <= 8"},
        {"offset field of 9 bytes",
         [](Bytes&, Record0& r) {
             // One length byte and nine offset bytes, all present, so that only the field size is
             // wrong.
             SetPairs(r, {0x91, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0});
         },
         "0 <= offset_size && offset_size <= 8"},
        {"runs past the attribute",
         [](Bytes&, Record0& r)
         {
             // With no zero byte to end the list, three-byte entries follow one another until one
             // would cross the end of the attribute. The attribute's own length stays correct.
             const uint32_t end = r.data + uint32_t(GetLe(r.bytes, r.data + 4, 4));
             std::fill(r.bytes.begin() + r.pairs, r.bytes.begin() + end, 0x11);
         },
         "1 + length_size + offset_size <= m_pEnd - pSerList"},
        {"LCN beyond the volume",
         [](Bytes&, Record0& r) {
             // 16 clusters at LCN 0x7FFFFF = 8388607, far beyond 4096. The top byte 0x7F keeps the
             // signed offset positive.
             SetPairs(r, {0x31, 0x10, 0xFF, 0xFF, 0x7F, 0});
         },
         "delta > 0 ? next > lcn && next < m_nVolumeClusters : next < lcn"},
        {"run beyond the volume",
         [](Bytes&, Record0& r) {
             // The start, LCN 4, is valid; the length of 0x7FFFFFFF clusters is not.
             SetPairs(r, {0x14, 0xFF, 0xFF, 0xFF, 0x7F, 0x04, 0});
         },
         "clusters <= m_nVolumeClusters"},
        {"more records than the volume holds",
         [](Bytes&, Record0& r)
         {
             // Two runs of 4080 clusters each on a volume of 4096.
             SetPairs(r, {0x12, 0xF0, 0x0F, 0x04, 0x12, 0xF0, 0x0F, 0x01, 0});
         },
         "clusters <= m_nVolumeClusters"},
        {"LCN below 0",
         [](Bytes&, Record0& r) {
             // The offset 0xF0 is signed, -16. Going down from LCN 0 wraps around, so the result
             // is not below the old LCN as the check demands.
             SetPairs(r, {0x11, 0x10, 0xF0, 0});
         },
         "delta > 0 ? next > lcn && next < m_nVolumeClusters : next < lcn"},
    };
    const std::string& fresh = FreshImage(4096);
    ASSERT_FALSE(fresh.empty());
    for (const Damage& d : cases)
    {
        SCOPED_TRACE(d.name);
        const std::string image = CopyNtfsImage(fresh, "damaged.img");
        Bytes boot = ReadImageBytes(image, 0, 512);
        Record0 record = LoadRecord0(image);
        // With 0 here, patches at r.data + 4 would hit the record header instead of the attribute.
        ASSERT_NE(record.data, 0u);
        d.patch(boot, record);
        // The offset comes from the fresh image, which is never patched, so it holds whatever the
        // case does to the copy's boot sector.
        ASSERT_TRUE(WriteImageBytes(image, MftRecordOffset(fresh, 0), record.bytes));
        ASSERT_TRUE(WriteImageBytes(image, 0, boot));
        AssertCatcher asserts;
        Opened o(image);
        EXPECT_FALSE(o.ok);
        // A refused volume must leave the handler empty: no records to ask for and nothing to read
        // ahead.
        EXPECT_EQ(o.mft.GetRecordCount(), 0u);
        EXPECT_FALSE(o.mft.PrepareMftReadAhead());
        // Rows without a check, such as the FAT identifier, are judged by the failed open alone.
        if (d.check)
        {
            EXPECT_TRUE(asserts.Saw(d.check))
                << (asserts.m_lines.empty() ? "no check" : asserts.m_lines[0]);
        }
    }
}

TEST(DamagedVolumeTest, SectorsPerClusterAbove0x80AreAPowerOfTwo)
{
    // 64 KiB clusters of 512-byte sectors: mkntfs writes 0x80 (a count of
    // 128); 0xF9 says 2^7 sectors too.
    for (const uint8_t value : {uint8_t(0x80), uint8_t(0xF9)})
    {
        SCOPED_TRACE(int(value));
        const std::string image = CopyNtfsImage(FreshImage(65536), "spc.img");
        Bytes boot = ReadImageBytes(image, 0, 512);
        EXPECT_EQ(boot[13], 0x80);
        boot[13] = value;
        ASSERT_TRUE(WriteImageBytes(image, 0, boot));
        Opened o(image);
        // The MFT's place is given in clusters, so a wrong cluster size would look for record 0
        // elsewhere.
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.mft.m_nClusterSize, 65536u);
        EXPECT_GT(o.mft.GetRecordCount(), 16u);
    }
}
} // namespace damaged_volume_test
