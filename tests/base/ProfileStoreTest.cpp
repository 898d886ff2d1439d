/*
 * Exercises a settings store of named sections and entries, its text form, and the rewriting of
 * that text into an existing settings file. The tests in memory write values or load text, then
 * compare what the getters and SaveText return. The file tests use a fixture with a folder per
 * test and compare the raw bytes that FlushProfile leaves on disk. Two tests also count log lines,
 * so the number of messages is part of what is checked.
 */
#include "base/ProfileStore.h"

#include "base/LogManager.h"
#include "platform/FileFaults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;

// Collects the log lines written while it lives.
class LogCapture : public ILogPublisher
{
public:
    // The manager is handed a pointer to this object, so the destructor takes it out under the
    // same name before the object is gone.
    LogCapture() { LogManager::GetInstance().AddPublisher(u"ProfileTest", this); }
    ~LogCapture() { LogManager::GetInstance().RemovePublisher(u"ProfileTest"); }
    void Publish(const WString& line, int) override { lines.push_back(line); }
    std::vector<WString> lines;
};

// A private folder for one test's files.
class ProfileFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Naming the folder after the running test keeps the tests' files apart, so
        // EntriesInFolder can expect exact counts.
        m_dir = fs::path(::testing::TempDir()) /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Path(const char* name) const { return (m_dir / name).string(); }
    // Widens byte by byte, which gives the right text for ASCII paths only.
    static WString Wide(const std::string& s) { return WString(s.begin(), s.end()); }

    static void Write(const std::string& path, const std::string& bytes)
    {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the caller goes on. Opening also cuts off any earlier content.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // UTF-16LE bytes of ASCII text.
    static std::string Utf16(const std::string& text)
    {
        std::string out;
        for (const char c : text)
        {
            // Low byte first, then a zero high byte: 'A' becomes 41 00.
            out.push_back(c);
            out.push_back('\0');
        }
        return out;
    }
    size_t EntriesInFolder() const
    {
        return size_t(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }

    fs::path m_dir;
};

// Picks values that strain a line-based text: one holding '=', a negative number, bytes that
// include 0x0A (a line feed, if stored raw), a section name with backslashes, and an entry that is
// present but empty.
void FillSample(CProfileStore& store)
{
    const BYTE bytes[] = {0x00, 0x0A, 0xFF, 0x7F};
    store.WriteProfileString(u"IDD_MASK_DEFINE", u"Name", u"caf\u00e9 \u041f=1");
    store.WriteProfileInt(u"IDD_MASK_DEFINE", u"Count", -42);
    store.WriteProfileBinary(u"IDD_MASK_DEFINE", u"WindowPlacement", bytes, sizeof(bytes));
    store.WriteProfileString(u"Settings\\NormalLayout\\DockingPane", u"Panes", u"5");
    store.WriteProfileString(u"Settings\\NormalLayout\\DockingPane", u"Empty", u"");
}
} // namespace

TEST(ProfileStore, EveryKindOfValueRoundTripsThroughItsText)
{
    CProfileStore written;
    FillSample(written);
    CProfileStore read;
    read.LoadText(written.SaveText());
    EXPECT_EQ(read.GetProfileString(u"IDD_MASK_DEFINE", u"Name"), u"caf\u00e9 \u041f=1");
    EXPECT_EQ(int(read.GetProfileInt(u"IDD_MASK_DEFINE", u"Count", 0)), -42);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(read.GetProfileBinary(u"IDD_MASK_DEFINE", u"WindowPlacement", bytes));
    EXPECT_EQ(bytes, (std::vector<BYTE>{0x00, 0x0A, 0xFF, 0x7F}));
    EXPECT_EQ(read.GetProfileString(u"Settings\\NormalLayout\\DockingPane", u"Panes"), u"5");
    // The default x must not win: an entry with an empty value still exists.
    EXPECT_EQ(read.GetProfileString(u"Settings\\NormalLayout\\DockingPane", u"Empty", u"x"), u"");
    EXPECT_EQ(read.SaveText(), written.SaveText());
    EXPECT_EQ(written.SaveText(), u"[IDD_MASK_DEFINE]\r\n"
                                  u"Name=caf\u00e9 \u041f=1\r\n"
                                  u"Count=-42\r\n"
                                  u"WindowPlacement=000AFF7F\r\n"
                                  u"[Settings\\NormalLayout\\DockingPane]\r\n"
                                  u"Panes=5\r\n"
                                  u"Empty=\r\n");
}

TEST(ProfileStore, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    CProfileStore store;
    store.WriteProfileString(u"Recent", u"File1", u"a");
    store.WriteProfileString(u"RECENT", u"file1", u"b");
    EXPECT_EQ(store.GetProfileString(u"recent", u"FILE1"), u"b");
    EXPECT_EQ(store.SaveText(), u"[Recent]\r\nFile1=b\r\n");
}

TEST(ProfileStore, RemovesEntriesAndSections)
{
    CProfileStore store;
    FillSample(store);
    // A null value removes one entry and leaves its neighbour Count alone; the null entry name
    // further down removes the whole section.
    EXPECT_TRUE(store.WriteProfileString(u"IDD_MASK_DEFINE", u"Name", nullptr));
    EXPECT_EQ(store.GetProfileString(u"IDD_MASK_DEFINE", u"Name", u"gone"), u"gone");
    EXPECT_EQ(int(store.GetProfileInt(u"IDD_MASK_DEFINE", u"Count", 0)), -42);
    EXPECT_TRUE(store.WriteProfileString(u"IDD_MASK_DEFINE", nullptr, nullptr));
    EXPECT_EQ(int(store.GetProfileInt(u"IDD_MASK_DEFINE", u"Count", 9)), 9);
    EXPECT_EQ(store.GetProfileString(u"Settings\\NormalLayout\\DockingPane", u"Panes"), u"5");
    EXPECT_TRUE(store.WriteProfileString(u"NoSuchSection", u"x", nullptr));
}

TEST(ProfileStore, RefusesWhatCannotBeWrittenAsOneLine)
{
    struct Case
    {
        const char16_t* section;
        const char16_t* entry;
        const char16_t* value;
    };
    // Names and values that would not survive as text. Entry a=b with value v would become the
    // line a=b=v and read back as entry a with value b=v; [e would look like a section header, and
    // the last value would open a section of its own.
    const Case cases[] = {
        {u"", u"e", u"v"},         {nullptr, u"e", u"v"}, {u"a\r\nb", u"e", u"v"},
        {u" padded", u"e", u"v"},  {u"s", u"a=b", u"v"},  {u"s", u"[e", u"v"},
        {u"s", u";e", u"v"},       {u"s", u"e\nf", u"v"}, {u"s", u"", u"v"},
        {u"s", u"e", u"v\r\n[x]"},
    };
    for (const Case& c : cases)
    {
        CProfileStore store;
        EXPECT_FALSE(store.WriteProfileString(c.section, c.entry, c.value));
        EXPECT_EQ(store.SaveText(), u"");
    }
}

TEST(ProfileStore, ReadsNumbersAsTheirLeadingDecimal)
{
    struct Case
    {
        const char16_t* value; // null: no entry
        UINT expected;
    };
    // Leading blanks and a sign are accepted and reading stops at the first non-digit, so ' 7x'
    // gives 7. Without a digit the default 99 comes back, as for a missing entry. UINT(-3) is the
    // wrapped value, 4294967293 with 32 bits.
    const Case cases[] = {
        {u"12", 12}, {u"-3", UINT(-3)}, {u" 7x", 7},   {u"+5", 5},
        {u"x", 99},  {u"", 99},         {nullptr, 99},
    };
    for (const Case& c : cases)
    {
        CProfileStore store;
        if (c.value)
            store.WriteProfileString(u"s", u"n", c.value);
        EXPECT_EQ(store.GetProfileInt(u"s", u"n", 99), c.expected);
    }
}

TEST(ProfileStore, KeepsSectionsNobodyAsksFor)
{
    const WString text = u"[CommandBarsState]\r\nBars=0102\r\n"
                         u"[FullScreenMode-Settings\\NormalLayout]\r\nA=1\r\nB=two words\r\n"
                         u"[IDD_ABOUTBOX]\r\nWindowPlacement=2C00\r\n";
    CProfileStore store;
    store.LoadText(text);
    store.WriteProfileInt(u"IDD_ABOUTBOX", u"Extra", 1);
    EXPECT_EQ(store.SaveText(), u"[CommandBarsState]\r\nBars=0102\r\n"
                                u"[FullScreenMode-Settings\\NormalLayout]\r\nA=1\r\nB=two words\r\n"
                                u"[IDD_ABOUTBOX]\r\nWindowPlacement=2C00\r\nExtra=1\r\n");
}

TEST(ProfileStore, ADamagedTailLoadsWhatCanBeReadAndLogsTheRest)
{
    // The line gets an '=' below and stands inside a section, so its length alone is the reason to
    // drop it.
    const WString longLine(10 * 1024 * 1024, u'A');
    // Good lines follow the bad ones to show that reading goes on: after=2 comes behind the
    // over-long line. [good] repeats [Good], so its entry is dropped, the second keep does not
    // replace the first, and [Other] ends its lines with a bare LF.
    const WString text = u"orphan=1\r\n"
                         u"[Good]\r\nkeep=1\r\nno equals sign\r\n" +
                         longLine + u"=x\r\n" +
                         u"after=2\r\n"
                         u"odd=ABC\r\nnothex=0G\r\nkeep=again\r\n"
                         u"[good]\r\nlate=3\r\n"
                         u"[Other]\n ; a comment\nlf=only\n";
    LogCapture log;
    CProfileStore store;
    store.LoadText(text);
    EXPECT_EQ(store.GetProfileString(u"Good", u"keep"), u"1");
    EXPECT_EQ(store.GetProfileString(u"Good", u"after"), u"2");
    EXPECT_EQ(store.GetProfileString(u"Good", u"late", u"none"), u"none");
    EXPECT_EQ(store.GetProfileString(u"Other", u"lf"), u"only");
    EXPECT_EQ(store.GetProfileString(u"Good", u"orphan", u"none"), u"none");
    // Over-long line, outside a section, no "=", repeated section, repeated
    // entry: one line each.
    EXPECT_EQ(log.lines.size(), 5u);

    // Filled beforehand, so that the failed read has something to clear.
    std::vector<BYTE> bytes{1, 2};
    EXPECT_FALSE(store.GetProfileBinary(u"Good", u"odd", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(store.GetProfileBinary(u"Good", u"nothex", bytes));
    EXPECT_FALSE(store.GetProfileBinary(u"Good", u"missing", bytes));
    // Three reads failed but only two lines were added: an odd digit count and a non-hex digit are
    // damage, an absent entry is not.
    EXPECT_EQ(log.lines.size(), 7u);
    EXPECT_EQ(store.SaveText().find(u"AAAA"), WString::npos);
}

TEST_F(ProfileFiles, FlushRewritesOnlyWhatFollowsTheEndLine)
{
    // FF FE is the UTF-16LE byte order mark. The end line has blanks around it and must still be
    // recognised, and everything up to its line break must stay byte for byte.
    const std::string program = "\xFF\xFE" + Utf16("# comment\r\nAUTOSTART=TRUE\r\n"
                                                   "PROJECT=/home/u/def.prj\r\n []= \r\n");
    const std::string path = Path("Varkel.ini");
    Write(path, program + Utf16("[Old]\r\nx=1\r\n"));
    ::chmod(path.c_str(), 0640);

    CProfileStore store;
    FillSample(store);
    ASSERT_TRUE(store.FlushProfile(Wide(path)));
    const std::string bytes = Read(path);
    ASSERT_GE(bytes.size(), program.size());
    EXPECT_EQ(bytes.substr(0, program.size()), program);
    const std::string tail = bytes.substr(program.size());
    // Two bytes make one character, so the size is halved; the bytes are taken in the machine's
    // own order, which fits the file on a little-endian host.
    const WString text(reinterpret_cast<const char16_t*>(tail.data()), tail.size() / 2);
    EXPECT_EQ(text, store.SaveText());
    // The settings keep their owner's rights alone: the group's go.
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // No temporary file may be left beside the settings file.
    EXPECT_EQ(EntriesInFolder(), 1u);

    // What a later load hands back is what was flushed.
    CProfileStore reread;
    reread.LoadText(text);
    EXPECT_EQ(reread.SaveText(), store.SaveText());
}

TEST_F(ProfileFiles, FlushGivesAFileWithoutEndLineOne)
{
    struct Case
    {
        const char* name;
        std::string program; // as written
        std::string kept;    // what must precede the profile afterwards
        bool utf16;
    };
    // A missing end line is added, after an open last line has been closed. A file without the
    // byte order mark is continued in eight-bit text, and its old section goes.
    const Case cases[] = {
        {"no end line", "\xFF\xFE" + Utf16("A=1\r\n"), "\xFF\xFE" + Utf16("A=1\r\n[]=\r\n"), true},
        {"open last line", "\xFF\xFE" + Utf16("A=1"), "\xFF\xFE" + Utf16("A=1\r\n[]=\r\n"), true},
        {"end line last, open", "\xFF\xFE" + Utf16("A=1\r\n[]="),
         "\xFF\xFE" + Utf16("A=1\r\n[]=\r\n"), true},
        {"eight-bit", "A=1\r\n[]=\r\n[Old]\r\n", "A=1\r\n[]=\r\n", false},
    };
    for (const Case& c : cases)
    {
        const std::string path = Path("Varkel.ini");
        Write(path, c.program);
        CProfileStore store;
        store.WriteProfileString(u"Dlg", u"k", u"v");
        ASSERT_TRUE(store.FlushProfile(Wide(path))) << c.name;
        const std::string expected =
            c.kept + (c.utf16 ? Utf16("[Dlg]\r\nk=v\r\n") : std::string("[Dlg]\r\nk=v\r\n"));
        EXPECT_EQ(Read(path), expected) << c.name;
    }
}

TEST_F(ProfileFiles, FlushWithoutASettingsFileWritesNothing)
{
    CProfileStore store;
    FillSample(store);
    // A flush without an argument uses this path. The file does not exist, and the flush must fail
    // rather than create it.
    store.SetFilePath(Wide(Path("Varkel.ini")));
    EXPECT_FALSE(store.FlushProfile());
    EXPECT_FALSE(store.FlushProfile(Wide(Path("missing/Varkel.ini"))));
    EXPECT_EQ(EntriesInFolder(), 0u);
    CProfileStore noPath;
    EXPECT_FALSE(noPath.FlushProfile());
}

TEST_F(ProfileFiles, AFailedFlushKeepsTheFileAsItWas)
{
    const std::string path = Path("Varkel.ini");
    const std::string original = "\xFF\xFE" + Utf16("A=1\r\n[]=\r\n[Old]\r\nx=1\r\n");
    Write(path, original);
    CProfileStore store;
    FillSample(store);
    // The original has to survive both a failure while writing and one at the rename, and neither
    // may leave a second file in the folder.
    for (const FileOp failing : {FileOp::Write, FileOp::Rename})
    {
        LogCapture log;
        {
            // The callback returns the error to raise, or 0 to let an operation pass. The inner
            // block ends the fault before the file is read back.
            ScopedFileFault fault([failing](FileOp op, std::string_view)
                                  { return op == failing ? ENOSPC : 0; });
            EXPECT_FALSE(store.FlushProfile(Wide(path)));
        }
        EXPECT_EQ(Read(path), original);
        EXPECT_EQ(EntriesInFolder(), 1u);
        EXPECT_EQ(log.lines.size(), 1u);
    }
}
