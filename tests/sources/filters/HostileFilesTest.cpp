// Damaged and hostile compound files: each gives no text or part of its
// text, with the reader's note where there is one; nothing reads outside a
// buffer, loops or allocates beyond the file's size.
#include "sources/filters/FilterDoc.h"
#include "sources/filters/FilterPpt.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/sources/filters/DocTestSupport.h"
#include "tests/support/OfficeDocs.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The numbered lines make each stretch of text distinct, so a repeated or skipped sector shows up
// in a comparison. They come to 6190 characters (10 x 19 + 90 x 20 + 200 x 21), far more than a
// few 512-byte sectors hold, so chain positions 1 to 3 used below exist.
std::string TextRun()
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + " of the text\r";
    return text;
}

// A Word file whose directory, short-sector table and master table span
// more than one sector when asked.
CompoundFile WordCompound(uint32_t shift = 9, bool manyStreams = false, size_t bigPadding = 0)
{
    CompoundFileWriter writer(shift);
    writer.Add("1Table", std::string(300, '\x01'));
    writer.Add("WordDocument", office::WordStream(TextRun(), 0));
    // With 512-byte sectors, seven 128-byte directory entries need two sectors. Four streams of
    // 4000 bytes take 63 short sectors apiece, 252 in all, which outgrows the 128 entries of one
    // short-sector table sector.
    if (manyStreams)
        for (int i = 0; i < 4; ++i)
            writer.Add("short" + std::to_string(i), std::string(4000, 's'));
    // With shift 7 a sector is 128 bytes, so 900000 bytes take 7032 sectors and about 220 table
    // sectors of 32 entries. The header lists only 109 of those, and the rest spill into a chain
    // of master table sectors.
    if (bigPadding)
        writer.Add("padding", std::string(bigPadding, 'p'));
    return writer.Build();
}

enum class Expect
{
    Full,
    // A non-empty, strictly shorter prefix of the full text; text repeated by a looping chain does
    // not qualify.
    Part,
    Nothing,
};
} // namespace

TEST(HostileFiles, DamagedCompoundFiles)
{
    FilterDoc reference;
    const std::string full = ReadTextOf(reference, WordCompound().bytes);
    // Guards the comparisons below: if the sound file read as empty, Full would accept a reader
    // that gives nothing.
    ASSERT_EQ(full.size(), TextRun().size());

    struct Case
    {
        const char* what;
        std::function<CompoundFile()> make;
        Expect expect;
        // Empty means that no note is checked, not that none may appear.
        std::string note;
        bool asserts = false; // an assertion is reported
    };
    const auto word = [](CompoundFile f) { return f; };
    const auto sectorsOf = [](const CompoundFile& f) { return f.Find("WordDocument")->sectors; };
    const Case cases[] = {
        {"sound", [&] { return word(WordCompound()); }, Expect::Full, ""},
        {"FAT chain back to an earlier sector",
         [&]
         {
             CompoundFile f = WordCompound();
             // The chain now runs 0, 1, 2, 3, 1 and so on, so the reader has to notice the return
             // and stop.
             f.SetFat(sectorsOf(f)[3], sectorsOf(f)[1]);
             return f;
         },
         Expect::Part, ""},
        {"FAT chain to its own sector",
         [&]
         {
             CompoundFile f = WordCompound();
             f.SetFat(sectorsOf(f)[2], sectorsOf(f)[2]);
             return f;
         },
         Expect::Part, ""},
        {"directory chain back to its start",
         [&]
         {
             CompoundFile f = WordCompound(9, true);
             EXPECT_GE(f.dirSectors.size(), 2u);
             // The loop closes only after the last directory sector, so the entries have all been
             // reachable by then and the full text is still expected.
             f.SetFat(f.dirSectors.back(), f.dirSectors[0]);
             return f;
         },
         Expect::Full, ""},
        {"SBD chain back to its start",
         [&]
         {
             CompoundFile f = WordCompound(9, true);
             EXPECT_GE(f.miniFatSectors.size(), 2u);
             f.SetFat(f.miniFatSectors.back(), f.miniFatSectors[0]);
             return f;
         },
         Expect::Full, ""},
        {"MSAT sector naming itself as the next",
         [&]
         {
             CompoundFile f = WordCompound(7, false, 900000);
             EXPECT_GE(f.difatSectors.size(), 2u);
             // The last four bytes of a master table sector hold the number of the next one.
             f.SetU32(f.SectorOffset(f.difatSectors[0]) + f.sectorSize - 4, f.difatSectors[0]);
             return f;
         },
         Expect::Nothing, "Bad BBD entry!"},
        {"MSAT count larger than the file",
         [&]
         {
             CompoundFile f = WordCompound();
             f.SetU32(68, 0);
             // Offset 68 is the first master table sector and 72 their count. The count claims
             // 2^28 sectors of 512 bytes, 128 GiB, which must not be allocated on the header's
             // word.
             f.SetU32(72, 0x10000000);
             return f;
         },
         Expect::Nothing, "Error read MSAT!"},
        {"BBD count larger than the file",
         [&]
         {
             CompoundFile f = WordCompound();
             f.SetU32(44, 0x10000000);
             return f;
         },
         Expect::Nothing, "Bad BBD entry!"},
        {"BBD sector past the end",
         [&]
         {
             CompoundFile f = WordCompound();
             // Offset 76 is the first table sector listed in the header; this number points some 8
             // GiB into the file.
             f.SetU32(76, 0x00FFFFFF);
             return f;
         },
         Expect::Nothing, "Bad BBD entry!"},
        {"BBD sector cut short",
         [&]
         {
             CompoundFile f = WordCompound();
             // Keeps the 512-byte header and 100 bytes of the first sector, so no sector can be
             // read whole.
             f.bytes.resize(512 + 100);
             return f;
         },
         Expect::Nothing, "Can't read BBD!"},
        {"sector shift 0",
         [&]
         {
             CompoundFile f = WordCompound();
             f.bytes[30] = 0;
             return f;
         },
         Expect::Nothing, ""},
        {"sector shift 31",
         [&]
         {
             CompoundFile f = WordCompound();
             // Byte 30 is the power of two of the sector size; 1 << 31 does not fit a signed
             // 32-bit integer.
             f.bytes[30] = 31;
             return f;
         },
         Expect::Nothing, ""},
        {"sector shift 6",
         [&]
         {
             CompoundFile f = WordCompound();
             // 64-byte sectors could not hold even one 128-byte directory entry.
             f.bytes[30] = 6;
             return f;
         },
         Expect::Nothing, ""},
        {"short sectors as large as sectors",
         [&]
         {
             CompoundFile f = WordCompound();
             f.bytes[32] = 9;
             return f;
         },
         Expect::Nothing, ""},
        {"name length above 64",
         [&]
         {
             CompoundFile f = WordCompound();
             // Offset 64 of an entry is its name length in bytes, and the name field has only 64.
             // An overlong value here still leaves the stream findable, unlike 0xFFFF below.
             cfb::PutU16(f.bytes, f.DirEntryOffset(f.Find("WordDocument")->entry) + 64, 200);
             return f;
         },
         Expect::Full, ""},
        {"name length beyond the directory",
         [&]
         {
             CompoundFile f = WordCompound();
             cfb::PutU16(f.bytes, f.DirEntryOffset(f.Find("1Table")->entry) + 64, 0xFFFF);
             return f;
         },
         Expect::Nothing, "", true},
        {"start sector past the end",
         [&]
         {
             CompoundFile f = WordCompound();
             f.SetU32(f.DirEntryOffset(f.Find("WordDocument")->entry) + 116, 0x7FFFFFF0);
             return f;
         },
         Expect::Nothing, ""},
        {"entry length beyond its chain",
         [&]
         {
             CompoundFile f = WordCompound();
             // Offset 120 is the stream length. Reading has to end with the sector chain, whatever
             // length is claimed.
             f.SetU32(f.DirEntryOffset(f.Find("WordDocument")->entry) + 120, 0x7FFFFFFF);
             return f;
         },
         Expect::Full, ""},
        {"directory start past the end",
         [&]
         {
             CompoundFile f = WordCompound();
             f.SetU32(48, 0x7FFFFFF0);
             return f;
         },
         Expect::Nothing, "Broken OLE structure. Cannot find root entry in this file!"},
        {"directory start negative",
         [&]
         {
             CompoundFile f = WordCompound();
             f.SetU32(48, cfb::kEnd);
             return f;
         },
         Expect::Nothing, ""},
        {"no root entry",
         [&]
         {
             CompoundFile f = WordCompound();
             // Offset 66 is the entry type: 5 marks the root, 1 an ordinary storage.
             f.bytes[f.DirEntryOffset(0) + 66] = 1;
             return f;
         },
         Expect::Nothing, "Broken OLE structure. Cannot find root entry in this file!"},
        {"cut in the middle",
         [&]
         {
             CompoundFile f = WordCompound();
             f.bytes.resize(f.bytes.size() / 2);
             return f;
         },
         Expect::Part, ""},
    };
    for (const Case& c : cases)
    {
        // Both catchers must exist before the filter reads, or notes and assertions raised while
        // reading would be missed.
        DiagnosticsCapture notes;
        AssertCatcher asserts;
        FilterDoc filter;
        const std::string text = ReadTextOf(filter, c.make().bytes);
        switch (c.expect)
        {
        case Expect::Full:
            EXPECT_EQ(text, full) << c.what;
            break;
        case Expect::Part:
            EXPECT_FALSE(text.empty()) << c.what;
            EXPECT_LT(text.size(), full.size()) << c.what;
            EXPECT_EQ(full.compare(0, text.size(), text), 0) << c.what;
            break;
        case Expect::Nothing:
            EXPECT_EQ(text, "") << c.what;
            break;
        }
        // Checked both ways: an unexpected assertion fails the case, and so does a missing
        // expected one.
        EXPECT_EQ(asserts.Count() > 0, c.asserts) << c.what;
        if (!c.note.empty())
        {
            EXPECT_TRUE(notes.Saw(DocStream::Error, c.note)) << c.what;
        }
    }
}

TEST(HostileFiles, ShortStreamChainsThatLoop)
{
    const std::string deck = office::PptContainer(
        1000, office::PptChars(u"first part of the text, long enough for two short sectors") +
                  office::PptChars(u"second part"));
    CompoundFile f = office::PptCompound(deck);
    const auto& sectors = f.Find("PowerPoint Document")->sectors;
    // A third sector is needed so that the loop cuts off data that a sound chain would reach.
    ASSERT_GE(sectors.size(), 3u);
    // The second short sector leads back to the first. The first text is 57 characters, 114 bytes
    // in UTF-16, so it spans more than one 64-byte short sector.
    f.SetMiniFat(sectors[1], sectors[0]);
    FilterPpt filter;
    const std::string text = ReadTextOf(filter, f.bytes);
    EXPECT_EQ(text.substr(0, 10), "first part");
    // Going round the loop repeatedly would pile up copies of the text and pass this bound.
    EXPECT_LT(text.size(), 200u);
}
