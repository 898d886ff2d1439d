// Result rows of files: the cell texts of every column over a real temp
// folder (for the disk fallbacks), the parent row, times in the settings'
// format and from the disk, selection sums, and sorting by each key kind.
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "platform/FileTimes.h"
#include "platform/Utf8.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace
{
// Rows over a tree whose root is a real folder: the files exist on disk
// (empty), their sizes, attributes and times are what the tree stores.
struct Row
{
    const char* name;
    uint32_t attributes;
    uint64_t size;
    int parentRow = -1; // -1: the root
};

class Rows
{
public:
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
        std::vector<uint32_t> ids;
        for (const Row& r : rows)
        {
            const uint32_t parent = r.parentRow < 0 ? root : ids[size_t(r.parentRow)];
            const uint32_t id = m_tree->AddResource(Utf8ToWide(r.name), parent);
            ids.push_back(id);
            m_results.Add(0, id, false);
        }
        for (size_t i = 0; i < rows.size(); ++i)
        {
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
    CDataDisplay4Shell m_model{{}, {}};
};

using S = CDataDisplay4Shell;

// Names of the shown rows after the parent row, in order.
std::vector<std::string> ShownNames(CDataDisplay4Shell& m)
{
    std::vector<std::string> names;
    for (uint32_t row = 1; row < m.GetItemCount(); ++row)
        names.push_back(WideToUtf8(m.GetCellText(m.GetItemIndex(row), S::COLUMN_NAME)));
    return names;
}

class LocalTimeUtc : public ScopedTimeZone
{
public:
    LocalTimeUtc() : ScopedTimeZone("UTC") {}
    ~LocalTimeUtc() { SetResultDateFormat("%Y/%m/%d %H:%M:%S"); }
};

constexpr uint32_t kFile = FILE_ATTRIBUTE_ARCHIVE;
constexpr uint64_t k5GB = 5ull * 1024 * 1024 * 1024;
} // namespace

TEST(DataDisplay4Shell, CellTextsOfEachRow)
{
    Rows r({{"README", kFile, 1023},
            {"name.", kFile, 1024},
            {"archive.zip", kFile, 1049000},
            {"data.abc", kFile, k5GB},
            {"x.a b", kFile, 0},
            {"boot.xyz", kFile | FILE_ATTRIBUTE_SYSTEM, 7},
            {"sub", FILE_ATTRIBUTE_DIRECTORY, 0},
            {"inner.TXT", kFile, 12, 6},
            {"linked", FILE_ATTRIBUTE_REPARSE_POINT, 0}});
    S& m = r.m_model;
    struct Cell
    {
        uint32_t position;
        int32_t column;
        const char* text;
    } cells[] = {
        {1, S::COLUMN_TYPE, "File"},
        {2, S::COLUMN_TYPE, "File"},
        {3, S::COLUMN_TYPE, "Compressed (zipped) Folder"},
        {4, S::COLUMN_TYPE, "ABC File"},
        {5, S::COLUMN_TYPE, "File"},
        {6, S::COLUMN_TYPE, "System File"},
        {7, S::COLUMN_TYPE, "File Folder"},
        {8, S::COLUMN_TYPE, "Text Document"},
        // A symbolic link is named as Linux names it.
        {9, S::COLUMN_TYPE, "Link"},
        {1, S::COLUMN_SIZE, "1,023"},
        {2, S::COLUMN_SIZE, "1 KB"},
        {3, S::COLUMN_SIZE, "1,024 KB"},
        {4, S::COLUMN_SIZE, "5,242,880 KB"},
        {4, S::COLUMN_SIZE_IN_BYTES, "5,368,709,120"},
        {8, S::COLUMN_NUMBER, "8"},
        {8, S::COLUMN_NAME, "inner.TXT"},
        {8, S::COLUMN_FILE_NAME, "inner"},
        {8, S::COLUMN_EXT, "TXT"},
        {1, S::COLUMN_EXT, ""},
        {7, S::COLUMN_PATH, r.m_disk.Root().c_str()},
        {8, S::COLUMN_INDEX_NAME, "main"},
        {8, S::COLUMN_ATTRIBUTES, "F___A____________"},
        {5, S::COLUMN_RELEVANCY, ""},
        {5, S::COLUMN_CLASS, ""},
        {5, 9999, ""},
        {99, S::COLUMN_NAME, ""},
        // The parent row.
        {0, S::COLUMN_NUMBER, "0"},
        {0, S::COLUMN_PATH, ".."},
        {0, S::COLUMN_NAME, ".."},
        {0, S::COLUMN_FILE_NAME, ".."},
        {0, S::COLUMN_TYPE, "File Folder"},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(WideToUtf8(m.GetCellText(c.position, c.column)), c.text)
            << c.position << " column " << c.column;
    EXPECT_EQ(WideToUtf8(m.GetCellText(8, S::COLUMN_PATH_FILE_NAME_EXT)),
              r.m_disk.Root() + "/sub/inner.TXT");
    EXPECT_EQ(WideToUtf8(m.GetCellText(8, S::COLUMN_PATH_FILE_NAME)),
              r.m_disk.Root() + "/sub/inner");

    // The parent row sums every size and shows its folder's attributes.
    const uint64_t sum = 1023 + 1024 + 1049000 + k5GB + 7 + 12 + r.m_results.GetSize(0);
    EXPECT_EQ(m.GetItemSize(0), sum);
    EXPECT_EQ(m.GetCellText(0, S::COLUMN_ATTRIBUTES).substr(0, 2), u"_D");
    // A changed size is summed anew; the parent row stores none.
    m.SetItemSize(1, 1);
    m.SetItemSize(0, 5);
    EXPECT_EQ(m.GetItemSize(0), sum - 1022);

    // Right alignment for the number columns only.
    ColumnMap columns;
    ColumnPositionMap positions;
    int32_t at = 0;
    for (int32_t id : {int32_t(S::COLUMN_NAME), int32_t(S::COLUMN_SIZE), int32_t(S::COLUMN_MD5SUM)})
    {
        columns[id].m_nId = id;
        positions[at++] = id;
    }
    S aligned(columns, positions);
    aligned.SetResultStructure(&r.m_results);
    EXPECT_EQ(aligned.GetCellAlignment(3, 0), 0);
    EXPECT_EQ(aligned.GetCellAlignment(3, 1), 2);
    EXPECT_EQ(aligned.GetCellAlignment(3, 2), 2);
    EXPECT_EQ(aligned.GetCellAlignment(300, 1), 0);

    // Unbound: empty cells and neutral values.
    m.RebindResultStructure(nullptr);
    EXPECT_FALSE(m.hasResults());
    EXPECT_EQ(m.GetCellText(3, S::COLUMN_NAME), u"");
    EXPECT_EQ(m.GetItemPath(3), u"");
}

TEST(DataDisplay4Shell, TimesFromTheStoreOrTheDisk)
{
    LocalTimeUtc utc;
    Rows r({{"stored.txt", kFile, 1}, {"ondisk.txt", kFile, 1}, {"gone.txt", kFile, 1}});
    r.m_disk.File("ondisk.txt");
    // 2021-03-04 05:06:07 UTC on the disk.
    const timespec times[2] = {{1614834367, 0}, {1614834367, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, r.m_disk.Path("ondisk.txt").c_str(), times, 0), 0);
    SetResultDateFormat("%d.%m.%Y %H:%M");
    S& m = r.m_model;
    // 2020-01-02 03:04:05 UTC stored whole.
    const uint64_t stored = (uint64_t(1577934245) + 11644473600ull) * 10000000ull;
    m.SetItemLastWriteTime(1, stored);
    EXPECT_EQ(m.GetCellText(1, S::COLUMN_DATE_MODIFIED), u"02.01.2020 03:04");
    // A half of zero: the disk's time in the fixed format.
    m.SetItemLastWriteTime(2, stored & 0xFFFFFFFF00000000ull);
    EXPECT_EQ(m.GetItemLastWriteTimeText(2), u"");
    EXPECT_EQ(m.GetCellText(2, S::COLUMN_DATE_MODIFIED), u"2021/03/04 05:06:07");
    EXPECT_EQ(m.GetCellText(3, S::COLUMN_DATE_MODIFIED), u"") << "not on the disk";
    // The parent row reads its folder.
    EXPECT_EQ(m.GetCellText(0, S::COLUMN_DATE_CREATED).size(), 19u);
}

TEST(DataDisplay4Shell, RelevancySelectionAndRemoval)
{
    Rows r({{"a.txt", kFile, 10},
            {"sub", FILE_ATTRIBUTE_DIRECTORY, 100},
            {"s1", kFile | FILE_ATTRIBUTE_STREAM_ITEM | FILE_ATTRIBUTE_DIRECTORY, 5, 1},
            {"b.txt", kFile, 20}});
    S& m = r.m_model;
    S::SelectionSums sums;
    const uint64_t total = m.SumSelection({{0, 2}, {3, 5}}, sums);
    EXPECT_EQ(sums.rows, 4u);
    EXPECT_EQ(sums.files, 2u);
    EXPECT_EQ(sums.fileBytes, 30u);
    EXPECT_EQ(sums.streams, 1u) << "a stream inside a folder is a stream";
    EXPECT_EQ(sums.streamBytes, 5u);
    EXPECT_EQ(sums.folders, 1u) << "the parent row";
    EXPECT_EQ(sums.folderBytes, m.GetItemSize(0));
    EXPECT_EQ(total, 30u + 5u + m.GetItemSize(0));

    // A removal from row 0 keeps the parent row.
    std::vector<RowBlock> blocks{{0, 2}};
    m.RemoveSelectedBlocks(blocks);
    EXPECT_EQ(m.GetItemIndex(0), 0u);
    EXPECT_EQ(m.GetItemCount(), 4u);

    // k values show once the result set holds them.
    ResultStructure scored;
    Index2FileBase* tree = CreateIndex2File(1);
    const uint32_t root = tree->AddResource(u"/x", cUIMax);
    scored.AddIndex2File(tree);
    scored.Reserve(1, true, false);
    scored.AddScored(0, tree->AddResource(u"f", root), 42, 0.5, 0, false, false);
    S withK({}, {});
    withK.SetResultStructure(&scored);
    EXPECT_EQ(withK.GetCellText(1, S::COLUMN_RELEVANCY), u"42");
}

TEST(DataDisplay4Shell, SortsByEachKeyKind)
{
    Rows r({{"beta.txt", kFile, 30},
            {"Alpha.doc", kFile, 10},
            {"README", kFile, 10},
            {"alpha.DOC", kFile, 20},
            {"sub", FILE_ATTRIBUTE_DIRECTORY, 0},
            {"zeta.txt", kFile, 10, 4},
            {"archive.zip", kFile, 40}});
    S& m = r.m_model;
    using V = std::vector<std::string>;
    // Case-only differences are equal: the earlier row first, reversed
    // exactly when descending.
    m.Sort(true, S::COLUMN_NAME);
    EXPECT_EQ(ShownNames(m), (V{"Alpha.doc", "alpha.DOC", "archive.zip", "beta.txt", "README",
                                "sub", "zeta.txt"}));
    m.Sort(false, S::COLUMN_NAME);
    EXPECT_EQ(ShownNames(m), (V{"zeta.txt", "sub", "README", "beta.txt", "archive.zip", "alpha.DOC",
                                "Alpha.doc"}));
    // Names without a dot first; equal keys keep the order they were shown in.
    m.Sort(true, S::COLUMN_EXT);
    EXPECT_EQ(ShownNames(m), (V{"sub", "README", "alpha.DOC", "Alpha.doc", "zeta.txt", "beta.txt",
                                "archive.zip"}));
    // A folder before the entries inside it.
    m.Sort(true, S::COLUMN_PATH_FILE_NAME_EXT);
    EXPECT_EQ(ShownNames(m), (V{"alpha.DOC", "Alpha.doc", "archive.zip", "beta.txt", "README",
                                "sub", "zeta.txt"}));
    m.Sort(true, S::COLUMN_SIZE);
    EXPECT_EQ(ShownNames(m), (V{"sub", "Alpha.doc", "README", "zeta.txt", "alpha.DOC", "beta.txt",
                                "archive.zip"}));
    m.Sort(true, S::COLUMN_TYPE);
    EXPECT_EQ(ShownNames(m).front(), "archive.zip") << "Compressed (zipped) Folder";
    m.Sort(true, S::COLUMN_NUMBER);
    EXPECT_EQ(ShownNames(m), (V{"beta.txt", "Alpha.doc", "README", "alpha.DOC", "sub", "zeta.txt",
                                "archive.zip"}));
    // Class keeps the rows and records the column.
    m.Sort(false, S::COLUMN_CLASS);
    EXPECT_EQ(m.GetSortColumn(), S::COLUMN_CLASS);
    EXPECT_EQ(ShownNames(m).front(), "beta.txt");
    EXPECT_EQ(m.GetItemIndex(0), 0u) << "the parent row stays on top";
}
