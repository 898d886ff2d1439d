// Damaged and hostile archives: each one either does not open or gives
// streams that say they ended early; none crashes, hangs, leaks a thread or
// a descriptor, or hands wrong bytes over as a whole item. A decompression
// bomb stays within the stream's buffer and stops within one block of a
// stop request. Hostile names stay names: nothing is written anywhere.
#include "ArchiveFixtures.h"

#include "kestrin/filters/FilterNone.h"
#include "kestrin/search/RPSearchEnum.h"
#include "kestrin/walk/SpiderProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace bad_archives_test
{
namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

size_t OpenDescriptors()
{
    size_t n = 0;
    if (DIR* d = ::opendir("/proc/self/fd"))
    {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        ::closedir(d);
    }
    return n;
}

struct Item
{
    std::string name;
    std::string data;
    bool endedEarly = false;
};

// Every file of the archive read through its stream.
bool ReadEverything(const std::string& path, std::vector<Item>& items)
{
    FiltersManager filters;
    filters.RegisterExtension(u"*", GetFilterBits());
    ResourceEnum7z e;
    e.m_pFiltersManager = &filters;
    e.SetPath(Utf8ToWide(path));
    if (!e.First())
        return false;
    do
    {
        ResourceEnumI* nested = nullptr;
        if (e.OpenCurrent(nested))
            delete nested;
        if (!e.HasContent())
            continue;
        Item item;
        WString name;
        e.getObjectName(name);
        item.name = WideToUtf8(name);
        DataStreamI* stream = e.GetDataStream();
        if (stream->Open())
        {
            while (stream->HasMore())
            {
                uint64_t request = kBlockRequest;
                const uint32_t n = stream->ReadBlock(request, 0);
                item.data.append(reinterpret_cast<const char*>(stream->GetBufferData()), n);
            }
            item.endedEarly = stream->EndedEarly();
            stream->Close(false);
        }
        items.push_back(item);
    } while (e.Next());
    e.Close();
    return true;
}

class BadArchives : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        s_tree = std::make_unique<TempTree>();
        TempTree& t = *s_tree;
        t.Folder("src");
        std::mt19937 gen(17);
        std::string text;
        while (text.size() < 40000)
            text += "line " + std::to_string(gen() % 1000) + " of some text\n";
        std::string noise(100000, '\0');
        for (char& c : noise)
            c = char(gen());
        s_originals = {{"text.txt", text}, {"noise.bin", noise}};
        for (const auto& [name, data] : s_originals)
            t.File("src/" + name, data);
        ASSERT_TRUE(
            SevenZip({"a", "-tzip", t.Path("good.zip"), "text.txt", "noise.bin"}, t.Path("src")));
        ASSERT_TRUE(
            SevenZip({"a", "-t7z", t.Path("good.7z"), "text.txt", "noise.bin"}, t.Path("src")));
        ASSERT_TRUE(
            SevenZip({"a", "-ttar", t.Path("good.tar"), "text.txt", "noise.bin"}, t.Path("src")));
        ASSERT_TRUE(SevenZip({"a", "-tgzip", t.Path("good.tar.gz"), t.Path("good.tar")}));
        // Stored, so that a patched checksum leaves the data as it was.
        ASSERT_TRUE(Python("import zipfile\n"
                           "with zipfile.ZipFile('" +
                           t.Path("stored.zip") +
                           "','w') as z:\n"
                           "    z.writestr('text.txt', open('" +
                           t.Path("src/text.txt") + "','rb').read())\n"));
        t.File("secret.txt", "the secret text");
        ASSERT_TRUE(SevenZip({"a", "-pSECRET", t.Path("secret.zip"), t.Path("secret.txt")}));
    }
    static void TearDownTestSuite() { s_tree.reset(); }

protected:
    static std::string Path(const std::string& name) { return s_tree->Path(name); }

    static std::unique_ptr<TempTree> s_tree;
    static std::map<std::string, std::string> s_originals;
};
std::unique_ptr<TempTree> BadArchives::s_tree;
std::map<std::string, std::string> BadArchives::s_originals;

// A change of the bytes of a good archive.
struct Damage
{
    std::string what;
    std::string source;
    bool detected;
    std::function<void(std::string&)> apply;
};

void Flip(std::string& bytes, size_t offset)
{
    if (offset < bytes.size())
        bytes[offset] = char(bytes[offset] ^ 0x55);
}

// The offset of the first central directory header of a zip.
size_t CentralDirectory(const std::string& zip)
{
    return zip.rfind(std::string("PK\x01\x02", 4));
}

void PutU32(std::string& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

void PutU16(std::string& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char(value >> 8);
}
} // namespace

TEST_F(BadArchives, DamageNeverPassesForWholeData)
{
    // detected: the archive does not open, or some stream ends early. The
    // others may well read whole (a zip's directory is checked against its
    // local headers); what every case must keep is that no wrong bytes are
    // handed over as a whole item.
    std::vector<Damage> damages;
    for (const std::string source : {"good.zip", "good.7z", "good.tar.gz"})
    {
        for (double cut : {0.1, 0.5, 0.9})
            damages.push_back({"cut at " + std::to_string(int(cut * 100)) + "%", source, true,
                               [cut](std::string& b)
                               { b.resize(size_t(double(b.size()) * cut)); }});
        damages.push_back(
            {"last byte cut", source, source != "good.zip", [](std::string& b) { b.pop_back(); }});
    }
    damages.push_back(
        {"data byte flipped", "good.zip", true, [](std::string& b) { Flip(b, b.size() / 2); }});
    damages.push_back(
        {"data byte flipped", "good.7z", true, [](std::string& b) { Flip(b, b.size() / 2); }});
    damages.push_back({"zip central header flipped", "good.zip", false,
                       [](std::string& b) { Flip(b, CentralDirectory(b) + 20); }});
    damages.push_back(
        {"7z start header flipped", "good.7z", true, [](std::string& b) { Flip(b, 13); }});
    damages.push_back(
        {"7z end header flipped", "good.7z", true, [](std::string& b) { Flip(b, b.size() - 20); }});
    damages.push_back(
        {"gz header flipped", "good.tar.gz", true, [](std::string& b) { Flip(b, 3); }});
    damages.push_back({"wrong CRC", "stored.zip", true,
                       [](std::string& b)
                       {
                           Flip(b, 14);
                           Flip(b, CentralDirectory(b) + 16);
                       }});
    damages.push_back({"directory claims more items", "good.zip", false,
                       [](std::string& b)
                       {
                           PutU16(b, b.size() - 14, 40);
                           PutU16(b, b.size() - 12, 40);
                       }});
    damages.push_back({"directory claims larger sizes", "good.zip", false,
                       [](std::string& b)
                       {
                           for (size_t cd = b.find(std::string("PK\x01\x02", 4));
                                cd != std::string::npos;
                                cd = b.find(std::string("PK\x01\x02", 4), cd + 4))
                               PutU32(b, cd + 24, 50000000);
                       }});

    const size_t descriptors = OpenDescriptors();
    for (const Damage& d : damages)
    {
        std::string bytes = ReadFile(Path(d.source));
        d.apply(bytes);
        const std::string ext = d.source.substr(d.source.find('.'));
        const std::string path = Path("damaged" + ext);
        WriteFile(path, bytes);
        std::vector<Item> items;
        const bool opened = ReadEverything(path, items);
        bool early = false;
        for (const Item& item : items)
        {
            const auto original = s_originals.find(item.name);
            const bool whole = original != s_originals.end() && item.data == original->second;
            EXPECT_TRUE(whole || item.endedEarly)
                << d.what << " of " << d.source << ": " << item.name << " passed for whole";
            early = early || item.endedEarly || !whole;
        }
        if (d.detected)
        {
            EXPECT_TRUE(!opened || early || items.size() < s_originals.size())
                << d.what << " of " << d.source << " read as if whole";
        }
        EXPECT_EQ(ExtractionThreads(), 0u) << d.what;
        EXPECT_EQ(OpenDescriptors(), descriptors) << d.what;
    }
}

// Inside a .tar.gz only the compressor checks the data, and its checksum
// covers the whole tar: a flipped byte that still decodes shows only at the
// end of the compressed stream, which reading one item never reaches. What
// does show is a stream that cannot be decoded further.
TEST_F(BadArchives, DamageInsideATarGzEndsTheStreamsBehindIt)
{
    std::string bytes = ReadFile(Path("good.tar.gz"));
    // Garbage in the middle of the compressed data.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
        bytes[i] = char(0xFF);
    WriteFile(Path("garbage.tar.gz"), bytes);
    std::vector<Item> items;
    ASSERT_TRUE(ReadEverything(Path("garbage.tar.gz"), items));
    bool early = items.size() < s_originals.size();
    for (const Item& item : items)
        early = early || item.endedEarly;
    EXPECT_TRUE(early);
}

TEST_F(BadArchives, WrongPasswordEndsTheStreamEarly)
{
    auto* prompt = new ScriptedPrompt({"WRONG"});
    PromptScope scope(prompt);
    scope.Forget(Path("secret.zip"));
    std::vector<Item> items;
    ASSERT_TRUE(ReadEverything(Path("secret.zip"), items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].endedEarly);
    EXPECT_NE(items[0].data, "the secret text");
}

// Names no archiver should write appear only as names: listed, readable,
// never acted on.
TEST_F(BadArchives, HostileNamesAreOnlyNames)
{
    TempTree& t = *s_tree;
    const std::string escape = "varkel-escape-" + std::to_string(::getpid()) + ".txt";
    const std::string longName = std::string(1000, 'n') + ".txt";
    ASSERT_TRUE(Python("import zipfile, tarfile, io\n"
                       "names = ['../" +
                       escape + "', '/tmp/" + escape + "', 'aXb.txt', '" + longName +
                       "', 'ok.txt']\n"
                       "with zipfile.ZipFile('" +
                       t.Path("names.zip") +
                       "','w') as z:\n"
                       "    for n in names: z.writestr(n, 'content of ' + n[-7:])\n"
                       "with tarfile.open('" +
                       t.Path("names.tar") +
                       "','w') as tf:\n"
                       "    for n in names:\n"
                       "        data = ('content of ' + n[-7:]).encode()\n"
                       "        info = tarfile.TarInfo(n); info.size = len(data)\n"
                       "        tf.addfile(info, io.BytesIO(data))\n"));
    // A NUL inside a name, which no tool writes.
    std::string zip = ReadFile(t.Path("names.zip"));
    for (size_t at = zip.find("aXb.txt"); at != std::string::npos; at = zip.find("aXb.txt", at))
        zip[at + 1] = '\0';
    WriteFile(t.Path("names.zip"), zip);

    for (const std::string archive : {"names.zip", "names.tar"})
    {
        const std::vector<Entry> entries = ListArchive(t.Path(archive), -1, true);
        size_t files = 0;
        for (const Entry& e : entries)
        {
            if (e.folder)
                continue;
            ++files;
            EXPECT_TRUE(e.content) << e.name;
            EXPECT_EQ(e.data.rfind("content of ", 0), 0u) << e.name;
            // The record's name is cut to fit, whole characters only.
            EXPECT_LT(e.recordName.size(), 260u) << archive;
            if (e.name.size() > 1000)
            {
                EXPECT_EQ(e.recordName, std::string(259, 'n')) << archive;
            }
        }
        EXPECT_EQ(files, 5u) << archive;
    }
    EXPECT_FALSE(t.Exists("../" + escape));
    EXPECT_NE(::access(("/tmp/" + escape).c_str(), F_OK), 0);

    // A walk that searches them writes nothing either.
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    RecordingProcessor processor;
    ArchiveEngine engine;
    engine.Walk(t.Path("names.zip"), processor, tree.get());
    EXPECT_NE(::access(("/tmp/" + escape).c_str(), F_OK), 0);
}

// A name of 259 characters with a surrogate pair across the cut keeps the
// pair out whole.
TEST_F(BadArchives, LongNamesAreCutAtACharacterBoundary)
{
    TempTree& t = *s_tree;
    // 258 ASCII characters, then U+1F600 (a surrogate pair in UTF-16).
    ASSERT_TRUE(Python("import zipfile\n"
                       "with zipfile.ZipFile('" +
                       t.Path("pair.zip") +
                       "','w') as z:\n"
                       "    z.writestr('" +
                       std::string(258, 'p') + "\\U0001F600.txt', 'x')\n"));
    const std::vector<Entry> entries = ListArchive(t.Path("pair.zip"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].recordName, std::string(258, 'p'));
}

// A tar of 100,000 empty files in 100 folders, written here header by header
// (a tool takes far longer to make it).
TEST_F(BadArchives, AHundredThousandEntries)
{
    std::string tar;
    tar.reserve(100001u * 512);
    for (int i = 0; i < 100000; ++i)
    {
        char header[512] = {};
        std::snprintf(header, 100, "d%d/f%d.txt", i % 100, i);
        std::memcpy(header + 100, "0000644", 8);
        std::memcpy(header + 108, "0000000", 8);
        std::memcpy(header + 116, "0000000", 8);
        std::memcpy(header + 124, "00000000000", 12);
        std::memcpy(header + 136, "00000000000", 12);
        header[156] = '0';
        std::memcpy(header + 257, "ustar", 6);
        std::memcpy(header + 263, "00", 2);
        std::memset(header + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : header)
            sum += c;
        std::snprintf(header + 148, 8, "%06o", sum);
        tar.append(header, sizeof header);
    }
    tar.append(1024, '\0');
    WriteFile(Path("many.tar"), tar);

    const std::vector<Entry> entries = ListArchive(Path("many.tar"), 1);
    size_t folders = 0;
    size_t files = 0;
    for (const Entry& e : entries)
        (e.folder ? folders : files) += 1;
    EXPECT_EQ(folders, 100u);
    EXPECT_EQ(files, 100000u);
}

// Ten GiB of zeros in a few MB: the stream holds one buffer at a time, and
// a stop request ends it within one block.
TEST_F(BadArchives, DecompressionBombStopsWithinOneBlock)
{
    TempTree& t = *s_tree;
    ASSERT_TRUE(Python("import zlib\n"
                       "c = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
                       "head = c.compress(bytes(65536)) + c.flush(zlib.Z_FULL_FLUSH)\n"
                       "chunk = c.compress(bytes(1 << 20)) + c.flush(zlib.Z_FULL_FLUSH)\n"
                       "with open('" +
                       t.Path("bomb.gz") +
                       "', 'wb') as f:\n"
                       "    f.write(bytes([0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3]) + head)\n"
                       "    for i in range(10240): f.write(chunk)\n"
                       "    f.write(c.flush(zlib.Z_FINISH) + bytes(8))\n"));

    // A processor that asks the job to stop after a number of blocks.
    class Stopper : public RecordingProcessor
    {
    public:
        Stopper(StopFlag& stop, uint64_t after) : m_stop(stop), m_nAfter(after) {}
        bool ProcessData(BYTE*, uint32_t length) override
        {
            ++m_nBlocks;
            m_nBytes += length;
            if (m_nBytes >= m_nAfter && m_nStopBlock == 0)
            {
                m_nStopBlock = m_nBlocks;
                m_stop.RequestStop();
            }
            return true;
        }
        StopFlag& m_stop;
        uint64_t m_nAfter;
        int m_nBlocks = 0;
        int m_nStopBlock = 0;
        uint64_t m_nBytes = 0;
    };

    const long pages = ::sysconf(_SC_PAGESIZE);
    auto rss = [&]
    {
        long size = 0;
        long resident = 0;
        std::ifstream("/proc/self/statm") >> size >> resident;
        return uint64_t(resident) * uint64_t(pages);
    };
    const uint64_t rssBefore = rss();

    StopFlag stop;
    FiltersManager filters;
    filters.RegisterExtension(u"*", GetFilterBits());
    ResourceEnum7z e;
    e.m_pFiltersManager = &filters;
    e.SetPath(Utf8ToWide(t.Path("bomb.gz")));
    ASSERT_TRUE(e.First());
    ResourceEnumI* nested = nullptr;
    EXPECT_FALSE(e.OpenCurrent(nested));
    ASSERT_TRUE(e.HasContent());
    Stopper stopper(stop, 128u << 20);
    // The job's own filter, as a job clones it, with the job's stop.
    std::unique_ptr<FilterI> filter(e.GetFilter()->Clone());
    filter->SetStopEnum(&stop);
    filter->Process(&stopper, e.GetDataStream());
    EXPECT_GT(stopper.m_nStopBlock, 0);
    EXPECT_EQ(stopper.m_nBlocks, stopper.m_nStopBlock) << "no block after the stop";
    // One buffer of 8 MiB at most, whatever was decompressed (the thread
    // sanitizer's shadow memory would count it several times over).
#ifndef __SANITIZE_THREAD__
    EXPECT_LT(rss(), rssBefore + (48u << 20));
#else
    (void)rssBefore;
#endif
    e.Close();
    EXPECT_EQ(ExtractionThreads(), 0u);
}
} // namespace bad_archives_test
