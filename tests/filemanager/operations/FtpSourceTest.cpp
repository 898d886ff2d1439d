// Copy and move jobs whose sources are rows of a panel listing a folder on
// an FTP server of the test's own on 127.0.0.1.
#include "tests/filemanager/operations/OperationsFixture.h"

#include "sources/ftp/FtpLogins.h"
#include "sources/ftp/FtpSpiderProcessor.h"
#include "tests/support/FtpServer.h"

namespace
{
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
        EXPECT_TRUE(m_jobs.Wait(StartCopy(m_jobs.jobs, request, listed.model, listed.Blocks(names))));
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
} // namespace
