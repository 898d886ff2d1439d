// The NTFS volume spider over images damaged by the test: folder indexes,
// records and attribute lists that lie. Each walk ends (a damaged folder's
// listing, or the walk) with its check reported; none hangs or crashes.
#include "sources/ntfs/NtfsVolume.h"

#include "kestrin/filters/FilterNone.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/Utf8.h"
#include "sources/ntfs/NtfsRecords.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/kestrin/RecordingProcessor.h"
#include "tests/sources/ntfs/NtfsTestImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Ntfs;

namespace
{
// The cases depend on these shapes. The 320 names push the index of /big out into index blocks,
// deep.bin is the only entry of /docs/sub, and /mid.bin has 1200000 / 4096, rounded up 293,
// separate runs, too many for one 1 KiB record.
const char kScript[] = "dir /docs\n"
                       "file /docs/a.txt 5000 1\n"
                       "dir /docs/sub\n"
                       "file /docs/sub/deep.bin 70000 5\n"
                       "dir /big\n"
                       "many /big 320 10\n"
                       "fragmented /mid.bin 1200000 4096 12\n";

const std::string& SoundImage()
{
    // Built once for both tests and never written to afterwards; the cases damage copies. A failed
    // build leaves an empty path, which the tests check before they go on.
    static const std::string image = []
    {
        const std::string path = ::testing::TempDir() + "damage-base.img";
        const bool ok = MakeNtfsImage(path, NtfsVariant(), kScript, uint64_t(32) << 20);
        EXPECT_TRUE(ok);
        return ok ? path : std::string();
    }();
    return image;
}

// Where things lie in an image, read with the MFT reader.
struct ImageMap
{
    explicit ImageMap(const std::string& image) : mft(cache)
    {
        EXPECT_NE(mft.OpenVolume(Utf8ToWide(image)), INVALID_HANDLE_VALUE);
    }
    uint64_t RecordOffset(uint64_t n)
    {
        // SetRecordNumber moves the reader to the record, and the offset read next belongs to that
        // record, so the order matters.
        EXPECT_TRUE(mft.SetRecordNumber(n));
        return mft.m_nMFTByteOffset;
    }
    // The record with its fixups applied.
    std::vector<BYTE> Record(uint64_t n)
    {
        EXPECT_TRUE(mft.SetRecordNumber(n));
        const BYTE* r = mft.ReadRecord();
        EXPECT_TRUE(r);
        // A copy, so the bytes stay usable after the reader has moved to another record. At the
        // sector ends they differ from the image, where the update sequence number is stored
        // instead.
        return r ? std::vector<BYTE>(r, r + mft.m_nRecordSize) : std::vector<BYTE>();
    }
    // Offset inside record n of its first attribute of the type.
    uint32_t AttributeAt(uint64_t n, uint32_t type)
    {
        const std::vector<BYTE> r = Record(n);
        const BYTE* a = FindAttribute(r.data(), uint32_t(r.size()), type);
        EXPECT_TRUE(a) << "attribute " << type << " of record " << n;
        return a ? uint32_t(a - r.data()) : 0;
    }
    // The byte offset of the first index block of a folder.
    uint64_t FirstIndexBlock(uint64_t folder)
    {
        const std::vector<BYTE> r = Record(folder);
        const BYTE* a = FindAttribute(r.data(), uint32_t(r.size()), AT_INDEX_ALLOCATION);
        std::vector<NtfsRun> runs;
        EXPECT_TRUE(a && DecodeRuns(a, runs) && !runs.empty());
        // Only the start of the first run is used: its cluster number times the cluster size is a
        // byte offset in the image file.
        return runs.empty() ? 0 : runs[0].lcn * mft.m_nClusterSize;
    }

    // Must be declared before mft, since members are constructed in the order of their declaration
    // and mft is given the cache.
    CacheSequentialFilesSet cache;
    MFTNtfsFileHandler mft;
};

uint16_t Get16(const std::string& image, uint64_t at)
{
    const auto b = ReadImageBytes(image, at, 2);
    return uint16_t(b[0] | b[1] << 8);
}
// Writes the low bytes of the value in little-endian order: 0xBADD with 2 bytes becomes DD BA.
// With 6 bytes on a file reference only the 48-bit record number changes and the sequence number
// in the upper 16 bits stays. A failed assertion leaves only this function, not its caller.
void Put(const std::string& image, uint64_t at, uint64_t value, size_t bytes)
{
    std::vector<uint8_t> b(bytes);
    for (size_t i = 0; i < bytes; ++i)
        b[i] = uint8_t(value >> (8 * i));
    ASSERT_TRUE(WriteImageBytes(image, at, b));
}

struct Outcome
{
    bool ok = false;
    std::vector<std::string> paths; // below the volume
    std::vector<std::string> reports;
};

// Walks the image once and collects what was listed and reported. The tests pass -1 for the scan
// of the whole volume and 1000 for the walk through the folders.
Outcome Walk(const std::string& image, int32_t depth)
{
    WalkRunner runner;
    runner.m_filters.RegisterExtension(u"*", GetFilterBits());
    runner.m_filters.AddFilter(GetFilterNone()->Clone());
    NtfsVolume spider(&runner.m_params);
    spider.SetStartPaths({Utf8ToWide(image)});
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    RecordingProcessor recorder;
    // Has to exist before the spider runs, because the reports are the lines it gathered during
    // the walk.
    AssertCatcher asserts;
    Outcome out;
    out.ok = runner.RunSpider(spider, recorder, tree.get(), 0, depth);
    for (const WString& p : recorder.Paths())
    {
        // A path that does not continue the image's is kept whole.
        const std::string path = WideToUtf8(p);
        out.paths.push_back(path.rfind(image, 0) == 0 ? path.substr(image.size()) : path);
    }
    out.reports = asserts.m_lines;
    return out;
}

// Counts paths at any depth below the folder. The folder is given with its trailing slash, so
// "/big/" does not match a sibling such as "/bigger".
size_t CountUnder(const Outcome& o, const std::string& folder)
{
    size_t n = 0;
    for (const std::string& p : o.paths)
        n += p.compare(0, folder.size(), folder) == 0 && p.size() > folder.size();
    return n;
}

bool Reported(const Outcome& o, const std::string& text)
{
    for (const std::string& line : o.reports)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// One kind of damage and what both walks must make of it. The damage is done once per copy, and
// the check runs once for each walk.
struct DamageCase
{
    const char* name;
    // Damages the copy; the map reads the sound image.
    std::function<void(const std::string& copy, ImageMap& map, const std::string& sound)> damage;
    // Checks one walk (whole volume, then folders).
    std::function<void(const Outcome& o, bool wholeVolume)> check;
};

// The first entry of an index block.
uint64_t FirstEntry(const std::string& image, uint64_t block)
{
    const auto b = ReadImageBytes(image, block + 24, 4);
    // The index header starts 24 bytes into the block, and its first field, 4 bytes long, gives
    // the entries' offset counted from that header. A value of 40 puts the first entry at block +
    // 24 + 40 = block + 64.
    return block + 24 + (b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
}

TEST(NtfsVolumeDamageTest, DamagedIndexesRecordsAndListsEndCleanly)
{
    const std::string& sound = SoundImage();
    ASSERT_FALSE(sound.empty());
    // Record numbers are looked up in the sound image and hold for each copy, which has the same
    // bytes until it is damaged.
    const uint64_t big = NtfsRecordOf(sound, "/big");
    const uint64_t docs = NtfsRecordOf(sound, "/docs");
    const uint64_t sub = NtfsRecordOf(sound, "/docs/sub");
    // Its runs continue in extension records, named by a resident list.
    const uint64_t longfrag = NtfsRecordOf(sound, "/mid.bin");
    ASSERT_NE(big, UINT64_MAX);

    // The offsets below follow the layout of an index entry: the file reference at 0, the entry's
    // length at 8, the key's length at 10 and the key at 16. The key is a FILE_NAME value with its
    // name length at 64. The first case overwrites the last two bytes of the block's first sector,
    // which must equal the update sequence number.
    const DamageCase cases[] = {
        {"index block with bad fixups",
         [&](const std::string& copy, ImageMap& map, const std::string&)
         { Put(copy, map.FirstIndexBlock(big) + 510, 0xBADD, 2); },
         [](const Outcome& o, bool whole)
         {
             EXPECT_TRUE(o.ok);
             // The scan places records by the parent named in their own FILE_NAME, so damage to an
             // index need not show there. The walk through the folders reads the index and has to
             // lose names.
             if (!whole)
             {
                 EXPECT_LT(CountUnder(o, "/big/"), 320u);
                 EXPECT_TRUE(Reported(o, "ApplyFixups"));
             }
         }},
        {"entry length of 0",
         [&](const std::string& copy, ImageMap& map, const std::string&)
         { Put(copy, FirstEntry(copy, map.FirstIndexBlock(big)) + 8, 0, 2); },
         [](const Outcome& o, bool whole)
         {
             EXPECT_TRUE(o.ok);
             if (!whole)
             {
                 // A reader that steps by the entry's length would stay on this entry forever, so
                 // the walk coming to an end is part of the check.
                 EXPECT_LT(CountUnder(o, "/big/"), 320u);
             }
         }},
        {"key length past the entry",
         [&](const std::string& copy, ImageMap& map, const std::string&)
         { Put(copy, FirstEntry(copy, map.FirstIndexBlock(big)) + 10, 0xFFF0, 2); },
         [](const Outcome& o, bool whole)
         {
             EXPECT_TRUE(o.ok);
             if (!whole)
             {
                 EXPECT_LT(CountUnder(o, "/big/"), 320u);
                 // 0xFFF0 is 65520 bytes, far more than the entry or its 4 KiB block can hold.
                 EXPECT_TRUE(Reported(o, "keyLength"));
             }
         }},
        {"name length past the key",
         [&](const std::string& copy, ImageMap& map, const std::string&)
         { Put(copy, FirstEntry(copy, map.FirstIndexBlock(big)) + 16 + 64, 255, 1); },
         [](const Outcome& o, bool whole)
         {
             EXPECT_TRUE(o.ok);
             if (!whole)
             {
                 // A six-letter name such as f00000 needs a key of 66 + 6 * 2 = 78 bytes, while
                 // 255 characters claim 66 + 510 = 576.
                 EXPECT_TRUE(Reported(o, "kFileNameLength"));
             }
         }},
        {"entries pointing at a record past the MFT and at a free one",
         [&](const std::string& copy, ImageMap& map, const std::string&)
         {
             const uint64_t entry = FirstEntry(copy, map.FirstIndexBlock(big));
             Put(copy, entry, 0xFFFFFFFFFFFFull, 6);
             // The first entry's length, left intact by the write before, leads to the second
             // entry, which gets the last record of the MFT.
             Put(copy, entry + Get16(copy, entry + 8), map.mft.GetRecordCount() - 1, 6);
         },
         [](const Outcome& o, bool whole)
         {
             EXPECT_TRUE(o.ok);
             if (!whole)
             {
                 // Only the two redirected entries may go missing, 320 - 2; the names after them
                 // must still be listed.
                 EXPECT_EQ(CountUnder(o, "/big/"), 318u);
             }
         }},
        {"a folder index that lists an ancestor",
         [&](const std::string& copy, ImageMap& map, const std::string&)
         {
             // /docs/sub's one entry (deep.bin) names /docs.
             const uint32_t root = map.AttributeAt(sub, AT_INDEX_ROOT);
             const std::vector<BYTE> r = map.Record(sub);
             const uint32_t value = root + Le16(r.data() + root + kAttrValueOffset);
             // The INDEX_ROOT value has 16 bytes of its own before the index header, whose first
             // field counts from that header. If it holds 16, the entry lies 32 bytes into the
             // value.
             const uint32_t entry = value + 16 + Le32(r.data() + value + 16);
             // The patched bytes must end before the first sector's last two. Writing over those
             // would break the update sequence and test another kind of damage.
             ASSERT_LT(entry + 8, 510u);
             Put(copy, map.RecordOffset(sub) + entry, docs, 6);
         },
         [](const Outcome& o, bool whole)
         {
             EXPECT_TRUE(o.ok);
             if (!whole)
             {
                 EXPECT_TRUE(Reported(o, "a folder is walked once"));
                 // The redirected entry was the folder's only one, so deep.bin is no longer
                 // reached through it.
                 EXPECT_EQ(CountUnder(o, "/docs/sub/"), 0u);
             }
         }},
        {"a record that is its own parent",
         [&](const std::string& copy, ImageMap& map, const std::string&)
         {
             const uint32_t name = map.AttributeAt(sub, AT_FILE_NAME);
             const std::vector<BYTE> r = map.Record(sub);
             // A FILE_NAME value begins with the reference of the parent folder, so writing the
             // record's own number there closes a loop of one.
             const uint32_t value = name + Le16(r.data() + name + kAttrValueOffset);
             ASSERT_LT(value + 8, 510u);
             Put(copy, map.RecordOffset(sub) + value, sub, 6);
         },
         [](const Outcome& o, bool whole)
         {
             EXPECT_TRUE(o.ok);
             // Put under the root by the scan; its index entry still
             // finds it below /docs.
             EXPECT_EQ(CountUnder(o, whole ? "/sub/" : "/docs/sub/"), 1u);
         }},
        {"an attribute list naming a record past the MFT",
         [&](const std::string& copy, ImageMap& map, const std::string&)
         {
             const uint32_t list = map.AttributeAt(longfrag, AT_ATTRIBUTE_LIST);
             const std::vector<BYTE> r = map.Record(longfrag);
             const BYTE* attr = r.data() + list;
             // The list's bytes and where they lie in the image (a list in
             // its own clusters carries no fixups).
             std::vector<uint8_t> bytes;
             uint64_t where;
             if (AttrIsNonResident(attr))
             {
                 std::vector<NtfsRun> runs;
                 ASSERT_TRUE(DecodeRuns(attr, runs) && !runs.empty());
                 where = runs[0].lcn * map.mft.m_nClusterSize;
                 const uint64_t size = AttrDataSize(attr);
                 // The list is read in one piece from the start of its first run, so it must not
                 // continue in a second one.
                 ASSERT_LE(size, runs[0].length * map.mft.m_nClusterSize);
                 bytes = ReadImageBytes(copy, where, size_t(size));
             }
             else
             {
                 const BYTE* value = AttrValue(attr);
                 // The attribute points into the local copy of the record, and its distance from
                 // the start of that copy is also its distance from the record's start in the
                 // image.
                 bytes.assign(value, value + AttrValueLength(attr));
                 where = map.RecordOffset(longfrag) + uint64_t(value - r.data());
             }
             // Every DATA entry of an extension record.
             int damaged = 0;
             for (size_t at = 0; at + kListEntryMinSize <= bytes.size();
                  at += Le16(bytes.data() + at + kListLength))
             {
                 // A length of 0 would keep the loop on the same entry.
                 if (Le16(bytes.data() + at + kListLength) == 0)
                     break;
                 // Entries that name the base record itself stay as they are; only the parts of
                 // the data kept in extension records lose their target.
                 if (Le32(bytes.data() + at) == AT_DATA &&
                     RecordOfReference(Le64(bytes.data() + at + kListReference)) != longfrag)
                 {
                     Put(copy, where + at + kListReference, 0xFFFFFFFFFFFFull, 6);
                     ++damaged;
                 }
             }
             // Makes sure the file really was fragmented enough to have such entries, since
             // otherwise nothing would have been damaged.
             ASSERT_GT(damaged, 0);
         },
         [](const Outcome& o, bool)
         {
             EXPECT_TRUE(o.ok);
             EXPECT_TRUE(Reported(o, "SetRecordNumber"));
         }},
    };
    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new copy under the same name, so damage does not add up from case to
        // case.
        const std::string copy = CopyNtfsImage(sound, "damaged.img");
        {
            ImageMap map(sound);
            c.damage(copy, map, sound);
        }
        for (int32_t depth : {-1, 1000})
        {
            SCOPED_TRACE(depth == -1 ? "whole volume" : "folders");
            c.check(Walk(copy, depth), depth == -1);
        }
    }
}

TEST(NtfsVolumeDamageTest, ADamagedRecordIsSkippedAndEveryOtherListed)
{
    const std::string& sound = SoundImage();
    ASSERT_FALSE(sound.empty());
    const uint64_t file = NtfsRecordOf(sound, "/docs/a.txt");
    const uint64_t folder = NtfsRecordOf(sound, "/docs/sub");
    ASSERT_NE(file, UINT64_MAX);
    // What the sound image lists in each mode. The cases below compare against these lists instead
    // of fixed ones.
    const Outcome whole = Walk(sound, -1);
    const Outcome folders = Walk(sound, 1000);
    struct Case
    {
        const char* name;
        uint64_t record;
        std::function<void(const std::string& copy, ImageMap& map)> damage;
        // Must match the text in the parentheses of the reported line exactly.
        const char* kind; // in the log line
        std::vector<std::string> lost; // paths no longer listed, for both walks
    };
    // Finds the update sequence number, the first two bytes of the array whose offset the record's
    // header holds. Both calls move the reader to the same record, so their order does not matter.
    const auto usaAt = [](ImageMap& map, uint64_t n)
    { return map.RecordOffset(n) + Le16(map.Record(n).data() + kRecordUsaOffset); };
    // The first case changes the number the sector ends are compared with, the second changes one
    // sector end and keeps the number. The third writes the length field at offset 4 of the DATA
    // attribute: 0x800 is 2048 bytes in a record of 1024.
    const Case cases[] = {
        {"update sequence number changed", file,
         [&](const std::string& copy, ImageMap& map) { Put(copy, usaAt(map, file), 0x1234, 2); },
         "update sequence", {"/docs/a.txt"}},
        {"a sector's end changed", file,
         [&](const std::string& copy, ImageMap& map) { Put(copy, map.RecordOffset(file) + 510, 0x1234, 2); },
         "update sequence", {"/docs/a.txt"}},
        {"an attribute longer than its record", file,
         [&](const std::string& copy, ImageMap& map)
         { Put(copy, map.RecordOffset(file) + map.AttributeAt(file, AT_DATA) + 4, 0x800, 4); },
         "attribute", {"/docs/a.txt"}},
        // A folder that cannot be read takes what lies below it along.
        {"a folder's update sequence", folder,
         [&](const std::string& copy, ImageMap& map) { Put(copy, usaAt(map, folder), 0x1234, 2); },
         "update sequence", {"/docs/sub", "/docs/sub/deep.bin"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string copy = CopyNtfsImage(sound, "damaged.img");
        {
            ImageMap map(sound);
            c.damage(copy, map);
        }
        // The address of the baseline tells which mode to walk, so each result is compared with a
        // list made at the same depth.
        for (const Outcome* before : {&whole, &folders})
        {
            const bool wholeVolume = before == &whole;
            const Outcome after = Walk(copy, wholeVolume ? -1 : 1000);
            EXPECT_TRUE(after.ok) << wholeVolume;
            std::vector<std::string> want;
            for (const std::string& path : before->paths)
            {
                bool lost = false;
                for (const std::string& gone : c.lost)
                    // The scan puts what a lost folder held under the root.
                    lost = lost || path == gone || (wholeVolume && path.rfind(gone + "/", 0) == 0);
                if (!lost)
                    want.push_back(path);
            }
            std::vector<std::string> got = after.paths;
            // The scan puts what a lost folder held under the root.
            if (wholeVolume && c.record == folder)
                EXPECT_EQ(std::erase(got, "/deep.bin"), 1u);
            // Compares order and duplicates as well, so a record that is skipped must not move or
            // repeat the other paths.
            EXPECT_EQ(got, want) << wholeVolume;
            const std::string line = "MFT record " + std::to_string(c.record) + " is damaged (" +
                                     c.kind + "): skipped";
            // Exactly one: the damage must be reported, and a record met more than once during a
            // walk must not repeat the line.
            EXPECT_EQ(std::count(after.reports.begin(), after.reports.end(), line), 1)
                << wholeVolume << ": " << ::testing::PrintToString(after.reports);
        }
    }
}
} // namespace
