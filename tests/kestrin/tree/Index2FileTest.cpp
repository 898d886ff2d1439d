#include "kestrin/tree/Index2File.h"

#include "tests/kestrin/AssertCatcher.h"

#include "base/ByteStream.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
std::unique_ptr<Index2FileBase> NewTree(uint8_t words = 1)
{
    return std::unique_ptr<Index2FileBase>(CreateIndex2File(words));
}
} // namespace

TEST(Index2File, CreateByWordCount)
{
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {99, 99}, {100, -1}, {255, -1}};
    for (const auto& [n, words] : cases)
    {
        auto tree = NewTree(uint8_t(n));
        if (words < 0)
            EXPECT_EQ(tree, nullptr) << n;
        else
            EXPECT_EQ(tree->GetSymbolCount(), uint32_t(words)) << n;
    }
}

TEST(Index2File, AddAndRebuildPaths)
{
    auto tree = NewTree();
    const uint32_t root = tree->AddResource(u"/home/u/", cUIMax);
    EXPECT_EQ(tree->GetResourceNameText(root), u"/home/u") << "one trailing separator dropped";
    const uint32_t twice = tree->AddResource(u"/x//", cUIMax);
    EXPECT_EQ(tree->GetResourceNameText(twice), u"/x/");
    const uint32_t slash = tree->AddResource(u"/", cUIMax);
    EXPECT_TRUE(tree->HasName(slash));
    EXPECT_EQ(tree->GetResourceNameText(slash), u"");
    const uint32_t etc = tree->AddResource(u"etc", slash);
    EXPECT_EQ(tree->GetResourcePath(etc), u"/etc");

    const uint32_t dir = tree->AddResource(u"dir", root);
    // Backslashes, colons and newlines are ordinary name characters.
    const uint32_t odd = tree->AddResource(u"a\\b:c\nd", dir);
    EXPECT_EQ(tree->GetResourcePath(odd), u"/home/u/dir/a\\b:c\nd");
    const uint32_t last = tree->AddPath(u"a.zip/inner//f.txt", dir);
    EXPECT_EQ(tree->GetResourcePath(last), u"/home/u/dir/a.zip/inner/f.txt");
    EXPECT_EQ(tree->GetResourcePath(tree->GetParent(last)), u"/home/u/dir/a.zip/inner");
    // A name the caller cut already is kept whole; one with a separator is
    // reported, and still kept whole.
    const uint32_t cut = tree->AddResourceName(u"inner", dir);
    EXPECT_EQ(tree->GetResourcePath(cut), u"/home/u/dir/inner");
    {
        AssertCatcher asserts;
        const uint32_t whole = tree->AddResourceName(u"x/y", dir);
        EXPECT_EQ(tree->GetResourceNameText(whole), u"x/y");
        EXPECT_TRUE(asserts.Saw("resName has no separator"));
    }
    const uint32_t size = tree->GetSize();
    EXPECT_EQ(tree->AddPath(u"///", dir), cUIMax) << "only separators: nothing added";
    EXPECT_EQ(tree->GetSize(), size);
    const uint32_t empty = tree->AddPath(u"", last);
    EXPECT_TRUE(tree->HasName(empty));
    EXPECT_EQ(tree->GetResourcePath(empty), u"/home/u/dir/a.zip/inner/f.txt/");

    // Equal names share one pooled copy.
    EXPECT_EQ(tree->GetResourceName(tree->AddResource(u"dir", root)), tree->GetResourceName(dir));
    // Out of range: no name, no parent, empty path.
    EXPECT_EQ(tree->GetResourcePath(size + 100), u"");
    EXPECT_EQ(tree->GetParent(size + 100), cUIMax);
    EXPECT_FALSE(tree->HasName(size + 100));
    EXPECT_EQ(tree->FindResourceByPath(u"/home/u/dir/a\\b:c\nd"), odd);
    EXPECT_EQ(tree->FindResourceByPath(u"/HOME/u/dir"), cUIMax) << "names are case-sensitive";
}

TEST(Index2File, PathsStartOverAtAnSmbAddress)
{
    // A network walk records servers and shares by their whole addresses
    // under the levels above them.
    auto tree = NewTree();
    const uint32_t top = tree->AddResource(u"", cUIMax);
    const uint32_t server = tree->AddResource(u"smb://srv", top);
    const uint32_t share = tree->AddResource(u"share", server);
    EXPECT_EQ(tree->GetResourcePath(tree->AddResource(u"f.txt", share)), u"smb://srv/share/f.txt");

    const uint32_t group = tree->AddResource(u"WORKGROUP", tree->AddResource(u"Network", cUIMax));
    const uint32_t host = tree->AddResource(u"SMB://host:445", group);
    const uint32_t pub = tree->AddResource(u"smb://host:445/pub", host);
    EXPECT_EQ(tree->GetResourcePath(group), u"Network/WORKGROUP");
    EXPECT_EQ(tree->GetResourcePath(host), u"SMB://host:445");
    EXPECT_EQ(tree->GetResourcePath(tree->AddResource(u"a.txt", pub)), u"smb://host:445/pub/a.txt");
    // A local name that merely holds the scheme is no address.
    const uint32_t local = tree->AddResource(u"/x", cUIMax);
    EXPECT_EQ(tree->GetResourcePath(tree->AddResource(u"smb:", local)), u"/x/smb:");
}

TEST(Index2File, UnnamedAncestorsAndSelfParent)
{
    auto tree = NewTree();
    tree->AddRecords(2); // records 0 and 1 without names
    const uint32_t a = tree->AddResource(u"a", 1);
    const uint32_t b = tree->AddResource(u"b", a);
    EXPECT_EQ(tree->GetResourcePath(b), u"a/b");
    tree->SetResourceAt(u"top", 1, 1); // its own parent: a root
    EXPECT_EQ(tree->GetResourcePath(b), u"top/a/b");
    std::vector<const WChar*> names;
    ASSERT_TRUE(tree->GetPathNames(b, names));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(WString(names[0]), u"b");
    EXPECT_EQ(WString(names[2]), u"top");
    EXPECT_FALSE(tree->GetPathNames(0, names));
}

TEST(Index2File, BlocksAndWords)
{
    auto tree = NewTree(5);
    EXPECT_EQ(tree->AllocateBlock(u"CRC32", 1), 0u);
    EXPECT_EQ(tree->AllocateBlock(u"MD5Sum", 4), 1u);
    EXPECT_EQ(tree->AllocateBlock(u"CRC32", 1), 0u);
    EXPECT_EQ(tree->GetSymbolsUsed(), 5u);
    EXPECT_EQ(tree->AllocateBlock(u"CRC32", 3), 0u) << "a different size is reported";
    EXPECT_EQ(tree->GetBlock(u"unknown").m_nStart, cUIMax);
    EXPECT_EQ(tree->GetBlock(u"MD5Sum").m_nLen, 4u);

    const uint32_t r = tree->AddResource(u"f", cUIMax);
    EXPECT_TRUE(tree->SetWord(r, 7, 4));
    EXPECT_EQ(tree->GetWord(r, 4), 7u);
    EXPECT_FALSE(tree->SetWord(r, 7, 5)) << "word n";
    EXPECT_EQ(tree->GetWord(r, 5), 0u);
    EXPECT_FALSE(tree->SetWord(r + 1, 7, 0)) << "record at m_nSize";
    EXPECT_EQ(tree->GetWord(r + 1, 0), 0u);
    EXPECT_TRUE(tree->SetLastWord(9, 0));
    EXPECT_EQ(tree->GetWord(r, 0), 9u);
    tree->AddRecords(1);
    EXPECT_EQ(tree->GetWord(r + 1, 0), 0u) << "an unnamed record";
    EXPECT_EQ(tree->CountZeroWords(), 3u);
    EXPECT_EQ(tree->CountZeroHalfWords(), 3u * 2 + 2);
    EXPECT_EQ(tree->CountZeroBytes(), 3u * 4 + 3 + 3);
}

TEST(Index2File, Comparisons)
{
    auto tree = NewTree();
    const uint32_t a = tree->AddResource(u"a", cUIMax);
    const uint32_t ab = tree->AddResource(u"b", a);
    const uint32_t abc = tree->AddResource(u"c", ab);
    const uint32_t x = tree->AddResource(u"x", cUIMax);
    const uint32_t xb = tree->AddResource(u"b", x);
    EXPECT_LT(tree->ComparePaths(ab, abc), 0);
    EXPECT_GT(tree->ComparePaths(abc, ab), 0);
    EXPECT_LT(tree->ComparePaths(ab, xb), 0) << "equal names order by their folders";
    EXPECT_EQ(tree->CompareParentPaths(ab, abc) < 0, true);
    EXPECT_EQ(tree->CompareNames(ab, xb), 0);
    const uint32_t t1 = tree->AddResource(u"x.TXT", cUIMax);
    const uint32_t t2 = tree->AddResource(u"y.txt", cUIMax);
    const uint32_t plain = tree->AddResource(u"noext", cUIMax);
    const uint32_t dotted = tree->AddResource(u"a.b", cUIMax);
    EXPECT_EQ(tree->CompareExtensions(t1, t2), 0);
    EXPECT_LT(tree->CompareExtensions(plain, dotted), 0);
    tree->AddRecords(1);
    EXPECT_LT(tree->CompareNames(tree->GetSize() - 1, a), 0) << "no name sorts first";
}

TEST(Index2File, CompareTextSwitchesRuleAt10000)
{
    auto tree = NewTree();
    tree->AddRecords(9999);
    // Collation puts "\u00e4" among the a's; by code it comes after "b".
    EXPECT_LT(tree->CompareText(u"\u00e4", u"b"), 0);
    EXPECT_EQ(tree->CompareText(u"ABC", u"abc"), 0);
    tree->AddRecords(1);
    EXPECT_GT(tree->CompareText(u"\u00e4", u"b"), 0);
    EXPECT_EQ(tree->CompareText(u"ABC", u"abc"), 0);
    EXPECT_LT(tree->CompareText(nullptr, u"a"), 0);
}

TEST(Index2File, RemapPutsRecordsIntoProcessingOrder)
{
    auto tree = NewTree(2);
    const uint32_t r0 = tree->AddResource(u"root", cUIMax);
    const uint32_t r1 = tree->AddResource(u"late", r0);
    const uint32_t r2 = tree->AddResource(u"early", r0);
    tree->SetWord(r2, 42, 1);
    tree->PrepareRemap();
    EXPECT_TRUE(tree->HasRemap());
    tree->SetRemap(r0, 0);
    tree->SetRemap(r2, 1);
    tree->SetRemap(r1, 2);
    tree->Reserve(5); // the table grows with the store
    tree->ApplyRemap(0);
    EXPECT_FALSE(tree->HasRemap());
    EXPECT_EQ(tree->GetResourcePath(1), u"root/early");
    EXPECT_EQ(tree->GetWord(1, 1), 42u);
    EXPECT_EQ(tree->GetResourcePath(2), u"root/late");
    EXPECT_EQ(tree->GetSizeMax(), 3u);
}

TEST(Index2File, CompactAndCompactNamed)
{
    auto tree = NewTree();
    tree->Clear();
    tree->Reserve(10);
    tree->AddRecords(1);                                // 0 unnamed
    const uint32_t a = tree->AddResource(u"a", cUIMax); // 1
    tree->AddRecords(1);                                // 2 unnamed
    const uint32_t b = tree->AddResource(u"b", a);      // 3
    ASSERT_EQ(tree->GetCapacity(), 10u);

    uint32_t ids5[5] = {0, 1, 2, 3, 4};
    tree->CompactNamed(ids5, 5);
    EXPECT_EQ(tree->GetSize(), 4u) << "count 5 over capacity 10: nothing";

    uint32_t ids[2] = {a, b};
    tree->CompactNamed(ids, 2);
    EXPECT_EQ(tree->GetSize(), 2u);
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], 1u);
    EXPECT_EQ(tree->GetResourcePath(1), u"a/b");

    auto other = NewTree();
    other->AddRecords(1);
    const uint32_t x = other->AddResource(u"x", cUIMax);
    const uint32_t y = other->AddResource(u"y", x);
    std::vector<uint32_t> map(other->GetCapacity());
    other->Compact(map.data());
    EXPECT_EQ(map[0], cUIMax);
    EXPECT_EQ(map[x], 0u);
    EXPECT_EQ(map[y], 1u);
    EXPECT_EQ(other->GetResourcePath(map[y]), u"x/y");
}

namespace
{
std::vector<uint8_t> Saved(Index2FileBase& tree)
{
    MemoryOutStream out;
    EXPECT_TRUE(tree.Save(out));
    return out.GetData();
}

// A small tree with blocks, words, odd names and an unnamed record.
std::unique_ptr<Index2FileBase> SampleTree(uint8_t words)
{
    auto tree = NewTree(words);
    tree->AllocateBlock(u"TimeSize", 2);
    tree->AllocateBlock(u"CRC32", 1);
    const uint32_t root = tree->AddResource(u"/data/", cUIMax);
    const uint32_t dir = tree->AddResource(u"dir", root);
    const uint32_t f = tree->AddResource(u"n\\a:m\ne\xDC80", dir);
    tree->AddRecords(1);
    const uint32_t g = tree->AddPath(u"x.zip/in/g.txt", dir);
    for (uint8_t j = 0; j < words; ++j)
    {
        tree->SetWord(f, 100 + j, j);
        tree->SetWord(g, 200 + j, j);
    }
    return tree;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        bytes[at + b] = uint8_t(v >> (8 * b));
}

uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b)
        v |= uint32_t(bytes[at + b]) << (8 * b);
    return v;
}

// Where the record part starts: R, then W, then R records.
size_t RecordsOffset(const std::vector<uint8_t>& bytes, uint32_t words, uint32_t records)
{
    return bytes.size() - size_t(records) * (words + 3) * 4;
}
} // namespace

TEST(Index2FileStream, SaveLoadSaveIsByteIdentical)
{
    auto tree = SampleTree(9);
    const std::vector<uint8_t> first = Saved(*tree);
    auto loaded = NewTree(9);
    MemoryInStream in(first);
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(Saved(*loaded), first);
    for (uint32_t r = 0; r < tree->GetSize(); ++r)
    {
        EXPECT_EQ(loaded->GetResourcePath(r), tree->GetResourcePath(r));
        EXPECT_EQ(loaded->HasName(r), tree->HasName(r));
    }
    EXPECT_EQ(loaded->GetBlock(u"CRC32").m_nStart, 2u);
    EXPECT_EQ(loaded->GetSymbolsUsed(), 3u);
    EXPECT_EQ(loaded->GetResourcePath(2), u"/data/dir/n\\a:m\ne\xDC80");
    // A loaded tree takes new records.
    const uint32_t more = loaded->AddResource(u"more", 1);
    EXPECT_EQ(loaded->GetResourcePath(more), u"/data/dir/more");

    auto empty = NewTree();
    const std::vector<uint8_t> none = Saved(*empty);
    auto back = NewTree();
    MemoryInStream in2(none);
    ASSERT_TRUE(back->Load(in2));
    EXPECT_EQ(back->GetSize(), 0u);
    EXPECT_EQ(Saved(*back), none);
}

// A server or share typed with a password keeps it in memory (the walk
// needs it) but not in what is saved; a loaded tree finds the address
// without it.
TEST(Index2FileStream, AddressesAreSavedWithoutTheirPasswords)
{
    auto tree = NewTree();
    const uint32_t top = tree->AddResource(u"Network", cUIMax);
    const uint32_t share = tree->AddResource(u"smb://u:Pw-1@srv/share", top);
    const uint32_t file = tree->AddResource(u"f:p@x.txt", share);
    EXPECT_EQ(tree->GetResourcePath(file), u"smb://u:Pw-1@srv/share/f:p@x.txt");
    const std::vector<uint8_t> bytes = Saved(*tree);
    const std::u16string password = u"Pw-1";
    const std::string utf16(reinterpret_cast<const char*>(password.data()), password.size() * 2);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find(utf16), std::string::npos);
    EXPECT_EQ(tree->GetResourcePath(file), u"smb://u:Pw-1@srv/share/f:p@x.txt");

    auto loaded = NewTree();
    MemoryInStream in(bytes);
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_EQ(loaded->GetResourcePath(file), u"smb://u@srv/share/f:p@x.txt");
    EXPECT_EQ(loaded->FindResourceByPath(u"smb://u@srv/share/f:p@x.txt"), file);
    EXPECT_EQ(Saved(*loaded), bytes);
}

TEST(Index2FileStream, LoadsIntoOtherWordCounts)
{
    auto tree = SampleTree(9);
    const std::vector<uint8_t> bytes = Saved(*tree);
    const uint32_t g = tree->GetSize() - 1;
    auto narrow = NewTree(3);
    MemoryInStream in(bytes);
    ASSERT_TRUE(narrow->Load(in));
    EXPECT_EQ(narrow->GetWord(g, 2), 202u);
    auto wide = NewTree(12);
    MemoryInStream in2(bytes);
    ASSERT_TRUE(wide->Load(in2));
    EXPECT_EQ(wide->GetWord(g, 8), 208u);
    EXPECT_EQ(wide->GetWord(g, 9), 0u);
    EXPECT_EQ(wide->GetWord(g, 11), 0u);
}

TEST(Index2FileStream, RefusesDamagedTrees)
{
    auto tree = SampleTree(2);
    const std::vector<uint8_t> good = Saved(*tree);
    const uint32_t records = tree->GetSize();
    const size_t recs = RecordsOffset(good, 2, records);
    ASSERT_EQ(GetU32(good, recs - 8), records);
    auto record = [&](uint32_t i) { return recs + size_t(i) * 5 * 4; };

    struct Case
    {
        const char* what;
        void (*damage)(std::vector<uint8_t>&, size_t recs, size_t rec1, size_t rec2);
    };
    const Case cases[] = {
        {"a parent cycle",
         [](auto& b, size_t, size_t r1, size_t r2)
         {
             PutU32(b, r1, 2); // record 1 under 2, 2 under 1
             PutU32(b, r2, 1);
         }},
        {"a parent beyond the records",
         [](auto& b, size_t, size_t r1, size_t) { PutU32(b, r1, 1000); }},
        {"a pool block out of range",
         [](auto& b, size_t, size_t r1, size_t) { PutU32(b, r1 + 4, 7); }},
        {"an offset beyond its block",
         [](auto& b, size_t, size_t r1, size_t) { PutU32(b, r1 + 8, 0x7FFFFFF0); }},
        {"an offset past the used part of the last block",
         [](auto& b, size_t, size_t r1, size_t) { PutU32(b, r1 + 8, 0x1000); }},
        {"a huge record count",
         [](auto& b, size_t recs, size_t, size_t) { PutU32(b, recs - 8, 0x40000000); }},
        {"record count all ones",
         [](auto& b, size_t recs, size_t, size_t) { PutU32(b, recs - 8, cUIMax); }},
        {"a huge word count",
         [](auto& b, size_t recs, size_t, size_t) { PutU32(b, recs - 4, 0x7FFFFFFF); }},
        {"a huge block count", [](auto& b, size_t, size_t, size_t) { PutU32(b, 0, 0xFFFFFFFF); }},
        {"a huge block name", [](auto& b, size_t, size_t, size_t) { PutU32(b, 12, 0x7FFFFFFF); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.damage(bad, recs, record(1), record(2));
        auto loaded = NewTree(2);
        MemoryInStream in(bad);
        EXPECT_FALSE(loaded->Load(in));
        EXPECT_EQ(loaded->GetSize(), 0u);
        EXPECT_EQ(loaded->GetResourcePath(0), u"");
    }
    // Every cut-short stream is refused.
    for (size_t n = 0; n < good.size(); ++n)
    {
        auto loaded = NewTree(2);
        MemoryInStream in(good.data(), n);
        EXPECT_FALSE(loaded->Load(in)) << n;
    }
    // Random damage never crashes or hangs; whatever loads has paths that end.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 200; ++round)
    {
        std::vector<uint8_t> bad = good;
        for (int k = 1 + next() % 4; k > 0; --k)
            bad[next() % bad.size()] ^= uint8_t(1 + next() % 255);
        auto loaded = NewTree(2);
        MemoryInStream in(bad);
        if (loaded->Load(in))
            for (uint32_t r = 0; r < loaded->GetSize(); ++r)
                loaded->GetResourcePath(r);
    }
}
