// The rows of the group commands, found in a real file model over a temp
// folder.
#include "filemanager/shell/GroupSelection.h"
#include "base/SystemProbes.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

namespace
{
// One item of the test folder. The size is what the model is told, since the file on disk is
// created empty.
struct Row
{
    const char* name;
    uint32_t attributes;
    uint64_t size;
};

// A shell model whose row 0 is the parent entry and whose rows are the
// given items of one real folder (created on disk, empty).
class Rows
{
public:
    // Makes the items on disk and in the index tree in the same order, then hands the results to
    // the model. The folder goes into the tree first because its index is the parent of the items
    // added after it.
    explicit Rows(const std::vector<Row>& rows)
    {
        m_tree = CreateIndex2File(14);
        m_tree->AllocateBlock(u"TimeSize", 9);
        m_tree->AllocateBlock(u"CRC32", 1);
        m_tree->AllocateBlock(u"MD5Sum", 4);
        m_tree->SetSourcePath(u"/indexes/main.idx");
        const uint32_t root = m_tree->AddResource(Utf8ToWide(m_disk.Root()), cUIMax);
        m_results.AddIndex2File(m_tree);
        m_results.Reserve(uint32_t(rows.size()), false, false);
        for (const Row& r : rows)
        {
            if (r.attributes & FILE_ATTRIBUTE_DIRECTORY)
                m_disk.Folder(r.name);
            else
                m_disk.File(r.name, "");
            m_results.Add(0, m_tree->AddResource(Utf8ToWide(r.name), root), false);
        }
        for (size_t i = 0; i < rows.size(); ++i)
        {
            // Item i sits at index i + 1, behind the parent entry: b.jpg is item 1, so its 5000
            // bytes go to index 2.
            m_results.SetSize(uint32_t(i + 1), rows[i].size);
            m_results.SetAttributes(uint32_t(i + 1), rows[i].attributes);
        }
        m_results.SetSearchPaths(Utf8ToWide(m_disk.Root() + "/"));
        m_model.m_nHeadRows = 1;
        m_model.SetResultStructure(&m_results);
    }

    TempTree m_disk;
    ResultStructure m_results;
    Index2FileBase* m_tree;
    // Declared after m_results, so it is destroyed first and does not outlive the structure whose
    // address it holds.
    CDataDisplay4Shell m_model{{}, {}};
};

constexpr uint32_t kFile = FILE_ATTRIBUTE_ARCHIVE;
constexpr uint32_t kFolder = FILE_ATTRIBUTE_DIRECTORY;

// The tests name rows by number, so the order matters: a.txt is row 1, b.jpg 2, notes.txt 3, sub
// 4, README 5 and ..x 6. An item put in between shifts the expected rows of the tests below.
const std::vector<Row> kRows = {{"a.txt", kFile, 10},    {"b.jpg", kFile, 5000},
                                {"notes.txt", kFile, 20}, {"sub", kFolder, 0},
                                {"README", kFile, 1},     {"..x", kFile, 2}};
} // namespace

TEST(GroupSelection, MasksNeverPickTheParentEntry)
{
    Rows r(kRows);
    CDataDisplay4Shell& m = r.m_model;
    ASSERT_EQ(m.GetItemCount(), 7u);
    ASSERT_EQ(WideToUtf8(m.GetCellText(m.GetItemIndex(0), CDataDisplay4Shell::COLUMN_NAME)), "..");
    struct Case
    {
        const char16_t* mask;
        std::vector<uint32_t> rows;
    };
    // A mask of *.* asks for a real dot, so sub and README drop out, while * takes them. The mask
    // .. fits the parent entry alone and so finds nothing; .* still finds ..x.
    const Case cases[] = {
        {u"*", {1, 2, 3, 4, 5, 6}},
        {u"*.*", {1, 2, 3, 6}},
        {u"..", {}},
        {u".*", {6}},
        {u"*.txt", {1, 3}},
        {u"*.txt;*.jpg", {1, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindRowsByMask(m, c.mask), c.rows) << WideToUtf8(c.mask);
}

TEST(GroupSelection, UnselectTestsTheSelectedRowsFromRowZero)
{
    Rows r(kRows);
    // Here the given rows are tested as they come, so row 0 stays in, unlike in FindRowsByMask.
    // Row 99 lies past the seven rows and is dropped.
    EXPECT_EQ(MatchRowsByMask(r.m_model, {0, 1, 2, 5, 99}, u"*"), (std::vector<uint32_t>{0, 1, 2, 5}));
    EXPECT_EQ(MatchRowsByMask(r.m_model, {0, 1, 2, 5}, u"*.txt"), (std::vector<uint32_t>{1}));
}

TEST(GroupSelection, FilterSeesTheModelsSizesAndAttributes)
{
    Rows r(kRows);
    CFileFilterInfo bigOnes;
    bigOnes.m_nMinSize = 15;
    bigOnes.PrepareMask();
    // Of the sizes 10, 5000, 20, 0, 1 and 2, two reach the minimum of 15: rows 2 and 3.
    EXPECT_EQ(FindRowsByFilter(r.m_model, bigOnes), (std::vector<uint32_t>{2, 3}));

    CFileFilterInfo noFolders;
    noFolders.m_flags[CFileFilterInfo::ExcludeFolders] = 1;
    // Moved in whole: GCC 12 reports a false overlap (-Wrestrict) for a
    // one-character literal assigned in place.
    noFolders.m_strMask = WString(u"*");
    noFolders.PrepareMask();
    EXPECT_EQ(FindRowsByFilter(r.m_model, noFolders), (std::vector<uint32_t>{1, 2, 3, 5, 6}));

    const WIN32_FIND_DATAW data = RowFindData(r.m_model, 2);
    // The file on disk is empty, so 5000 can come from the model alone.
    EXPECT_EQ(FindDataSize(data), 5000u);
    EXPECT_EQ(WString(data.cFileName), u"b.jpg");
}

TEST(GroupSelection, FocusByNameIsExact)
{
    Rows r(kRows);
    EXPECT_EQ(FindRowByName(r.m_model, u"README"), std::optional<uint32_t>(5));
    EXPECT_EQ(FindRowByName(r.m_model, u"readme"), std::nullopt);
    EXPECT_EQ(FindRowByName(r.m_model, u"notes.txt"), std::optional<uint32_t>(3));
    // The search by name does reach the parent entry, which the mask search leaves out.
    EXPECT_EQ(FindRowByName(r.m_model, u".."), std::optional<uint32_t>(0));
}

TEST(GroupSelection, RowsWithStreamsSkipTheParentEntry)
{
    BindKernel32Functions();
    Rows r(kRows);
    // The condition also does setup: when it passes, b.jpg already carries its stream, and README
    // gets one below.
    if (!r.m_disk.SupportsStreams() || !r.m_disk.Stream("b.jpg", "comment", "hello"))
        GTEST_SKIP() << "the temp folder's file system keeps no user attributes";
    ASSERT_TRUE(r.m_disk.Stream("README", "origin", "web"));
    EXPECT_EQ(FindRowsWithStreams(r.m_model), (std::vector<uint32_t>{2, 5}));
}
