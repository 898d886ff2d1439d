// Grouping result rows into duplicates by size, time and size, CRC-32 and
// MD5, over records as the duplicate processors leave them.
#include "kestrin/facts/RPMD5Sum.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace
{
using Key = ResultStructure::DuplicateKey;

struct Row
{
    const char* name;
    DWORD attributes;
    uint64_t size;
    uint64_t writeTime;
    uint32_t crc;
    // 'A', 'B': digests; '0': the empty content's zeros; '-': no digest.
    char md5;
};

// Files of equal content with other times, equal sizes with other content,
// empty files, files not read whole, folders, links, devices and records
// without find data.
const Row kRows[] = {
    {"a1", FILE_ATTRIBUTE_ARCHIVE, 10, 100, 0x1111, 'A'},
    {"a2", FILE_ATTRIBUTE_ARCHIVE, 10, 100, 0x1111, 'A'},
    {"a3", FILE_ATTRIBUTE_ARCHIVE, 10, 200, 0x1111, 'A'},
    {"b1", FILE_ATTRIBUTE_ARCHIVE, 10, 100, 0x2222, 'B'},
    {"big1", FILE_ATTRIBUTE_ARCHIVE, 1ull << 32, 100, 0x3333, 'B'},
    {"e1", FILE_ATTRIBUTE_ARCHIVE, 0, 100, 0, '0'},
    {"e2", FILE_ATTRIBUTE_READONLY, 0, 300, 0, '0'},
    {"u1", FILE_ATTRIBUTE_ARCHIVE, 10, 100, 0, '-'},
    {"u2", FILE_ATTRIBUTE_ARCHIVE, 10, 100, 0, '-'},
    {"d1", 0x80000010, 0, 100, 0, '-'},
    {"d2", 0x80000010, 0, 100, 0, '-'},
    {"l1", FILE_ATTRIBUTE_REPARSE_POINT, 0, 100, 0, '-'},
    {"l2", FILE_ATTRIBUTE_REPARSE_POINT, 0, 100, 0, '-'},
    {"f1", FILE_ATTRIBUTE_DEVICE, 0, 100, 0, '-'},
    {"f2", FILE_ATTRIBUTE_DEVICE, 0, 100, 0, '-'},
    // Recorded without find data: all words 0.
    {"n1", 0, 0, 0, 0, '-'},
    {"n2", 0, 0, 0, 0, '-'},
};

void Write(Index2FileBase& tree, uint32_t record, const WString& block, uint32_t k, uint32_t v)
{
    tree.SetWord(record, v, uint8_t(tree.GetBlock(block).m_nStart + k));
}

ResultStructure* MakeResult()
{
    auto* rs = new ResultStructure;
    Index2FileBase* tree = CreateIndex2File(14);
    tree->AllocateBlock(u"TimeSize", 9);
    tree->AllocateBlock(u"CRC32", 1);
    tree->AllocateBlock(u"MD5Sum", 4);
    const uint32_t root = tree->AddResource(u"/r", cUIMax);
    rs->AddIndex2File(tree);
    rs->Reserve(uint32_t(std::size(kRows)), false, false);
    for (const Row& row : kRows)
    {
        const uint32_t r = tree->AddResource(WString(row.name, row.name + strlen(row.name)), root);
        Write(*tree, r, u"TimeSize", 4, uint32_t(row.writeTime));
        Write(*tree, r, u"TimeSize", 5, uint32_t(row.writeTime >> 32));
        Write(*tree, r, u"TimeSize", 6, uint32_t(row.size));
        Write(*tree, r, u"TimeSize", 7, uint32_t(row.size >> 32));
        Write(*tree, r, u"TimeSize", 8, row.attributes);
        Write(*tree, r, u"CRC32", 0, row.crc);
        for (uint32_t k = 0; k < 4; ++k)
            Write(*tree, r, u"MD5Sum", k,
                  row.md5 == '-'   ? cMD5NoDigestWord
                  : row.md5 == '0' ? 0
                                   : 0x01020304u * uint32_t(row.md5) + k);
        rs->Add(0, r, false);
    }
    return rs;
}

// The groups as sets of names, in row order; rows of a group in any order.
std::vector<std::set<std::string>> Groups(ResultStructure& rs, const std::vector<uint32_t>& first)
{
    std::vector<std::set<std::string>> groups;
    for (size_t g = 0; g < first.size(); ++g)
    {
        const uint32_t end = g + 1 < first.size() ? first[g + 1] : rs.GetResult();
        std::set<std::string> names;
        for (uint32_t r = first[g]; r < end; ++r)
        {
            const WChar* n = rs.GetResourceName(r);
            names.insert(std::string(n, n + std::char_traits<WChar>::length(n)));
        }
        groups.push_back(names);
    }
    return groups;
}
} // namespace

TEST(DuplicateGroups, GroupingTable)
{
    using G = std::vector<std::set<std::string>>;
    struct Case
    {
        Key key;
        uint32_t minimum;
        G groups;
    };
    const Case cases[] = {
        // Sizes need no content: files not read whole still have one.
        {Key::Size, 2, {{"e1", "e2"}, {"a1", "a2", "a3", "b1", "u1", "u2"}}},
        {Key::Size, 5, {{"a1", "a2", "a3", "b1", "u1", "u2"}}},
        {Key::TimeSize, 2, {{"a1", "a2", "b1", "u1", "u2"}}},
        // A CRC of 0 on a non-empty file is no checksum.
        {Key::CRC32, 2, {{"e1", "e2"}, {"a1", "a2", "a3"}}},
        {Key::MD5, 2, {{"e1", "e2"}, {"a1", "a2", "a3"}, {"b1", "big1"}}},
        {Key::MD5, 3, {{"a1", "a2", "a3"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.key) * 10 + int(c.minimum));
        std::unique_ptr<ResultStructure> rs(MakeResult());
        std::vector<uint32_t> first;
        rs->KeepDuplicateGroups(c.key, c.minimum, &first);
        EXPECT_EQ(Groups(*rs, first), c.groups);
        size_t rows = 0;
        for (const auto& g : c.groups)
            rows += g.size();
        EXPECT_EQ(rs->GetResult(), 1 + rows);
    }
}

TEST(DuplicateGroups, MD5WithoutMinimumOnlySortsAndNoDigestComesLast)
{
    std::unique_ptr<ResultStructure> rs(MakeResult());
    rs->KeepMD5Groups(1);
    ASSERT_EQ(rs->GetResult(), 1 + std::size(kRows));
    WString text;
    rs->GetMD5Text(text, 1);
    EXPECT_EQ(text, WString(32, u'0'));
    // Every row after the digests has no digest and shows none.
    const uint32_t withDigest = 7;
    for (uint32_t r = 1; r < rs->GetResult(); ++r)
    {
        rs->GetMD5Text(text, r);
        EXPECT_EQ(text.empty(), r > withDigest) << r;
    }
    uint8_t digest[16];
    rs->GetMD5(digest, rs->GetResult() - 1);
    EXPECT_EQ(std::count(digest, digest + 16, 0xFF), 16);
}
