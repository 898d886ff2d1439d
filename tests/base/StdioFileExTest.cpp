/*
 * Exercises a text file class that reads and writes lines as UTF-16 or through an 8-bit code page.
 * Raw bytes put down by the fixture come back as lines through ReadAll, or written text is
 * compared with the bytes on disk; a few tests write and read through the same open file, with a
 * Seek in between. Code page and mark settings are made before Open, and each test has a temporary
 * folder of its own.
 */
#include "base/StdioFileEx.h"
#include "base/LogManager.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Collects what the log manager publishes, so a test can count failed assertions. The manager is
// given a pointer to this object and the destructor unregisters it by a fixed name, so keep each
// instance in its own block and never two alive at once.
class AssertionLog : public ILogPublisher
{
public:
    AssertionLog() { LogManager::GetInstance().AddPublisher(u"Test", this); }
    ~AssertionLog() { LogManager::GetInstance().RemovePublisher(u"Test"); }
    void Publish(const WString& line, int) override { lines.push_back(line); }
    std::vector<WString> lines;
};

std::string Utf16Bytes(WStringView text)
{
    std::string out;
    for (WChar c : text)
    {
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
    return out;
}

class StdioFileExTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "varkel-stdio-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    WString PathOf(const char* name) const { return Utf8ToWide((m_dir / name).string()); }

    WString Make(const char* name, const std::string& bytes) const
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
        return PathOf(name);
    }

    std::string Contents(const char* name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Reads until ReadString reports the end, and also checks that this last, failing call leaves
    // the line empty instead of keeping the previous text.
    static std::vector<WString> ReadAll(CStdioFileEx& file)
    {
        std::vector<WString> lines;
        WString line;
        while (file.ReadString(line))
            lines.push_back(line);
        EXPECT_TRUE(line.empty());
        return lines;
    }

    fs::path m_dir;
};

const std::string kFFFE = "\xFF\xFE";
const std::string kUtf8Bom = "\xEF\xBB\xBF";
} // namespace

TEST_F(StdioFileExTest, DecidesUtf16FromTheMarkWhenReading)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        uint32_t flags;
        bool unicode;
    };
    const uint32_t read = CStdioFile::modeRead | CStdioFile::typeText;
    const uint32_t bit = CStdioFileEx::modeWriteUnicode;
    // When an existing file is read, its bytes decide: FF FE gives UTF-16 even without the bit,
    // and a lone FF is too short to be a mark. The bit counts where there is nothing to read, as
    // in an empty read-write file or one opened for writing only. In the created case the old FF
    // FE is truncated away.
    const Case cases[] = {
        {"mark without the bit", kFFFE + Utf16Bytes(u"a"), read, true},
        {"bit without the mark", "ab", read | bit, false},
        {"one byte", "\xFF", read | bit, false},
        {"empty, read only", "", read | bit, false},
        {"empty, read-write keeps the bit", "", CStdioFile::modeReadWrite | bit, true},
        {"created: no detection", kFFFE, CStdioFile::modeCreate | CStdioFile::modeWrite, false},
        {"write only: the bit decides", "ab", CStdioFile::modeWrite | bit, true},
    };
    for (const auto& c : cases)
    {
        CStdioFileEx file;
        ASSERT_TRUE(file.Open(Make("d.txt", c.bytes), c.flags)) << c.what;
        EXPECT_EQ(file.IsFileUnicodeText(), c.unicode) << c.what;
        EXPECT_EQ(file.GetPosition(), 0u) << c.what;
    }
}

TEST_F(StdioFileExTest, WritesTheMarkFirstWhenAsked)
{
    struct Case
    {
        const char* what;
        uint32_t extraFlags;
        int codePage;
        bool mark;
        std::string expected;
    };
    // é is U+00E9: E9 00 in UTF-16, C3 A9 in UTF-8 and the single byte E9 in page 1252. Only the
    // two Unicode encodings get a mark, so asking for one with 1252 changes nothing. Page -1
    // selects the ANSI page, which gives the same bytes as 1252 here.
    const Case cases[] = {
        {"utf-16", CStdioFileEx::modeWriteUnicode, -1, true, kFFFE + Utf16Bytes(u"hé\r\n")},
        {"utf-16, no mark", CStdioFileEx::modeWriteUnicode, -1, false, Utf16Bytes(u"hé\r\n")},
        {"utf-8", 0, 65001, true, kUtf8Bom + "h\xC3\xA9\r\n"},
        {"utf-8, no mark", 0, 65001, false, "h\xC3\xA9\r\n"},
        {"1252", 0, 1252, true, "h\xE9\r\n"},
        {"ansi page", 0, -1, true, "h\xE9\r\n"},
    };
    for (const auto& c : cases)
    {
        CStdioFileEx file;
        ASSERT_TRUE(file.SetCodePage(c.codePage));
        file.SetWriteBOM(c.mark);
        ASSERT_TRUE(file.Open(PathOf("w.txt"), CStdioFile::modeCreate | CStdioFile::modeWrite |
                                                   CStdioFile::typeText | c.extraFlags));
        EXPECT_TRUE(file.WriteString(u"hé\r\n"));
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(Contents("w.txt"), c.expected) << c.what;
    }
}

TEST_F(StdioFileExTest, ReadsLinesOfEveryShape)
{
    const WString longLine(10000, u'ж');
    const std::vector<WString> lines = {u"first", u"",     u"with\rinner CR",
                                        longLine, u"crlf", u"last without LF"};
    std::string utf16 = kFFFE, utf8 = kUtf8Bom, plain;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // The last line gets no terminator and the fifth gets CR LF; the others end in LF alone.
        // ReadString has to drop either ending yet keep the CR inside the third line.
        const WString end = i + 1 == lines.size() ? u"" : (i == 4 ? u"\r\n" : u"\n");
        utf16 += Utf16Bytes(lines[i] + end);
        utf8 += WideToUtf8(lines[i] + end);
    }
    struct Case
    {
        const char* what;
        std::string bytes;
        int codePage;
    };
    const Case cases[] = {
        {"utf-16", utf16, -1},
        {"utf-8 with mark", utf8, 65001},
        {"utf-8 without mark", utf8.substr(3), 65001},
    };
    for (const auto& c : cases)
    {
        CStdioFileEx file;
        file.SetCodePage(c.codePage);
        ASSERT_TRUE(file.Open(Make("r.txt", c.bytes), CStdioFile::modeRead));
        EXPECT_EQ(ReadAll(file), lines) << c.what;
        // Seek re-arms the skip of the mark.
        file.Seek(0, CStdioFile::begin);
        WString first;
        ASSERT_TRUE(file.ReadString(first));
        EXPECT_EQ(first, u"first") << c.what;
    }
}

TEST_F(StdioFileExTest, LinesStraddlingBufferEdgesComeBackWhole)
{
    // Units whose bytes contain 0x0A at either half must not end a line.
    std::mt19937 rng(8);
    // Little-endian bytes that imitate line ends: U+010A is stored as 0A 01, U+0A00 as 00 0A and
    // U+0A0D as 0D 0A. Two U+0A00 in a row give 00 0A 00 0A, where the middle pair looks like an
    // LF at an odd offset, so the search has to keep to whole units counted from the start of the
    // text.
    const WChar tricky[] = {u'a', u'\u0A0A', u'\u010A', u'\u0A00', u'\r', u'я', u'\u0A0D'};
    std::vector<WString> lines;
    std::string utf16 = kFFFE, narrow;
    for (int i = 0; i < 3000; ++i)
    {
        // Every hundredth line can reach 69999 units, or 139998 bytes, more than two 64 KiB
        // buffers. A length of 0 is possible and gives an empty line.
        WString line(rng() % (i % 100 == 0 ? 70000 : 90), u'x');
        for (auto& ch : line)
            ch = tricky[rng() % std::size(tricky)];
        if (!line.empty() && line.back() == u'\r')
            line.back() = u'b'; // a CR before the LF would be dropped
        lines.push_back(line);
        utf16 += Utf16Bytes(line + u"\n");
    }
    CStdioFileEx file;
    ASSERT_TRUE(file.Open(Make("u.txt", utf16), CStdioFile::modeRead));
    EXPECT_EQ(ReadAll(file), lines);

    std::vector<WString> plainLines;
    for (int i = 0; i < 3000; ++i)
    {
        std::string line(rng() % (i % 100 == 0 ? 70000 : 90), 'y');
        narrow += line + "\n";
        plainLines.push_back(WString(line.begin(), line.end()));
    }
    CStdioFileEx plain;
    plain.SetCodePage(1252);
    ASSERT_TRUE(plain.Open(Make("n.txt", narrow), CStdioFile::modeRead));
    EXPECT_EQ(ReadAll(plain), plainLines);
}

TEST_F(StdioFileExTest, UnitSplitByTheBufferEdgeIsJoined)
{
    // Reading from an odd offset puts units across the 64 KiB buffer edge:
    // with the mark and one byte before the text, the unit at 65535 is split.
    const WString run(32766, u'a');
    struct Case
    {
        WChar atEdge;
        std::vector<WString> lines;
    };
    // The mark, the Z and 32766 units take 2 + 1 + 65532 bytes, so the next unit occupies bytes
    // 65535 and 65536. Both cases put 0A at the end of the first buffer; only the following byte,
    // 00 or 41, tells a line end from U+410A.
    const Case cases[] = {
        {u'\n', {run, u"end"}},
        {u'\u410A', {run + u"\u410A" + u"end"}},
    };
    for (const auto& c : cases)
    {
        const std::string bytes = kFFFE + "Z" + Utf16Bytes(run + c.atEdge + u"end");
        CStdioFileEx file;
        ASSERT_TRUE(file.Open(Make("edge.txt", bytes), CStdioFile::modeRead));
        ASSERT_TRUE(file.IsFileUnicodeText());
        file.Seek(3, CStdioFile::begin);
        EXPECT_EQ(ReadAll(file), c.lines);
    }
}

TEST_F(StdioFileExTest, InvalidBytesAreSubstitutedAndReadingGoesOn)
{
    {
        // Bytes that are not UTF-8 come back as escapes and write back unchanged.
        const std::string bytes = "one\nt\xFFw\xC3o\n\xE2\x82three\n";
        CStdioFileEx file;
        file.SetCodePage(65001);
        ASSERT_TRUE(file.Open(Make("bad8.txt", bytes), CStdioFile::modeRead));
        const auto lines = ReadAll(file);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], u"one");
        // Each bad byte becomes 0xDC00 plus its value, so FF is U+DCFF. C3 opens a two-byte
        // sequence that the o does not continue, so only C3 is escaped and the o survives.
        EXPECT_EQ(lines[1], u"t\xDCFFw\xDCC3o");
        EXPECT_EQ(lines[2].substr(2), u"three");

        CStdioFileEx out;
        out.SetCodePage(65001);
        out.SetWriteBOM(false);
        ASSERT_TRUE(out.Open(PathOf("copy.txt"), CStdioFile::modeCreate | CStdioFile::modeWrite));
        for (const auto& line : lines)
            out.WriteString((line + u"\n").c_str());
        out.Close();
        EXPECT_EQ(Contents("copy.txt"), bytes);
    }
    {
        CStdioFileEx file;
        // In page 932 the bad byte FF turns into U+FFFD, which, unlike the escapes above, does not
        // keep the byte's value. The pairs 93 FA and 96 7B are one character each, although 7B
        // alone would be a brace.
        file.SetCodePage(932);
        ASSERT_TRUE(
            file.Open(Make("badsjis.txt", "\x93\xFA\xFF\n\x96\x7B\n"), CStdioFile::modeRead));
        EXPECT_EQ(ReadAll(file), (std::vector<WString>{u"日\uFFFD", u"本"}));
    }
}

TEST_F(StdioFileExTest, CharactersThePageLacksBecomeTheDefaultCharacter)
{
    CStdioFileEx file;
    ASSERT_TRUE(file.SetCodePage(1252));
    ASSERT_TRUE(file.Open(PathOf("d.txt"), CStdioFile::modeCreate | CStdioFile::modeWrite));
    // Page 1252 has the euro sign at 80 but neither ж nor 日, so both become #, the default until
    // SetDefaultChar is called. The new character applies to later writes only; what was written
    // before keeps its #.
    file.WriteString(u"a€жb日");
    file.SetDefaultChar('?');
    file.WriteString(u"ж");
    file.Close();
    EXPECT_EQ(Contents("d.txt"), "a\x80#b#?");
}

TEST_F(StdioFileExTest, MarkIsSkippedOnlyWhenPresent)
{
    // A UTF-16 file written without its mark keeps its first character.
    CStdioFileEx file;
    file.SetWriteBOM(false);
    ASSERT_TRUE(file.Open(PathOf("m.txt"), CStdioFile::modeCreate | CStdioFile::modeReadWrite |
                                               CStdioFileEx::modeWriteUnicode));
    file.WriteString(u"ab\nc");
    file.Seek(0, CStdioFile::begin);
    EXPECT_EQ(ReadAll(file), (std::vector<WString>{u"ab", u"c"}));
    EXPECT_EQ(file.GetCharCount(), 3u); // (8 bytes - 2) / 2, as if a mark were there
}

TEST_F(StdioFileExTest, CountsCharactersAndReportsMisuse)
{
    CStdioFileEx closed;
    EXPECT_EQ(closed.GetCharCount(), 0u);
    {
        AssertionLog log;
        WString line = u"stale";
        // A call on a closed file fails, logs one assertion and still clears the caller's string,
        // so stale text cannot pass for a line.
        EXPECT_FALSE(closed.ReadString(line));
        EXPECT_TRUE(line.empty());
        EXPECT_FALSE(closed.WriteString(u"x"));
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_NE(log.lines[0].find(u"StdioFileEx"), WString::npos);
        EXPECT_NE(log.lines[0].find(u"m_pStream != NULL"), WString::npos);
    }

    CStdioFileEx empty;
    ASSERT_TRUE(empty.Open(PathOf("e.txt"), CStdioFile::modeCreate | CStdioFile::modeWrite |
                                                CStdioFileEx::modeWriteUnicode));
    EXPECT_EQ(empty.GetCharCount(), 0u);
    // The mark is left out of the count: 2 + 6 bytes give (8 - 2) / 2 = 3.
    empty.WriteString(u"abc");
    EXPECT_EQ(empty.GetCharCount(), 3u);
    empty.Close();

    CStdioFileEx narrow;
    ASSERT_TRUE(narrow.Open(Make("n.txt", "12345"), CStdioFile::modeRead));
    EXPECT_EQ(narrow.GetCharCount(), 5u);
    {
        AssertionLog log;
        WChar buffer[8];
        EXPECT_EQ(narrow.ReadString(buffer, 8), buffer); // raw, unsupported form
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(u"false"), WString::npos);
    }
}

TEST_F(StdioFileExTest, RefusesPagesWithoutAnEightBitConverterAndBadFiles)
{
    CStdioFileEx file;
    EXPECT_FALSE(file.SetCodePage(1200));  // UTF-16 is the mode bit's business
    EXPECT_FALSE(file.SetCodePage(20423)); // no converter
    EXPECT_FALSE(file.SetCodePage(0));
    EXPECT_EQ(file.GetCodePage(), -1);
    EXPECT_TRUE(file.SetCodePage(1251));
    EXPECT_EQ(file.GetCodePage(), 1251);

    CFileException error;
    EXPECT_FALSE(file.Open(PathOf("missing.txt"), CStdioFile::modeRead, &error));
    EXPECT_EQ(error.m_lOsError, ENOENT);
    fs::create_directory(m_dir / "sub");
    // On Linux a directory can be opened for reading and only the read itself fails with EISDIR,
    // so Open has to notice this before it reports success.
    EXPECT_FALSE(file.Open(PathOf("sub"), CStdioFile::modeRead, &error));
    EXPECT_EQ(error.m_lOsError, EISDIR);
}

TEST_F(StdioFileExTest, ReadsBackWhatIsStillBuffered)
{
    CStdioFileEx file;
    file.SetCodePage(65001);
    ASSERT_TRUE(file.Open(PathOf("rw.txt"), CStdioFile::modeCreate | CStdioFile::modeReadWrite));
    file.WriteString(u"alpha\nbeta\n");
    // The length has to include bytes that may still be buffered: 3 for the mark, 6 for alpha with
    // its LF and 5 for beta with its own.
    EXPECT_EQ(file.GetLength(), 3u + 11u);
    file.Seek(0, CStdioFile::begin);
    WString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, u"alpha");
    file.Seek(0, CStdioFile::end);
    file.WriteString(u"gamma");
    file.Seek(0, CStdioFile::begin);
    EXPECT_EQ(ReadAll(file), (std::vector<WString>{u"alpha", u"beta", u"gamma"}));
    EXPECT_EQ(file.Seek(-1, CStdioFile::begin), -1);
}

// A reader of outside files bounds a line's cost: the bytes past the limit
// are read and dropped, and the line says it was cut. Halves of 0x0A inside
// the dropped part must not end the line early.
TEST_F(StdioFileExTest, LinesPastTheLimitAreCut)
{
    const WString longLine(200000, u'\u0A0A');
    const std::string utf16 = kFFFE + Utf16Bytes(u"ab\r\n" + longLine + u"\r\ncd");
    const std::string narrow = "ab\r\n" + std::string(200000, 'n') + "\r\ncd";
    struct Case
    {
        std::string bytes;
        WString cutLine;
    };
    // The limit counts bytes: 1000 of them are 500 UTF-16 units but 1000 characters of an 8-bit
    // page.
    const Case cases[] = {
        {utf16, WString(500, u'\u0A0A')},
        {narrow, WString(1000, u'n')},
    };
    for (const Case& c : cases)
    {
        CStdioFileEx file;
        ASSERT_TRUE(file.Open(Make("long.txt", c.bytes), CStdioFile::modeRead));
        file.SetMaxLineLength(1000);
        WString line;
        // The cut flag belongs to the line just read, so it is stored before the next ReadString.
        // It has to be false again for cd, which follows the cut line whole.
        std::vector<std::pair<WString, bool>> read;
        while (file.ReadString(line))
            read.emplace_back(line, file.WasLineCut());
        const std::vector<std::pair<WString, bool>> expected = {
            {u"ab", false}, {c.cutLine, true}, {u"cd", false}};
        EXPECT_EQ(read, expected);
    }
}
