// Copy and move jobs whose sources are rows of a panel listing a folder on
// an FTP server of the test's own on 127.0.0.1.
#include "tests/filemanager/operations/OperationsFixture.h"

#include "base/ErrorPrompt.h"
#include "kestrin/core/LoginPrompt.h"
#include "sources/ftp/FtpLogins.h"
#include "sources/ftp/FtpSpiderProcessor.h"
#include "tests/support/FtpServer.h"

#include <atomic>

namespace
{
// The login dialog as a user answers it: the password of the test's server,
// or Cancel.
struct CountingLoginPrompt : ILoginPrompt
{
    explicit CountingLoginPrompt(bool confirm) : confirm(confirm) {}
    bool AskLogin(LoginPromptRequest& request) override
    {
        ++asked;
        request.password = u"secret";
        return confirm;
    }
    bool confirm;
    std::atomic<size_t> asked{0};
};

class FtpSource : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDiskEngine();
        // As the program's configuration does: FTP addresses are walked.
        GetSpiderProcessorAbstractFactory().AddFactory(MakeFtpFactory(), true);
        GetSpiderProcessorAbstractFactory().AddFactory(new SearchInFtpResultsFactory, true);
        ForgetFtpPasswords();
        m_server.Folder("pub/tree/deep");
        m_server.File("pub/tree/deep/big.bin", m_big);
        m_server.File("pub/tree/empty.txt", "");
        m_server.File("pub/a.txt", "alpha");
        m_server.File("pub/b.txt", "bravo");
        ASSERT_TRUE(m_server.Start()) << m_server.Log();
        m_tree.Folder("to");
    }

    void Run(ListedFolder& listed, std::initializer_list<std::string> names, bool copy)
    {
        CopyJobRequest request;
        request.destination = Utf8ToWide(m_tree.Path("to"));
        request.copy = copy;
        EXPECT_TRUE(
            m_jobs.Wait(StartCopy(m_jobs.jobs, request, listed.model, listed.Blocks(names))));
    }

    // Larger than one read of the stream, so it comes in pieces.
    const std::string m_big = std::string(900001, 'z');
    FtpServer m_server{{"alice:secret"}};
    TempTree m_tree;
    OperationJobs m_jobs;
};

TEST_F(FtpSource, CopyBringsFilesAndTreesFromTheServer)
{
    ListedFolder listed(m_server.Address("alice:secret", "pub"));
    Run(listed, {"a.txt", "tree"}, true);
    EXPECT_EQ(ReadAll(m_tree.Path("to/a.txt")), "alpha");
    EXPECT_TRUE(ReadAll(m_tree.Path("to/tree/deep/big.bin")) == m_big);
    EXPECT_TRUE(m_tree.Exists("to/tree/empty.txt"));
    EXPECT_FALSE(m_tree.Exists("to/b.txt")) << "only the chosen rows";
    EXPECT_EQ(ReadAll(m_server.Path("pub/a.txt")), "alpha") << "a copy keeps its sources";
}

TEST_F(FtpSource, MoveRemovesEachSourceOnlyOnceItsCopyIsWhole)
{
    ListedFolder listed(m_server.Address("alice:secret", "pub"));
    Run(listed, {"a.txt", "tree"}, false);
    EXPECT_EQ(ReadAll(m_tree.Path("to/a.txt")), "alpha");
    EXPECT_TRUE(ReadAll(m_tree.Path("to/tree/deep/big.bin")) == m_big);
    EXPECT_FALSE(std::filesystem::exists(m_server.Path("pub/a.txt")));
    EXPECT_FALSE(std::filesystem::exists(m_server.Path("pub/tree"))) << "the emptied folder goes";
    EXPECT_TRUE(std::filesystem::exists(m_server.Path("pub/b.txt")));
}
// F8 on rows of a server's folder: the file and the whole tree go, the
// other row stays.
TEST_F(FtpSource, DeleteRemovesTheChosenRowsFromTheServer)
{
    ListedFolder listed(m_server.Address("alice:secret", "pub"));
    EXPECT_TRUE(m_jobs.Wait(
        StartDelete(m_jobs.jobs, listed.model, listed.Blocks({"a.txt", "tree"}), nullptr)));
    EXPECT_FALSE(std::filesystem::exists(m_server.Path("pub/a.txt")));
    EXPECT_FALSE(std::filesystem::exists(m_server.Path("pub/tree")));
    EXPECT_EQ(ReadAll(m_server.Path("pub/b.txt")), "bravo");
}

// A server file another client writes while it is being moved stays on
// the server; the others go.
TEST_F(FtpSource, AServerFileWrittenDuringItsMoveStays)
{
    ListedFolder listed(m_server.Address("alice:secret", "pub"));
    bool once = false;
    ScopedSeams seams(SeamsActingOnBytes(
        [&](const WString& current)
        {
            if (!once && WideToUtf8(current).ends_with("/pub/a.txt"))
            {
                once = true;
                std::ofstream(m_server.Path("pub/a.txt"), std::ios::app) << "+more";
            }
        }));
    LogLines log;
    Run(listed, {"a.txt", "b.txt"}, false);
    ASSERT_TRUE(once);
    EXPECT_TRUE(log.Contains(u"/pub/a.txt changed while it was moved"));
    EXPECT_EQ(ReadAll(m_server.Path("pub/a.txt")), "alpha+more");
    EXPECT_EQ(ReadAll(m_tree.Path("to/a.txt")), "alpha");
    EXPECT_FALSE(std::filesystem::exists(m_server.Path("pub/b.txt")));
    EXPECT_EQ(ReadAll(m_tree.Path("to/b.txt")), "bravo");
}

// A target server whose password is not known asks for it once for the
// whole job; a cancelled prompt is reported once and moves nothing. The
// password typed is never logged.
TEST_F(FtpSource, ATargetPasswordThatIsNotKnownIsAskedOnce)
{
    m_tree.Folder("up");
    m_tree.File("up/1.txt", "one");
    m_tree.File("up/2.txt", "two");
    for (const bool confirm : {true, false})
    {
        SCOPED_TRACE(confirm);
        ForgetFtpPasswords();
        auto* prompt = new CountingLoginPrompt(confirm);
        GetLoginPromptSlot()->Install(prompt);
        ScriptedErrorPrompt errors;
        ScopedErrorPrompt installed(&errors);
        LogLines log;
        CopyJobRequest request;
        request.destination = Utf8ToWide(m_server.Address("alice", "in"));
        request.copy = false;
        request.plainPaths = {Utf8ToWide(m_tree.Path("up/1.txt")),
                              Utf8ToWide(m_tree.Path("up/2.txt"))};
        EXPECT_TRUE(m_jobs.Wait(StartCopyPaths(m_jobs.jobs, request)));
        EXPECT_EQ(prompt->asked, 1u);
        GetLoginPromptSlot()->Install(nullptr); // frees it
        EXPECT_EQ(errors.GetRequestCount(), confirm ? 0u : 1u);
        for (const char* name : {"1.txt", "2.txt"})
        {
            EXPECT_EQ(std::filesystem::exists(m_server.Path(std::string("in/") + name)), confirm);
            EXPECT_EQ(m_tree.Exists(std::string("up/") + name), !confirm);
            if (confirm)
                std::filesystem::rename(m_server.Path(std::string("in/") + name),
                                        m_tree.Path(std::string("up/") + name));
        }
        EXPECT_FALSE(log.Contains(u"secret"));
    }
}
} // namespace
