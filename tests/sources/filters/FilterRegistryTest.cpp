// The filter registry file: its syntax, the tables it gives and the trust
// rule for the file.
#include "base/LogManager.h"
#include "platform/Utf8.h"
#include "sources/filters/RegistryFile.h"
#include "sources/filters/TextFilterImplementations.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
const std::string kHandler = "{11111111-2222-3333-4444-555555555555}";
const std::string kFilter = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
// The subkey under a handler's PersistentAddinsRegistered whose value names the filter class.
const std::string kAddin = "{89BCB740-6119-101A-BCB7-00DD010655AF}";

// The value goes in raw after "@=", so a caller can pass a quoted string, a dword or nothing at
// all. The blank line at the end lets sections be joined with +.
std::string Section(const std::string& key, const std::string& value)
{
    return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\" + key + "]\n@=" + value + "\n\n";
}

// Adds the outer quotes only. Backslashes and quotes inside the text must already be escaped as
// the registry syntax wants them.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// A complete declaration: the extension's handler, the handler's filter
// add-in, the filter's name and library.
std::string Declare(const std::string& ext, const std::string& handler, const std::string& filter,
                    const std::string& name, const std::string& library)
{
    // The four sections form a chain: the extension names the handler, the handler's add-in key
    // names the filter, and the filter's class key and its InProcServer32 subkey give the name and
    // the library. Tests break the chain by leaving out or replacing one link.
    return Section("." + ext + "\\PersistentHandler", Quoted(handler)) +
           Section("CLSID\\" + handler + "\\PersistentAddinsRegistered\\" + kAddin,
                   Quoted(filter)) +
           Section("CLSID\\" + filter, Quoted(name)) +
           Section("CLSID\\" + filter + "\\InProcServer32", Quoted(library));
}

// Parses from memory, so folder and file permissions play no part here; the constructor that takes
// a path is tested for those at the end.
TextFilterImplementations Read(const std::string& text)
{
    RegistryFile file;
    file.Parse(text);
    TextFilterImplementations tables;
    tables.ReadRegistry(file);
    return tables;
}

WString W(const std::string& s)
{
    return Utf8ToWide(s);
}

// Collects log lines with their levels for as long as it lives. The LogManager is a process-wide
// singleton given a raw pointer to this object, so the destructor must take it out again before
// the object goes.
class LevelCatcher : public ILogPublisher
{
public:
    LevelCatcher() { LogManager::GetInstance().AddPublisher(u"LevelCatcher", this); }
    ~LevelCatcher() { LogManager::GetInstance().RemovePublisher(u"LevelCatcher"); }
    void Publish(const WString& line, int level) override
    {
        m_lines.emplace_back(WideToUtf8(line), level);
    }
    std::vector<std::pair<std::string, int>> m_lines;
};
} // namespace

TEST(FilterRegistryTest, DeclaredFilterGivesBothTablesAndLogsIt)
{
    // Must exist before Read, as the line looked for below is logged while the tables are built.
    LevelCatcher log;
    // The header ends its lines with CR LF and the sections end theirs with LF alone; both endings
    // have to be accepted in one text.
    const auto tables =
        Read("Windows Registry Editor Version 5.00\r\n\r\n" +
             Declare("zzq", kHandler, kFilter, "Test Filter", "/opt/filters/libtest.so"));
    // The fatal checks come first because at() throws on a missing key, which would hide the
    // plainer message.
    ASSERT_EQ(tables.m_mapExtensions.size(), 1u);
    EXPECT_EQ(tables.m_mapExtensions.at(u"zzq"), W(kFilter));
    ASSERT_EQ(tables.m_mapHandlers.count(W(kFilter)), 1u);
    EXPECT_EQ(tables.m_mapHandlers.at(W(kFilter)).m_strName, u"Test Filter");
    EXPECT_EQ(tables.m_mapHandlers.at(W(kFilter)).m_strPath, u"/opt/filters/libtest.so");
    // The line is the class id, the name and the library with spaces between, at level 1.
    const std::pair<std::string, int> line{kFilter + " Test Filter /opt/filters/libtest.so", 1};
    // Other lines may be logged as well, so the expected one is searched for and not compared by
    // position.
    EXPECT_NE(std::find(log.m_lines.begin(), log.m_lines.end(), line), log.m_lines.end());
}

TEST(FilterRegistryTest, EdgeCasesOfTheTables)
{
    const std::string other = "{BBBBBBBB-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
    const std::string otherHandler = "{22222222-2222-3333-4444-555555555555}";
    const std::string viaClass = "{33333333-2222-3333-4444-555555555555}";
    // For "cls" the way is longer: .cls\CLSID gives viaClass, that class's PersistentHandler gives
    // otherHandler, and its add-in key gives the filter.
    const auto tables = Read(
        // An extension without a handler.
        Section(".bare", Quoted("bare.file")) +
        // Two extensions on one class.
        Declare("one", kHandler, kFilter, "Shared", "/lib/a.so") +
        Section(".two\\PersistentHandler", Quoted(kHandler)) +
        // A handler reached only through the extension's class.
        Section(".cls\\CLSID", Quoted(viaClass)) +
        Section("CLSID\\" + viaClass + "\\PersistentHandler", Quoted(otherHandler)) +
        Section("CLSID\\" + otherHandler + "\\PersistentAddinsRegistered\\" + kAddin,
                Quoted(other)) +
        Section("CLSID\\" + other, Quoted("")) +
        Section("CLSID\\" + other + "\\InProcServer32", Quoted("/lib/b.so")));
    // An extension without a filter stays in the table with an empty class, so "known but without
    // a filter" differs from "absent".
    EXPECT_EQ(tables.m_mapExtensions.at(u"bare"), u"");
    EXPECT_EQ(tables.m_mapExtensions.at(u"one"), W(kFilter));
    EXPECT_EQ(tables.m_mapExtensions.at(u"two"), W(kFilter));
    EXPECT_EQ(tables.m_mapExtensions.at(u"cls"), W(other));
    // Three extensions have a filter, yet two of them share kFilter, so there are two handlers.
    EXPECT_EQ(tables.m_mapHandlers.size(), 2u);
    // A class key with an empty name keeps it; one without a name gets
    // "(No Name)".
    EXPECT_EQ(tables.m_mapHandlers.at(W(other)).m_strName, u"");
    // There is no section for the class key itself, just for its InProcServer32 subkey, so no name
    // is ever given.
    const auto unnamed = Read(
        Section(".x\\PersistentHandler", Quoted(kHandler)) +
        Section("CLSID\\" + kHandler + "\\PersistentAddinsRegistered\\" + kAddin, Quoted(kFilter)) +
        Section("CLSID\\" + kFilter + "\\InProcServer32", Quoted("/l.so")));
    EXPECT_EQ(unnamed.m_mapHandlers.at(W(kFilter)).m_strName, u"(No Name)");
}

// Each key that does not give a usable value is skipped; the rest reads.
TEST(FilterRegistryTest, BadRegistryFiles)
{
    const std::string good = Declare("good", kHandler, kFilter, "Good", "/lib/good.so");
    const std::string other = "{CCCCCCCC-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
    struct Case
    {
        const char* what;
        std::string text;
        // Compared in the order the extension table iterates, so the pairs of a row are listed
        // alphabetically.
        std::vector<std::pair<std::u16string, std::u16string>> extensions;
    };
    std::string garbage;
    // 7919 is odd, so i * 7919 takes all 256 low bytes in each run of 256 steps. The garbage thus
    // holds quotes, brackets, line ends and zero bytes, and is the same in each run of the test.
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(char((i * 7919) & 0xFF));
    // 1,048,576 characters, used both as whole lines and as a value.
    const std::string longLine(1 << 20, 'x');
    // The little-endian mark, then a zero byte after each character. That is valid UTF-16 only
    // because the text of good is plain ASCII.
    std::string utf16 = "\xFF\xFE";
    for (char c : good)
        utf16 += std::string{c, '\0'};
    // Most rows put a broken declaration next to the good one, to show that the damage stays with
    // its own key. A broken link still leaves the extension listed, with an empty class; a key in
    // another hive or with a leading minus adds nothing. Class ids are not checked for their form:
    // "{also-not" comes back as written.
    const Case cases[] = {
        {"missing value",
         Section(".nov\\PersistentHandler", "") + good,
         {{u"good", W(kFilter)}, {u"nov", u""}}},
        {"not a string",
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.dw\\PersistentHandler]\n@=dword:00000001\n" +
             good,
         {{u"dw", u""}, {u"good", W(kFilter)}}},
        {"no library",
         Section(".nolib\\PersistentHandler", Quoted(kHandler)) +
             Section("CLSID\\" + kHandler + "\\PersistentAddinsRegistered\\" + kAddin,
                     Quoted(other)) +
             Section("CLSID\\" + other, Quoted("No Library")),
         {{u"nolib", u""}}},
        {"unparseable class id kept as text",
         Declare("odd", "{not-an-id", "{also-not", "Odd", "/lib/odd.so"),
         {{u"odd", u"{also-not"}}},
        {"duplicate keys: the last value",
         Section(".dup\\PersistentHandler", Quoted("{x}")) + good +
             Section(".dup\\PersistentHandler", Quoted(kHandler)),
         {{u"dup", W(kFilter)}, {u"good", W(kFilter)}}},
        {"sections in any order",
         Section("CLSID\\" + kFilter + "\\InProcServer32", Quoted("/lib/good.so")) +
             Section("CLSID\\" + kFilter, Quoted("Good")) +
             Section("CLSID\\" + kHandler + "\\PersistentAddinsRegistered\\" + kAddin,
                     Quoted(kFilter)) +
             Section(".good\\PersistentHandler", Quoted(kHandler)),
         {{u"good", W(kFilter)}}},
        {"1 MB lines",
         longLine + "\n[" + longLine + "]\n@=\"" + longLine + "\"\n" + good,
         {{u"good", W(kFilter)}}},
        {"a value too long to read",
         Section(".big\\PersistentHandler", Quoted(longLine)) + good,
         {{u"big", u""}, {u"good", W(kFilter)}}},
        {"binary garbage", garbage + "\n" + good + garbage, {{u"good", W(kFilter)}}},
        {"UTF-16 with its mark", utf16, {{u"good", W(kFilter)}}},
        {"another hive and a removed key",
         "[HKEY_CURRENT_USER\\Software\\Classes\\.hk\\PersistentHandler]\n@=\"" + kHandler +
             "\"\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.rm\\PersistentHandler]\n@=\"" +
             kHandler + "\"\n",
         {}},
        {"escapes and keys in another case",
         Section(".esc\\persistenthandler", Quoted(kHandler)) +
             Section("clsid\\" + kHandler + "\\PersistentAddinsRegistered\\" + kAddin,
                     Quoted(kFilter)) +
             Section("CLSID\\" + kFilter, Quoted("A \\\"quoted\\\" name")) +
             Section("CLSID\\" + kFilter + "\\InProcServer32", Quoted("/lib/x\\\\y.so")),
         {{u"esc", W(kFilter)}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto tables = Read(c.text);
        // Copied into a vector of pairs so that a failure prints both lists in full.
        std::vector<std::pair<std::u16string, std::u16string>> got(tables.m_mapExtensions.begin(),
                                                                   tables.m_mapExtensions.end());
        EXPECT_EQ(got, c.extensions);
    }
    // Index 11 is the row on escapes, the last one; a row put in before it would shift the index.
    const auto escaped = Read(cases[11].text);
    EXPECT_EQ(escaped.m_mapHandlers.at(W(kFilter)).m_strName, u"A \"quoted\" name");
    // The C++ literal holds four backslashes, the file text two, and the value read one. The
    // quotes in the name lose their backslashes in the same way.
    EXPECT_EQ(escaped.m_mapHandlers.at(W(kFilter)).m_strPath, u"/lib/x\\y.so");
    // Bytes that are not UTF-8 round-trip into the library path.
    const auto latin = Read(Declare("lat", kHandler, kFilter, "L", "/lib/caf\xE9.so"));
    // E9 followed by a dot is no UTF-8 sequence. File names on Linux are plain bytes, so the path
    // must come back unchanged or the library could not be found.
    EXPECT_EQ(WideToUtf8(latin.m_mapHandlers.at(W(kFilter)).m_strPath), "/lib/caf\xE9.so");
}

// The file is read only from a folder and a file no one else may change.
TEST(FilterRegistryTest, FileIsReadOnlyWhenTrusted)
{
    // The same valid text goes into each folder, so an empty table can only come from the refusal
    // and not from the syntax.
    TempTree tree;
    const std::string text = Declare("zzq", kHandler, kFilter, "T", "/lib/t.so");
    struct Case
    {
        const char* what;
        mode_t folder;
        mode_t file;
        bool read;
    };
    // Being readable by others does no harm; a write bit for the group or for all, on the file or
    // on its folder, is enough to refuse. The order matters, since the links below use the folders
    // by number.
    const Case cases[] = {
        {"private", 0700, 0600, true},
        {"readable by all", 0755, 0644, true},
        {"file writable by the group", 0755, 0664, false},
        {"file writable by all", 0755, 0646, false},
        {"folder writable by all", 0777, 0644, false},
        {"folder writable by the group", 0775, 0644, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Gives f0 to f5 in the order of the rows: f0 private, f1 readable by all, f2 with a
        // group-writable file, f4 with a folder writable by all.
        const std::string folder = "f" + std::to_string(n++);
        tree.Folder(folder, c.folder);
        tree.File(folder + "/Filters.reg", text, c.file);
        // A refused file leaves the tables empty and raises nothing, the same outcome as for a
        // missing one.
        const TextFilterImplementations tables(W(tree.Path(folder + "/Filters.reg")));
        EXPECT_EQ(tables.m_mapExtensions.size(), c.read ? 1u : 0u);
    }
    EXPECT_TRUE(
        TextFilterImplementations(W(tree.Path("none/Filters.reg"))).m_mapExtensions.empty());
    // A link reads when both its own folder and the file it names pass.
    tree.Link("f0/link.reg", tree.Path("f1/Filters.reg"));
    EXPECT_EQ(TextFilterImplementations(W(tree.Path("f0/link.reg"))).m_mapExtensions.size(), 1u);
    // Here the target passes but the link lies in f4, where anyone could replace it.
    tree.Link("f4/link.reg", tree.Path("f1/Filters.reg"));
    EXPECT_TRUE(TextFilterImplementations(W(tree.Path("f4/link.reg"))).m_mapExtensions.empty());
    // The reverse: the link's folder f0 passes, but the file it names in f2 is writable by the
    // group.
    tree.Link("f0/bad.reg", tree.Path("f2/Filters.reg"));
    EXPECT_TRUE(TextFilterImplementations(W(tree.Path("f0/bad.reg"))).m_mapExtensions.empty());
}
