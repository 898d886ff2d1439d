// The line rules (breaks, CR LF, columns, tabs, control characters, word
// breaks, wraps) in every format, and the index's lookups, code page changes
// and failures.
#include "tests/viewers/textview/LineIndexFixtures.h"

#include "base/OperationProgress.h"
#include "platform/Utf8.h"
#include "viewers/textview/LineScan.h"
#include "viewers/textview/TextDocumentWindow.h"
#include "viewers/textview/TextEncodings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>

namespace
{
struct IndexCase
{
    const char* name;
    uint32_t codePage; // the format follows it
    std::string bytes;
    std::vector<uint64_t> byteStarts;      // the end included
    std::vector<uint64_t> charStarts = {}; // empty: as the bytes
    uint32_t maxLength = 1024;
    bool breakAnywhere = false;
    bool tabStops = true;
};

IndexArrays BuildOver(const IndexCase& c)
{
    EditSequence seq;
    EXPECT_TRUE(seq.OpenBytes(c.bytes.data(), c.bytes.size(), false));
    LinesInfo index(&seq);
    index.SetLineLengthMax(c.maxLength);
    index.SetBreakAnywhere(c.breakAnywhere);
    index.SetTabStops(c.tabStops);
    EXPECT_TRUE(index.SetCodePage(c.codePage)) << c.name;
    if (index.GetFormat() == NCP_ASCII)
    {
        index.Reset(0, NCP_ASCII);
        EXPECT_TRUE(index.Build()) << c.name;
    }
    return ReadArrays(index);
}

std::string Letters(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += char('a' + i % 26);
    return s;
}
} // namespace

TEST(LinesInfo, LineRules)
{
    const std::string blankAfter1000 = Letters(1000) + " " + Letters(1999);
    const IndexCase cases[] = {
        {"empty", 1252, "", {0, 0}},
        {"one letter, CR LF, one letter", 1252, "a\r\nb", {0, 3, 4}},
        {"ends with CR LF: an empty last line", 1252, "ab\r\n", {0, 4, 4}},
        {"every break of format 0", 1252, "a\nb\vc\fd\re\r\nf", {0, 2, 4, 6, 8, 11, 12}},
        {"CR CR LF", 1252, "a\r\r\nb", {0, 2, 4, 5}},
        {"LF CR", 1252, "a\n\rb", {0, 2, 3, 4}},
        {"3000 letters", 1252, Letters(3000), {0, 1024, 2048, 3000}},
        {"a line filled to the end has no empty line after it", 1252, Letters(1024), {0, 1024}},
        {"a blank after the 1000th letter", 1252, blankAfter1000, {0, 1001, 2025, 3000}},
        {"wrap after the last word break", 1252, "abc defghijkl", {0, 4, 12, 13}, {}, 8},
        {"break anywhere", 1252, "abc defghijkl", {0, 8, 13}, {}, 8, true},
        {"a tab at column 1 takes 3 columns", 1252, "a\tbcdefghij", {0, 6, 11}, {}, 8, true},
        {"without tab stops 4", 1252, "a\tbcdefghij", {0, 5, 11}, {}, 8, true, false},
        {"control characters take 3",
         1252,
         "\x01\x01"
         "abcdefg",
         {0, 4, 9},
         {},
         8,
         true},
        // Zeros are control characters: 342 to a line of 1,024 columns.
        {"zeros", 1252, std::string(700, '\0'), {0, 342, 684, 700}},
        // 0x85 is an ellipsis in 1252 and NEL in ISO 8859-1.
        {"1252 byte 0x85",
         1252,
         "a\x85"
         "b",
         {0, 3}},
        {"8859-1 byte 0x85",
         28591,
         "a\x85"
         "b",
         {0, 2, 3}},
        {"utf-8 NEL, U+2028, U+2029",
         65001,
         "a\xC2\x85"
         "b\xE2\x80\xA8"
         "c\xE2\x80\xA9"
         "d",
         {0, 3, 7, 11, 12},
         {0, 2, 4, 6, 7}},
        {"utf-8 above U+FFFF counts two units", 65001, "\xF0\x9F\x98\x80\nx", {0, 5, 6}, {0, 3, 4}},
        {"utf-8 invalid bytes", 65001, "\xC0\x80\n\xE4\n", {0, 3, 5, 5}, {0, 2, 4, 4}},
        {"utf-8 mark",
         65001,
         "\xEF\xBB\xBF"
         "a\r\nb",
         {0, 3, 4}},
        // Runs of ASCII after characters of several bytes: byte and
        // character starts apart, a wrap at the last word break of a run,
        // a tab's columns counted from the run's start.
        {"utf-8 ascii runs after two-byte characters",
         65001,
         "\xD0\xB1\xD0\xB1 abc defghijkl\tz",
         {0, 9, 17, 20},
         {0, 7, 15, 18},
         8},
        {"utf-8 wraps by characters",
         65001,
         "\xD0\xB1\xD0\xB1\xD0\xB1\xD0\xB1",
         {0, 4, 8},
         {0, 2, 4},
         2,
         true},
        // Three-byte forms: an overlong one, a surrogate and U+FFFE are one
        // U+FFFD each, a word break after it; a CJK character is a letter.
        {"utf-8 three-byte forms",
         65001,
         "ab\xE0\x80\x80\xED\xA0\x80\xEF\xBF\xBE\xE4\xB8\xAD\nx",
         {0, 15, 16},
         {0, 7, 8}},
        {"utf-8 wrap after a three-byte U+FFFD",
         65001,
         "\xE4\xB8\xAD\xE4\xB8\xAD\xEF\xBF\xBEzz",
         {0, 9, 11},
         {0, 3, 5},
         4},
        {"utf-16le with mark",
         1200,
         std::string("\xFF\xFE"
                     "a\0\n\0b\0",
                     8),
         {0, 4, 6},
         {0, 2, 3}},
        {"utf-16be CR LF", 1201, std::string("\xFE\xFF\0a\0\r\0\n\0b", 10), {0, 6, 8}, {0, 3, 4}},
        {"utf-16le pair and lone surrogates",
         1200,
         std::string("\xFF\xFE\x3D\xD8\x00\xDE\x00\xDC\x3D\xD8"
                     "a\0\n\0",
                     14),
         {0, 12, 12},
         {0, 6, 6}},
        {"utf-16le odd length",
         1200,
         std::string("\xFF\xFE"
                     "a\0\n\0b",
                     7),
         {0, 4, 4},
         {0, 2, 2}},
        {"utf-32 is one empty line",
         12000,
         std::string("\xFF\xFE\0\0"
                     "a\0\0\0",
                     8),
         {0, 0}},
    };
    for (const IndexCase& c : cases)
    {
        const IndexArrays got = BuildOver(c);
        EXPECT_EQ(got.bytes, c.byteStarts) << c.name << ": " << Describe(got);
        EXPECT_EQ(got.chars, c.charStarts.empty() ? c.byteStarts : c.charStarts)
            << c.name << ": " << Describe(got);
    }
}

TEST(LinesInfo, LookupsByNumberAndOffset)
{
    EditSequence seq;
    const std::string text = "ab\ncd\n";
    ASSERT_TRUE(seq.OpenBytes(text.data(), text.size(), false));
    LinesInfo index(&seq);
    uint64_t line = 99;
    LineSpan span;
    // Nothing built: line 0 with zeros, true only for offset 0.
    EXPECT_TRUE(index.LineFromOffset(0, 0, line, span));
    EXPECT_EQ(line, 0u);
    EXPECT_FALSE(index.LineFromOffset(1, 0, line, span));
    ASSERT_TRUE(index.Reset(0, NCP_ASCII));
    ASSERT_TRUE(index.Build());
    ASSERT_EQ(index.GetLineCount(), 3u);
    struct Case
    {
        uint64_t offset;
        uint64_t lowest;
        bool found;
        uint64_t line;
    } cases[] = {
        {0, 0, true, 0},  {2, 0, true, 0},  {3, 0, true, 1}, {6, 0, true, 2}, // the end: last line
        {7, 0, false, 0}, {1, 1, false, 0}, {4, 1, true, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(index.LineFromOffset(c.offset, c.lowest, line, span), c.found) << c.offset;
        if (c.found)
        {
            EXPECT_EQ(line, c.line) << c.offset;
        }
    }
    EXPECT_TRUE(index.LineFromNumber(2, span));
    EXPECT_EQ(span.charStart, 6u);
    EXPECT_EQ(span.charLength, 0u);
    EXPECT_FALSE(index.LineFromNumber(3, span));
}

TEST(LinesInfo, LongestLines)
{
    EditSequence seq;
    std::string text;
    for (size_t n : {3, 5, 2, 8, 8, 9, 1})
        text += Letters(n) + "\n";
    ASSERT_TRUE(seq.OpenBytes(text.data(), text.size(), false));
    LinesInfo index(&seq);
    index.Reset(0, NCP_ASCII);
    ASSERT_TRUE(index.Build());
    EXPECT_EQ(index.GetLongestBytes(), 10u);
    EXPECT_EQ(std::vector<uint64_t>(index.GetLongestLinesBytes().begin(),
                                    index.GetLongestLinesBytes().end()),
              (std::vector<uint64_t>{0, 1, 3, 5}));
    EXPECT_EQ(index.GetLongestLinesChars(), index.GetLongestLinesBytes());
}

TEST(LinesInfo, CodePageChoosesFormatAndHeader)
{
    struct Case
    {
        std::string bytes;
        uint32_t codePage;
        uint32_t format;
        uint32_t header;
        uint64_t chars;
    } cases[] = {
        // UTF-8 for a file without a mark keeps every byte: header 0.
        {"caf\xC3\xA9", 65001, NCP_UTF8, 0, 4},
        {"\xEF\xBB\xBF"
         "caf\xC3\xA9",
         65001, NCP_UTF8, 3, 4},
        {"\xEF\xBB\xBF"
         "caf\xC3\xA9",
         1252, NCP_ASCII, 0, 8},
        {std::string("\xFF\xFE"
                     "a\0",
                     4),
         1200, NCP_UTF16LE, 2, 1},
        {std::string("a\0", 2), 1200, NCP_UTF16LE, 0, 1},
    };
    for (const Case& c : cases)
    {
        EditSequence seq;
        ASSERT_TRUE(seq.OpenBytes(c.bytes.data(), c.bytes.size(), false));
        LinesInfo index(&seq);
        index.Reset(0, NCP_ASCII);
        index.Build();
        EXPECT_TRUE(index.SetCodePage(c.codePage));
        EXPECT_EQ(index.GetFormat(), c.format);
        EXPECT_EQ(index.GetHeaderSize(), c.header);
        EXPECT_EQ(index.GetCodePage(), c.codePage);
        EXPECT_EQ(index.GetIndexedChars(), c.chars);
    }
}

TEST(LinesInfo, StopFailsTheBuildAndIsTaken)
{
    EditSequence seq;
    const std::string text = Letters(3 << 20);
    ASSERT_TRUE(seq.OpenBytes(text.data(), text.size(), false));
    for (uint32_t codePage : {1252u, 65001u})
    {
        LinesInfo index(&seq);
        index.SetCodePage(codePage);
        index.Reset(0, index.GetFormat());
        StopFlag stop;
        stop.RequestStop();
        EXPECT_FALSE(index.Build(&stop)) << codePage;
        EXPECT_FALSE(stop.IsStopRequested());
        EXPECT_TRUE(index.Build(&stop));
        EXPECT_EQ(index.GetLineCount(), (3u << 20) / 1024);
    }
}

// Arrays that cannot grow: the build fails without aborting and the lines
// found until then stay usable.
TEST(LinesInfo, ArraysThatCannotGrow)
{
    EditSequence seq;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += Letters(9) + "\n";
    ASSERT_TRUE(seq.OpenBytes(text.data(), text.size(), false));
    for (uint32_t codePage : {1252u, 65001u})
    {
        LinesInfo index(&seq);
        index.SetCodePage(codePage);
        index.Reset(0, index.GetFormat());
        index.SetMaxLineEntries(41);
        EXPECT_FALSE(index.Build());
        EXPECT_EQ(index.GetLineCount(), 40u);
        LineSpan span;
        ASSERT_TRUE(index.LineFromNumber(39, span));
        EXPECT_EQ(span.charStart, 390u);
        EXPECT_EQ(span.charLength, 10u);
        EXPECT_FALSE(index.IsComplete());
        // An edit the arrays have no room for leaves the lines before it.
        index.SetMaxLineEntries(1000);
        ASSERT_TRUE(index.Build());
        index.SetMaxLineEntries(101);
        ASSERT_TRUE(seq.Insert(55, "\n\n\n", 3));
        EXPECT_FALSE(index.UpdateAfterEdit(55, 0, 3, u"\n\n\n", index.GetFormat()));
        EXPECT_EQ(index.GetLineCount(), 4u);
        ASSERT_TRUE(seq.Erase(55, 3));
    }
}

TEST(LinesInfo, ProgressAndMbsTextReachTheWindowAndMonitor)
{
    struct Window : ITextDocumentWindow
    {
        std::vector<uint32_t> counters;
        void PostLineIndexFinished() override {}
        void PostLineIndexProgress(uint32_t counter) override { counters.push_back(counter); }
    };
    EditSequence seq;
    const std::string text = Letters(3 << 20);
    ASSERT_TRUE(seq.OpenBytes(text.data(), text.size(), false));
    {
        // Format 0 tells the window at every MiB of its buffer's chunks.
        Window window;
        LinesInfo index(&seq);
        index.Reset(0, NCP_ASCII);
        ASSERT_TRUE(index.Build(nullptr, &window));
        EXPECT_EQ(window.counters, (std::vector<uint32_t>{0, 1, 2}));
    }
    {
        // The general scan every 2^20 characters, then "Mbs: " to the monitor.
        Window window;
        ProgressCounter monitor;
        LinesInfo index(&seq);
        index.SetProgressMonitor(&monitor);
        index.Reset(0, NCP_UTF8);
        ASSERT_TRUE(index.Build(nullptr, &window));
        EXPECT_EQ(window.counters, (std::vector<uint32_t>{0, 2, 4}));
        EXPECT_EQ(monitor.GetText(), u"Mbs: 5");
    }
}

// UTF-8 text whose ASCII is scanned a run at a time gives the lines that the
// same text in UTF-16, scanned a character at a time, gives: the same
// character starts, and byte starts at those characters. Random texts of
// ASCII runs between characters of two, three and four bytes, breaks of
// every kind, tabs and control characters, under narrow and wide lines.
TEST(LinesInfo, Utf8RunsGiveTheLinesOfUtf16)
{
    static const char* const kPieces[] = {
        "a", "word ", "Zq", " ", "\t", "\r\n", "\n", "\r", "\x01", "\xD0\xB1\xD0\xB2",
        "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC2\x85", "\xE2\x80\xA8", ".,;", "long-words-here"};
    std::mt19937 rng(62);
    for (int round = 0; round < 300; ++round)
    {
        std::string text;
        const size_t pieces = rng() % 400;
        for (size_t i = 0; i < pieces; ++i)
        {
            const size_t repeat = rng() % 40 == 0 ? 50 + rng() % 1500 : 1;
            const char* piece = kPieces[rng() % std::size(kPieces)];
            for (size_t r = 0; r < repeat; ++r)
                text += piece;
        }
        IndexCase c{"utf-8", 65001, text, {}};
        const uint32_t widths[] = {8, 30, 1024};
        c.maxLength = widths[rng() % 3];
        c.breakAnywhere = rng() % 4 == 0;
        c.tabStops = rng() % 2;
        const IndexArrays utf8 = BuildOver(c);

        const WString wide = Utf8ToWide(text);
        std::string utf16 = "\xFF\xFE";
        for (WChar u : wide)
        {
            utf16 += char(u & 0xFF);
            utf16 += char(u >> 8);
        }
        c.codePage = 1200;
        c.bytes = utf16;
        const IndexArrays reference = BuildOver(c);
        ASSERT_EQ(utf8.chars, reference.chars) << "round " << round;
        // The byte where each UTF-16 unit's character begins in the UTF-8.
        std::vector<uint64_t> byteOfUnit;
        for (size_t b = 0; b < text.size();)
        {
            const unsigned char lead = static_cast<unsigned char>(text[b]);
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            byteOfUnit.push_back(b);
            if (length == 4)
                byteOfUnit.push_back(b); // the second unit of a pair
            b += length;
        }
        byteOfUnit.push_back(text.size());
        std::vector<uint64_t> expected;
        for (uint64_t chr : reference.chars)
            expected.push_back(byteOfUnit[size_t(chr)]);
        ASSERT_EQ(utf8.bytes, expected) << "round " << round;
    }
}

// The lines of UTF-8 fed one character at a time through the reader's
// plainest loop, up to the first character that reaches `limit` (in UTF-16
// units): the reference for a build's runs, whole lines and blocks.
IndexArrays OneCharacterAtATime(const std::string& text, const LineRules& rules,
                                uint64_t limit = LinesInfo::kNoLimit)
{
    EditSequence seq;
    EXPECT_TRUE(seq.OpenBytes(text.data(), text.size(), false));
    TextCodec codec;
    codec.SetFormat(NCP_UTF8, 65001);
    std::vector<uint8_t> cache(4096), classes;
    CharReader reader(seq, 0, codec, cache, classes);
    reader.Seek(0, text.size());
    struct Sink
    {
        IndexArrays arrays;
        bool Emit(uint64_t byte, uint64_t chr)
        {
            arrays.bytes.push_back(byte);
            arrays.chars.push_back(chr);
            return true;
        }
        bool Final(uint64_t byte, uint64_t chr) { return Emit(byte, chr); }
    } sink;
    LineScanner<Sink> scanner(rules, sink);
    scanner.Start(0, 0);
    uint32_t cls = 0, nb = 0, nc = 0;
    while (scanner.Chr() < limit && reader.Next(cls, nb, nc))
        scanner.Feed(cls, nb, nc);
    scanner.Finish();
    return sink.arrays;
}

// A UTF-8 build (ASCII runs, short lines taken whole, blocks of letters
// skipped 16 bytes at a time) gives the lines of the same bytes fed one
// character at a time: random lines of Cyrillic and CJK letters with ASCII,
// tabs and controls, the leads of breaks in letters that are none (C2 A9,
// E2 80 94), breaks of every kind, and bad input (stray continuations,
// overlong forms, surrogates, cut sequences, four-byte characters). Two
// texts of some MB cross the build's window and its stop looks at many
// places. A build told to stop at a character stops where the reference
// does.
TEST(LinesInfo, Utf8LinesTakenWholeGiveTheLinesOfOneCharacterAtATime)
{
    static const char* const kLetters[] = {"\xD0\xB1\xD0\xB2", "\xE4\xB8\xAD", "word", " ", "\t",
                                           "\x01", "\xC2\xA9", "\xE2\x80\x94", "\xCE\xB1"};
    static const char* const kOdd[] = {"\x80", "\xC0\x80", "\xE4", "\xE0\x80\x8A", "\xED\xA0\x80",
                                       "\xEF\xBF\xBE", "\xF0\x9F\x98\x80", "\xF8", "\xE4\xB8"};
    static const char* const kBreaks[] = {"\n", "\r\n", "\r", "\xC2\x85", "\xE2\x80\xA8",
                                          "\v", "\f", "\n\n"};
    std::mt19937 rng(105);
    for (int round = 0; round < 42; ++round)
    {
        const size_t size = round < 2 ? (size_t(5) << 19) + rng() % 1000 : rng() % 20000;
        std::string text;
        while (text.size() < size)
        {
            const size_t length = rng() % 16 == 0 ? rng() % 2000 : rng() % 120;
            for (size_t k = 0; k < length; ++k)
                text += rng() % 200 == 0 ? kOdd[rng() % std::size(kOdd)]
                                         : kLetters[rng() % (rng() % 3 ? 2 : std::size(kLetters))];
            text += kBreaks[rng() % std::size(kBreaks)];
        }
        IndexCase c{"utf-8", 65001, text, {}};
        const uint32_t widths[] = {8, 30, 1024};
        c.maxLength = widths[rng() % 3];
        c.breakAnywhere = rng() % 4 == 0;
        c.tabStops = rng() % 2;
        const LineRules rules{c.maxLength, c.breakAnywhere, 4, c.tabStops};
        const IndexArrays built = BuildOver(c);
        const IndexArrays reference = OneCharacterAtATime(text, rules);
        ASSERT_EQ(built.bytes, reference.bytes) << "round " << round;
        ASSERT_EQ(built.chars, reference.chars) << "round " << round;

        const uint64_t limit = rng() % (reference.chars.back() + 1);
        EditSequence seq;
        ASSERT_TRUE(seq.OpenBytes(text.data(), text.size(), false));
        LinesInfo index(&seq);
        index.SetLineLengthMax(c.maxLength);
        index.SetBreakAnywhere(c.breakAnywhere);
        index.SetTabStops(c.tabStops);
        ASSERT_TRUE(index.SetCodePage(65001));
        index.SetLimit(limit);
        index.Reset(index.GetHeaderSize(), index.GetFormat());
        index.Build();
        const IndexArrays partial = ReadArrays(index);
        const IndexArrays stopped = OneCharacterAtATime(text, rules, limit);
        ASSERT_EQ(partial.bytes, stopped.bytes) << "round " << round << " limit " << limit;
        ASSERT_EQ(partial.chars, stopped.chars) << "round " << round << " limit " << limit;
    }
}

// Single-byte text, scanned 16 bytes at a time where the page keeps
// printable ASCII plain, gives the lines that the same text in UTF-16,
// scanned a character at a time, gives. Random texts of long and short runs
// with breaks, tabs, controls, DEL and high bytes at every place of a
// 16-byte block, in pages where 0x85 is a letter, NEL or Cyrillic, and in
// EBCDIC, where LF, NEL and tab lie among the printable ASCII bytes.
TEST(LinesInfo, ByteScanGivesTheLinesOfUtf16)
{
    static const char kBytes[] = "abcXYZ019 .,-\t\r\n\v\f\x01\x7F\x80\x85\xE9\xFF\x25\x15\x05\x40";
    std::mt19937 rng(1629);
    for (uint32_t codePage : {1252u, 28591u, 1251u, 437u, 37u})
    {
        TextCodec codec;
        codec.SetFormat(NCP_ASCII, codePage);
        ASSERT_TRUE(codec.IsSingleByte()) << codePage;
        for (int round = 0; round < 60; ++round)
        {
            std::string text;
            const size_t pieces = rng() % 300;
            for (size_t i = 0; i < pieces; ++i)
            {
                // Mostly letters, now and then a long run of one kind.
                const char b =
                    rng() % 3 ? char('a' + rng() % 26) : kBytes[rng() % (sizeof kBytes - 1)];
                const size_t repeat = rng() % 30 == 0 ? 20 + rng() % 1500 : 1 + rng() % 3;
                text.append(repeat, b);
            }
            IndexCase c{"single byte", codePage, text, {}};
            // Widths that put the longest line taken whole at its break on
            // either side of the runs' lengths.
            const uint32_t widths[] = {8, 13, 30, 1024};
            c.maxLength = widths[rng() % std::size(widths)];
            c.breakAnywhere = rng() % 4 == 0;
            c.tabStops = rng() % 2;
            const IndexArrays bytes = BuildOver(c);

            std::vector<WChar> wide(text.size() + 1);
            size_t produced = 0;
            ASSERT_EQ(codec.BytesToWide(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                        wide.data(), wide.size(), produced),
                      text.size());
            ASSERT_EQ(produced, text.size()) << codePage;
            std::string utf16 = "\xFF\xFE";
            for (size_t k = 0; k < produced; ++k)
            {
                utf16 += char(wide[k] & 0xFF);
                utf16 += char(wide[k] >> 8);
            }
            c.codePage = 1200;
            c.bytes = utf16;
            const IndexArrays reference = BuildOver(c);
            ASSERT_EQ(bytes.bytes, reference.chars) << codePage << " round " << round;
            ASSERT_EQ(bytes.chars, reference.chars) << codePage << " round " << round;
        }
    }
}

// The longest lines of a text of many index blocks, in bytes and in
// characters apart (UTF-8 letters of two bytes make them differ): the lines
// where each longer one than all before begins, as the arrays give them.
TEST(LinesInfo, LongestLinesAcrossBlocks)
{
    std::mt19937 rng(81);
    std::string text;
    for (int line = 0; line < 20000; ++line)
    {
        const size_t ascii = rng() % (1 + line / 100);
        const size_t wide = rng() % (1 + line / 150);
        text += Letters(ascii);
        for (size_t k = 0; k < wide; ++k)
            text += "\xD0\xB1";
        text += "\n";
    }
    EditSequence seq;
    ASSERT_TRUE(seq.OpenBytes(text.data(), text.size(), false));
    LinesInfo index(&seq);
    ASSERT_TRUE(index.SetCodePage(65001));
    const IndexArrays arrays = ReadArrays(index);
    auto records = [](const std::vector<uint64_t>& starts)
    {
        std::vector<uint64_t> lines;
        uint64_t longest = 0;
        for (size_t i = 0; i + 1 < starts.size(); ++i)
            if (starts[i + 1] - starts[i] > longest)
            {
                longest = starts[i + 1] - starts[i];
                lines.push_back(i);
            }
        if (lines.size() > LinesInfo::kLongestKept)
            lines.erase(lines.begin(), lines.end() - LinesInfo::kLongestKept);
        return lines;
    };
    const std::vector<uint64_t> bytes = records(arrays.bytes);
    const std::vector<uint64_t> chars = records(arrays.chars);
    ASSERT_NE(bytes, chars);
    EXPECT_EQ(std::vector<uint64_t>(index.GetLongestLinesBytes().begin(),
                                    index.GetLongestLinesBytes().end()),
              bytes);
    EXPECT_EQ(std::vector<uint64_t>(index.GetLongestLinesChars().begin(),
                                    index.GetLongestLinesChars().end()),
              chars);
}

// Line breaks of every kind (LF, CR, CR LF, LF CR, VT, FF) on either side
// of the edges of the pieces a build feeds (64 KiB) and of the 64-byte
// windows its break search looks through: single-byte text and ASCII read
// as UTF-8 give the lines the same text in UTF-16 gives, scanned a
// character at a time.
TEST(LinesInfo, BreaksAtPieceEdgesGiveTheLinesOfUtf16)
{
    const char* const kinds[] = {"\n", "\r", "\r\n", "\n\r", "\v", "\f"};
    std::string filler;
    while (filler.size() < (size_t(1) << 16) + 4096)
        filler += Letters(1 + filler.size() % 37) + (filler.size() % 5 ? " x\n" : "\tyz\r\n");
    for (const char* kind : kinds)
        for (size_t edge : {size_t(1) << 16, size_t(64 * 1000)})
            for (size_t before = 0; before < 3; ++before)
            {
                std::string text = filler;
                // A long run up to the break, so that only the break ends the
                // line there.
                text.replace(edge - before - 40, 40, Letters(40));
                text.replace(edge - before, std::strlen(kind), kind);
                std::string utf16 = "\xFF\xFE";
                for (char b : text)
                {
                    utf16 += b;
                    utf16 += '\0';
                }
                const IndexArrays reference = BuildOver({"utf-16", 1200, utf16, {}});
                for (uint32_t codePage : {1252u, 65001u})
                {
                    const IndexArrays got = BuildOver({"bytes", codePage, text, {}});
                    ASSERT_EQ(got.bytes.size(), reference.chars.size())
                        << codePage << " edge " << edge << " before " << before;
                    EXPECT_EQ(got.bytes, reference.chars) << codePage << " edge " << edge;
                    EXPECT_EQ(got.chars, reference.chars) << codePage << " edge " << edge;
                }
            }
}
