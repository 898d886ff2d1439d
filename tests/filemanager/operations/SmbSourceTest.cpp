// Copy and move jobs whose sources are on a share of a Samba server (smbd)
// of the test's own on 127.0.0.1, into a local folder.
#include "tests/filemanager/operations/OperationsFixture.h"

#include "filemanager/operations/PanelCommands.h"

#include "base/ErrorPrompt.h"
#include "platform/FileFaults.h"
#include "platform/SmbSession.h"
#include "tests/support/SmbServer.h"

#include <sys/stat.h>

namespace
{
class SmbSource : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string reason = SmbServer::Unavailable();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        RegisterDiskEngine();
        // Guests write (and so remove) as "nobody".
        for (const char* folder : {"pub", "pub/tree", "pub/tree/deep", "pub/tree/日本"})
            m_server.Folder(folder, 0777);
        m_server.File("pub/tree/deep/big.bin", m_big, 0666);
        m_server.File("pub/tree/empty.txt", "", 0666);
        m_server.File("pub/tree/日本/文字.txt", "wide", 0666);
        m_server.File("pub/Grüße ünd ñ.txt", "unicode", 0666);
        m_server.File("pub/b.txt", "bravo", 0666);
        ASSERT_TRUE(m_server.Start({{"pub", "pub", {}, true}})) << m_server.Log();
        m_tree.Folder("to");
    }

    void Run(std::initializer_list<std::string> names, bool copy)
    {
        // The share connections of this thread end with the scope.
        ScopedSmbSession session;
        ListedFolder listed(m_server.Address("pub"));
        for (const std::string& name : names)
            ASSERT_GE(listed.Row(name), 1) << name;
        CopyJobRequest request;
        request.destination = Utf8ToWide(m_tree.Path("to"));
        request.copy = copy;
        EXPECT_TRUE(m_jobs.Wait(StartCopy(m_jobs.jobs, request, listed.model,
                                          listed.Blocks(names))));
    }

    bool OnShare(const std::string& rel) const
    {
        return std::filesystem::exists(m_server.Path("pub/" + rel));
    }

    // Larger than one read of the walk, so it comes in pieces.
    const std::string m_big = [] {
        std::string big(2500011, 'x');
        for (size_t i = 0; i < big.size(); i += 4093)
            big[i] = char('a' + i % 26);
        return big;
    }();
    SmbServer m_server;
    TempTree m_tree;
    OperationJobs m_jobs;
};

// F5 on rows of a share's folder: a file and a whole tree arrive with the
// same bytes, names and times; only the chosen rows, and the share keeps
// them. F6 then takes them from the share once they are whole here.
TEST_F(SmbSource, CopyAndMoveBringTheSameBytesFromTheShare)
{
    const std::vector<std::pair<std::string, std::string>> files = {
        {"tree/deep/big.bin", m_big},
        {"tree/empty.txt", ""},
        {"tree/日本/文字.txt", "wide"},
        {"Grüße ünd ñ.txt", "unicode"},
    };
    Run({"Grüße ünd ñ.txt", "tree"}, true);
    for (const auto& [rel, bytes] : files)
    {
        EXPECT_TRUE(ReadAll(m_tree.Path("to/" + rel)) == bytes) << rel;
        EXPECT_TRUE(OnShare(rel)) << "a copy keeps " << rel;
    }
    EXPECT_FALSE(m_tree.Exists("to/b.txt")) << "only the chosen rows";
    struct stat source{}, copied{};
    ASSERT_EQ(::stat(m_server.Path("pub/tree/deep/big.bin").c_str(), &source), 0);
    ASSERT_EQ(::stat(m_tree.Path("to/tree/deep/big.bin").c_str(), &copied), 0);
    EXPECT_EQ(copied.st_mtim.tv_sec, source.st_mtim.tv_sec) << "the time of last change is kept";

    std::filesystem::remove_all(m_tree.Path("to"));
    m_tree.Folder("to");
    Run({"Grüße ünd ñ.txt", "tree"}, false);
    for (const auto& [rel, bytes] : files)
        EXPECT_TRUE(ReadAll(m_tree.Path("to/" + rel)) == bytes) << rel;
    EXPECT_FALSE(OnShare("Grüße ünd ñ.txt"));
    EXPECT_FALSE(OnShare("tree")) << "the emptied folders go too";
    EXPECT_EQ(ReadAll(m_server.Path("pub/b.txt")), "bravo") << "the other row stays";
}

// F6 never tries a local rename of a share's row (the address is no local
// path): every row goes to the job.
TEST_F(SmbSource, MovedRowsOfAShareGoToTheJob)
{
    ScopedSmbSession session;
    ListedFolder listed(m_server.Address("pub"));
    const SelectedBlocks rows = listed.Blocks({"b.txt", "tree"});
    const MoveSplit split =
        SplitMoveRows(rows, listed.model, Utf8ToWide(m_tree.Path("to")), false, nullptr);
    EXPECT_EQ(split.renamed, 0u);
    EXPECT_FALSE(split.stopped);
    EXPECT_EQ(split.jobBlocks, rows);
    EXPECT_TRUE(OnShare("b.txt"));
}

// Found rows name share files by their whole address, from any folder.
TEST_F(SmbSource, FilesNamedByTheirAddressesAreCopied)
{
    CopyJobRequest request;
    request.destination = Utf8ToWide(m_tree.Path("to"));
    request.copy = false;
    for (const char* rel : {"tree/日本/文字.txt", "b.txt"})
        request.plainPaths.push_back(Utf8ToWide(m_server.Address("pub") + rel));
    EXPECT_TRUE(m_jobs.Wait(StartCopyPaths(m_jobs.jobs, request)));
    EXPECT_EQ(ReadAll(m_tree.Path("to/文字.txt")), "wide");
    EXPECT_EQ(ReadAll(m_tree.Path("to/b.txt")), "bravo");
    EXPECT_FALSE(OnShare("tree/日本/文字.txt"));
    EXPECT_FALSE(OnShare("b.txt"));
    EXPECT_TRUE(OnShare("tree/日本")) << "a folder that was not chosen stays";
}

// A read that fails part-way, a file the server does not let be read and a
// removal the share refuses: nothing half-written is left here, the move
// keeps its source, and the failure is reported.
TEST_F(SmbSource, AMoveWhoseReadsFailKeepsItsSources)
{
    struct Case
    {
        const char* what;
        FileOp op;
        int error;
        bool copied; // the whole file arrives all the same
        bool asked;  // reported by a question, else by the log
    };
    const Case cases[] = {
        {"a read fails mid-file", FileOp::Read, EIO, false, true},
        {"the file cannot be opened", FileOp::Open, EACCES, false, false},
        {"the share refuses the removal", FileOp::RemoveFile, EROFS, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_tree.Path("to"));
        m_tree.Folder("to");
        int reads = 0;
        ScopedFileFault fault(
            [&](FileOp op, std::string_view name)
            {
                if (op != c.op || !name.ends_with("/deep/big.bin"))
                    return 0;
                // The first block reads; the next one fails.
                return op == FileOp::Read && reads++ == 0 ? 0 : c.error;
            });
        ScriptedErrorPrompt prompt; // Abort where offered: the job ends
        ScopedErrorPrompt installed(&prompt);
        LogLines log;
        Run({"tree"}, false);
        EXPECT_TRUE(ReadAll(m_server.Path("pub/tree/deep/big.bin")) == m_big);
        if (c.asked)
            EXPECT_GE(prompt.GetRequestCount(), 1u) << "the failure is reported";
        else
            EXPECT_TRUE(log.Contains(u"File not read: ")) << "the failure is logged";
        if (c.copied)
            EXPECT_TRUE(ReadAll(m_tree.Path("to/tree/deep/big.bin")) == m_big);
        else
        {
            EXPECT_FALSE(m_tree.Exists("to/tree/deep/big.bin")) << "nothing half-written";
            std::vector<std::string> left;
            for (const auto& entry :
                 std::filesystem::recursive_directory_iterator(m_tree.Path("to")))
                if (entry.is_regular_file())
                    left.push_back(entry.path().filename().string());
            for (const std::string& name : left)
                EXPECT_FALSE(name.ends_with(".tmp")) << name;
        }
    }
}

// A share file another client writes while it is being moved stays on the
// share; the other one goes.
TEST_F(SmbSource, AShareFileWrittenDuringItsMoveStays)
{
    bool once = false;
    ScopedSeams seams(SeamsActingOnBytes(
        [&](const WString& current)
        {
            if (!once && WideToUtf8(current).ends_with("/pub/b.txt"))
            {
                once = true;
                std::ofstream(m_server.Path("pub/b.txt"), std::ios::app) << "+more";
            }
        }));
    LogLines log;
    Run({"b.txt", "Grüße ünd ñ.txt"}, false);
    ASSERT_TRUE(once);
    EXPECT_TRUE(log.Contains(u"/pub/b.txt changed while it was moved"));
    EXPECT_EQ(ReadAll(m_server.Path("pub/b.txt")), "bravo+more");
    EXPECT_EQ(ReadAll(m_tree.Path("to/b.txt")), "bravo");
    EXPECT_FALSE(OnShare("Grüße ünd ñ.txt"));
    EXPECT_EQ(ReadAll(m_tree.Path("to/Grüße ünd ñ.txt")), "unicode");
}
} // namespace
