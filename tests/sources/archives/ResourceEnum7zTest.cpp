// The archive enumerator over every kind of archive the walk meets most:
// folder entries with summed sizes first, then the files at every depth in
// one flat sequence, start paths inside an archive, depth limits.
#include "sources/archives/ResourceEnum7z.h"

#include "ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
// a.txt, sub/b.txt, sub/deeper/c.txt and subway/x.txt (a sibling whose name
// begins with "sub"), packed as each kind.
class ArchiveKinds : public ::testing::TestWithParam<std::string>
{
public:
    static void SetUpTestSuite()
    {
        s_tree = std::make_unique<TempTree>();
        TempTree& t = *s_tree;
        t.Folder("src/sub/deeper");
        t.Folder("src/subway");
        t.File("src/a.txt", "alpha");
        t.File("src/sub/b.txt", "bravo bravo");
        t.File("src/sub/deeper/c.txt", "charlie charlie charlie");
        t.File("src/subway/x.txt", "xray xray xray xray");
        const std::vector<std::string> items = {"a.txt", "sub", "subway"};
        auto make = [&](const std::string& name, const std::string& type)
        {
            std::vector<std::string> args = {"a", "-t" + type, t.Path(name)};
            args.insert(args.end(), items.begin(), items.end());
            ASSERT_TRUE(SevenZip(args, t.Path("src"))) << name;
        };
        make("a.zip", "zip");
        make("a.7z", "7z");
        make("a.tar", "tar");
        ASSERT_TRUE(SevenZip({"a", "-tgzip", t.Path("a.tar.gz"), t.Path("a.tar")}));
    }
    static void TearDownTestSuite() { s_tree.reset(); }

    std::string Archive() const { return s_tree->Path(GetParam()); }

    static std::unique_ptr<TempTree> s_tree;
};
std::unique_ptr<TempTree> ArchiveKinds::s_tree;

const Entry* Find(const std::vector<Entry>& entries, const std::string& name)
{
    for (const Entry& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

// Folder entries all come before the first file entry.
bool FoldersFirst(const std::vector<Entry>& entries)
{
    return std::is_partitioned(entries.begin(), entries.end(),
                               [](const Entry& e) { return e.folder; });
}

std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}
} // namespace

TEST_P(ArchiveKinds, ListsFoldersWithSummedSizesThenEveryFileFlat)
{
    const std::vector<Entry> entries = ListArchive(Archive(), -1, true);
    EXPECT_TRUE(FoldersFirst(entries));
    EXPECT_EQ(Sorted(Names(entries)), Sorted({"sub/", "sub/deeper/", "subway/", "a.txt",
                                              "sub/b.txt", "sub/deeper/c.txt", "subway/x.txt"}));

    struct Case
    {
        std::string name;
        std::string record;
        uint64_t size;
        std::string data; // files only
    };
    const Case cases[] = {
        {"sub", "sub", 11 + 23, ""},
        {"sub/deeper", "deeper", 23, ""},
        {"subway", "subway", 19, ""},
        {"a.txt", "a.txt", 5, "alpha"},
        {"sub/b.txt", "b.txt", 11, "bravo bravo"},
        {"sub/deeper/c.txt", "c.txt", 23, "charlie charlie charlie"},
        {"subway/x.txt", "x.txt", 19, "xray xray xray xray"},
    };
    for (const Case& c : cases)
    {
        const Entry* e = Find(entries, c.name);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->recordName, c.record) << c.name;
        EXPECT_EQ(e->size, c.size) << c.name;
        // A folder entry hands out an empty enumerator at its place and
        // never content; a file entry gives its content.
        EXPECT_EQ(e->content, !e->folder) << c.name;
        EXPECT_EQ(e->data, c.data) << c.name;
        if (e->folder)
        {
            EXPECT_EQ(e->nestedPath, Archive() + "/" + c.name + "/");
        }
    }
}

TEST_P(ArchiveKinds, StartPathInsideTheArchiveListsOnlyWhatLiesBelowIt)
{
    struct Case
    {
        std::string inner;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // "subway" begins with "sub" but is not below it.
        {"sub", {"deeper/", "b.txt", "deeper/c.txt"}},
        {"sub/", {"deeper/", "b.txt", "deeper/c.txt"}},
        {"SUB/Deeper", {"c.txt"}},
        // A start path naming one file gives it once, with an empty name.
        {"sub/b.txt", {""}},
        {"subway", {"x.txt"}},
        {"su", {}},
        {"nothing/here", {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<Entry> entries = ListArchive(Archive() + "/" + c.inner, -1, true);
        EXPECT_TRUE(FoldersFirst(entries)) << c.inner;
        EXPECT_EQ(Sorted(Names(entries)), Sorted(c.names)) << c.inner;
        for (const Entry& e : entries)
        {
            if (!e.folder)
            {
                EXPECT_TRUE(e.content && !e.data.empty()) << c.inner << " " << e.name;
            }
        }
    }
    const std::vector<Entry> one = ListArchive(Archive() + "/sub/b.txt", -1, true);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].data, "bravo bravo");
    // The record has the current name's file-name part: none.
    EXPECT_EQ(one[0].recordName, "");
}

TEST_P(ArchiveKinds, RemainingDepthLimitsFoldersAndContent)
{
    // Depth 1: the first level of folders only, and content only for the
    // files at the top.
    const std::vector<Entry> entries = ListArchive(Archive(), 1);
    std::vector<std::string> folders;
    std::vector<std::string> withContent;
    for (const Entry& e : entries)
    {
        if (e.folder)
            folders.push_back(e.name);
        else if (e.content)
            withContent.push_back(e.name);
    }
    EXPECT_EQ(Sorted(folders), Sorted({"sub", "subway"}));
    EXPECT_EQ(withContent, std::vector<std::string>{"a.txt"});

    // Inside sub with depth 1: its own files only.
    withContent.clear();
    folders.clear();
    for (const Entry& e : ListArchive(Archive() + "/sub", 1))
    {
        if (e.folder)
            folders.push_back(e.name);
        else if (e.content)
            withContent.push_back(e.name);
    }
    EXPECT_EQ(folders, std::vector<std::string>{"deeper"});
    EXPECT_EQ(withContent, std::vector<std::string>{"b.txt"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveKinds,
                         ::testing::Values("a.zip", "a.7z", "a.tar", "a.tar.gz"),
                         [](const auto& info)
                         {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// A file that is no archive, and a path whose leading part is no file.
TEST(ResourceEnum7z, NothingToOpenListsNothing)
{
    TempTree t;
    t.File("plain.zip", "not an archive at all");
    t.Folder("dir.zip");
    EXPECT_TRUE(ListArchive(t.Path("plain.zip")).empty());
    EXPECT_TRUE(ListArchive(t.Path("dir.zip")).empty());
    EXPECT_TRUE(ListArchive(t.Path("missing.zip/a.txt")).empty());
}
