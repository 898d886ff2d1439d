/*
 * Builds compound files in memory, damages some of them, and checks what COle and OleEntry read
 * back. OpenedFile sets up the chain from bytes to stream to input to COle, and ReadEntry then
 * walks the directory forward until it meets the wanted name. Since that walk does not start over,
 * a test that wants a second stream opens the file anew. Pattern supplies content in which a
 * misplaced sector shows up.
 */
#include "sources/filters/Ole.h"

#include "kestrin/streams/DataStreamMem.h"
#include "tests/sources/filters/DocTestSupport.h"
#include "tests/support/CompoundFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// A compound file opened on memory, as an extraction opens it.
class OpenedFile
{
public:
    // Leaves m_root null when the bytes are no compound file; the object can still be used, and
    // ReadDir then finds no entry.
    explicit OpenedFile(std::string bytes) : m_bytes(std::move(bytes))
    {
        m_stream.SetMemory(reinterpret_cast<BYTE*>(m_bytes.data()), uint32_t(m_bytes.size()));
        m_stream.Open();
        m_input = std::make_unique<StreamInput>(&m_stream);
        m_ole = std::make_unique<COle>(*m_input);
        m_root = m_ole->Open();
    }

    // The whole content of the named stream, read in pieces of `piece`.
    std::string ReadEntry(const std::string& name, size_t piece = 1000)
    {
        while (std::unique_ptr<OleEntry> entry = m_ole->ReadDir())
        {
            // An entry that has the right name but does not open is passed over as well, so it
            // ends as "<missing>" and not as an empty stream.
            if (entry->GetName() != name || entry->Open() != 0)
                continue;
            std::string out;
            std::string buffer(piece, '\0');
            while (!entry->IsEOF())
            {
                const size_t n = entry->Read(buffer.data(), 1, piece);
                // Ends the loop when an entry delivers nothing although it does not report its
                // end, which would otherwise spin forever.
                if (n == 0)
                    break;
                out.append(buffer.data(), n);
            }
            return out;
        }
        return "<missing>";
    }

    // The order of the members matters: they are destroyed from the last to the first, so the COle
    // goes before its input, the input before the stream, and the stream before the bytes it was
    // set on.
    std::string m_bytes;
    DataStreamMem m_stream;
    std::unique_ptr<StreamInput> m_input;
    std::unique_ptr<COle> m_ole;
    OleEntry* m_root = nullptr;
};

// The product with 131 repeats every 256 bytes, so sectors of 512 bytes would all look alike
// without the slowly growing i / 251. With seed 0, byte 0 is 0 and byte 512 is 2.
std::string Pattern(size_t size, unsigned seed)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = char((i * 131 + seed * 17 + i / 251) & 0xFF);
    return s;
}
} // namespace

TEST(COle, ReadsEveryStreamBackWhateverItsSizeAndSectorSize)
{
    // Sizes around the short-sector, sector and short-stream limits.
    const size_t sizes[] = {0, 1, 63, 64, 65, 511, 512, 4095, 4096, 4097, 70000};
    // Sectors of 128, 512 and 4096 bytes.
    for (uint32_t shift : {7u, 9u, 12u})
    {
        CompoundFileWriter writer(shift);
        for (size_t i = 0; i < std::size(sizes); ++i)
            writer.Add("s" + std::to_string(i), Pattern(sizes[i], unsigned(i)));
        const CompoundFile file = writer.Build();
        for (size_t i = 0; i < std::size(sizes); ++i)
        {
            OpenedFile opened(file.bytes);
            ASSERT_NE(opened.m_root, nullptr) << "shift " << shift;
            // Pieces of 333 bytes divide none of the sector sizes, so reads keep crossing sector
            // ends.
            EXPECT_EQ(opened.ReadEntry("s" + std::to_string(i), 333),
                      Pattern(sizes[i], unsigned(i)))
                << "shift " << shift << ", size " << sizes[i];
        }
    }
}

TEST(COle, FollowsTheMasterTableBeyondTheHeader)
{
    // 128-byte sectors need more than 109 table sectors from about 440 KB.
    CompoundFileWriter writer(7);
    // At 128 bytes a sector this takes 7,032 sectors. A table sector holds 32 entries, so at least
    // 220 are needed, 111 more than the 109 the header can list.
    const std::string big = Pattern(900000, 3);
    writer.Add("big", big);
    writer.Add("small", "tiny");
    const CompoundFile file = writer.Build();
    // Two or more master table sectors mean that the link from one to the next has to be followed
    // too.
    ASSERT_GE(file.difatSectors.size(), 2u);
    OpenedFile opened(file.bytes);
    ASSERT_NE(opened.m_root, nullptr);
    EXPECT_EQ(opened.ReadEntry("big", 4096), big);
}

TEST(COle, EntriesReadAndSeekInsideTheirChains)
{
    CompoundFileWriter writer;
    const std::string data = Pattern(10000, 5);
    writer.Add("data", data);
    OpenedFile opened(writer.Build().bytes);
    std::unique_ptr<OleEntry> entry;
    while ((entry = opened.m_ole->ReadDir()) && entry->GetName() != "data")
    {
    }
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetType(), OleEntry::Stream);
    EXPECT_TRUE(entry->IsBig());
    EXPECT_EQ(entry->GetLength(), 10000u);
    ASSERT_EQ(entry->Open(), 0);

    struct Case
    {
        int64_t offset;
        int origin;
        int result;
        uint32_t position;
    };
    // The origins are 0 for the start, 1 for the current position and 2 for the end. Each case
    // starts where the one before stopped: 5000 less 100 gives 4900. Targets outside the stream
    // are pulled to its nearest end, so 20000 becomes 10000 and -5 becomes 0. The unknown origin 7
    // is refused and leaves the position at 511, which the read below relies on.
    const Case cases[] = {
        {5000, 0, 0, 5000}, {-100, 1, 0, 4900}, {-1, 2, 0, 9999}, {20000, 0, 0, 10000},
        {-5, 0, 0, 0},      {511, 0, 0, 511},   {1, 7, -1, 511},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(entry->Seek(c.offset, c.origin), c.result) << c.offset << "/" << c.origin;
        EXPECT_EQ(entry->Tell(), int64_t(c.position)) << c.offset << "/" << c.origin;
    }
    char two[2];
    ASSERT_EQ(entry->Read(two, 1, 2), 2u); // across the first sector's end
    EXPECT_EQ(std::string(two, 2), data.substr(511, 2));
    // A skip too far answers false yet still moves to the end, so the next read gives nothing.
    EXPECT_FALSE(entry->Skip(20000));
    EXPECT_TRUE(entry->IsEOF());
    EXPECT_EQ(entry->Read(two, 1, 2), 0u);
}

TEST(COle, AnSbdStartOfZeroMeansNoShortStreams)
{
    CompoundFileWriter writer;
    writer.Add("short", "short stream text");
    writer.Add("long", Pattern(5000, 1));
    CompoundFile file = writer.Build();
    // Offset 60 of the header holds the first sector of the short-sector table.
    file.SetU32(60, 0);
    OpenedFile opened(file.bytes);
    ASSERT_NE(opened.m_root, nullptr);
    // Empty and not "<missing>": the entry is still found and opens, but has no chain to read.
    EXPECT_EQ(opened.ReadEntry("short"), "");
    OpenedFile again(file.bytes);
    EXPECT_EQ(again.ReadEntry("long"), Pattern(5000, 1));
}

TEST(COle, AnEntryLongerThanItsChainReadsOnlyTheChain)
{
    CompoundFileWriter writer;
    writer.Add("long", Pattern(5000, 2));
    CompoundFile file = writer.Build();
    // Directory entry 0 is the root, so entry 1 is "long"; its length field lies 120 bytes into
    // the entry.
    file.SetU32(file.DirEntryOffset(1) + 120, 0x7FFFFFFF);
    OpenedFile opened(file.bytes);
    const std::string read = opened.ReadEntry("long");
    // The chain holds ten 512-byte sectors: the data and the last one's tail.
    ASSERT_EQ(read.size(), 5120u);
    EXPECT_EQ(read.substr(0, 5000), Pattern(5000, 2));
}

TEST(COle, NotACompoundFileOpensNothing)
{
    DiagnosticsCapture notes;
    // The 600 bytes are longer than a 512-byte header, so that input has to be refused for its
    // content and not for its length.
    for (const std::string& bytes :
         {std::string(), std::string("plain text"), std::string(600, 'x')})
    {
        OpenedFile opened(bytes);
        EXPECT_EQ(opened.m_root, nullptr);
        EXPECT_FALSE(opened.m_ole->ReadDir());
    }
    EXPECT_TRUE(notes.Lines().empty());
}
