// Copy and move jobs onto an FTP server of the test's own on 127.0.0.1.
#include "tests/filemanager/operations/OperationsFixture.h"

#include "base/ErrorPrompt.h"
#include "tests/support/FtpServer.h"

namespace
{
// Runs copy and move jobs from local files to an FTP server and compares what arrives on it with
// what is left at the source. Each test starts its own server, fills the temporary tree and hands
// paths to Run, which returns once the job has ended, so the checks see a settled state. Seams and
// error prompts are installed before Run, because the job consults them while it works.
class FtpUpload : public ::testing::Test
{
protected:
    void SetUp() override { RegisterDiskEngine(); }

    void Run(std::vector<std::string> paths, const std::string& to, bool copy)
    {
        CopyJobRequest request;
        request.destination = Utf8ToWide(to);
        request.copy = copy;
        for (const std::string& path : paths)
            request.plainPaths.push_back(Utf8ToWide(path));
        // True says that the job ended, not that its files arrived: a stopped job and one whose
        // server is gone pass here too. The outcome has to be checked by the caller.
        EXPECT_TRUE(m_jobs.Wait(StartCopyPaths(m_jobs.jobs, request)));
    }

    TempTree m_tree;
    OperationJobs m_jobs;
};

TEST_F(FtpUpload, MoveUploadsTheTreeThenRemovesTheSources)
{
    FtpServer server({"alice:secret"});
    ASSERT_TRUE(server.Start()) << server.Log();
    // Larger than what the upload holds back, so it is sent in pieces.
    const std::string big(700001, 'b');
    m_tree.Folder("s/tree/deep");
    m_tree.File("s/tree/deep/big.bin", big);
    m_tree.File("s/tree/empty.txt", "");
    m_tree.File("s/one.txt", "one");
    Run({m_tree.Path("s/tree"), m_tree.Path("s/one.txt")}, server.Address("alice:secret", "up/in"),
        false);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 700001 bytes.
    EXPECT_TRUE(ReadAll(server.Path("up/in/tree/deep/big.bin")) == big);
    EXPECT_TRUE(std::filesystem::exists(server.Path("up/in/tree/empty.txt")));
    EXPECT_EQ(ReadAll(server.Path("up/in/one.txt")), "one");
    EXPECT_FALSE(m_tree.Exists("s/one.txt"));
    EXPECT_FALSE(m_tree.Exists("s/tree/deep/big.bin"));
    // The tree and the loose file are two separate paths of the request, yet they share a single
    // login.
    EXPECT_EQ(server.Count("logged in."), 1u) << "one connection for the job";
}

TEST_F(FtpUpload, ASingleFileGoesIntoTheAddressedFolder)
{
    FtpServer server({"alice:secret"});
    ASSERT_TRUE(server.Start()) << server.Log();
    m_tree.Folder("s");
    m_tree.File("s/a.txt", "alone");
    // The address names a folder the test has not made on the server; the file keeps its own name
    // beneath it.
    Run({m_tree.Path("s/a.txt")}, server.Address("alice:secret", "in"), true);
    EXPECT_EQ(ReadAll(server.Path("in/a.txt")), "alone");
}

TEST_F(FtpUpload, ExistingFilesOnTheServerFollowTheAnswer)
{
    FtpServer server({"alice:secret"});
    server.File("up/a.txt", "old");
    ASSERT_TRUE(server.Start()) << server.Log();
    m_tree.Folder("s");
    m_tree.File("s/a.txt", "new");
    m_tree.File("s/b.txt", "bee");
    // The last column is what a.txt holds on the server afterwards: answer 3 puts "new" behind
    // "old" and gives "oldnew".
    const struct
    {
        const char* what;
        int32_t answer;
        const char* a;
    } cases[] = {{"skip", 2, "old"}, {"append", 3, "oldnew"}, {"overwrite", 1, "new"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        size_t asked = 0;
        FileOperationSeams seams;
        seams.askOverwrite = [&](OverwriteQuestion& q)
        {
            ++asked;
            q.answer = c.answer;
        };
        ScopedSeams scoped(seams);
        Run({m_tree.Path("s/a.txt"), m_tree.Path("s/b.txt")}, server.Address("alice:secret", "up"),
            true);
        // b.txt is not on the server when a turn begins, so it raises no question.
        EXPECT_EQ(asked, 1u) << "asked about a.txt alone";
        EXPECT_EQ(ReadAll(server.Path("up/a.txt")), c.a);
        EXPECT_EQ(ReadAll(server.Path("up/b.txt")), "bee");
        // Opening the stream truncates the file, which puts "old" back for the next answer.
        // Without the removal of b.txt below, the next turn would ask twice.
        std::ofstream(server.Path("up/a.txt")) << "old";
        std::filesystem::remove(server.Path("up/b.txt"));
    }
}

// Stopped in the middle of a file: that file stays whole at its source and
// no half of it is left on the server.
TEST_F(FtpUpload, AMoveStoppedMidFileKeepsTheSourceAndNoHalfFile)
{
    FtpServer server({"alice:secret"});
    ASSERT_TRUE(server.Start()) << server.Log();
    const std::string big(3000000, 'b');
    m_tree.Folder("s");
    m_tree.File("s/big.bin", big);
    FileOperationSeams seams;
    seams.createProgress = [](FileOperationKind, EnumProcessStoper* stop, HWND)
    {
        struct Progress : IFileOperationProgress
        {
            explicit Progress(EnumProcessStoper* s) : stop(s) {}
            bool SetDone(uint64_t done) override
            {
                // A report of 0 bytes is passed over: stopping there could end the job before the
                // upload starts, and the STOR check would fail.
                if (done > 0)
                    stop->RequestStop();
                return IFileOperationProgress::SetDone(done);
            }
            // Borrowed from the job, which hands it to createProgress; not freed here.
            EnumProcessStoper* stop;
        };
        return std::unique_ptr<IFileOperationProgress>(new Progress(stop));
    };
    ScopedSeams scoped(seams);
    Run({m_tree.Path("s/big.bin")}, server.Address("alice:secret", "up"), false);
    EXPECT_TRUE(ReadAll(m_tree.Path("s/big.bin")) == big);
    EXPECT_FALSE(std::filesystem::exists(server.Path("up/big.bin")));
    // Without this, a job that never sent a byte would also pass the two checks above.
    EXPECT_GE(server.Count("STOR "), 1u) << "the upload had begun";
}

TEST_F(FtpUpload, AMoveToAServerThatIsGoneKeepsTheSources)
{
    FtpServer server({"alice:secret"});
    ASSERT_TRUE(server.Start()) << server.Log();
    // Taken while the server still runs; the job gets it only after Stop.
    const std::string address = server.Address("alice:secret", "up");
    server.Stop();
    m_tree.Folder("s");
    m_tree.File("s/a.txt", "keep");
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt installed(&prompt);
    Run({m_tree.Path("s/a.txt")}, address, false);
    EXPECT_EQ(ReadAll(m_tree.Path("s/a.txt")), "keep");
    EXPECT_GE(prompt.GetRequestCount(), 1u) << "the failure is reported";
}
} // namespace
