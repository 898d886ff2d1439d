/*
 * Checks the processors that record checksums, times and sizes for each resource. A processor is
 * bound to a tree, is given a stream, and on ResourceDone writes its words into its own named
 * block of that resource's record; the tests read the words back through that name. Checksums need
 * the whole content, while times and sizes come from the find data. Folder sizes are summed over
 * the finished tree, after the walk has stored the sizes of the files. RPSizeCollector takes no
 * words in the record and just keeps totals.
 */
#include "tests/kestrin/AssertCatcher.h"
#include "tests/kestrin/BlockStream.h"
#include "tests/kestrin/FakeTree.h"

#include "base/OperationProgress.h"
#include "kestrin/core/ResourceProcessorComposite.h"
#include "kestrin/facts/RPCRC32.h"
#include "kestrin/facts/RPMD5Sum.h"
#include "kestrin/facts/RPSizeCollector.h"
#include "kestrin/facts/RPTimeSize.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace
{
// Each word gives eight hex digits, high byte first, so the four MD5Sum words read as the usual
// digest text: the first word for 'abc' is 0x90015098. buf needs nine bytes for the closing null.
std::string WordsHex(Index2FileBase& tree, uint32_t record, const WString& block)
{
    const Index2FileBase::Block b = tree.GetBlock(block);
    std::string s;
    char buf[9];
    for (uint32_t k = 0; k < b.m_nLen; ++k)
    {
        std::snprintf(buf, sizeof buf, "%08x", tree.GetWord(record, uint8_t(b.m_nStart + k)));
        s += buf;
    }
    return s;
}

// k counts from the start of the block, and that start is looked up by name because it differs
// between trees.
uint32_t Word(Index2FileBase& tree, uint32_t record, const WString& block, uint32_t k)
{
    return tree.GetWord(record, uint8_t(tree.GetBlock(block).m_nStart + k));
}

// The low word comes first: words 5 and 1 give 0x100000005. The cast comes before the shift
// because shifting a 32-bit value by 32 is undefined.
uint64_t Size64(Index2FileBase& tree, uint32_t record, const WString& block, uint32_t k)
{
    return uint64_t(Word(tree, record, block, k + 1)) << 32 | Word(tree, record, block, k);
}

// All bits set means no digest; an empty file has zeros instead. CRC32 is 0 in both cases, so the
// MD5Sum words are what tells them apart.
const std::string kNoDigest(32, 'f');
const std::string kZeroDigest(32, '0');

// All five processors in one composite, as a duplicate and size job has them.
struct AllProcessors
{
    // The composite gets pointers to its sibling members, so a copy of this object would still
    // point into the original. The list type is spelled out because the pointers have different
    // types.
    AllProcessors()
    {
        for (IResourceProcessor* p :
             std::initializer_list<IResourceProcessor*>{&crc, &md5, &timeSize, &size, &collector})
            composite.AddChild(p);
    }
    RPCRC32 crc;
    RPMD5Sum md5;
    RPTimeSize timeSize;
    RPSize size;
    RPSizeCollector collector;
    ResourceProcessorComposite composite;
};
} // namespace

TEST(DuplicateProcessors, WalkRecordsDigestsTimesAndSizes)
{
    const FakeNode root =
        Folder(u"root", {File(u"abc.txt", "abc"), File(u"empty.txt", ""),
                         Folder(u"sub", {File(u"again.txt", "abc"), File(u"other.txt", "abd"),
                                         Folder(u"nothing", {File(u"zero.txt", "")})})});
    FakeEnumFactory factory(&root);
    WalkRunner runner;
    runner.m_registry.RegisterFactory(u"*?folder", &factory);
    runner.m_filters.RegisterExtension(u"*", GetFilterBits());

    const auto start = std::filesystem::path(::testing::TempDir()) / "dupes_walk";
    std::filesystem::create_directories(start);
    const WString startText = Utf8ToWide(start.string());

    auto* all = new AllProcessors;
    // CRC32 takes one word, MD5Sum four, TimeSize nine and Size three; the collector takes none.
    // The tree is made with this total, 17 words a record.
    EXPECT_EQ(all->composite.GetBlockSize(), 1u + 4 + 9 + 3);
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(uint8_t(all->composite.GetBlockSize())));
    ASSERT_TRUE(runner.Walk({startText}, all->composite, tree.get()));

    auto rec = [&](const char* relative)
    {
        const uint32_t r = tree->FindResourceByPath(startText + u"/" + Utf8ToWide(relative));
        EXPECT_NE(r, cUIMax) << relative;
        return r;
    };
    // 'abc' has the standard values; equal content gives equal words.
    EXPECT_EQ(Word(*tree, rec("abc.txt"), u"CRC32", 0), 0x352441c2u);
    EXPECT_EQ(WordsHex(*tree, rec("abc.txt"), u"MD5Sum"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(WordsHex(*tree, rec("sub/again.txt"), u"MD5Sum"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_NE(WordsHex(*tree, rec("sub/other.txt"), u"MD5Sum"), "900150983cd24fb0d6963f7d28e17f72");
    // Empty files share the zero digest; folders have none at all.
    EXPECT_EQ(Word(*tree, rec("empty.txt"), u"CRC32", 0), 0u);
    EXPECT_EQ(WordsHex(*tree, rec("empty.txt"), u"MD5Sum"), kZeroDigest);
    EXPECT_EQ(WordsHex(*tree, rec("sub/nothing/zero.txt"), u"MD5Sum"), kZeroDigest);
    EXPECT_EQ(WordsHex(*tree, rec("sub"), u"MD5Sum"), kNoDigest);

    // Find data: sizes and the attribute words, folders marked unsummed.
    EXPECT_EQ(Size64(*tree, rec("abc.txt"), u"TimeSize", 6), 3u);
    EXPECT_EQ(Word(*tree, rec("abc.txt"), u"TimeSize", 8), FILE_ATTRIBUTE_ARCHIVE);
    // 0x10 is the folder attribute; the top bit marks a folder whose size is not summed yet.
    EXPECT_EQ(Word(*tree, rec("sub"), u"TimeSize", 8), 0x80000010u);
    EXPECT_EQ(Word(*tree, rec("sub"), u"Size", 2), 0x80000010u);

    RPTimeSize::SumFolderSizes(tree.get());
    RPSize::SumFolderSizes(tree.get());
    for (const WString block : {u"TimeSize", u"Size"})
    {
        // The size pair is at words 6 and 7 of TimeSize and 0 and 1 of Size, with the attributes
        // in the word after it.
        const uint32_t sizeWord = block == u"Size" ? 0 : 6;
        const uint32_t attrWord = block == u"Size" ? 2 : 8;
        // again.txt and other.txt have 3 bytes each; with abc.txt the start folder, record 0,
        // reaches 9.
        EXPECT_EQ(Size64(*tree, rec("sub"), block, sizeWord), 6u);
        EXPECT_EQ(Word(*tree, rec("sub"), block, attrWord), 0x10u);
        // A folder with only empty files keeps its mark.
        EXPECT_EQ(Word(*tree, rec("sub/nothing"), block, attrWord), 0x80000010u);
        EXPECT_EQ(Size64(*tree, 0, block, sizeWord), 9u);
    }

    // The empty files count too, while the start folder is not among the two folders.
    EXPECT_EQ(all->collector.GetFiles(), 5u);
    EXPECT_EQ(all->collector.GetFolders(), 2u);
    EXPECT_EQ(all->collector.GetTotalBytes(), 9u);
    delete all;
}

// Each case drives the calls a filter makes for one resource, after a first
// resource 'abc' that was read whole, and checks what the second one gets.
TEST(DuplicateProcessors, ContentNotSeenWholeGetsNoDigest)
{
    enum Run
    {
        Whole,     // the filter reads every block
        NotOpened, // the stream did not open: only ResourceDone comes
        Stopped,   // a stop request after the first block
        NamesOnly, // the "<none>" filter: never opened
    };
    struct Case
    {
        const char* name;
        std::vector<std::string> blocks;
        DWORD attributes;
        Run run;
        bool digest; // false: the "no digest" mark
        const char* md5;
    };
    // Size 0 in the find data is enough for the zero digest of an ordinary file, even if it is
    // never opened. Links, devices and folders show size 0 as well, but their attributes rule a
    // digest out. A null md5 with digest true stands for the zero digest.
    const Case cases[] = {
        {"file read whole",
         {"ab", "c"},
         FILE_ATTRIBUTE_ARCHIVE,
         Whole,
         true,
         "900150983cd24fb0d6963f7d28e17f72"},
        {"empty file", {}, FILE_ATTRIBUTE_ARCHIVE, Whole, true, nullptr},
        {"unreadable file", {"xyz"}, FILE_ATTRIBUTE_ARCHIVE, NotOpened, false, nullptr},
        {"stopped midway", {"ab", "c"}, FILE_ATTRIBUTE_ARCHIVE, Stopped, false, nullptr},
        {"content never read", {"xyz"}, FILE_ATTRIBUTE_ARCHIVE, NamesOnly, false, nullptr},
        {"empty file, names only", {}, FILE_ATTRIBUTE_ARCHIVE, NamesOnly, true, nullptr},
        {"symbolic link", {}, FILE_ATTRIBUTE_REPARSE_POINT, NamesOnly, false, nullptr},
        {"FIFO or device", {}, FILE_ATTRIBUTE_DEVICE, NamesOnly, false, nullptr},
        {"folder", {}, FILE_ATTRIBUTE_DIRECTORY, NamesOnly, false, nullptr},
        {"NTFS folder record", {}, 0x10000000, NamesOnly, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RPCRC32 crc;
        RPMD5Sum md5;
        ResourceProcessorComposite both;
        both.AddChild(&crc);
        both.AddChild(&md5);
        std::unique_ptr<Index2FileBase> tree(CreateIndex2File(5));
        const uint32_t first = tree->AddResource(u"/first", cUIMax);
        const uint32_t second = tree->AddResource(u"/second", cUIMax);
        both.SetIndex2File(tree.get());

        FilterBits bits;
        BlockStream abc({"abc"});
        ASSERT_TRUE(bits.Process(&both, &abc));
        EXPECT_TRUE(both.ResourceDone(first, first, false));

        // The processors have just finished 'abc'. Any of it leaking into the second resource
        // would show as that digest where none is expected.
        BlockStream stream(c.blocks, c.run != NotOpened);
        WIN32_FIND_DATAW fd;
        fd.dwFileAttributes = c.attributes;
        SetFindDataSize(fd, stream.GetSize());
        stream.SetFindData(fd);
        StopFlag stop;
        // Lets go of the first stream, so a resource whose own stream never opens is not judged by
        // the earlier one.
        both.DetachDataStream();
        switch (c.run)
        {
        case Whole:
        case NotOpened:
            bits.Process(&both, &stream);
            break;
        case Stopped:
            // The stop is requested before Process starts, yet m_next is 1 afterwards: one block,
            // "ab", is taken before the flag counts. The checksum of that part must not be
            // recorded.
            stop.RequestStop();
            bits.SetStopEnum(&stop);
            bits.Process(&both, &stream);
            EXPECT_EQ(stream.m_next, 1u);
            break;
        case NamesOnly:
        {
            FilterNone none;
            none.Process(&both, &stream);
            break;
        }
        }
        EXPECT_TRUE(both.ResourceDone(second, second, false));

        const std::string md5Text = WordsHex(*tree, second, u"MD5Sum");
        if (c.digest)
        {
            EXPECT_EQ(md5Text, c.md5 ? c.md5 : kZeroDigest);
            EXPECT_EQ(Word(*tree, second, u"CRC32", 0), c.md5 ? 0x352441c2u : 0u);
        }
        else
        {
            EXPECT_EQ(md5Text, kNoDigest);
            EXPECT_EQ(Word(*tree, second, u"CRC32", 0), 0u);
        }
        // The first resource keeps its own values.
        EXPECT_EQ(WordsHex(*tree, first, u"MD5Sum"), "900150983cd24fb0d6963f7d28e17f72");
    }
}

TEST(DuplicateProcessors, FolderSumCarriesIntoTheHighWord)
{
    // The nine words are all TimeSize's, so block word 6 is also record word 6 and the raw numbers
    // below fit.
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(9));
    RPTimeSize timeSize;
    timeSize.SetIndex2File(tree.get());
    const uint32_t root = tree->AddResource(u"/r", cUIMax);
    const uint32_t folder = tree->AddResource(u"f", root);
    const uint32_t big = tree->AddResource(u"big", folder);
    const uint32_t one = tree->AddResource(u"one", folder);
    const uint32_t stream = tree->AddResource(u"big:s", folder);
    // Stores a size as SumFolderSizes expects it: low half in word 6, high half in word 7,
    // attributes in word 8.
    auto set = [&](uint32_t r, uint64_t size, uint32_t attributes)
    {
        tree->SetWord(r, uint32_t(size), 6);
        tree->SetWord(r, uint32_t(size >> 32), 7);
        tree->SetWord(r, attributes, 8);
    };
    set(root, 0, MakeAttributeWord(FILE_ATTRIBUTE_DIRECTORY));
    // An NTFS name record's folder flag is stored as a folder.
    set(folder, 0, MakeAttributeWord(0x10000000));
    EXPECT_EQ(tree->GetWord(folder, 8), 0x80000010u);
    set(big, uint64_t(1) << 32, FILE_ATTRIBUTE_ARCHIVE);
    set(one, 1, FILE_ATTRIBUTE_ARCHIVE);
    // Streams carry no size of their own.
    set(stream, 1000, 0x20000);

    RPTimeSize::SumFolderSizes(tree.get());
    // 2^32 + 1 gives 1 in both halves, and the root receives the same sum through the folder. Had
    // the stream's 1000 been added, the low word would be 1001.
    EXPECT_EQ(tree->GetWord(folder, 6), 1u);
    EXPECT_EQ(tree->GetWord(folder, 7), 1u);
    EXPECT_EQ(tree->GetWord(folder, 8), 0x10u);
    EXPECT_EQ(tree->GetWord(root, 6), 1u);
    EXPECT_EQ(tree->GetWord(root, 7), 1u);
    EXPECT_EQ(tree->GetWord(root, 8), 0x10u);
    EXPECT_EQ(tree->GetWord(big, 7), 1u);

    // A tree without the block is reported and left alone.
    AssertCatcher asserts;
    // No RPSize was bound to this tree, so it has no Size block to find.
    std::unique_ptr<Index2FileBase> bare(CreateIndex2File(1));
    bare->AddResource(u"/x", cUIMax);
    RPSize::SumFolderSizes(bare.get());
    EXPECT_TRUE(asserts.Saw("cUIMax != pi.m_nStart"));
    RPSize::SumFolderSizes(nullptr);
}

TEST(DuplicateProcessors, FindDataProcessorsWithoutDataOrTree)
{
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(12));
    const uint32_t r = tree->AddResource(u"/gone", cUIMax);
    RPTimeSize timeSize;
    RPSize size;
    EXPECT_FALSE(timeSize.ResourceDone(r, r, false)); // no tree bound
    timeSize.SetIndex2File(tree.get());
    size.SetIndex2File(tree.get());
    // Stale values in all twelve words, nine for TimeSize and three for Size, make the clearing
    // below visible.
    for (uint32_t k = 0; k < 12; ++k)
        tree->SetWord(r, 7, uint8_t(k));
    // No stream: every word of the block becomes 0.
    EXPECT_FALSE(timeSize.ResourceDone(r, r, false));
    EXPECT_FALSE(size.ResourceDone(r, r, false));
    for (uint32_t k = 0; k < 12; ++k)
        EXPECT_EQ(tree->GetWord(r, uint8_t(k)), 0u) << k;

    // Recorded before (listed as a container): a failed open keeps the words.
    tree->SetWord(r, 42, uint8_t(size.GetBlockStart()));
    EXPECT_FALSE(size.ResourceDone(r, r, true));
    EXPECT_EQ(Word(*tree, r, u"Size", 0), 42u);

    // A stream of a vanished file with no find data of its own.
    DataStreamMem stream;
    // The path does not exist, so there is nothing on disk to take the missing find data from.
    stream.SetFullName(u"/nonexistent/varkel/file");
    size.SetDataStream(&stream);
    EXPECT_FALSE(size.ResourceDone(r, r, false));
    WIN32_FIND_DATAW fd;
    fd.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    // Find data set on the stream is enough, though the path still does not exist. The size splits
    // into 5 in the low word and 1 in the high word.
    SetFindDataSize(fd, 0x100000005ull);
    stream.SetFindData(fd);
    EXPECT_TRUE(size.ResourceDone(r, r, false));
    EXPECT_EQ(Word(*tree, r, u"Size", 0), 5u);
    EXPECT_EQ(Word(*tree, r, u"Size", 1), 1u);
    EXPECT_EQ(Word(*tree, r, u"Size", 2), FILE_ATTRIBUTE_ARCHIVE);
}

TEST(DuplicateProcessors, SizeCollectorCountsEachResourceOnce)
{
    RPSizeCollector collector;
    DataStreamMem stream;
    struct Item
    {
        DWORD attributes;
        uint64_t size;
        bool recordedBefore;
        bool counted;
    };
    // Folders and streams raise their own counters but return false and add nothing to the bytes,
    // so the stream's 7 is missing from the total. The repeated archive changes no counter at all.
    const Item items[] = {
        {FILE_ATTRIBUTE_ARCHIVE, 10, false, true},
        {FILE_ATTRIBUTE_ARCHIVE, 10, true, false}, // the same archive, now as content
        {FILE_ATTRIBUTE_DIRECTORY, 0, false, false},
        {0x10000000, 0, false, false},
        {0x20000, 7, false, false},
        {FILE_ATTRIBUTE_NORMAL, uint64_t(5) << 32, false, true},
    };
    EXPECT_FALSE(collector.ResourceDone(0, 0, false)); // no stream
    for (const Item& item : items)
    {
        WIN32_FIND_DATAW fd;
        fd.dwFileAttributes = item.attributes;
        SetFindDataSize(fd, item.size);
        stream.SetFindData(fd);
        collector.SetDataStream(&stream);
        EXPECT_EQ(collector.ResourceDone(0, 0, item.recordedBefore), item.counted);
    }
    EXPECT_EQ(collector.GetFiles(), 2u);
    EXPECT_EQ(collector.GetFolders(), 2u);
    EXPECT_EQ(collector.GetStreams(), 1u);
    EXPECT_EQ(collector.GetTotalBytes(), (uint64_t(5) << 32) + 10);
}

TEST(DuplicateProcessors, DigestOfTheStoredBytesWhenTranscodingIsOff)
{
    // UTF-8 text would reach the mappers in the ANSI code page; a checksum
    // must see the bytes as stored, also in a clone made for a job.
    const std::string text = "caf\xC3\xA9 na\xC3\xAFve";
    FilterBits prototype;
    prototype.SetTranscoding(false);
    std::unique_ptr<FilterI> bits(prototype.Clone());
    EXPECT_FALSE(static_cast<FilterBits*>(bits.get())->GetTranscoding());
    for (bool transcoding : {false, true})
    {
        static_cast<FilterBits*>(bits.get())->SetTranscoding(transcoding);
        RPMD5Sum md5;
        // The cut after four bytes falls inside the two bytes of the first accented letter, so the
        // digest also has to join blocks.
        BlockStream stream({text.substr(0, 4), text.substr(4)});
        ASSERT_TRUE(bits->Process(&md5, &stream));
        // The reference is taken over the untouched text in one piece. With transcoding on, the
        // processor sees other bytes and the digests must differ.
        MD5Context c;
        MD5Init(c);
        MD5Update(c, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        uint8_t expected[16];
        MD5Final(expected, c);
        EXPECT_EQ(std::memcmp(md5.GetDigest(), expected, 16) == 0, !transcoding);
    }
}
