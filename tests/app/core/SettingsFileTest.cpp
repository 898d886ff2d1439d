/*
 * Checks how settings text becomes entries and goes back to disk. The reader sorts entries by key
 * without regard to case, keeps comment lines by the key they precede, and passes the text after
 * "[]=" to a tail hook. Lookups move a cursor forward, so callers ask for keys in ascending order
 * or restart. The writer keeps the order of its calls, puts the comments back and appends the end
 * line and the tail. A failed save must leave the old file as it was.
 */
#include "app/core/SettingsFile.h"

#include "base/ProfileStore.h"
#include "platform/FileFaults.h"
#include "platform/Utf8.h"

#include "tests/app/core/FakeSettingsTail.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
namespace fs = std::filesystem;
using namespace std::string_literals;

class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is named after the running test, so tests that use the same file name do not
        // meet.
        m_dir = fs::path(::testing::TempDir()) /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_dir);
        SetSettingsFileTail(&m_tail);
    }
    void TearDown() override
    {
        // A null hook selects the profile store again, and has to be set before m_tail is
        // destroyed.
        SetSettingsFileTail(nullptr);
        fs::remove_all(m_dir);
    }

    std::string Path(const char* name) const { return (m_dir / name).string(); }
    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Gives ASCII text as UTF-16LE by adding a zero byte after each character: "A=" becomes 41 00
    // 3D 00. Callers put the byte-order mark in front themselves.
    static std::string Utf16(const std::string& text)
    {
        std::string out;
        for (const char c : text)
            out += {c, '\0'};
        return out;
    }
    size_t EntriesInFolder() const
    {
        return size_t(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }

    fs::path m_dir;
    // The text given here is what a save appends after the "[]=" line.
    FakeSettingsTail m_tail{u"[Fake]\r\nentry=1\r\n"};
};

std::vector<WString> Lines(std::initializer_list<const char16_t*> lines)
{
    return std::vector<WString>(lines.begin(), lines.end());
}

// The order of '_' fixes the direction of case folding: "VEC_FILTERS_0" and "VECA" first differ at
// the fourth character, and folding to 'A' (0x41) instead of 'a' would put '_' last.
TEST(SettingsKeys, SortWithoutCaseAndUnderscoreBeforeLetters)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        int order;
    } const cases[] = {
        {u"AUTOSTART", u"autostart", 0},
        {u"VEC_FILTERS_0", u"VECA", -1}, // '_' (0x5F) sorts before 'a' (0x61)
        {u"A", u"AB", -1},
        {u"WINSHORTCUT", u"AUTOSTART", 1},
        {u"", u"A", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(WideToUtf8(c.a)) + " vs " + WideToUtf8(c.b));
        const int order = CompareSettingsKeys(c.a, c.b);
        // Only the sign of the result matters, so it is reduced to -1, 0 or 1 before comparing.
        EXPECT_EQ(order < 0 ? -1 : (order > 0 ? 1 : 0), c.order);
    }
}

TEST(SettingsReader, LinesCommentsAndTheEndLine)
{
    CSettingsFileReader reader;
    SettingsComments comments;
    WString tail;
    reader.LoadLines(
        Lines({u"", u"# first", u"", u"# second", u"  autostart = TRUE  ", u"# again",
               u"AUTOSTART=FALSE", u"NOEQUALS", u"A=b=c", u"#lost", u"[]=", u"[Dlg]", u"k=v"}),
        comments, &tail);
    // The four are A, both AUTOSTART lines and NOEQUALS. Blank lines, comments, the end line and
    // the lines after it are not entries.
    EXPECT_EQ(reader.GetCount(), 4u);
    // The comment before the first AUTOSTART is kept; "# again" before the second one does not
    // replace it or add to it.
    EXPECT_EQ(comments[u"AUTOSTART"], u"# first\r\n\r\n# second"); // leading blank dropped
    EXPECT_EQ(comments.count(u"[]"), 0u);
    EXPECT_EQ(tail, u"[Dlg]\r\nk=v\r\n");
    // A line is split at its first '=', so the second one stays in the value.
    EXPECT_EQ(reader.FindValue(u"A", true), u"b=c");
    EXPECT_EQ(reader.FindValue(u"AUTOSTART", false), u"TRUE"); // file order within a key
    EXPECT_EQ(reader.FindValue(u"AUTOSTART", false), u"FALSE");
    // The third call finds no further AUTOSTART and gives an empty value, but NOEQUALS, which
    // sorts later, can still be reached. An empty result therefore does not tell a missing key
    // from one without a value.
    EXPECT_EQ(reader.FindValue(u"AUTOSTART", false), u"");
    EXPECT_EQ(reader.FindValue(u"NOEQUALS", false), u"");
    EXPECT_EQ(reader.GetCount(), 4u);
}

TEST(SettingsReader, LookupsFollowTheCursor)
{
    CSettingsFileReader reader;
    SettingsComments comments;
    reader.LoadLines(Lines({u"B=2", u"A=1", u"C=3", u"VEC_FILTERS_1_NAME=y",
                            u"VEC_FILTERS_0_NAME=x", u"VECX=z"}),
                     comments);
    // Forward lookups go on from the cursor; a key behind it is only found
    // from the start.
    EXPECT_EQ(reader.FindValue(u"B", false), u"2");
    EXPECT_EQ(reader.FindValue(u"A", false), u"");
    EXPECT_EQ(reader.FindValue(u"A", true), u"1");
    EXPECT_EQ(reader.FindValue(u"C", false), u"3");

    WString key, value;
    std::vector<WString> keys;
    // The first call restarts from the top and later ones pass false to go on; passing true each
    // time would return the first match forever.
    for (bool more = reader.FindNextByPrefix(u"VEC_FILTERS_", key, value, true); more;
         more = reader.FindNextByPrefix(u"VEC_FILTERS_", key, value, false))
        keys.push_back(key + u"=" + value);
    EXPECT_EQ(keys, Lines({u"VEC_FILTERS_0_NAME=x", u"VEC_FILTERS_1_NAME=y"}));
    // The prefix call that ended the loop did not use up VECX, the entry after the last match.
    // Finding it now moves the cursor past the end.
    EXPECT_EQ(reader.FindValue(u"VECX", false), u"z");
    EXPECT_FALSE(reader.FindNextByPrefix(u"VEC_", key, value, false));
    // A cursor past the last entry finds nothing, even from the start: the
    // loader looks keys up in ascending order.
    EXPECT_EQ(reader.FindValue(u"A", true), u"");
}

TEST_F(SettingsFile, SaveLoadSaveIsByteIdenticalAndKeepsTheTail)
{
    const std::string path = Path("Varkel.ini");
    SettingsComments comments{{u"AUTOSTART", u"# start with the session"}};
    {
        CSettingsFileWriter writer(comments);
        // PROJECT goes first although AUTOSTART sorts before it, which shows that the writer does
        // not sort.
        writer.Write(u"PROJECT", u"def.prj");
        writer.Write(u"AUTOSTART", u"TRUE");
        writer.Write(u"FILE_MASKS", u"*.txt");
        writer.Write(u"FILE_MASKS", u"*.cpp");
        ASSERT_TRUE(writer.Save(Utf8ToWide(path)));
    }
    const std::string first = Read(path);
    EXPECT_EQ(first, "\xFF\xFE" + Utf16("PROJECT=def.prj\r\n# start with the session\r\n"
                                        "AUTOSTART=TRUE\r\nFILE_MASKS=*.txt\r\nFILE_MASKS=*.cpp\r\n"
                                        "[]=\r\n[Fake]\r\nentry=1\r\n"));

    CSettingsFileReader reader;
    SettingsComments loaded;
    ASSERT_TRUE(reader.Load(Utf8ToWide(path), loaded));
    EXPECT_EQ(m_tail.loaded, u"[Fake]\r\nentry=1\r\n");
    // Feeding back the loaded tail makes the second save depend on what the load passed on, so a
    // changed tail would show in the bytes.
    m_tail.saved = m_tail.loaded;
    CSettingsFileWriter writer(loaded);
    // Looked up in ascending key order, written in the file's order.
    const WString autostart = reader.FindValue(u"AUTOSTART", false);
    // The restart finds the first mask and the next call, going on from there, the second.
    // Restarting twice would give "*.txt" both times.
    const WString mask1 = reader.FindValue(u"FILE_MASKS", true);
    const WString mask2 = reader.FindValue(u"FILE_MASKS", false);
    writer.Write(u"PROJECT", reader.FindValue(u"PROJECT", false));
    writer.Write(u"AUTOSTART", autostart);
    writer.Write(u"FILE_MASKS", mask1);
    writer.Write(u"FILE_MASKS", mask2);
    ASSERT_TRUE(writer.Save(Utf8ToWide(path)));
    EXPECT_EQ(Read(path), first);
}

TEST_F(SettingsFile, TheProfileStoreIsTheDefaultTail)
{
    // Removes the fixture's fake, so that load and save use the profile store.
    SetSettingsFileTail(nullptr);
    const std::string path = Path("Varkel.ini");
    Write(path, "\xFF\xFE" + Utf16("A=1\r\n[]=\r\n[Unknown]\r\nx=1\r\n[Dlg]\r\nk=v\r\n"));
    CSettingsFileReader reader;
    SettingsComments comments;
    ASSERT_TRUE(reader.Load(Utf8ToWide(path), comments));
    EXPECT_EQ(GetProfileStore().GetProfileString(u"Dlg", u"k"), u"v");
    EXPECT_TRUE(GetProfileStore().WriteProfileInt(u"Dlg", u"n", 7));

    CSettingsFileWriter writer(comments);
    writer.Write(u"A", reader.FindValue(u"A", true));
    ASSERT_TRUE(writer.Save(Utf8ToWide(path)));
    // A section the test never asks for keeps its place and content, and the new n=7 goes to the
    // end of its own section.
    EXPECT_EQ(Read(path), "\xFF\xFE" + Utf16("A=1\r\n[]=\r\n[Unknown]\r\nx=1\r\n[Dlg]\r\nk=v\r\n"
                                             "n=7\r\n"));
    // The store outlives the test, so its entries must not reach the next one.
    GetProfileStore().Clear();
}

TEST_F(SettingsFile, AnEightBitFileWithoutMarkAndDamagedLinesLoad)
{
    const std::string path = Path("Varkel.ini");
    std::string junk(1 << 20, 'x');
    // The s suffix keeps the NUL inside the literal; as a plain C string it would end at "A=x".
    Write(path, "B=1\r\n" + junk + "\r\nA=x\0y\r\nC\r\n"s + "no end line");
    CSettingsFileReader reader;
    SettingsComments comments;
    ASSERT_TRUE(reader.Load(Utf8ToWide(path), comments));
    // The five are B, the line of a million x, A, C and the last line, which has no line end.
    // Lines without '=' count as well.
    EXPECT_EQ(reader.GetCount(), 5u);
    EXPECT_EQ(reader.FindValue(u"A", true), WString(u"x\0y", 3));
    EXPECT_EQ(reader.FindValue(u"B", false), u"1");
    EXPECT_EQ(m_tail.loaded, u"");
    CSettingsFileWriter writer(comments);
    writer.Write(u"A", WString(u"x\0y", 3));
    EXPECT_EQ(writer.GetText(), u"A=xy\r\n"); // a NUL would cut the file short
}

TEST_F(SettingsFile, AFailedSaveKeepsTheOldFile)
{
    const std::string path = Path("Varkel.ini");
    const std::string original = "\xFF\xFE" + Utf16("A=1\r\n[]=\r\n[Old]\r\nx=1\r\n");
    Write(path, original);
    SettingsComments comments;
    for (const FileOp failing : {FileOp::Open, FileOp::Write, FileOp::Rename})
    {
        SCOPED_TRACE(FileOpName(failing));
        CSettingsFileWriter writer(comments);
        writer.Write(u"A", u"2");
        {
            // The fault gives ENOSPC for the chosen operation and 0, which lets it go on, for the
            // others, so each pass fails the save at a different stage. The inner block removes it
            // before the checks.
            ScopedFileFault fault([failing](FileOp op, std::string_view)
                                  { return op == failing ? ENOSPC : 0; });
            EXPECT_FALSE(writer.Save(Utf8ToWide(path)));
        }
        EXPECT_EQ(Read(path), original);
        // A temporary file left behind by the failed save would make this 2.
        EXPECT_EQ(EntriesInFolder(), 1u);
    }
    CSettingsFileReader reader;
    EXPECT_FALSE(reader.Load(Utf8ToWide(Path("missing.ini")), comments));
    EXPECT_EQ(m_tail.loaded, u""); // the hook is not called
}

TEST_F(SettingsFile, PathFallsBackToTheProgramFolder)
{
    // The folder is still empty here, so the file need not exist for its path to be chosen; only
    // an empty folder name leads to the program folder.
    EXPECT_EQ(GetSettingsFilePathIn(Utf8ToWide(m_dir.string()), u"/opt/prog"),
              Utf8ToWide(m_dir.string()) + u"/Varkel.ini");
    EXPECT_EQ(GetSettingsFilePathIn(u"", u"/opt/prog"), u"/opt/prog/Varkel.ini");
}
} // namespace
