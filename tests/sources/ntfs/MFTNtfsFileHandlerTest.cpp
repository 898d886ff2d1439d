/*
 * Opens NTFS images with the $MFT handler and compares the geometry, the extents, the read-ahead
 * plan and the records it gives with what ntfsinfo and ntfscat report for the same image. Further
 * tests patch an image, or build one byte by byte, to reach states such as a zeroed record or an
 * extent list out of order. The handler works on a cache object handed to it, and the read-ahead
 * plan is checked in that cache. The calls have an order: open the volume, plan the read-ahead if
 * it is to be used, set a record number, then read that record alone or as part of a batch.
 */
#include "sources/ntfs/MFTNtfsFileHandler.h"
#include "sources/ntfs/CacheSequentialFilesSet.h"
#include "sources/ntfs/NtfsRecords.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/sources/ntfs/NtfsTestImages.h"
#include "tests/sources/ntfs/RecordBuilder.h"

#include <fstream>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <sstream>

namespace
{
// One extent of the $MFT's DATA attribute as ntfsinfo shows it.
struct Extent
{
    uint64_t record;
    std::vector<std::pair<uint64_t, uint64_t>> runs; // LCN (UINT64_MAX: hole), length
};

// Goes through ntfsinfo's text for inode 0 with one state, inData. A $DATA header starts a new
// Extent, and the run lines after it are added to that Extent until the header of another
// attribute turns collecting off. A $MFT whose data is described in several records so gives one
// Extent per header, in printed order.
std::vector<Extent> MftExtents(const std::string& image)
{
    std::string text;
    EXPECT_EQ(RunProgram({"ntfsinfo", "-v", "-i", "0", image}, std::string(), &text), 0);
    std::vector<Extent> extents;
    std::istringstream lines(text);
    std::string line;
    bool inData = false;
    // Read by words, not std::regex: GCC 12 warns falsely inside
    // <regex> in the sanitizer build.
    const auto isHex = [](const std::string& word) {
        // A bare "0x" is refused by the length test, so std::stoull below has at least one digit
        // to convert and does not throw for want of one.
        return word.size() > 2 && word.compare(0, 2, "0x") == 0 &&
               word.find_first_not_of("0123456789abcdef", 2) == std::string::npos;
    };
    static const std::string kHeader = "Dumping attribute ";
    while (std::getline(lines, line))
    {
        const size_t at = line.find(kHeader);
        if (at != std::string::npos)
        {
            // "Dumping attribute NAME (0xTYPE) from mft record N"
            std::istringstream words(line.substr(at + kHeader.size()));
            std::string name, type, from, mft, record, number;
            // For "$DATA (0x80) from mft record 0" the six words end with number "0". The digit
            // test comes before std::stoull, which throws on text without a leading number. A line
            // that does not fit leaves inData as it was.
            if (words >> name >> type >> from >> mft >> record >> number && from == "from" &&
                mft == "mft" && record == "record" &&
                number.find_first_not_of("0123456789") == std::string::npos)
            {
                inData = name == "$DATA";
                if (inData)
                    extents.push_back(Extent{std::stoull(number), {}});
                continue;
            }
        }
        // Run lines are indented, so a line with text in its first column is skipped. The cast
        // matters because std::isspace is undefined for negative char values. Past this point
        // extents.back() exists, since inData becomes true only together with a push.
        if (!inData || line.empty() || !std::isspace(static_cast<unsigned char>(line[0])))
            continue;
        // "  0xVCN  0xLCN|<HOLE>  0xLENGTH"
        std::istringstream words(line);
        std::string vcn, lcn, length, extra;
        // Exactly three words must be present; a fourth rules the line out. "0x0 0x4 0x8" becomes
        // the run {4, 8}. The VCN is checked for its form but not kept, so the runs rely on the
        // printed order.
        if (words >> vcn >> lcn >> length && !(words >> extra) && isHex(vcn) &&
            (lcn == "<HOLE>" || isHex(lcn)) && isHex(length))
            extents.back().runs.emplace_back(
                lcn == "<HOLE>" ? UINT64_MAX : std::stoull(lcn.substr(2), nullptr, 16),
                std::stoull(length.substr(2), nullptr, 16));
    }
    return extents;
}

// Where two records first differ ("same" when they do not), so a failure
// names a place instead of printing kilobytes.
std::string Difference(const std::string& a, const std::string& b)
{
    // Must come before the loop, which indexes b by the length of a.
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "byte " + std::to_string(i);
    return "same";
}

struct Opened
{
    // Declared before mft, which is constructed with a reference to it: members are built in this
    // order and destroyed in reverse, so the cache outlives the handler.
    CacheSequentialFilesSet cache;
    MFTNtfsFileHandler mft{cache};
    HANDLE handle = INVALID_HANDLE_VALUE;
    // The result is stored and not asserted here, because some tests expect the open to fail.
    explicit Opened(const std::string& image) { handle = mft.OpenVolume(Utf8ToWide(image)); }
};
} // namespace

TEST(MFTNtfsFileHandlerTest, BootSectorAndMftOfEveryVariant)
{
    for (const NtfsVariant& v : NtfsVariants())
    {
        SCOPED_TRACE(v.Name());
        const std::string& image = StandardNtfsImage(v);
        ASSERT_FALSE(image.empty());
        // Made before the volume is opened, so that asserts raised during the open are counted
        // too.
        AssertCatcher asserts;
        Opened o(image);
        ASSERT_NE(o.handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(o.mft.m_bootNtfs.bytes_per_sector, v.sectorSize);
        EXPECT_EQ(o.mft.m_nClusterSize, v.clusterSize);
        EXPECT_EQ(std::to_string(o.mft.m_nClusterSize), NtfsInfoField(image, "Cluster Size"));
        EXPECT_EQ(o.mft.m_nRecordSize, v.RecordSize());
        EXPECT_EQ(std::to_string(o.mft.m_nRecordSize), NtfsInfoField(image, "MFT Record Size"));
        EXPECT_EQ(std::to_string(o.mft.m_bootNtfs.mft_lcn),
                  NtfsInfoField(image, "LCN of Data Attribute for FILE_MFT"));
        EXPECT_EQ(o.mft.m_nVolumeClusters,
                  std::stoull(NtfsInfoField(image, "Volume Size in Clusters")));

        // The extents and their runs are those ntfsinfo decodes, each
        // extent's records numbered after the one before.
        const std::vector<Extent> extents = MftExtents(image);
        // Fatal on a mismatch, because extents[b] is indexed by the handler's block count below;
        // the run count is treated the same way inside the loop.
        ASSERT_EQ(o.mft.GetBlockCount(), extents.size());
        EXPECT_EQ(extents.size() > 1, v.HasMftAttributeList());
        uint64_t next = 0;
        for (uint32_t b = 0; b < o.mft.GetBlockCount(); ++b)
        {
            const MFTNtfsVCNBlock* block = o.mft.GetBlock(b);
            ASSERT_EQ(block->m_nAddPointer, extents[b].runs.size());
            for (uint32_t r = 0; r < block->m_nAddPointer; ++r)
            {
                EXPECT_EQ(block->m_pOffset[r], extents[b].runs[r].first) << b << ":" << r;
                EXPECT_EQ(block->m_pLength[r], extents[b].runs[r].second) << b << ":" << r;
            }
            EXPECT_EQ(block->m_nFirstRecord, next);
            // m_nLastRecord is inclusive: a block of records 0 to 7 makes the next one start at 8.
            // A gap or an overlap between extents fails the check above.
            next = block->m_nLastRecord + 1;
        }
        // As many records as the $MFT's data holds.
        const std::string mftData = NtfsCat(image, "$MFT");
        EXPECT_EQ(o.mft.GetRecordCount(), mftData.size() / v.RecordSize());
        // gtest evaluates the streamed text only when the check fails, so m_lines[0] is not
        // touched when no assert was caught.
        EXPECT_EQ(asserts.Count(), 0u) << asserts.m_lines[0];
    }
}

TEST(MFTNtfsFileHandlerTest, EveryRecordAloneAndBatchedIsTheVolumesRecord)
{
    for (const NtfsVariant& v : NtfsVariants())
    {
        SCOPED_TRACE(v.Name());
        const std::string& image = StandardNtfsImage(v);
        ASSERT_FALSE(image.empty());
        const std::string mftData = NtfsCat(image, "$MFT");
        // The same walk runs with and without the read-ahead plan, and both must give the same
        // bytes as ntfscat.
        for (const bool readAhead : {true, false})
        {
            Opened o(image);
            ASSERT_NE(o.handle, INVALID_HANDLE_VALUE);
            if (readAhead)
            {
                ASSERT_TRUE(o.mft.PrepareMftReadAhead());
            }
            const uint32_t size = o.mft.m_nRecordSize;
            const uint64_t count = o.mft.GetRecordCount();
            uint64_t batches = 0, inUse = 0;
            for (uint64_t r = 0; r < count; ++r)
            {
                ASSERT_TRUE(o.mft.SetRecordNumber(r)) << r;
                // Has to be asked before the batched read, which may load the batch that holds r
                // and so change the answer.
                const bool newBatch = !o.mft.IsInBatch(r);
                const BYTE* batched = o.mft.ReadRecordBatched(readAhead);
                ASSERT_NE(batched, nullptr) << r;
                if (newBatch)
                {
                    ++batches;
                    // A batch holds at most 10000 records, all in one run.
                    const uint64_t first = o.mft.m_nBatchFirst, end = o.mft.m_nBatchEnd;
                    EXPECT_LE(end - first, 10000u);
                    const uint32_t block = o.mft.m_nBlock, run = o.mft.m_nSubBlock;
                    // m_nBatchEnd is exclusive, so end - 1 is the batch's last record. If it lies
                    // in the same block and run as the record just read, the batch has not crossed
                    // into another run.
                    ASSERT_TRUE(o.mft.SetRecordNumber(end - 1));
                    EXPECT_EQ(o.mft.m_nBlock, block);
                    EXPECT_EQ(o.mft.m_nSubBlock, run);
                    // Back to r, because the single read below takes the record number set last.
                    ASSERT_TRUE(o.mft.SetRecordNumber(r));
                }
                // ntfscat's $MFT has the fixups applied, as our records do.
                const std::string kept(reinterpret_cast<const char*>(batched), size);
                EXPECT_EQ(Difference(kept, mftData.substr(r * size, size)), "same") << r;
                inUse += IsRecordInUse(batched);
                // Single reads of the first record of each batch and of a
                // sample between.
                if (newBatch || r % 13 == 0)
                {
                    const BYTE* alone = o.mft.ReadRecord();
                    ASSERT_NE(alone, nullptr) << r;
                    EXPECT_EQ(
                        Difference(std::string(reinterpret_cast<const char*>(alone), size), kept),
                        "same")
                        << r;
                }
            }
            // Equal bytes alone would not show that the walk met real records, so a minimum number
            // in use is required.
            EXPECT_GT(inUse, 300u);
            // A batch stays within one run, so a first extent of three runs needs at least three
            // batches.
            EXPECT_GE(batches, o.mft.GetBlock(0)->m_nAddPointer);
            // Record numbers go from 0 to count - 1, so count itself is the first one refused.
            EXPECT_FALSE(o.mft.SetRecordNumber(count));
        }
    }
}

TEST(MFTNtfsFileHandlerTest, ReadAheadIsPlannedInPiecesOfAtMost64KiB)
{
    for (const NtfsVariant& v : NtfsVariants())
    {
        SCOPED_TRACE(v.Name());
        Opened o(StandardNtfsImage(v));
        ASSERT_NE(o.handle, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(o.mft.PrepareMftReadAhead());
        // Pieces of min(cache, 64 KiB) / cluster clusters (at least one),
        // each run's last piece taking the rest, in run order.
        const uint64_t piece = std::max<uint64_t>(0x10000 / v.clusterSize, 1);
        std::vector<std::pair<uint64_t, uint64_t>> expected;
        // With 4096-byte clusters a piece is 16 clusters, so a run of 40 is expected as 16, 16 and
        // 8. Clusters above 64 KiB would divide to 0, and the lower bound of 1 keeps this loop
        // advancing. A piece does not join the end of one run to the start of the next.
        for (const Extent& e : MftExtents(StandardNtfsImage(v)))
            for (const auto& [lcn, length] : e.runs)
                for (uint64_t done = 0; done < length; done += piece)
                    expected.emplace_back(lcn + done, std::min(piece, length - done));
        ASSERT_EQ(o.cache.m_nBlocks, expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // The plan is kept in bytes while ntfsinfo's runs are in clusters, hence the factor.
            EXPECT_EQ(o.cache.m_pOffset[i], expected[i].first * v.clusterSize) << i;
            EXPECT_EQ(o.cache.m_pLength[i], expected[i].second * v.clusterSize) << i;
        }
        EXPECT_EQ(o.cache.m_nUnit, v.clusterSize);
        EXPECT_TRUE(o.cache.m_bSequential);
    }
}

TEST(MFTNtfsFileHandlerTest, FourKiBSectorRecordsHaveNineFixups)
{
    const NtfsVariant v{4096, 4096};
    const std::string& image = StandardNtfsImage(v);
    // On the disk: one update-sequence entry per 512 bytes, not per 4096-byte
    // sector, and the check value at the end of every stride.
    const std::vector<uint8_t> raw = ReadImageBytes(image, MftRecordOffset(image, 5), 4096);
    ASSERT_EQ(raw.size(), 4096u);
    // Bytes 4-5 of a record hold the offset of the update sequence and bytes 6-7 its entry count,
    // both little-endian. A 4096-byte record has 8 strides of 512 bytes, so one check value and 8
    // saved words make 9.
    ASSERT_EQ(raw[6] | raw[7] << 8, 9);
    const uint32_t usa = raw[4] | raw[5] << 8;
    for (uint32_t i = 1; i <= 8; ++i)
        EXPECT_EQ(std::memcmp(raw.data() + i * 512 - 2, raw.data() + usa, 2), 0) << i;

    Opened o(image);
    ASSERT_NE(o.handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(o.mft.SetRecordNumber(5));
    const BYTE* root = o.mft.ReadRecord();
    ASSERT_NE(root, nullptr);
    // Record 5 is the root directory on NTFS, so the flag must be set if the right record was
    // read.
    EXPECT_TRUE(Ntfs::RecordFlags(root) & Ntfs::MFT_RECORD_IS_DIRECTORY);
    // Every stride got its saved word back, the last one included.
    for (uint32_t i = 1; i <= 8; ++i)
        EXPECT_EQ(std::memcmp(root + i * 512 - 2, raw.data() + usa + 2 * i, 2), 0) << i;
    EXPECT_EQ(Difference(std::string(reinterpret_cast<const char*>(root), 4096),
                         NtfsCat(image, "$MFT").substr(5 * 4096, 4096)),
              "same");
}

TEST(MFTNtfsFileHandlerTest, RecordsWithoutTheFileSignatureAreNotInUse)
{
    // One record zeroed (as records the $MFT has grown over but not yet
    // written) and one marked "BAAD" with broken fixups.
    const NtfsVariant v{512, 4096};
    const std::string image = ::testing::TempDir() + "fresh.img";
    ASSERT_TRUE(MakeNtfsImage(image, v, "file /a 10 1\n"));
    // Taken before the two records are overwritten; only its size is used, for the record count.
    const std::string mftData = NtfsCat(image, "$MFT");
    const uint64_t count = mftData.size() / 1024;
    // Makes sure that records 20 and 21, which are changed below, exist.
    ASSERT_GT(count, 30u);
    std::vector<uint8_t> bad = ReadImageBytes(image, MftRecordOffset(image, 21), 1024);
    std::memcpy(bad.data(), "BAAD", 4);
    // Byte 510 belongs to the check word that ends the first 512-byte stride. Flipping its bits
    // always changes it, so it no longer matches the update sequence.
    bad[510] ^= 0xFF;
    ASSERT_TRUE(WriteImageBytes(image, MftRecordOffset(image, 21), bad));
    ASSERT_TRUE(WriteImageBytes(image, MftRecordOffset(image, 20), std::vector<uint8_t>(1024, 0)));

    Opened o(image);
    ASSERT_NE(o.handle, INVALID_HANDLE_VALUE);
    ASSERT_EQ(o.mft.GetRecordCount(), count);
    ASSERT_TRUE(o.mft.PrepareMftReadAhead());
    uint64_t notInUse = 0;
    for (uint64_t r = 0; r < count; ++r)
    {
        ASSERT_TRUE(o.mft.SetRecordNumber(r));
        const BYTE* record = o.mft.ReadRecordBatched(true);
        // A record without the signature is not a read error: the pointer is still valid, and the
        // caller has to test IsRecordInUse.
        ASSERT_NE(record, nullptr) << r;
        notInUse += !IsRecordInUse(record);
        if (r == 20 || r == 21)
        {
            EXPECT_FALSE(IsRecordInUse(record));
            // Handed out as they are, without fixups.
            EXPECT_EQ(std::memcmp(record,
                                  r == 20 ? std::vector<uint8_t>(1024, 0).data() : bad.data(),
                                  1024),
                      0);
        }
    }
    EXPECT_GE(notInUse, 2u);
}

TEST(MFTNtfsFileHandlerTest, NotNtfsGivesTheInvalidHandle)
{
    const std::string dir = ::testing::TempDir();
    // A FAT boot sector, a garbage one, a file shorter than a sector.
    std::vector<uint8_t> fat(1 << 20, 0);
    const char fatHead[] = "\xEB\x3C\x90MSDOS5.0\x00\x02\x08\x01\x00\x02\x00\x02";
    // The length comes from sizeof because the head contains zero bytes, at which strlen would
    // stop; the 1 taken off is the literal's own terminator.
    std::memcpy(fat.data(), fatHead, sizeof(fatHead) - 1);
    // The usual boot signature is present, so the refusal has to rest on something else in the
    // sector.
    fat[510] = 0x55;
    fat[511] = 0xAA;
    std::vector<uint8_t> garbage(1 << 20);
    // The product is formed first, then shifted and cut to its low byte: i = 1 gives 2654435761 >>
    // 13 = 324027, stored as 187. The bytes are the same in each run.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 2654435761u >> 13);
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"fat.img", fat}, {"garbage.img", garbage}, {"short.img", {'E', 'B', 0x52}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir + c.name;
        ASSERT_TRUE(WriteImageBytes(path, 0, {}) || true);
        {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            // Closing writes out the buffered bytes, so the open below sees the full content.
            std::fclose(f);
        }
        Opened o(path);
        EXPECT_EQ(o.handle, INVALID_HANDLE_VALUE);
        // After a failed open the handler can still be called: it counts no records and refuses
        // positions, reads and plans.
        EXPECT_EQ(o.mft.GetRecordCount(), 0u);
        EXPECT_FALSE(o.mft.SetRecordNumber(0));
        EXPECT_EQ(o.mft.ReadRecordBatched(true), nullptr);
        EXPECT_FALSE(o.mft.PrepareMftReadAhead());
    }
    Opened missing(dir + "no-such.img");
    EXPECT_EQ(missing.handle, INVALID_HANDLE_VALUE);
    Opened folder(dir);
    EXPECT_EQ(folder.handle, INVALID_HANDLE_VALUE);
}

TEST(MFTNtfsFileHandlerTest, OneHandlerOpensSeveralVolumesInTurn)
{
    CacheSequentialFilesSet cache;
    MFTNtfsFileHandler mft(cache);
    // The volumes are opened without a close between them. Returning to the first variant after
    // one with far larger clusters and records would show values left over from the previous
    // volume.
    for (const NtfsVariant& v :
         {NtfsVariant{512, 1024}, NtfsVariant{4096, 65536}, NtfsVariant{512, 1024}})
    {
        ASSERT_NE(mft.OpenVolume(Utf8ToWide(StandardNtfsImage(v))), INVALID_HANDLE_VALUE);
        EXPECT_EQ(mft.m_nClusterSize, v.clusterSize);
        EXPECT_EQ(mft.GetRecordCount(),
                  NtfsCat(StandardNtfsImage(v), "$MFT").size() / v.RecordSize());
    }
    EXPECT_TRUE(mft.CloseVolume());
    // Nothing is open after the first close, so the second reports false.
    EXPECT_FALSE(mft.CloseVolume());
}

TEST(MFTNtfsFileHandlerTest, ExtensionRecordListedForSeveralAttributesIsParsedOnce)
{
    // A 64 KiB volume of 1 KiB clusters and records: the $MFT's first extent
    // (records 0-7 at LCN 4) in record 0, its second (records 8-15 at LCN 20)
    // in record 3, which the attribute list also names for the $MFT's name
    // and bitmap.
    Bytes volume(64 * 1024, 0);
    std::copy_n("NTFS    ", 8, volume.begin() + 3);
    // The geometry: 512 bytes per sector times 2 sectors per cluster gives 1 KiB clusters, 128
    // sectors give 64 KiB, and the $MFT starts at LCN 4. The record size byte 0xF6 is -10 as a
    // signed value, which means 2^10 = 1024 bytes.
    PutLe(volume, 11, 512, 2);
    volume[13] = 2;
    PutLe(volume, 40, 128, 8);
    PutLe(volume, 48, 4, 8);
    volume[64] = 0xF6;
    Bytes list;
    // Record 3 is named three times, and its DATA entry for VCN 8 stands before the base record's
    // entry for VCN 0. The blocks must still come out once each and in VCN order.
    for (const Bytes& e :
         {ListEntry(Ntfs::AT_STANDARD_INFORMATION, 0, 0), ListEntry(Ntfs::AT_FILE_NAME, 0, 3),
          ListEntry(Ntfs::AT_DATA, 8, 3), ListEntry(Ntfs::AT_DATA, 0, 0), ListEntry(0xB0, 0, 3)})
        list.insert(list.end(), e.begin(), e.end());
    RecordBuilder base;
    base.Resident(Ntfs::AT_STANDARD_INFORMATION, Bytes(72, 0));
    base.Resident(Ntfs::AT_ATTRIBUTE_LIST, list);
    // The pair is length, then LCN. The size of 16 KiB covers both extents, although this one maps
    // only the first 8 KiB.
    base.NonResident(Ntfs::AT_DATA, MappingPairs({{8, 4}}), 0, 16 * 1024);
    RecordBuilder extension;
    extension.Resident(Ntfs::AT_FILE_NAME,
                       FileNameValue(5, u"$MFT", Ntfs::FILE_NAME_WIN32_AND_DOS));
    extension.NonResident(Ntfs::AT_DATA, MappingPairs({{8, 20}}), 8);
    extension.NonResident(0xB0, MappingPairs({{1, 30}}));
    const Bytes r0 = base.Finish(), r3 = extension.Finish();
    // A record fills one cluster here, so record 0 lies at LCN 4 and record 3 at LCN 4 + 3 = 7.
    std::copy(r0.begin(), r0.end(), volume.begin() + 4 * 1024);
    std::copy(r3.begin(), r3.end(), volume.begin() + 7 * 1024);
    // Record 9, in the second extent, carries a mark.
    RecordBuilder marked;
    marked.Resident(Ntfs::AT_FILE_NAME, FileNameValue(5, u"nine", Ntfs::FILE_NAME_POSIX));
    const Bytes r9 = marked.Finish();
    // Record 9 is the second one of the extent that starts with record 8 at LCN 20, so it lies at
    // LCN 21.
    std::copy(r9.begin(), r9.end(), volume.begin() + 21 * 1024);
    const std::string image = ::testing::TempDir() + "extents.img";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is opened as a volume.
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(volume.data()), std::streamsize(volume.size()));

    AssertCatcher asserts;
    Opened o(image);
    ASSERT_NE(o.handle, INVALID_HANDLE_VALUE);
    // Parsing record 3 again for its name or bitmap entry would add its DATA extent again and
    // raise this count.
    ASSERT_EQ(o.mft.GetBlockCount(), 2u);
    EXPECT_EQ(o.mft.GetBlock(1)->m_nFirstRecord, 8u);
    EXPECT_EQ(o.mft.GetRecordCount(), 16u);
    ASSERT_TRUE(o.mft.SetRecordNumber(9));
    EXPECT_EQ(o.mft.m_nMFTByteOffset, 21u * 1024);
    const BYTE* nine = o.mft.ReadRecord();
    ASSERT_NE(nine, nullptr);
    const BYTE* name = FindBestFileName(nine, 1024);
    ASSERT_NE(name, nullptr);
    // Names are UTF-16LE, so the first byte is the letter itself. The 'n' of "nine" shows that the
    // bytes came from the second extent.
    EXPECT_EQ(Ntfs::AttrValue(name)[Ntfs::kFileNameName], 'n');
    EXPECT_EQ(asserts.Count(), 0u) << asserts.m_lines[0];
}
