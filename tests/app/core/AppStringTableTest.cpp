/*
 * Checks the table that maps keys to interface texts: where a lookup gets its text, what it
 * records, and how the table goes to a UTF-16 file and back. Without a loaded translation the
 * resource or the caller's default answers at each call; with one, the stored text does. Recorded
 * keys become lines of the saved file, so several tests look texts up first and then read that
 * file. The fixture encodes and decodes the bytes itself, so the table's reader and writer are not
 * checked only against each other. Two tests use the shared instance and reset it at their end.
 */
#include "app/core/AppStringTable.h"

#include "jobs/model/DataDisplay4Shell.h"

#include "base/AnsiCodePage.h"
#include "base/StringResources.h"
#include "platform/FileFaults.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace
{
// The text of resource 169. It holds no tab or line break, so it stands in a saved file unchanged
// and serves for both comparisons.
const char16_t kMask[] = u"Translation files (*.txt)|*.txt|All Files (*.*)|*.*||";

class AppStringTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name in the prefix keeps tests that share the temporary folder apart: both
        // save tests ask for "out.txt" but get different files.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_prefix = ::testing::TempDir() + "strings_" + info->name();
    }

    WString Path(const std::string& name) const { return Utf8ToWide(m_prefix + "_" + name); }

    static std::string Bytes(const WString& path)
    {
        // Binary mode keeps "\r\n" as two bytes. A file that cannot be opened reads as an empty
        // string.
        std::ifstream in(WideToUtf8(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const WString& path, const std::string& bytes)
    {
        std::ofstream out(WideToUtf8(path), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // The text as a UTF-16LE file with its byte-order mark.
    static std::string Utf16File(const WString& text)
    {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : text)
        {
            // Low byte first: U+041F becomes 1F 04.
            bytes += char(c & 0xFF);
            bytes += char(c >> 8);
        }
        return bytes;
    }
    // A saved file's text after the byte-order mark.
    static WString SavedText(const WString& path)
    {
        const std::string bytes = Bytes(path);
        // These do not stop the test, because a fatal check cannot stand in a function that
        // returns a value. A short file therefore goes on to the loop, which copes with any size.
        EXPECT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        WString text;
        // Stops before a single byte left at the end. The casts keep a byte such as 0xE9 from
        // turning negative and filling the upper half of the unit.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        return text;
    }

    std::string m_prefix;
};
} // namespace

TEST_F(AppStringTable, SaveWithoutLoadListsHeaderThenKeysWithLastTexts)
{
    CAppStringTable table;
    EXPECT_EQ(table.GetString(169, u"IDS_TRANSLATIONFILESMASK"), kMask);
    EXPECT_EQ(table.GetStringDef(u"IDD_X_BTN_OK", u"OK"), u"OK");
    // With no translation loaded the new default replaces the recorded one, so the file below
    // holds "Fine" and not "OK".
    EXPECT_EQ(table.GetStringDef(u"IDD_X_BTN_OK", u"Fine"), u"Fine") << "recorded again";
    EXPECT_EQ(table.GetString(4000000, u"IDS_NOWHERE"), u"") << "an id without a resource";
    EXPECT_EQ(table.GetStringDef(u"A_TABBED", u"a\tb\r\nc"), u"a\tb\r\nc");
    const WString path = Path("out.txt");
    ASSERT_TRUE(table.SaveToFile(path));
    // The three locale keys come first in a fixed order, then the others sorted by key, not in the
    // order they were asked for. Tab, carriage return and line feed are each written as a
    // backslash and a letter, which keeps a text on one line.
    EXPECT_EQ(SavedText(path), WString(u"LOCALE_LOCALE=English_United States.1252\r\n"
                                       u"LOCALE_LANG=9\r\n"
                                       u"LOCALE_SUBLANG=1\r\n"
                                       u"A_TABBED=a\\tb\\r\\nc\r\n"
                                       u"IDD_X_BTN_OK=Fine\r\n"
                                       u"IDS_NOWHERE=\r\n"
                                       u"IDS_TRANSLATIONFILESMASK=") +
                                   kMask + u"\r\n");

    CAppStringTable back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.GetTexts(), table.GetTexts()) << "a saved table loads back as it was";
}

TEST_F(AppStringTable, LoadedFileEdgeCases)
{
    // The texts are plain pointers, so they end at their first NUL; input with NULs inside is
    // covered by OddFilesLoadWithoutHarm.
    struct Case
    {
        const char* name;
        const char16_t* file;
        const char16_t* key;
        const char16_t* text;
        const char16_t* comment;
    };
    // Keys are stored in upper case, so "key=v" is found as KEY. Equals signs before the key are
    // skipped and the next one splits the line: "==KEY=v" gives KEY and "v", while "A=b=c" gives A
    // and "b=c". Comment lines are gathered until a key takes them, joined by bare line feeds, and
    // a blank line counts only once a comment has begun.
    const Case cases[] = {
        {"escaped line break", u"K=one\\ntwo\r\n", u"K", u"one\ntwo", u""},
        {"backslash is not escaped", u"PATH=C:\\new\\tab\r\n", u"PATH", u"C:\new\tab", u""},
        {"value holding =", u"A=b=c\r\n", u"A", u"b=c", u""},
        {"comment block with a blank line", u"# one\r\n\r\n# two\r\nKEY=v\r\n", u"KEY", u"v",
         u"# one\n\n# two"},
        {"blank lines before the first comment vanish", u"\r\n  \r\n# c\r\nK=v\r\n", u"K", u"v",
         u"# c"},
        {"lower-case key", u"key=v\r\n", u"KEY", u"v", u""},
        {"leading =", u"==KEY=v\r\n", u"KEY", u"v", u""},
        {"line without =", u"lonely\r\n", u"LONELY", u"", u""},
        {"blanks around key and value", u"  K \t=  v w  \r\n", u"K", u"v w", u""},
        {"later value wins, first comment stays", u"# a\r\nK=1\r\n# b\r\nK=2\r\n", u"K", u"2",
         u"# a"},
        {"header keys replace the defaults", u"LOCALE_LANG=25\r\n", u"LOCALE_LANG", u"25", u""},
        {"defaults stay when absent", u"K=v\r\n", u"LOCALE_LOCALE", u"English_United States.1252",
         u""},
        {"last line without line end", u"K=v", u"K", u"v", u""},
    };
    for (const auto& c : cases)
    {
        const WString path = Path("case.txt");
        WriteBytes(path, Utf16File(c.file));
        // A new table for each row, so that keys and comments of one row cannot answer for the
        // next.
        CAppStringTable table;
        ASSERT_TRUE(table.LoadFromFile(path)) << c.name;
        EXPECT_TRUE(table.IsLoaded()) << c.name;
        EXPECT_EQ(table.GetStoredString(c.key), c.text) << c.name;
        EXPECT_EQ(table.GetComment(c.key), c.comment) << c.name;
    }
}

TEST_F(AppStringTable, CommentsAreWrittenBackBeforeTheirKeys)
{
    const WString in = Path("in.txt");
    WriteBytes(in, Utf16File(u"# one\r\n\r\n# two\r\nKEY=v\r\n# dropped at the end\r\n"));
    CAppStringTable table;
    ASSERT_TRUE(table.LoadFromFile(in));
    const WString out = Path("out.txt");
    ASSERT_TRUE(table.SaveToFile(out));
    // Inside the comment block the line ends are the bare line feeds it was stored with; the
    // carriage return comes back only after the whole block. The last comment had no key after it,
    // so it has no place in the output.
    EXPECT_EQ(SavedText(out), u"LOCALE_LOCALE=English_United States.1252\r\n"
                              u"LOCALE_LANG=9\r\n"
                              u"LOCALE_SUBLANG=1\r\n"
                              u"# one\n\n# two\r\n"
                              u"KEY=v\r\n");
}

TEST_F(AppStringTable, EightBitFilesLoadInTheAnsiCodePage)
{
    const WString path = Path("ansi.txt");
    // Without the FF FE mark the bytes are taken as 8-bit text. 0xE9 is é in code page 1252, which
    // this test counts on being the current one.
    WriteBytes(path, "k=caf\xE9\r\n");
    CAppStringTable table;
    ASSERT_TRUE(table.LoadFromFile(path));
    EXPECT_EQ(table.GetStoredString(u"K"), u"caf\u00E9");
}

TEST_F(AppStringTable, RecordingRulesWithAndWithoutTranslation)
{
    CAppStringTable table;
    // Without a translation every call reads the resource or the default
    // again and records it.
    table.SetStoredString(u"IDS_TRANSLATIONFILESMASK", u"edited");
    // The resource wins over the text stored by hand and overwrites it, as the next line shows.
    EXPECT_EQ(table.GetString(169, u"IDS_TRANSLATIONFILESMASK"), kMask);
    EXPECT_EQ(table.GetStoredString(u"IDS_TRANSLATIONFILESMASK"), kMask);

    const WString path = Path("tr.txt");
    WriteBytes(path, Utf16File(u"IDS_TRANSLATIONFILESMASK=Переводы|*.txt||\r\nIDD_D_BTN_OK=\r\n"));
    ASSERT_TRUE(table.LoadFromFile(path));
    // With a translation its texts answer, even empty ones, and stay.
    EXPECT_EQ(table.GetString(169, u"IDS_TRANSLATIONFILESMASK"), u"Переводы|*.txt||");
    EXPECT_EQ(table.GetStringDef(u"IDD_D_BTN_OK", u"OK"), u"");
    // Keys the file lacks are recorded from the resource or the default on
    // first use and keep that text.
    EXPECT_EQ(table.GetString(168, u"IDS_CONFIGFILESMASK"),
              u"Config files (*.ini)|*.ini|All Files (*.*)|*.*||");
    EXPECT_EQ(table.GetStringDef(u"IDD_D_BTN_CANCEL", u"Cancel"), u"Cancel");
    // The first default was recorded and now counts as stored text, so "Other" is ignored. Without
    // a translation the same pair of calls would give "Other".
    EXPECT_EQ(table.GetStringDef(u"IDD_D_BTN_CANCEL", u"Other"), u"Cancel");
    // Even this read changes the table: the key appears in the file saved below.
    EXPECT_EQ(table.GetStoredString(u"IDD_NEVER"), u"") << "a stored lookup records the key empty";

    const WString saved = Path("saved.txt");
    ASSERT_TRUE(table.SaveToFile(saved));
    const WString text = SavedText(saved);
    // The line ends on both sides make the search match a whole line, so a longer key or a part of
    // another value cannot satisfy it.
    EXPECT_NE(
        text.find(u"\r\nIDS_CONFIGFILESMASK=Config files (*.ini)|*.ini|All Files (*.*)|*.*||\r\n"),
        WString::npos);
    EXPECT_NE(text.find(u"\r\nIDD_D_BTN_CANCEL=Cancel\r\n"), WString::npos);
    EXPECT_NE(text.find(u"\r\nIDD_NEVER=\r\n"), WString::npos);

    table.ResetToDefaults();
    EXPECT_FALSE(table.IsLoaded());
    // After the reset the resource answers again, where the translation did before.
    EXPECT_EQ(table.GetString(169, u"IDS_TRANSLATIONFILESMASK"), kMask);
}

TEST_F(AppStringTable, MissingFileKeepsTableAndState)
{
    // Both states matter: a failed load must neither mark an unloaded table as loaded nor drop a
    // translation that is in use.
    for (bool loaded : {false, true})
    {
        CAppStringTable table;
        if (loaded)
        {
            const WString path = Path("have.txt");
            WriteBytes(path, Utf16File(u"K=v\r\n"));
            ASSERT_TRUE(table.LoadFromFile(path));
        }
        // Adds a key that came from a lookup and not from a file, so the comparison covers
        // recorded texts too.
        table.GetStringDef(u"SEEN", u"seen");
        // A copy, not a reference; otherwise the table would be compared with itself.
        const auto before = table.GetTexts();
        EXPECT_FALSE(table.LoadFromFile(Path("missing.txt")));
        EXPECT_FALSE(table.LoadFromFile(Utf8ToWide(::testing::TempDir()))) << "a folder";
        EXPECT_EQ(table.IsLoaded(), loaded);
        EXPECT_EQ(table.GetTexts(), before);
    }
}

TEST_F(AppStringTable, FailedSaveKeepsTheOldFile)
{
    CAppStringTable table;
    table.GetStringDef(u"NEW", u"new");
    const WString path = Path("keep.txt");
    const std::string old = Utf16File(u"OLD=old\r\n");
    // Fails once while the new contents are written and once when the file is renamed. The old
    // bytes must survive either way.
    for (FileOp op : {FileOp::Write, FileOp::Rename})
    {
        WriteBytes(path, old);
        {
            // Returning 0 lets the other file operations go through, so the save gets as far as
            // the chosen one. The fault ends with this block and does not touch the last save of
            // the test.
            ScopedFileFault fault([op](FileOp o, std::string_view)
                                  { return o == op ? ENOSPC : 0; });
            EXPECT_FALSE(table.SaveToFile(path)) << FileOpName(op);
        }
        EXPECT_EQ(Bytes(path), old) << FileOpName(op);
    }
    EXPECT_FALSE(table.SaveToFile(Path("no/such/folder.txt")));
    // The same table saves now, so the failed attempts cost it no texts.
    ASSERT_TRUE(table.SaveToFile(path));
    EXPECT_NE(SavedText(path).find(u"NEW=new"), WString::npos);
}

TEST_F(AppStringTable, OddFilesLoadWithoutHarm)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const std::string longLine = "K=" + std::string(1 << 20, 'x') + "\r\n";
    // The explicit lengths 13 and 9 are needed because those literals hold NULs, where a plain
    // pointer would end the text. The odd-length row has 2 + 16 + 1 = 19 bytes, which leaves half
    // a unit at the end.
    const Case cases[] = {
        {"odd-length UTF-16", Utf16File(u"K=v\r\nL=w") + "\x41"},
        {"lone byte-order mark", "\xFF\xFE"},
        {"empty file", ""},
        {"NULs", Utf16File(WString(u"K=a\0b\r\n\0\0=\0\r\n", 13))},
        {"1 MB line", longLine},
        {"junk", std::string("\x00\xFF\x10\x80\xFE\x0A\x0D\x3D\x3D", 9)},
        {"CR-only line ends", Utf16File(u"A=1\rB=2\rC=3\r")},
    };
    for (const auto& c : cases)
    {
        const WString path = Path("odd.txt");
        WriteBytes(path, c.bytes);
        CAppStringTable table;
        EXPECT_TRUE(table.LoadFromFile(path)) << c.name;
        EXPECT_TRUE(table.IsLoaded()) << c.name;
        // None of these files sets LOCALE_LANG, so the default has to remain.
        EXPECT_EQ(table.GetLangId(), 9u) << c.name;
        EXPECT_TRUE(table.SaveToFile(Path("odd_out.txt"))) << c.name;
    }
    CAppStringTable table;
    WriteBytes(Path("cr.txt"), Utf16File(u"A=1\rB=2\r"));
    ASSERT_TRUE(table.LoadFromFile(Path("cr.txt")));
    // A carriage return alone does not end a line. The one between the pairs stays in A's value,
    // while the one at the end is trimmed, and no key B comes into being.
    EXPECT_EQ(table.GetStoredString(u"A"), u"1\rB=2") << "one line up to the only line feed";
    WriteBytes(Path("long.txt"), longLine);
    ASSERT_TRUE(table.LoadFromFile(Path("long.txt")));
    // 1 << 20 is 1048576 characters: the long line is not cut.
    EXPECT_EQ(table.GetStoredString(u"K").size(), size_t(1) << 20);
}

TEST_F(AppStringTable, LanguageIdsOfTheLocaleKeys)
{
    CAppStringTable table;
    EXPECT_EQ(table.GetLangId(), 9u);
    EXPECT_EQ(table.GetSubLangId(), 1u);
    table.SetStoredString(u"LOCALE_LANG", u"none");
    table.SetStoredString(u"LOCALE_SUBLANG", u"");
    // A text that is no number and an empty one give the same value, with all 32 bits set.
    EXPECT_EQ(table.GetLangId(), 0xFFFFFFFFu);
    EXPECT_EQ(table.GetSubLangId(), 0xFFFFFFFFu);
}

TEST_F(AppStringTable, ProgramLocaleSetsKeysResourcesAndCodePage)
{
    // The locale call writes to the shared table, so this test cannot use one of its own.
    CAppStringTable& table = CAppStringTable::GetInstance();
    // The id packs two numbers: 1049 is 0x419, whose low ten bits are 0x19 = 25 for the language,
    // with 1 above them for the sublanguage. In the same way 1033 is 0x409 and gives 9 and 1.
    ASSERT_TRUE(SetProgramLocale(1049, u"Russian"));
    EXPECT_EQ(table.GetStoredString(u"LOCALE_LOCALE"), u"Russian");
    EXPECT_EQ(table.GetStoredString(u"LOCALE_LANG"), u"25");
    EXPECT_EQ(table.GetStoredString(u"LOCALE_SUBLANG"), u"1");
    EXPECT_EQ(table.GetLangId(), 0x19u);
    EXPECT_EQ(GetAnsiCodePage(), 1251u);
    EXPECT_EQ(table.GetString(1054, u"IDS_EXPLORER_TREE_FOLDER_LIST"), u"Список папок");
    // This text answers in English under the Russian locale too.
    EXPECT_EQ(table.GetString(133, u"IDS_EXISTREPLACE"), u" exist. Replace?");

    // Besides checking the way back, this restores code page 1252 for tests that run later in the
    // same process.
    ASSERT_TRUE(SetProgramLocale(1033, u"English_United States.1252"));
    EXPECT_EQ(table.GetStoredString(u"LOCALE_LANG"), u"9");
    EXPECT_EQ(table.GetStoredString(u"LOCALE_SUBLANG"), u"1");
    EXPECT_EQ(GetAnsiCodePage(), 1252u);
    EXPECT_EQ(table.GetString(1054, u"IDS_EXPLORER_TREE_FOLDER_LIST"), u"Folder List");
    table.ResetToDefaults();
}

// A job thread asks for a text while the UI thread records keys.
TEST_F(AppStringTable, ConcurrentLookupsWhileKeysAreRecorded)
{
    CAppStringTable table;
    std::atomic<bool> stop{false};
    std::atomic<int> lookups{0};
    std::thread worker(
        [&]
        {
            while (!stop.load())
            {
                EXPECT_EQ(table.GetString(210, u"IDS_SMALL"), u"Small");
                ++lookups;
            }
        });
    for (int i = 0; i < 5000; ++i)
        table.GetStringDef(u"IDD_KEY_" + Utf8ToWide(std::to_string(i)), u"text");
    // Makes sure the worker has really run. If it started late it could see the stop flag before
    // its first lookup, and IDS_SMALL would be missing from the count below.
    while (lookups.load() < 100)
        std::this_thread::yield();
    stop = true;
    worker.join();
    // Three locale keys, 5000 recorded ones and IDS_SMALL, which stays one entry however often it
    // was asked for. The worker has been joined, so nothing changes the table during the count.
    EXPECT_EQ(table.GetTexts().size(), 3u + 5000u + 1u);
}

TEST_F(AppStringTable, ColumnTitlesComeFromTheLoadedTranslationAndKeepUserTitles)
{
    CAppStringTable& table = CAppStringTable::GetInstance();
    const WString path = Path("columns.txt");
    WriteBytes(path, Utf16File(u"IDS_COL_A=Имя\r\nIDS_COL_B=Размер\r\n"));
    ASSERT_TRUE(table.LoadFromFile(path));

    // Column 304 has no title and takes the translated one. Column 305 already has one, so its
    // translation in the file is passed over.
    ColumnMap columns;
    columns[304].m_nId = 304;
    columns[304].m_strKey = u"IDS_COL_A";
    columns[305].m_nId = 305;
    columns[305].m_strKey = u"IDS_COL_B";
    columns[305].m_strTitle = u"Bytes"; // set by the user
    CDataDisplay4Shell model(columns, {});
    model.LoadColumnTitles(GetAppString);
    EXPECT_EQ(model.GetColumnInfo(304).m_strTitle, u"Имя");
    EXPECT_EQ(model.GetColumnInfo(305).m_strTitle, u"Bytes");
    // The translation sits in the shared instance and would otherwise answer in later tests.
    table.ResetToDefaults();
}
