// Walks over a real SMB share (smbd on 127.0.0.1, tests/support/SmbServer.h)
// through the folder enumerator and the plain data stream, checked against
// the walk of the shared folder on disk.
#include "tests/kestrin/AssertCatcher.h"

#include "base/ErrorPrompt.h"
#include "base/FileQueries.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/streams/DataStreamPlain.h"
#include "kestrin/tree/Index2File.h"
#include "platform/FileFaults.h"
#include "platform/SmbSession.h"
#include "platform/Utf8.h"
#include "tests/kestrin/DiskEngine.h"
#include "tests/kestrin/RecordingProcessor.h"
#include "tests/support/SmbServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

namespace
{
// Compares what a walk delivers over SMB with what the same folder gives on disk, then tries the
// share under strain: many entries, closed folders, a link loop, a server that vanishes and two
// walks at once. Walk runs a spider into a new tree and folds the processor's records into Items
// keyed by path relative to a root, which lets results from different roots be compared directly.
// ReadThroughStream goes round the spider and its filters to check raw bytes. The server has to be
// started before its address is walked.
struct Item
{
    std::string data;
    uint64_t size = 0;
    uint64_t writeTime = 0;
    bool folder = false;

    // Text and size are compared separately because they can differ: a filter may shorten the
    // text, while the size is that of the file.
    bool operator==(const Item& o) const
    {
        return data == o.data && size == o.size && writeTime == o.writeTime && folder == o.folder;
    }
};

// Used by gtest when a comparison fails. It prints the length of the text and not the text itself,
// which may be megabytes of random bytes.
std::ostream& operator<<(std::ostream& out, const Item& i)
{
    return out << "{" << i.data.size() << " bytes of text, size " << i.size << ", time "
               << i.writeTime << (i.folder ? ", folder}" : "}");
}

using Walked = std::map<std::string, Item>;

// Opened in binary mode to keep every byte. A file that cannot be opened gives an empty string,
// the same as an empty file.
std::string ReadDiskFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every byte of a file read through the plain data stream, block by block.
std::string ReadThroughStream(const std::string& path, bool* endedEarly = nullptr)
{
    DataStreamPlain stream;
    LockedBuffer buffer;
    stream.SetFullName(Utf8ToWide(path));
    stream.SetBuffer(&buffer);
    std::string bytes;
    // Returns a marker text, so that a failed open cannot pass for an empty file.
    if (!stream.Open())
        return "<not opened>";
    while (stream.HasMore())
    {
        // Set anew for every block, so each request starts from the full size whatever the last
        // call did with the variable.
        uint64_t asked = kBlockRequest;
        const uint32_t n = stream.ReadBlock(asked, 0);
        // A read of nothing ends the loop even if the stream still claims to have more; otherwise
        // a failing read could repeat forever.
        if (n == 0)
            break;
        bytes.append(reinterpret_cast<const char*>(stream.GetBufferData()), n);
    }
    if (endedEarly)
        *endedEarly = stream.EndedEarly();
    stream.Close(true);
    return bytes;
}

class SmbWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string reason = SmbServer::Unavailable();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        // Gives html files a filter that extracts their text, which is why page.html is later
        // expected as "Hi there" without its tags.
        m_engine.m_runner.m_filters.RegisterExtension(u"html", GetFilterHtml());
    }

    // Walks the start paths into a new tree; for every resource handed over,
    // its path relative to `root`, its text, size and time.
    Walked Walk(const std::vector<std::string>& starts, const std::string& root)
    {
        m_tree.reset(CreateIndex2File(1));
        RecordingProcessor processor;
        SpiderProcessor spider(nullptr);
        std::vector<WString> paths;
        for (const std::string& s : starts)
            paths.push_back(Utf8ToWide(s));
        spider.SetStartPaths(paths);
        m_result = m_engine.m_runner.RunSpider(spider, processor, m_tree.get());
        Walked walked;
        for (const auto& d : processor.m_done)
        {
            std::string path = WideToUtf8(m_tree->GetResourcePath(d.record));
            // A path outside the root keeps its full form. The test that stops the server relies
            // on this to find its local file by absolute path.
            if (path.compare(0, root.size(), root) == 0)
                path.erase(0, root.size());
            Item& item = walked[path];
            // Text is appended, so several records for one path add up, whereas size, time and
            // attributes come from the last of them.
            item.data += d.data;
            item.size = FindDataSize(d.findData);
            item.writeTime = FileTimeToU64(d.findData.ftLastWriteTime);
            item.folder = (d.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        }
        return walked;
    }

    // A session of the test's own: a server of an earlier test may have had
    // the same address, and sessions keep their connections.
    ScopedSmbSession m_session;
    DiskEngine m_engine;
    std::unique_ptr<Index2FileBase> m_tree;
    // What the runner returned for the last Walk; false until one has run.
    bool m_result = false;
};

// Files of the sizes that matter to block reads, under names that are not
// plain ASCII.
const std::vector<std::pair<std::string, size_t>> kFiles = {
    {"a.txt", 5},
    {"empty", 0},
    {"Привет мир.txt", 700},
    {"日本語/ファイル.txt", 65536},
    {"50%.txt", 65537},
    {"semi;colon@at#hash.bin", 200000},
    {"sub/deeper/big.bin", 9 * 1024 * 1024 + 3},
    {"sub/.hidden", 1},
};

void MakeTree(const SmbServer& server)
{
    // A fixed seed gives the files the same content in every run.
    std::mt19937 random(51);
    for (const char* folder :
         {"pub", "pub/sub", "pub/sub/deeper", "pub/日本語", "pub/empty folder"})
        server.Folder(folder);
    for (const auto& [name, size] : kFiles)
    {
        std::string content(size, '\0');
        // Each draw is cut down to its low byte, so the content covers all byte values, zeros and
        // line ends among them.
        for (char& c : content)
            c = char(random());
        server.File("pub/" + name, content);
    }
    server.File("pub/sub/page.html", "<p>Hi <b>there</b></p>");
}

// Every file, with its size.
std::vector<std::pair<std::string, size_t>> AllFiles()
{
    auto files = kFiles;
    // The size is the length of the html source with its tags, 22 bytes, and not that of the 8
    // characters the filter leaves.
    files.push_back({"sub/page.html", 22});
    return files;
}
} // namespace

TEST_F(SmbWalk, ShareWalksAndReadsLikeItsFolderOnDisk)
{
    SmbServer server;
    MakeTree(server);
    ASSERT_TRUE(server.Start({{"pub", "pub"}})) << server.Log();

    const std::string disk = server.Path("pub/");
    const std::string share = server.Address("pub");
    // Both roots end in a slash, so the relative paths of the two walks begin alike and the maps
    // can be compared.
    const Walked onDisk = Walk({disk}, disk);
    ASSERT_TRUE(m_result);
    const Walked overSmb = Walk({share}, share);
    EXPECT_TRUE(m_result);
    EXPECT_EQ(overSmb, onDisk);
    // Nine files and the four folders below "pub" make 13; the root itself is not handed over.
    EXPECT_EQ(overSmb.size(), AllFiles().size() + 4) << "every file and folder below the root";
    EXPECT_EQ(overSmb.at("sub/page.html").data, "Hi there");

    for (const auto& [name, size] : AllFiles())
    {
        const std::string bytes = ReadThroughStream(share + name);
        EXPECT_EQ(bytes.size(), size) << name;
        // Compared inside EXPECT_TRUE, so a mismatch in a file of 9 MiB does not print both
        // contents.
        EXPECT_TRUE(bytes == ReadDiskFile(disk + name)) << name;
    }
}

TEST_F(SmbWalk, SearchFindsAWordInAShareFile)
{
    SmbServer server;
    server.Folder("pub/docs");
    // The word is capitalised here and searched for in lower case, so a match also shows that case
    // is ignored.
    server.File("pub/docs/needle.txt", "a haystack with one Needle inside");
    server.File("pub/docs/other.txt", "nothing to see");
    server.File("pub/top.txt", "no match here either");
    ASSERT_TRUE(server.Start({{"pub", "pub"}})) << server.Log();

    ResultStructure result;
    SpiderProcessor spider(nullptr);
    spider.SetStartPaths({Utf8ToWide(server.Address("pub"))});
    m_engine.Scan(result, "needle", spider);
    ASSERT_EQ(result.GetResult(), 2u);
    WString path;
    result.GetResourcePath(path, 1);
    EXPECT_EQ(WideToUtf8(path), server.Address("pub") + "docs/needle.txt");
}

TEST_F(SmbWalk, FolderOfTenThousandEntries)
{
    SmbServer server;
    server.Folder("pub/many");
    for (int i = 0; i < 10000; ++i)
    {
        const int fd = ::open(server.Path("pub/many/f" + std::to_string(i)).c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_TRUE(server.Start({{"pub", "pub"}})) << server.Log();
    // Names only: the listing is what is tried here, not 10,000 opens.
    m_engine.m_runner.m_filters.AddFilter(GetFilterNone()->Clone());
    // Has to be set before the walk, which takes its filters from this runner.
    m_engine.m_runner.m_filters.m_nMode = FiltersManager::ModeNone;
    const Walked walked = Walk({server.Address("pub")}, server.Address("pub"));
    EXPECT_TRUE(m_result);
    // The 10,000 files and the folder "many" itself.
    EXPECT_EQ(walked.size(), 10001u);
    EXPECT_EQ(walked.count("many/f9999"), 1u);
}

TEST_F(SmbWalk, UnreadableFoldersFilesAndLoopsDoNotStopTheWalk)
{
    SmbServer server;
    // Modes 0700 and 0600 leave nothing to users other than the owner, so a guest can see these
    // names in the parent's listing but not what is behind them.
    server.Folder("pub/closed", 0700);
    server.File("pub/closed/secret", "s");
    server.File("pub/private.txt", "never read", 0600);
    server.Folder("pub/open");
    server.File("pub/open/a.txt", "A");
    // Points from "open" back to "pub", so following it without a check would lead to
    // open/up/open/up and so on.
    ASSERT_EQ(::symlink("..", server.Path("pub/open/up").c_str()), 0);
    // The server cannot put this name into UTF-16: it never lists it.
    server.File("pub/open/bad\xff.txt", "x");
    ASSERT_TRUE(server.Start({{"pub", "pub"}})) << server.Log();

    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt scoped(&prompt);
    const Walked walked = Walk({server.Address("pub")}, server.Address("pub"));
    EXPECT_TRUE(m_result);
    // The closed folder is still an item of its parent; only its content is missing.
    EXPECT_EQ(walked.count("closed"), 1u);
    EXPECT_EQ(walked.count("closed/secret"), 0u);
    EXPECT_EQ(walked.at("open/a.txt").data, "A");
    // The server follows the link; the walk sees its folder is an ancestor.
    EXPECT_EQ(walked.count("open/up"), 1u);
    EXPECT_EQ(walked.count("open/up/open"), 0u);
    EXPECT_EQ(walked.count("open/bad\xff.txt"), 0u);
    // Accepts either outcome, the file left out or handed over without text; what must not appear
    // is its content.
    EXPECT_TRUE(walked.count("private.txt") == 0 || walked.at("private.txt").data.empty());
}

TEST_F(SmbWalk, ServerStoppedMidListingOrMidReadEndsThatLevelOrStream)
{
    struct Case
    {
        FileOp op;
        std::string target; // relative to the share
    };
    const Case cases[] = {
        {FileOp::ListFolder, "sub/"},
        {FileOp::Read, "sub/big.bin"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(FileOpName(c.op));
        SmbServer server;
        server.Folder("pub/sub/deeper");
        server.File("pub/first.txt", "before");
        // Much larger than one block, so that the stop before the second read leaves a part
        // unread.
        server.File("pub/sub/big.bin", std::string(20 * 1024 * 1024, 'b'));
        server.File("pub/sub/deeper/after.txt", "after");
        ASSERT_TRUE(server.Start({{"pub", "pub"}})) << server.Log();
        // Lies outside the share and is walked as a second start path, to show that losing the
        // server does not end the whole walk.
        server.Folder("local");
        server.File("local/l.txt", "local");

        // The server goes away when the walk reaches the target: at the
        // listing of a folder, or after the first block of a file.
        const std::string target = server.Address("pub") + c.target;
        int calls = 0;
        // The hook is used for its timing only: it returns 0, which injects no error, and the
        // failures that follow come from the stopped server.
        ScopedFileFault fault(
            [&](FileOp op, std::string_view name)
            {
                // The counter is raised only when operation and name both match. For a listing the
                // first match stops the server; for a read it is the second, when one block has
                // already been delivered.
                if (op == c.op && name == target && ++calls == (op == FileOp::Read ? 2 : 1))
                    server.Stop();
                return 0;
            });
        ScriptedErrorPrompt prompt;
        ScopedErrorPrompt scoped(&prompt);
        const Walked walked =
            Walk({server.Address("pub"), server.Path("local/")}, server.Address("pub"));
        // Also proves that the hook fired: had the target not been reached, the server would still
        // be running.
        EXPECT_FALSE(server.Running());
        EXPECT_EQ(walked.at("first.txt").data, "before");
        EXPECT_EQ(walked.count("sub/deeper/after.txt"), 0u);
        EXPECT_EQ(walked.at(server.Path("local/l.txt")).data, "local");
        if (c.op == FileOp::Read)
        {
            ASSERT_EQ(walked.count("sub/big.bin"), 1u);
            // The file stays in the result with the part read before the stop, and the error
            // prompt was asked once.
            EXPECT_LT(walked.at("sub/big.bin").data.size(), 20u * 1024 * 1024);
            EXPECT_EQ(prompt.GetRequestCount(), 1u);
        }
        else
            EXPECT_EQ(walked.count("sub/big.bin"), 0u);
    }
}

TEST_F(SmbWalk, ConcurrentWalksOfTwoShares)
{
    SmbServer server;
    for (const char* share : {"one", "two"})
    {
        server.Folder(std::string(share) + "/d");
        for (int i = 0; i < 50; ++i)
            server.File(std::string(share) + "/d/f" + std::to_string(i) + ".txt",
                        std::string(share) + " file " + std::to_string(i));
    }
    ASSERT_TRUE(server.Start({{"one", "one"}, {"two", "two"}})) << server.Log();

    // Each thread has an engine, tree, processor and spider of its own; the server is all they
    // have in common. Results go out through references and are checked only after the joins.
    auto walkShare = [&](const std::string& share, Walked& out, bool& ok)
    {
        DiskEngine engine;
        std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
        RecordingProcessor processor;
        SpiderProcessor spider(nullptr);
        spider.SetStartPaths({Utf8ToWide(server.Address(share))});
        ok = engine.m_runner.RunSpider(spider, processor, tree.get());
        for (const auto& d : processor.m_done)
            out[WideToUtf8(tree->GetResourcePath(d.record))].data = d.data;
    };
    Walked one, two;
    bool okOne = false, okTwo = false;
    // std::thread copies its arguments, so std::ref is needed for the lambda to write to the
    // caller's variables.
    std::thread a(walkShare, "one", std::ref(one), std::ref(okOne));
    std::thread b(walkShare, "two", std::ref(two), std::ref(okTwo));
    // Both joins come before the first ASSERT: an early return with a thread still joinable would
    // end the program.
    a.join();
    b.join();
    EXPECT_TRUE(okOne);
    EXPECT_TRUE(okTwo);
    // Fifty files and their folder "d".
    ASSERT_EQ(one.size(), 51u);
    ASSERT_EQ(two.size(), 51u);
    // The text names its share, so data mixed up between the two walks would show here.
    EXPECT_EQ(one.at(server.Address("one") + "d/f7.txt").data, "one file 7");
    EXPECT_EQ(two.at(server.Address("two") + "d/f7.txt").data, "two file 7");
}
