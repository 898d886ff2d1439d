/*
 * Checks the project file and the object that holds its lists. File tests write a text into a
 * temporary tree, read it into three lists (index files, folders, class files) and compare
 * entries, order and log lines. The existence check gets the closest look: a table of awkward
 * paths is first judged entry by entry, then the same entries are read as one project, small and
 * large, and both answers must agree. The remaining tests cover SearchProject in memory: adding,
 * comparing, naming and loading.
 */
#include "app/core/SearchProject.h"

#include "base/ErrorPrompt.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "kestrin/classify/ClassesInfo.h"
#include "kestrin/classify/Classifier.h"
#include "platform/FileFaults.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>

namespace
{
using Lists = std::vector<WString>;

// Collects log lines for as long as the object lives, so it has to be created before the read
// whose messages are to be counted.
class LogLines : public ILogPublisher
{
public:
    LogLines() { LogManager::GetInstance().AddPublisher(u"ProjectTest", this); }
    ~LogLines() { LogManager::GetInstance().RemovePublisher(u"ProjectTest"); }
    // Takes no lock, so lines have to arrive one at a time even when the entries themselves are
    // checked on several threads.
    void Publish(const WString& line, int) override { lines.push_back(line); }
    std::vector<WString> lines;
};

class ProjectFile : public ::testing::Test
{
protected:
    WString W(const std::string& rel) const { return Utf8ToWide(m_tree.Path(rel)); }
    std::string Bytes(const std::string& rel) const
    {
        std::ifstream in(m_tree.Path(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Puts a stale entry in the index list first, so a read that appends instead of replacing
    // shows up. A failed ASSERT_TRUE leaves only this helper, and the calling test goes on.
    void Read(const std::string& rel, bool check)
    {
        m_index = {u"stale"};
        m_folders.clear();
        m_classes.clear();
        ASSERT_TRUE(ReadProjectFile(W(rel), m_index, m_folders, m_classes, check));
    }

    TempTree m_tree;
    Lists m_index, m_folders, m_classes;
};

TEST_F(ProjectFile, WritesAllThreeSectionsWithCrLf)
{
    // Sections without entries still get their header line.
    ASSERT_TRUE(WriteProjectFile(W("a.prj"), {}, {u"/data/docs"}, {}));
    EXPECT_EQ(Bytes("a.prj"), "# Indexes:\r\n# Folders:\r\n/data/docs\r\n# Classificators:\r\n");
    // An address keeps no password in the file, which its owner alone reads.
    ASSERT_TRUE(WriteProjectFile(W("b.prj"), {}, {u"smb://u:pw@srv/share"}, {}));
    EXPECT_EQ(Bytes("b.prj"),
              "# Indexes:\r\n# Folders:\r\nsmb://u@srv/share\r\n# Classificators:\r\n");
    // No bit for group or others may be set.
    EXPECT_EQ(m_tree.Mode("b.prj") & 077, 0u);
}

TEST_F(ProjectFile, SectionRulesAsTable)
{
    struct Case
    {
        const char* name;
        std::string text;
        Lists index, folders, classes;
    };
    // Entries go to the index list until a header names another section, and a header that names
    // none leaves the current list in place. The junk text is given with its length, 11, because
    // it holds a NUL that would otherwise end it.
    const Case cases[] = {
        {"paths before any section go to the index files",
         "/a.idx\n/b.idx\n",
         {u"/a.idx", u"/b.idx"},
         {},
         {}},
        {"a section found by a word inside it", "# My Folders\n/x\n", {}, {u"/x"}, {}},
        {"indexes tested before classificators",
         "# classificators and indexes\n/i\n",
         {u"/i"},
         {},
         {}},
        {"a section without a word keeps the list",
         "# Folders:\n/f\n# notes\n/g\n",
         {},
         {u"/f", u"/g"},
         {}},
        {"trimmed, CR dropped, blank lines skipped",
         "# Classificators:\r\n  /c.cls \r\n\r\n   \n",
         {},
         {},
         {u"/c.cls"}},
        {"duplicates and order kept", "# Folders:\n/b\n/a\n/b\n", {}, {u"/b", u"/a", u"/b"}, {}},
        {"no sections and junk",
         std::string("\x01\x02 junk\0zz\n", 11),
         {WString(u"\x01\x02 junk") + WChar(0) + u"zz"},
         {},
         {}},
        {"an overlong line is dropped",
         "# Folders:\n" + std::string(200000, 'x') + "\n/ok\n",
         {},
         {u"/ok"},
         {}},
        {"bytes above 0x7F are one character each",
         "# Folders:\n/caf\xE9\n",
         {},
         {u"/caf\u00E9"},
         {}},
        {"a UTF-8 mark switches to UTF-8",
         "\xEF\xBB\xBF# Folders:\n/\xD0\xB4\n",
         {},
         {u"/\u0434"},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_tree.File("t.prj", c.text);
        // Without the existence check, as the paths in the table are made up and would be dropped.
        Read("t.prj", false);
        EXPECT_EQ(m_index, c.index);
        EXPECT_EQ(m_folders, c.folders);
        EXPECT_EQ(m_classes, c.classes);
    }
}

TEST_F(ProjectFile, ExistenceCheckKeepsTrailingSeparatorAndNetworkPaths)
{
    m_tree.Folder("docs");
    const std::string docs = m_tree.Path("docs");
    m_tree.File("t.prj",
                "# Folders:\n" + docs + "/\n" + m_tree.Path("gone") + "\nsmb://server/share\n");
    LogLines log;
    // Of the three entries only the missing one is dropped and logged. The share is kept, and the
    // folder stays in the list with its slash as written.
    Read("t.prj", true);
    // The separator is dropped for the test only.
    EXPECT_EQ(m_folders, (Lists{Utf8ToWide(docs + "/"), u"smb://server/share"}));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              u"The file with name " + W("gone") + u" doesn't exist. Varkel ignores it.");
}

// What the reader answered for each entry before the whole list was checked
// at once: the entry on its own, a trailing separator dropped.
bool CheckedAlone(const WString& entry)
{
    WString probe = entry;
    // At most one separator goes. "note.txt/" becomes the file and is found, while "note.txt//"
    // still ends in a slash, which a plain file does not allow. "/" becomes empty and counts as
    // missing.
    if (!probe.empty() && (probe.back() == u'/' || probe.back() == u'\\'))
        probe.pop_back();
    return IsNetworkPath(probe) || PathExists(probe);
}

// The expected answer travels with the entry, so one table serves both the single checks and the
// checks of whole projects.
struct ListedCase
{
    const char* name;
    std::string entry; // relative entries are made absolute in the tree
    bool kept;
};

// Entries of every kind a project may list; the fixture below makes what
// they name.
std::vector<ListedCase> ListedCases(const TempTree& tree, const std::string& group)
{
    const std::string g = tree.Path(group) + "/";
    std::string deep = g + "deep";
    // Each piece adds 201 characters, a slash and 200 letters, until the path is at least 200 past
    // PATH_MAX. MakeListedFixture counts the same way from the same start, so both arrive at the
    // same folder; change the two together.
    while (deep.size() < PATH_MAX + 200)
        deep += "/" + std::string(200, 'd');
    // The entry with a NUL is built with its length, 6, to keep the part after the NUL. Entries
    // that do not start with the group's folder give the same answer whether or not the fixture
    // was made.
    return {
        {"a folder", g + "docs", true},
        {"a folder with a separator", g + "docs/", true},
        {"a folder with a backslash", g + "docs\\", true},
        {"two separators", g + "docs//", true},
        {"a file", g + "note.txt", true},
        {"a file with a separator", g + "note.txt/", true},
        {"a file with two separators", g + "note.txt//", false},
        {"missing", g + "gone", false},
        {"missing folder above", g + "gone/docs", false},
        {"a file above", g + "note.txt/x", false},
        {"a link to a folder", g + "link", true},
        {"a dangling link (the link itself is there)", g + "dangling", true},
        {"through a link", g + "link/inner", true},
        {"up a level", g + "docs/..", true},
        {"this level", g + "docs/.", true},
        {"a stream of a file", g + "note.txt:tag", true},
        {"a missing stream", g + "note.txt:none", false},
        {"longer than one call takes", deep, true},
        {"longer and missing", deep + "/gone", false},
        {"the root (its separator dropped, nothing is left)", "/", false},
        {"relative", "relative/gone", false},
        {"an inner NUL", g + std::string("docs\0x", 6), false},
        {"an SMB share", "smb://server/share", true},
        {"the network", "network/pc", true},
        {"an FTP address", "ftp://host/dir", false},
    };
}

// Makes what ListedCases expects to find and leaves out what it lists as missing. The group's
// names have to stay in step with that table.
void MakeListedFixture(const TempTree& tree, const std::string& group)
{
    tree.Folder(group + "/docs/inner");
    tree.File(group + "/note.txt");
    tree.Stream(group + "/note.txt", "tag", "v");
    tree.Link(group + "/link", tree.Path(group + "/docs"));
    tree.Link(group + "/dangling", tree.Path(group + "/nowhere"));
    // Made a piece at a time: one call takes no path this long.
    std::string deep = tree.Path(group) + "/deep";
    ::mkdir(deep.c_str(), 0755);
    // Handles opened with O_PATH serve only as starting points for the calls below, so each call
    // sees one name of 200 letters and never the whole path.
    const int base = ::open(deep.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int fd = base;
    size_t length = deep.size();
    while (length < PATH_MAX + 200)
    {
        const std::string part(200, 'd');
        ::mkdirat(fd, part.c_str(), 0755);
        const int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // Each handle is closed once the next level is open, so only a few are open at a time. The
        // first one is left out here and closed at the end.
        if (fd != base)
            ::close(fd);
        fd = next;
        length += 201;
    }
    if (fd != base)
        ::close(fd);
    ::close(base);
}

// Puts all entries under one header, so that the kept ones land in the folder list in the order of
// the table.
std::string ProjectText(const std::vector<std::vector<ListedCase>>& groups)
{
    std::string text = "# Folders:\n";
    for (const auto& cases : groups)
        for (const ListedCase& c : cases)
            text += c.entry + "\n";
    return text;
}

TEST_F(ProjectFile, ExistenceCheckAnswersAsEachEntryAlone)
{
    MakeListedFixture(m_tree, "g");
    const auto cases = ListedCases(m_tree, "g");
    for (const ListedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Proves the table itself first; a mismatch in the read below then points to the check of
        // the whole list.
        EXPECT_EQ(CheckedAlone(Utf8ToWide(c.entry)), c.kept);
    }
    m_tree.File("t.prj", ProjectText({cases}));
    LogLines log;
    Read("t.prj", true);
    Lists kept;
    std::vector<WString> ignored;
    // Splits the table without reordering it, so the log line at index i belongs to the ignored
    // entry at index i.
    for (const ListedCase& c : cases)
        (c.kept ? kept : ignored).push_back(Utf8ToWide(c.entry));
    EXPECT_EQ(m_folders, kept);
    ASSERT_EQ(log.lines.size(), ignored.size());
    for (size_t i = 0; i < ignored.size(); ++i)
        EXPECT_NE(log.lines[i].find(ignored[i]), WString::npos) << i;
}

TEST_F(ProjectFile, ExistenceCheckHearsTheFaultSeamForTheWholePath)
{
    // A run long enough for its folder to be listed, refused entries on
    // both sides of that point.
    std::string text = "# Folders:\n";
    Lists kept;
    for (int i = 0; i < 40; ++i)
    {
        const std::string rel = "a/f" + std::to_string(i);
        m_tree.Folder(rel);
        text += m_tree.Path(rel) + "\n";
        // These two folders exist like the others and disappear from the result only through the
        // fault set below, so 38 of 40 stay.
        if (i != 3 && i != 30)
            kept.push_back(W(rel));
    }
    const std::string refused[] = {m_tree.Path("a/f3"), m_tree.Path("a/f30")};
    // Returning 0 lets a call through. Names are compared as full paths, so a check that asked
    // with a bare name inside a folder would miss the fault and keep the entry. The array is
    // captured by reference and has to outlive the guard.
    ScopedFileFault fault(
        [&refused](FileOp op, std::string_view name)
        { return op == FileOp::Stat && (name == refused[0] || name == refused[1]) ? EACCES : 0; });
    m_tree.File("t.prj", text);
    Read("t.prj", true);
    EXPECT_EQ(m_folders, kept);
}

// A big project is checked on several threads: the answers must still be
// each entry's own and in file order, with the entries of many folders
// interleaved so runs cross folders and threads.
TEST_F(ProjectFile, ConcurrentCheckOfALargeProjectKeepsEachAnswerAndTheOrder)
{
    std::vector<std::vector<ListedCase>> groups;
    for (int i = 0; i < 40; ++i)
    {
        const std::string group = "g" + std::to_string(i);
        m_tree.Folder(group);
        // Every third group stays an empty folder, so neighbouring groups give different answers
        // to the same names, and an answer handed to the wrong group shows up.
        if (i % 3 != 0)
            MakeListedFixture(m_tree, group);
        auto cases = ListedCases(m_tree, group);
        // The deep entries are the slow ones to make; a few groups carry them.
        if (i % 8 != 1)
            cases.erase(std::remove_if(cases.begin(), cases.end(),
                                       [](const ListedCase& c)
                                       { return c.entry.size() > PATH_MAX; }),
                        cases.end());
        for (ListedCase& c : cases)
            if (i % 3 == 0 && c.entry.rfind(m_tree.Root(), 0) == 0 && c.entry != m_tree.Root())
                c.kept = false; // nothing of this group was made
        groups.push_back(cases);
    }
    // Long runs in one folder, so that the folder is listed: folders, files,
    // links and missing names by turns, and names a listing does not hold.
    for (int i = 0; i < 4; ++i)
    {
        const std::string many = "many" + std::to_string(i);
        m_tree.Folder(many);
        std::vector<ListedCase> cases;
        for (int k = 0; k < 60; ++k)
        {
            const std::string name = many + "/e" + std::to_string(k);
            // Of five names in a row, the first is missing, the second a folder, the third a file,
            // the fourth a link to nothing and the fifth a link to folder e1.
            switch (k % 5)
            {
            case 0:
                break; // missing
            case 1:
                m_tree.Folder(name);
                break;
            case 2:
                m_tree.File(name);
                break;
            case 3:
                m_tree.Link(name, m_tree.Path(many + "/nowhere"));
                break;
            default:
                m_tree.Link(name, m_tree.Path(many + "/e1"));
                break;
            }
            cases.push_back({"many", m_tree.Path(name), false});
            // Happens at k = 19, 39 and 59, which adds 12 entries to the 60. These are names that
            // a plain comparison with a folder listing could get wrong: two dot names, a trailing
            // backslash and another letter case.
            if (k % 20 == 19)
            {
                cases.push_back({"many", m_tree.Path(many + "/.."), false});
                cases.push_back({"many", m_tree.Path(many + "/."), false});
                cases.push_back({"many", m_tree.Path(many + "/e1\\"), false});
                cases.push_back({"many", m_tree.Path(many + "/E1"), false});
            }
        }
        for (ListedCase& c : cases)
            c.kept = CheckedAlone(Utf8ToWide(c.entry));
        groups.push_back(cases);
    }
    // Enough entries for the check to share them out.
    std::vector<std::vector<ListedCase>> all;
    // The first group has 23 entries and there are 44 groups, so six rounds are needed: 264 * 23 =
    // 6072. The total is higher, as the long runs hold 72 entries each.
    for (int round = 0; all.size() * groups[0].size() < 6000; ++round)
        for (const auto& cases : groups)
            all.push_back(cases);
    m_tree.File("t.prj", ProjectText(all));
    LogLines log;
    Read("t.prj", true);
    Lists kept;
    size_t ignored = 0;
    for (const auto& cases : all)
        for (const ListedCase& c : cases)
        {
            if (c.kept)
                kept.push_back(Utf8ToWide(c.entry));
            else
                ++ignored;
        }
    // Guards the size of the test: if the groups shrink, this fails before the check could quietly
    // go back to a small project.
    ASSERT_GT(kept.size() + ignored, 4096u);
    EXPECT_EQ(m_folders, kept);
    EXPECT_EQ(log.lines.size(), ignored);
}

TEST_F(ProjectFile, MissingFileLeavesListsAlone)
{
    // The index list starts with an entry that must survive, because a failed read reports false
    // and touches nothing. SearchProject::LoadFromFile differs and empties its lists.
    Lists index{u"keep"}, folders, classes;
    EXPECT_FALSE(ReadProjectFile(W("none.prj"), index, folders, classes, false));
    EXPECT_EQ(index, Lists{u"keep"});
}

TEST_F(ProjectFile, RoundTripsOneByteAndUtf8Forms)
{
    const Lists latin{u"/caf\u00E9/\u00FF"};
    const Lists wide{u"/\u0434\u043E\u043A", WString(u"/raw") + WChar(0xDC80)};
    ASSERT_TRUE(WriteProjectFile(W("l.prj"), latin, {}, {}));
    EXPECT_EQ(Bytes("l.prj").substr(0, 10), "# Indexes:");
    EXPECT_NE(Bytes("l.prj").find("/caf\xE9/\xFF\r\n"), std::string::npos);
    Read("l.prj", false);
    EXPECT_EQ(m_index, latin);

    ASSERT_TRUE(WriteProjectFile(W("w.prj"), {}, wide, {}));
    EXPECT_EQ(Bytes("w.prj").substr(0, 3), "\xEF\xBB\xBF");
    Read("w.prj", false);
    EXPECT_EQ(m_folders, wide);
}

TEST_F(ProjectFile, ReplaceQuestion)
{
    m_tree.File("p.prj", "old");
    ScriptedErrorPrompt cancel{IDCANCEL};
    // A refused question makes the write return false, with the old content still in place.
    EXPECT_FALSE(WriteProjectFile(W("p.prj"), {u"/n.idx"}, {}, {}, &cancel));
    EXPECT_EQ(Bytes("p.prj"), "old");
    ASSERT_EQ(cancel.GetRequestCount(), 1u);
    EXPECT_EQ(cancel.GetRequests()[0].text, W("p.prj") + u" exist. Replace?");
    EXPECT_EQ(cancel.GetRequests()[0].type, MB_OKCANCEL | MB_ICONQUESTION);

    ScriptedErrorPrompt ok{IDOK};
    EXPECT_TRUE(WriteProjectFile(W("p.prj"), {u"/n.idx"}, {}, {}, &ok));
    // Nineteen characters: ten for the header, two for its line end, six for the path and the CR
    // after it.
    EXPECT_EQ(Bytes("p.prj").substr(0, 19), "# Indexes:\r\n/n.idx\r");
}

TEST_F(ProjectFile, UnwritableTargetWritesNothing)
{
    // The folders above the file do not exist, and the writer reports this by returning false.
    EXPECT_FALSE(WriteProjectFile(W("no/such/folder/p.prj"), {}, {}, {}));
}

TEST(SearchProjectLists, SingleSourceByExtension)
{
    struct Case
    {
        const char16_t* path;
        bool index;
    };
    const Case cases[] = {{u"/x/A.IDX", true},
                          {u"/x/a.idx", true},
                          {u"/x/a.idx.backup", false},
                          {u"/x/folder", false}};
    SearchProject project;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(WideToUtf8(c.path));
        // The project is reused, so each round starts with this folder and the source left from
        // the round before; SetSingleSource has to clear both lists before it stores the new one.
        project.AddFolder(u"/old");
        EXPECT_TRUE(project.SetSingleSource(c.path));
        EXPECT_EQ(project.m_vecIndexFiles, c.index ? Lists{c.path} : Lists{});
        EXPECT_EQ(project.m_vecFolders, c.index ? Lists{} : Lists{c.path});
    }
}

TEST(SearchProjectLists, AddFindsDuplicatesCaseSensitively)
{
    SearchProject project;
    // The return value tells whether the entry was added. The comparison is exact, so "/Docs" and
    // "/docs" are two folders.
    EXPECT_TRUE(project.AddFolder(u"/Docs"));
    EXPECT_FALSE(project.AddFolder(u"/Docs"));
    EXPECT_TRUE(project.AddFolder(u"/docs"));
    EXPECT_TRUE(project.AddIndexFile(u"a.idx"));
    EXPECT_FALSE(project.AddIndexFile(u"a.idx"));
    EXPECT_EQ(project.GetFolders(), (Lists{u"/Docs", u"/docs"}));
}

TEST(SearchProjectLists, ListEqualityIgnoresOrder)
{
    struct Case
    {
        Lists a, b;
        bool equal;
    };
    // Length counts, since one "/a" differs from two, but repeats are not paired off: "/a", "/a"
    // matches "/a", "/b" because both have two entries and "/a" is found in the other.
    const Case cases[] = {
        {{u"/a", u"/b"}, {u"/b", u"/a"}, true},
        {{u"/a"}, {u"/A"}, false},
        {{u"/a"}, {u"/a", u"/a"}, false},
        {{u"/a", u"/a"}, {u"/a", u"/b"}, true}, // duplicates are not counted
        {{}, {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectListsEqual(c.a, c.b), c.equal);

    SearchProject project;
    EXPECT_TRUE(project.SetFolders({u"/a", u"/b"}));
    // False means no change, since the same folders are there, yet the new order is stored all the
    // same.
    EXPECT_FALSE(project.SetFolders({u"/b", u"/a"}));
    EXPECT_EQ(project.m_vecFolders, (Lists{u"/b", u"/a"}));
}

TEST(SearchProjectLists, DisplayNameAndSources)
{
    // A single source gives its own name, and none or several give the project path. In the
    // sources string index files come before folders, whatever the order of adding, and each entry
    // ends with a semicolon.
    SearchProject project;
    project.SetPath(u"/p/def.prj");
    EXPECT_EQ(project.GetSourcesString(), u"");
    EXPECT_EQ(project.GetDisplayName(), u"/p/def.prj");
    project.AddFolder(u"/x");
    EXPECT_EQ(project.GetDisplayName(), u"/x");
    project.AddIndexFile(u"a.idx");
    EXPECT_EQ(project.GetSourcesString(), u"a.idx;/x;");
    EXPECT_EQ(project.GetDisplayName(), u"/p/def.prj");
    project.Clear();
    project.AddIndexFile(u"a.idx");
    EXPECT_EQ(project.GetDisplayName(), u"a.idx");
}

TEST(SearchProjectLists, EmptyPathComesFromTheSettings)
{
    // The source is shared by all projects, so it is taken away again at the end of the test. A
    // project with a path of its own does not use it.
    SetProjectPathSource([] { return WString(u"/settings/def.prj"); });
    SearchProject project;
    EXPECT_EQ(project.GetPath(), u"/settings/def.prj");
    project.SetPath(u"/own.prj");
    EXPECT_EQ(project.GetPath(), u"/own.prj");
    SetProjectPathSource(nullptr);
}

TEST_F(ProjectFile, LoadFollowsClassTableAndMissingFileEmpties)
{
    SearchProject project;
    project.AddFolder(u"/stale");
    // The class file named here does not exist, so its entry is dropped and the classifier ends up
    // with no classes.
    m_tree.File("p.prj", "# Classificators:\n" + m_tree.Path("no.cls") + "\n");
    project.LoadFromFile(W("p.prj"));
    EXPECT_TRUE(project.m_vecFolders.empty());
    EXPECT_TRUE(project.m_vecClassificatorFiles.empty());
    EXPECT_EQ(project.GetClassifier().GetClassesInfo().GetClassCount(), 0u);
    EXPECT_EQ(project.GetPath(), W("p.prj"));

    project.AddFolder(u"/stale");
    // Loading a missing file still takes over its path and drops the old lists, so the project
    // becomes an empty one under the new name.
    project.LoadFromFile(W("missing.prj"));
    EXPECT_TRUE(project.m_vecFolders.empty());
    EXPECT_EQ(project.GetPath(), W("missing.prj"));
}
} // namespace
