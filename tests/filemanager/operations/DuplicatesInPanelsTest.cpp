// The duplicates of one panel in the other: real files in two folders, two
// real file models over them, the real content comparison.
#include "filemanager/operations/DuplicatesInPanels.h"

#include "base/Strings.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sys/stat.h>

namespace
{
struct Item
{
    std::string name;
    std::string content; // "<dir>" a folder, "<fifo>" a FIFO
};

// A panel's listing: the items made in a folder of the tree, a model whose
// row 0 is the parent entry and whose sizes are the files' own.
class Listing
{
public:
    Listing(const TempTree& disk, const std::string& folder, const std::vector<Item>& items)
    {
        disk.Folder(folder);
        m_tree = CreateIndex2File(14);
        m_tree->AllocateBlock(u"TimeSize", 9);
        m_tree->SetSourcePath(u"/indexes/main.idx");
        const uint32_t root = m_tree->AddResource(Utf8ToWide(disk.Path(folder)), cUIMax);
        m_results.AddIndex2File(m_tree);
        m_results.Reserve(uint32_t(items.size()), false, false);
        for (const Item& item : items)
        {
            const std::string rel = folder + "/" + item.name;
            if (item.content == "<dir>")
                disk.Folder(rel);
            else if (item.content == "<fifo>")
                ::mkfifo(disk.Path(rel).c_str(), 0644);
            else
                disk.File(rel, item.content);
            m_results.Add(0, m_tree->AddResource(Utf8ToWide(item.name), root), false);
        }
        for (size_t i = 0; i < items.size(); ++i)
        {
            const bool dir = items[i].content == "<dir>";
            m_results.SetSize(uint32_t(i + 1), dir || items[i].content == "<fifo>"
                                                   ? 0
                                                   : items[i].content.size());
            m_results.SetAttributes(uint32_t(i + 1), dir ? 0x10 : 0x20);
        }
        m_results.SetSearchPaths(Utf8ToWide(disk.Path(folder) + "/"));
        m_model.m_nHeadRows = 1;
        m_model.SetResultStructure(&m_results);
    }

    std::vector<std::string> Names(const std::vector<uint32_t>& rows)
    {
        std::vector<std::string> names;
        for (uint32_t row : rows)
            names.push_back(WideToUtf8(m_model.GetItemName(m_model.GetItemIndex(row))));
        return names;
    }

    ResultStructure m_results;
    Index2FileBase* m_tree;
    CDataDisplay4Shell m_model{{}, {}};
};

TEST(DuplicatesInPanels, SortsByNameWithoutCaseThenBySizeAndMovesTheRowsAlong)
{
    // More than 8 elements, so both the partition and the selection sort
    // of short ranges run; equal names with equal sizes too.
    std::vector<WString> text = {u"b", u"A", u"a", u"c", u"B", u"a", u"d", u"C", u"b", u"e", u"a"};
    std::vector<uint64_t> sizes = {1, 5, 3, 0, 1, 0x100000000ull, 2, 7, 0, 9, 3};
    std::vector<const WChar*> names;
    for (const WString& t : text)
        names.push_back(t.c_str());
    names.push_back(nullptr);
    sizes.push_back(4);
    std::vector<uint32_t> rows(names.size());
    for (uint32_t i = 0; i < rows.size(); ++i)
        rows[i] = i;
    SortNamesWithSizes(names.data(), sizes.data(), rows.data(), names.size());

    EXPECT_EQ(names[0], nullptr) << "a null name sorts first";
    for (size_t i = 1; i + 1 < names.size(); ++i)
    {
        const int byName = CompareNoCasePtr(names[i], names[i + 1]);
        const bool ordered = byName < 0 || (byName == 0 && sizes[i] <= sizes[i + 1]);
        EXPECT_TRUE(ordered) << i;
    }
    // Each row still carries its own name and size.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_EQ(WString(names[i]), text[rows[i]]) << i;
    // The four "a" sizes 3, 3, 5 and 4 GiB: the high word is compared first.
    EXPECT_EQ(sizes[3], 5u);
    EXPECT_EQ(sizes[4], 0x100000000ull);
}

TEST(DuplicatesInPanels, SortsALargeShuffledRunLikeAStableReference)
{
    std::mt19937 random(7);
    std::vector<WString> text;
    std::vector<uint64_t> sizes;
    for (int i = 0; i < 5000; ++i)
    {
        text.push_back(Utf8ToWide("n" + std::to_string(random() % 300)));
        sizes.push_back(random() % 4);
    }
    std::vector<const WChar*> names;
    for (const WString& t : text)
        names.push_back(t.c_str());
    std::vector<uint32_t> rows(text.size());
    for (uint32_t i = 0; i < rows.size(); ++i)
        rows[i] = i;
    SortNamesWithSizes(names.data(), sizes.data(), rows.data(), names.size());
    std::vector<uint32_t> reference(text.size());
    for (uint32_t i = 0; i < reference.size(); ++i)
        reference[i] = i;
    std::vector<uint64_t> original(sizes.size());
    for (uint32_t i = 0; i < rows.size(); ++i)
        original[rows[i]] = sizes[i];
    std::stable_sort(reference.begin(), reference.end(), [&](uint32_t a, uint32_t b) {
        const int c = CompareNoCasePtr(text[a].c_str(), text[b].c_str());
        return c < 0 || (c == 0 && original[a] < original[b]);
    });
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(WString(names[i]), text[reference[i]]) << i;
        EXPECT_EQ(sizes[i], original[reference[i]]) << i;
    }
}

TEST(DuplicatesInPanels, SelectsOnlyFilesWithAnIdenticalTwin)
{
    TempTree disk;
    const std::string big(200000, 'z');
    std::string bigOther = big;
    bigOther[150000] = 'y'; // differs in the third 64 KiB block
    Listing left(disk, "L", {{"same.txt", "hello"},
                             {"other.txt", "hello"},
                             {"empty.txt", ""},
                             {"Case.TXT", "abc"},
                             {"big.bin", big},
                             {"bigdiff.bin", big},
                             {"folder", "<dir>"},
                             {"sized.txt", "12345"},
                             {"alone.txt", "x"},
                             {"pipe", "<fifo>"}});
    Listing right(disk, "R", {{"same.txt", "hello"},
                              {"other.txt", "jello"},
                              {"empty.txt", ""},
                              {"case.txt", "abc"},
                              {"big.bin", big},
                              {"bigdiff.bin", bigOther},
                              {"folder", "<dir>"},
                              {"sized.txt", "1234"},
                              {"pipe", "<fifo>"}});
    std::vector<std::string> found = left.Names(FindDuplicatesInOpposite(left.m_model, right.m_model));
    std::sort(found.begin(), found.end());
    // Same name and size with other content, a folder, a size that differs
    // and a FIFO (never opened: the call returns) are not selected.
    EXPECT_EQ(found, (std::vector<std::string>{"Case.TXT", "big.bin", "empty.txt", "same.txt"}));
    // The other way round the same pairs hold.
    EXPECT_EQ(FindDuplicatesInOpposite(right.m_model, left.m_model).size(), 4u);
}

TEST(DuplicatesInPanels, ComparesOnlyPairsOfEqualNameAndSizeAndEachRunOnce)
{
    TempTree disk;
    // Two files of one name and size in a search result's panel: the
    // first twin of the run that is identical selects the row.
    Listing left(disk, "L", {{"a", "11"}, {"b", "22"}, {"c", "3"}, {"d", "44"}});
    Listing right(disk, "R", {{"a", "12"}, {"b", "22"}, {"x", "3"}, {"d", "45"}});
    std::vector<std::pair<std::string, std::string>> asked;
    auto compare = [&](const WString& a, const WString& b) {
        asked.emplace_back(WideToUtf8(a), WideToUtf8(b));
        return CompareFileContents(a, b);
    };
    const std::vector<uint32_t> rows = FindDuplicatesInOpposite(left.m_model, right.m_model, compare);
    EXPECT_EQ(left.Names(rows), (std::vector<std::string>{"b"}));
    ASSERT_EQ(asked.size(), 3u) << "a, b and d; never c against x";
    for (const auto& [a, b] : asked)
        EXPECT_EQ(a.substr(a.rfind('/')), b.substr(b.rfind('/')));
}

TEST(DuplicatesInPanels, ContentComparisonOfFilesThatCannotBeRead)
{
    TempTree disk;
    disk.File("a", "same bytes");
    disk.File("b", "same bytes");
    disk.File("c", "same bytez");
    disk.File("grown", "same bytes and more");
    ::mkfifo(disk.Path("fifo").c_str(), 0644);
    disk.Folder("dir");
    const auto path = [&](const char* rel) { return Utf8ToWide(disk.Path(rel)); };
    struct Case
    {
        const char* first;
        const char* second;
        int expected;
    } const cases[] = {
        {"a", "b", 0},       {"a", "c", 1},   {"a", "grown", 1}, {"a", "missing", 1},
        {"missing", "a", 1}, {"a", "fifo", 1}, {"fifo", "fifo", 1}, {"dir", "dir", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareFileContents(path(c.first), path(c.second)), c.expected)
            << c.first << " / " << c.second;

    // A file its reader may not open counts as different.
    if (!CanActAsOtherUser())
        GTEST_SKIP() << "reading as another user needs root";
    disk.File("secret", "same bytes", 0600);
    ::chmod(disk.Root().c_str(), 0755);
    const WString a = path("a"), secret = path("secret");
    EXPECT_EQ(RunAsOtherUser([&] { return CompareFileContents(a, secret); }), 1);
    EXPECT_EQ(RunAsOtherUser([&] { return CompareFileContents(a, a); }), 0);
}
} // namespace
