/*
 * Checks the parsing of MFT records on records assembled in memory: the attribute walk, the choice
 * of a file name, run lists, fixups and attribute lists. RecordBuilder gives a record either
 * through Plain(), before the fixups are put in, or through Finish(), with them. The damage cases
 * patch bytes at offsets read from a sound record, and AssertCatcher then tells which check was
 * reported. The checks are looked up by the text of their condition, so rewording a condition in
 * the parser means changing the string here. The last test also reads a list from a volume held in
 * memory.
 */
#include "sources/ntfs/NtfsRecords.h"
#include "sources/ntfs/CacheSequentialFilesSet.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/sources/ntfs/MemoryVolume.h"
#include "tests/sources/ntfs/RecordBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Ntfs;

namespace
{
// A record with STANDARD_INFORMATION, two FILE_NAMEs (DOS then Win32) and
// an unnamed and a named DATA attribute.
RecordBuilder SampleRecord()
{
    // The order matters to the tests: types ascend (0x10, 0x30, 0x80), the DOS name precedes the
    // Win32 one so that the first name is not the best one, and the unnamed DATA precedes the
    // named one.
    RecordBuilder rec;
    rec.Resident(AT_STANDARD_INFORMATION, Bytes(72, 0));
    rec.Resident(AT_FILE_NAME, FileNameValue(5, u"LONGNA~1.TXT", FILE_NAME_DOS));
    rec.Resident(AT_FILE_NAME, FileNameValue(5, u"long name.txt", FILE_NAME_WIN32));
    rec.NonResident(AT_DATA, MappingPairs({{16, 0x1000}}), 0, 16 * 4096);
    rec.Resident(AT_DATA, Bytes(10, 'x'), u"alt");
    return rec;
}

// Needs a resident FILE_NAME attribute. The length byte counts UTF-16 units, not bytes, so unit i
// is read at kFileNameName + 2 * i.
std::u16string NameOf(const BYTE* fileNameAttr)
{
    const BYTE* v = AttrValue(fileNameAttr);
    std::u16string name(v[kFileNameLength], u'\0');
    for (size_t i = 0; i < name.size(); ++i)
        name[i] = char16_t(Le16(v + kFileNameName + 2 * i));
    return name;
}
} // namespace

TEST(NtfsRecordsTest, FindAttributeWalksOneTypeInOrderAndStopsPastIt)
{
    const Bytes rec = SampleRecord().Plain();
    const BYTE* r = rec.data();
    const uint32_t size = uint32_t(rec.size());

    const BYTE* first = FindAttribute(r, size, AT_FILE_NAME);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(NameOf(first), u"LONGNA~1.TXT");
    // Passing the previous match resumes the search behind it, so the same call repeated lists one
    // type until it returns null.
    const BYTE* second = FindAttribute(r, size, AT_FILE_NAME, first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(NameOf(second), u"long name.txt");
    EXPECT_EQ(FindAttribute(r, size, AT_FILE_NAME, second), nullptr);

    const BYTE* data = FindAttribute(r, size, AT_DATA);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(AttrIsNonResident(data));
    // The search looks at the type alone: the stream "alt" turns up as the next DATA attribute,
    // and a caller that wants a certain stream has to compare names itself.
    const BYTE* named = FindAttribute(r, size, AT_DATA, data);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(AttrNameLength(named), 3);
    EXPECT_EQ(AttrValueLength(named), 10u);

    // Types are ascending: the search for a type that is not there stops at
    // the first higher one, and one past the last at the end marker.
    EXPECT_EQ(FindAttribute(r, size, AT_ATTRIBUTE_LIST), nullptr);
    // INDEX_ROOT is 0x90, above the last type present, DATA with 0x80. ATTRIBUTE_LIST is 0x20 and
    // falls between 0x10 and 0x30.
    EXPECT_EQ(FindAttribute(r, size, AT_INDEX_ROOT), nullptr);

    // Win32 is namespace 1 and DOS is 2, so the second name wins over the first.
    EXPECT_EQ(NameOf(FindBestFileName(r, size)), u"long name.txt");
}

TEST(NtfsRecordsTest, BestFileNameIsTheLowestNamespace)
{
    RecordBuilder rec;
    // The namespaces are 3 here and 0 for the POSIX name after it, so neither taking the first
    // name nor preferring the highest number would pass.
    rec.Resident(AT_FILE_NAME, FileNameValue(5, u"B", FILE_NAME_WIN32_AND_DOS));
    rec.Resident(AT_FILE_NAME, FileNameValue(5, u"posix", FILE_NAME_POSIX));
    // A non-resident FILE_NAME has no value in the record to take a name from. It must be passed
    // over rather than have its run list read as a name.
    rec.NonResident(AT_FILE_NAME, MappingPairs({{1, 10}}));
    const Bytes b = rec.Plain();
    EXPECT_EQ(NameOf(FindBestFileName(b.data(), uint32_t(b.size()))), u"posix");

    RecordBuilder none;
    none.Resident(AT_STANDARD_INFORMATION, Bytes(72, 0));
    const Bytes n = none.Plain();
    EXPECT_EQ(FindBestFileName(n.data(), uint32_t(n.size())), nullptr);
}

TEST(NtfsRecordsTest, DamagedAttributesEndTheWalkInsideTheRecord)
{
    const Bytes good = SampleRecord().Plain();
    // The offsets come from the intact record, because the damage functions below overwrite the
    // very fields they are computed from. The second attribute is the DOS file name.
    const uint32_t firstAttr = uint32_t(GetLe(good, kRecordFirstAttribute, 2));
    const uint32_t secondAttr = firstAttr + uint32_t(GetLe(good, firstAttr + kAttrLength, 4));
    // Steps from attribute to attribute by their lengths until the type field holds AT_END, which
    // gives the place where one more attribute can be written.
    uint32_t endMarker = firstAttr;
    while (GetLe(good, endMarker, 4) != AT_END)
        endMarker += uint32_t(GetLe(good, endMarker + kAttrLength, 4));
    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* check; // the reported check, or null for a clean end
    };
    // The last case needs a 64-bit sum: 0xFFFFFFF0 plus a value offset of 0x18 would wrap to 8 in
    // 32 bits and pass as a value inside the attribute.
    const Case cases[] = {
        {"length 0 ends the list", [&](Bytes& b) { PutLe(b, secondAttr + kAttrLength, 0, 4); },
         nullptr},
        {"length past the record",
         [&](Bytes& b) { PutLe(b, secondAttr + kAttrLength, 0x10000, 4); },
         "length >= header && length <= recordSize - pos"},
        {"length below the header", [&](Bytes& b) { PutLe(b, secondAttr + kAttrLength, 8, 4); },
         "length >= header && length <= recordSize - pos"},
        {"first attribute beyond the record",
         [&](Bytes& b) { PutLe(b, kRecordFirstAttribute, 0xFFF0, 2); }, "pos + 4 <= recordSize"},
        {"no end marker",
         [&](Bytes& b)
         {
             // A last attribute that fills the record up to its end.
             PutLe(b, endMarker, 0x100, 4);
             // The length reaches exactly to the record's end, so the attribute itself is valid,
             // but the next position equals recordSize and leaves no room for the four bytes of a
             // type.
             PutLe(b, endMarker + kAttrLength, b.size() - endMarker, 4);
         },
         "pos + 4 <= recordSize"},
        {"name outside the attribute",
         [&](Bytes& b)
         {
             // 200 UTF-16 units from offset 0x18 end at byte 24 + 400 = 424, far past an attribute
             // that holds one 12-character file name.
             b[secondAttr + kAttrNameLength] = 200;
             PutLe(b, secondAttr + kAttrNameOffset, 0x18, 2);
         },
         "nameEnd <= length"},
        {"value outside the attribute",
         [&](Bytes& b) { PutLe(b, secondAttr + kAttrValueOffset, 0x3000, 2); },
         "uint64_t(Le16(attr + kAttrValueOffset)) + AttrValueLength(attr) <= length"},
        {"value length outside the attribute",
         [&](Bytes& b) { PutLe(b, secondAttr + kAttrValueLength, 0xFFFFFFF0, 4); },
         "uint64_t(Le16(attr + kAttrValueOffset)) + AttrValueLength(attr) <= length"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        c.damage(b);
        // Made anew for each case, so that a report from an earlier case cannot satisfy the check
        // of this one.
        AssertCatcher asserts;
        // Every walk ends without reading outside the record; the damaged
        // attribute and those after it are not found (the filler of "no
        // end marker" is a sound sixth).
        int seen = 0;
        for (const BYTE* a = NextAttribute(b.data(), uint32_t(b.size())); a;
             a = NextAttribute(b.data(), uint32_t(b.size()), a))
            ++seen;
        EXPECT_LE(seen, 6);
        if (c.check)
        {
            EXPECT_TRUE(asserts.Saw(c.check));
        }
        // The results are not looked at: these two searches only have to come back from the
        // damaged record as the plain walk does.
        FindAttribute(b.data(), uint32_t(b.size()), AT_DATA);
        FindBestFileName(b.data(), uint32_t(b.size()));
    }
}

TEST(NtfsRecordsTest, MappingPairsDecodeAndDamagedRunsAreRefused)
{
    struct Case
    {
        const char* name;
        Bytes pairs;
        bool ok;
        std::vector<NtfsRun> runs;      // DecodeRuns
        std::vector<NtfsRun> withHoles; // DecodeRunsWithHoles (empty: as runs)
        const char* check;
    };
    // A run starts with a header byte whose low half is the size of the length field and whose
    // high half is that of the delta. In the sign-extended case 0x31, 2, 00 00 10 is two clusters
    // at 0x100000; the next delta, FE FF FF, is -2 and leads to 0xFFFFE. With an offset field of
    // size 0 DecodeRuns repeats the previous LCN, 0x50, while DecodeRunsWithHoles gives kHoleLcn.
    // The delta after it still counts from 0x50, hence 0x60 in both.
    const Case cases[] = {
        {"two runs forward",
         MappingPairs({{0x10, 0x1000}, {8, 0x20}}),
         true,
         {{0x1000, 0x10}, {0x1020, 8}},
         {},
         nullptr},
        {"negative delta",
         MappingPairs({{4, 0x100}, {4, -0x10}}),
         true,
         {{0x100, 4}, {0xF0, 4}},
         {},
         nullptr},
        {"three-byte delta sign-extended",
         Bytes{0x31, 2, 0x00, 0x00, 0x10, 0x31, 1, 0xFE, 0xFF, 0xFF, 0},
         true,
         {{0x100000, 2}, {0xFFFFE, 1}},
         {},
         nullptr},
        {"offset field of size 0",
         MappingPairs({{4, 0x50}, {12, 0}, {4, 0x10}}),
         true,
         {{0x50, 4}, {0x50, 12}, {0x60, 4}},
         {{0x50, 4}, {kHoleLcn, 12}, {0x60, 4}},
         nullptr},
        {"eight-byte fields",
         Bytes{0x88, 1, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0},
         true,
         {{0x10, 1}},
         {},
         nullptr},
        {"length field of size 0",
         Bytes{0x20, 0x10, 0x00, 0},
         false,
         {},
         {},
         "0 < length_size && length_size <= 8"},
        {"length field of 9 bytes",
         Bytes{0x19, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0},
         false,
         {},
         {},
         "0 < length_size && length_size <= 8"},
        {"offset field of 9 bytes",
         Bytes{0x91, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         false,
         {},
         {},
         "0 <= offset_size && offset_size <= 8"},
        {"LCN below 0",
         MappingPairs({{1, 5}, {1, -6}}),
         false,
         {{5, 1}},
         {},
         "delta >= 0 ? lcn <= INT64_MAX - delta : lcn + delta >= 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordBuilder rec;
        rec.NonResident(AT_DATA, c.pairs);
        const Bytes b = rec.Plain();
        const BYTE* attr = FindAttribute(b.data(), uint32_t(b.size()), AT_DATA);
        ASSERT_NE(attr, nullptr);
        AssertCatcher asserts;
        std::vector<NtfsRun> runs, holes;
        EXPECT_EQ(DecodeRuns(attr, runs), c.ok);
        // The two decoders may differ in how they show a hole, but not in which lists they accept.
        EXPECT_EQ(DecodeRunsWithHoles(attr, holes), c.ok);
        uint32_t count = 0;
        uint64_t clusters = 0;
        if (c.ok)
        {
            // ASSERT_EQ leaves only this lambda, which is enough to keep the loop from indexing
            // past the shorter list.
            auto same = [](const std::vector<NtfsRun>& a, const std::vector<NtfsRun>& e)
            {
                ASSERT_EQ(a.size(), e.size());
                for (size_t i = 0; i < a.size(); ++i)
                {
                    EXPECT_EQ(a[i].lcn, e[i].lcn) << i;
                    EXPECT_EQ(a[i].length, e[i].length) << i;
                }
            };
            same(runs, c.runs);
            same(holes, c.withHoles.empty() ? c.runs : c.withHoles);
            EXPECT_TRUE(CountRuns(attr, count, clusters));
            // A run without an offset is counted like the others: that case has 3 runs and 4 + 12
            // + 4 = 20 clusters, and CountAllocatedRuns also gives 3.
            EXPECT_EQ(count, c.runs.size());
            uint64_t total = 0;
            for (const auto& r : c.runs)
                total += r.length;
            EXPECT_EQ(clusters, total);
            EXPECT_EQ(CountAllocatedRuns(attr), c.runs.size());
            EXPECT_EQ(asserts.Count(), 0u);
        }
        else
            EXPECT_TRUE(asserts.Saw(c.check));
    }
}

TEST(NtfsRecordsTest, RunListOf1024BytesIsAcceptedALongerOneIsReported)
{
    // Runs of 4 bytes (header, one length byte, a two-byte delta).
    auto list = [](size_t runs, size_t pad)
    {
        // The delta 0x200 does not fit into one signed byte, which is what makes each run 4 bytes
        // long; a smaller delta would shift all the sizes in the table.
        std::vector<std::pair<uint64_t, int64_t>> r(runs, {1, 0x200});
        Bytes pairs = MappingPairs(r);
        // The end byte is taken off so that more runs can follow, and put back after them. 255
        // runs of 4 bytes and one of 3 give 1023 bytes.
        pairs.pop_back();
        // A run with a one-byte delta and length per two bytes of padding.
        for (size_t i = 0; i < pad; i += 3)
            pairs.insert(pairs.end(), {0x11, 1, 1});
        pairs.push_back(0);
        return pairs;
    };
    struct Case
    {
        size_t runs, pad;
        size_t bytes;
        bool reported;
    };
    const Case cases[] = {
        {256, 0, 1024, false}, {255, 3, 1023, false}, {256, 3, 1027, true}, {600, 0, 2400, true}};
    for (const Case& c : cases)
    {
        const Bytes pairs = list(c.runs, c.pad);
        // The limit is on the runs alone, so the end byte is left out: 256 runs make exactly 1024.
        ASSERT_EQ(pairs.size() - 1, c.bytes);
        // The longest list, 2400 bytes, would not fit into a 1 KiB record.
        RecordBuilder rec(4096);
        rec.NonResident(AT_DATA, pairs);
        const Bytes b = rec.Plain();
        const BYTE* attr = FindAttribute(b.data(), uint32_t(b.size()), AT_DATA);
        ASSERT_NE(attr, nullptr);
        AssertCatcher asserts;
        std::vector<NtfsRun> runs;
        // A list above the limit is still decoded to its end. The limit only causes a report, and
        // that at most once, not once for each run beyond it.
        EXPECT_TRUE(DecodeRuns(attr, runs)) << c.bytes;
        EXPECT_EQ(runs.size(), c.runs + c.pad / 3);
        EXPECT_EQ(asserts.Saw("pSerList - pSerListSave <= 1024"), c.reported) << c.bytes;
        EXPECT_LE(asserts.Count(), 1u);
    }
}

TEST(NtfsRecordsTest, RunsPastTheAttributeAreRefused)
{
    // The length says three offset bytes follow, but the attribute ends.
    RecordBuilder rec;
    rec.NonResident(AT_DATA, Bytes{0x11, 1, 1, 0});
    Bytes b = rec.Plain();
    // The offset of the mapping pairs is relative to the attribute, not to the record, so both are
    // added when the bytes are patched.
    const uint32_t at = uint32_t(GetLe(b, kRecordFirstAttribute, 2));
    const uint32_t pairs = uint32_t(GetLe(b, at + kAttrMappingPairsOffset, 2));
    // Fill the attribute's tail with run headers that never end.
    const uint32_t length = uint32_t(GetLe(b, at + kAttrLength, 4));
    // Overwrites the end byte and any padding too, so no zero is left to stop the decoder before
    // the attribute's end.
    std::fill(b.begin() + at + pairs, b.begin() + at + length, 0x11);
    b[at + length - 1] = 0x31;
    const BYTE* attr = FindAttribute(b.data(), uint32_t(b.size()), AT_DATA);
    ASSERT_NE(attr, nullptr);
    AssertCatcher asserts;
    std::vector<NtfsRun> runs;
    EXPECT_FALSE(DecodeRuns(attr, runs));
    // Which check fires depends on the tail's length, as runs of 0x11 take three bytes each. With
    // one or two bytes left over, the last header asks for more than remains. With none left over,
    // 0x31 is the last run's delta and the decoder looks for the next header at the very end.
    EXPECT_TRUE(asserts.Saw("1 + length_size + offset_size <= m_pEnd - pSerList") ||
                asserts.Saw("pSerList < m_pEnd"));
}

TEST(NtfsRecordsTest, MergeRunsSortsByLcnAndJoinsNeighbours)
{
    // Neighbours need not be adjacent in the input: {100, 10} and {110, 1} become {100, 11} after
    // sorting, as {10, 5} and {15, 5} become {10, 10}. The hole is kept and sorts behind the real
    // clusters.
    std::vector<NtfsRun> runs = {{100, 10}, {10, 5}, {15, 5}, {110, 1}, {kHoleLcn, 3}, {50, 1}};
    MergeRuns(runs);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].lcn, 10u);
    EXPECT_EQ(runs[0].length, 10u);
    EXPECT_EQ(runs[1].lcn, 50u);
    EXPECT_EQ(runs[2].lcn, 100u);
    EXPECT_EQ(runs[2].length, 11u);
    EXPECT_EQ(runs[3].lcn, kHoleLcn);
}

TEST(NtfsRecordsTest, FixupsStrideEvery512BytesWhateverTheRecordSize)
{
    struct Case
    {
        const char* name;
        uint32_t size;
        std::function<void(Bytes&)> damage;
        bool ok;
        const char* check;
    };
    // The count is one entry per 512 bytes plus one: 3 for 1 KiB, 9 for 4 KiB. A count of 2 would
    // suit a single stride of the whole record. Bytes 4094 and 4095 close the eighth stride; a
    // mismatch there fails without a report, unlike a wrong header field. An array at 1020 would
    // end at 1020 + 2 * 3 = 1026, past the record.
    const Case cases[] = {
        {"1 KiB record", 1024, nullptr, true, nullptr},
        {"4 KiB record, 9 entries", 4096, nullptr, true, nullptr},
        {"mismatch in the last stride", 4096, [](Bytes& b) { b[4094] ^= 1; }, false, nullptr},
        {"count 0", 1024, [](Bytes& b) { PutLe(b, kRecordUsaCount, 0, 2); }, false,
         "nUsaCount == size / kFixupStride + 1"},
        {"count of a 4096-byte stride", 1024, [](Bytes& b) { PutLe(b, kRecordUsaCount, 2, 2); },
         false, "nUsaCount == size / kFixupStride + 1"},
        {"count above size / 512 + 1", 1024, [](Bytes& b) { PutLe(b, kRecordUsaCount, 0xFFFF, 2); },
         false, "nUsaCount == size / kFixupStride + 1"},
        {"array outside the record", 1024, [](Bytes& b) { PutLe(b, kRecordUsaOffset, 1020, 2); },
         false, "nUsaOffset + 2 * nUsaCount <= size"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordBuilder rec(c.size);
        rec.Resident(AT_FILE_NAME, FileNameValue(5, u"f", FILE_NAME_WIN32));
        const Bytes plain = rec.Plain();
        Bytes b = rec.Finish();
        if (c.damage)
            c.damage(b);
        AssertCatcher asserts;
        EXPECT_EQ(ApplyFixups(b.data(), uint32_t(b.size())), c.ok);
        if (c.ok)
        {
            // Equal to the record before protection, but for the array.
            Bytes expected = plain;
            // ApplyFixups restores the stride ends but leaves the array as it is, so the array is
            // copied into the expected record: 18 bytes for 4 KiB.
            const size_t array = GetLe(b, kRecordUsaOffset, 2);
            std::copy_n(b.begin() + array, 2 * (c.size / 512 + 1), expected.begin() + array);
            EXPECT_EQ(b, expected);
        }
        if (c.check)
            EXPECT_TRUE(asserts.Saw(c.check));
        else
            EXPECT_EQ(asserts.Count(), 0u);
    }
}

TEST(NtfsRecordsTest, RecordInUseNeedsTheFileSignature)
{
    Bytes inUse = RecordBuilder().Finish();
    EXPECT_TRUE(IsRecordInUse(inUse.data()));
    // The second argument is the record's flags; with 0 the signature is sound and only the in-use
    // flag is missing.
    Bytes free = RecordBuilder(1024, 0).Finish();
    EXPECT_FALSE(IsRecordInUse(free.data()));
    Bytes bad = inUse;
    // Only the signature changes and the in-use flag stays set, so the refusal can come from
    // nothing but the signature.
    std::copy_n("BAAD", 4, bad.begin());
    EXPECT_FALSE(IsRecordInUse(bad.data()));
    EXPECT_FALSE(IsRecordInUse(Bytes(1024, 0).data()));
}

TEST(NtfsRecordsTest, ResidentAttributeListEntriesAndIndexRecords)
{
    Bytes list;
    // The arguments are type, first VCN and record. The two DATA entries stand in the wrong VCN
    // order, so that the sort below has something to do.
    for (const Bytes& e : {ListEntry(AT_STANDARD_INFORMATION, 0, 40), ListEntry(AT_DATA, 100, 41),
                           ListEntry(AT_INDEX_ROOT, 0, 40), ListEntry(AT_DATA, 0, 40),
                           ListEntry(AT_INDEX_ALLOCATION, 0, 42)})
        list.insert(list.end(), e.begin(), e.end());
    RecordBuilder rec;
    rec.Resident(AT_STANDARD_INFORMATION, Bytes(72, 0));
    rec.Resident(AT_ATTRIBUTE_LIST, list);
    const Bytes b = rec.Plain();

    std::vector<AttrListEntry> entries;
    AttributeListRuns runs;
    ASSERT_TRUE(CollectAttributeListEntries(b.data(), uint32_t(b.size()), AT_DATA, entries, runs));
    // A resident list is parsed at once, so the entries are complete and no runs are left to read.
    EXPECT_TRUE(runs.runs.empty());
    std::sort(entries.begin(), entries.end(), CompareListEntries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].startVcn, 0u);
    EXPECT_EQ(entries[0].record, 40u);
    EXPECT_EQ(entries[1].startVcn, 100u);
    EXPECT_EQ(entries[1].record, 41u);

    // Type 0 selects entries of every type. The vector is cleared first because the function adds
    // to it.
    entries.clear();
    ASSERT_TRUE(CollectAttributeListEntries(b.data(), uint32_t(b.size()), 0, entries, runs));
    EXPECT_EQ(entries.size(), 5u);

    std::set<uint64_t> index;
    ASSERT_TRUE(CollectIndexRecords(b.data(), uint32_t(b.size()), index, runs));
    // Only the INDEX_ROOT and INDEX_ALLOCATION entries count. Record 41 holds just a DATA extent
    // and stays out.
    EXPECT_EQ(index, (std::set<uint64_t>{40, 42}));

    // A record without an attribute list gives false, which tells it apart from a list that has no
    // matching entries.
    const Bytes plain = SampleRecord().Plain();
    EXPECT_FALSE(
        CollectAttributeListEntries(plain.data(), uint32_t(plain.size()), 0, entries, runs));
}

TEST(NtfsRecordsTest, NonResidentListIsOneStreamAcrossItsClusters)
{
    // A first entry of 40 bytes, then 39 of 32: 1288 bytes over three
    // 512-byte clusters in two runs placed backwards on the volume, with
    // entries crossing both cluster boundaries.
    Bytes list = ListEntry(AT_STANDARD_INFORMATION, 0, 7);
    // The 8 extra bytes shift the later entries off the cluster boundaries: one covers bytes 488
    // to 519 and another 1000 to 1031. The length field must be patched as well, since the reader
    // steps by it.
    PutLe(list, kListLength, 40, 2);
    list.resize(40);
    for (int i = 0; i < 39; ++i)
    {
        const Bytes e = ListEntry(AT_DATA, uint64_t(i) * 10, 100 + i);
        list.insert(list.end(), e.begin(), e.end());
    }
    const uint64_t size = list.size();
    ASSERT_EQ(size, 40u + 39 * 32);
    const uint32_t cluster = 512;
    Bytes volume(64 * cluster, 0xEE);
    // VCN 0-1 at LCN 40, VCN 2 at LCN 10.
    std::copy(list.begin(), list.begin() + 1024, volume.begin() + 40 * cluster);
    // The last 264 bytes fill only part of the cluster, and 0xEE follows them, so the reader has
    // to stop at the list's data size and not at the end of the run.
    std::copy(list.begin() + 1024, list.end(), volume.begin() + 10 * cluster);
    MemoryVolume mem(volume);
    CacheSequentialFilesSet cache;
    cache.Open(mem.Handle());

    RecordBuilder rec;
    // The second delta is relative to the first run: 40 - 30 = LCN 10.
    rec.NonResident(AT_ATTRIBUTE_LIST, MappingPairs({{2, 40}, {1, -30}}), 0, size);
    const Bytes b = rec.Plain();
    std::vector<AttrListEntry> entries;
    AttributeListRuns runs;
    // For a non-resident list success means only that its runs and size were collected. The
    // entries come from the second step, ReadAttributeListEntries, which needs the volume.
    ASSERT_TRUE(CollectAttributeListEntries(b.data(), uint32_t(b.size()), 0, entries, runs));
    EXPECT_TRUE(entries.empty());
    ASSERT_EQ(runs.runs.size(), 2u);
    EXPECT_EQ(runs.dataSize, size);

    std::vector<uint8_t> buffer(4096);
    // The buffer takes more than the whole list. The first entry is STANDARD_INFORMATION and is
    // filtered out, which leaves 39.
    ASSERT_TRUE(ReadAttributeListEntries(cluster, cache, buffer.data(), uint32_t(buffer.size()),
                                         AT_DATA, entries, runs));
    ASSERT_EQ(entries.size(), 39u);
    for (int i = 0; i < 39; ++i)
    {
        EXPECT_EQ(entries[i].record, uint64_t(100 + i));
        EXPECT_EQ(entries[i].startVcn, uint64_t(i) * 10);
    }

    std::set<uint64_t> index;
    // Reads the same runs a second time, so the first read must leave them usable. A list without
    // index entries is a success with an empty set.
    EXPECT_TRUE(ReadIndexRecordsFromList(cluster, cache, buffer.data(), uint32_t(buffer.size()),
                                         index, runs));
    EXPECT_TRUE(index.empty());

    // A buffer smaller than a cluster reads nothing.
    AssertCatcher asserts;
    entries.clear();
    // 100 bytes cannot take one 512-byte cluster. The entries were cleared before, so an empty
    // vector shows that nothing was added, and the refusal is reported once.
    EXPECT_FALSE(ReadAttributeListEntries(cluster, cache, buffer.data(), 100, 0, entries, runs));
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(asserts.Count(), 1u);
}
