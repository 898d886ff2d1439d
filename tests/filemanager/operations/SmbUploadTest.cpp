// Copy and move jobs into a share of a Samba server (smbd) of the test's own
// on 127.0.0.1.
#include "tests/filemanager/operations/OperationsFixture.h"

#include "filemanager/operations/DeleteJob.h"
#include "filemanager/operations/PanelCreateRules.h"

#include "base/ErrorPrompt.h"
#include "kestrin/core/LoginPrompt.h"
#include "platform/FileFaults.h"
#include "tests/support/SmbServer.h"

#include <deque>
#include <mutex>

namespace
{
// The login dialog as a user answers it, in turn: a user name and password
// with OK, or Cancel once the answers run out.
struct ScriptedLoginPrompt : ILoginPrompt
{
    struct Answer
    {
        std::string user;
        std::string password;
    };
    explicit ScriptedLoginPrompt(std::deque<Answer> script) : answers(std::move(script)) {}
    bool AskLogin(LoginPromptRequest& request) override
    {
        std::lock_guard lock(m_lock);
        asked.push_back(WideToUtf8(request.resource));
        if (answers.empty())
            return false;
        request.user = Utf8ToWide(answers.front().user);
        request.password = Utf8ToWide(answers.front().password);
        answers.pop_front();
        return true;
    }
    std::deque<Answer> answers;
    std::vector<std::string> asked;

private:
    std::mutex m_lock;
};

// Names of the share's folder, hidden ones (a temporary copy) included.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SmbUpload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string reason = SmbServer::Unavailable();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        RegisterDiskEngine();
        // Guests write as "nobody".
        m_server.Folder("pub", 0777);
        m_server.File("pub/old.txt", "old", 0666);
        ASSERT_TRUE(m_server.Start({{"pub", "pub", {}, true}})) << m_server.Log();
    }

    void Run(std::vector<std::string> paths, const std::string& to, bool copy)
    {
        CopyJobRequest request;
        request.destination = Utf8ToWide(to);
        request.copy = copy;
        for (const std::string& path : paths)
            request.plainPaths.push_back(Utf8ToWide(path));
        EXPECT_TRUE(m_jobs.Wait(StartCopyPaths(m_jobs.jobs, request)));
    }

    std::string Share(const std::string& rel = {}) const
    {
        return m_server.Address("pub") + rel;
    }

    SmbServer m_server;
    TempTree m_tree;
    OperationJobs m_jobs;
};

// Copies and moves give the share the same bytes under the same names,
// blanks and letters outside ASCII included, in folders made on the way.
TEST_F(SmbUpload, CopyAndMoveGiveTheShareTheSameBytes)
{
    // Larger than one block of the walk, so it is written in pieces.
    std::string big(3000017, 'x');
    for (size_t i = 0; i < big.size(); i += 4093)
        big[i] = char('a' + i % 26);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"tree/deep/big.bin", big},
        {"tree/empty.txt", ""},
        {"tree/with blank.txt", "blank"},
        {"tree/Grüße ünd ñ.txt", "unicode"},
        {"tree/日本/文字.txt", "wide"},
    };
    m_tree.Folder("s/tree/deep");
    m_tree.Folder("s/tree/日本");
    for (const auto& [rel, bytes] : files)
        m_tree.File("s/" + rel, bytes);
    m_tree.File("s/single one.txt", "alone");

    // A copy into folders that do not exist yet.
    LogLines log;
    Run({m_tree.Path("s/tree"), m_tree.Path("s/single one.txt")}, Share("in/new"), true);
    for (const auto& [rel, bytes] : files)
    {
        EXPECT_TRUE(ReadAll(m_server.Path("pub/in/new/" + rel)) == bytes) << rel;
        EXPECT_TRUE(m_tree.Exists("s/" + rel)) << "a copy keeps " << rel;
    }
    EXPECT_EQ(ReadAll(m_server.Path("pub/in/new/single one.txt")), "alone") << log.Lines().size();
    EXPECT_EQ(Names(m_server.Path("pub/in/new")),
              (std::vector<std::string>{"single one.txt", "tree"}));
    // The copy keeps the source's time of last change.
    struct stat source{}, copied{};
    ASSERT_EQ(::stat(m_tree.Path("s/tree/deep/big.bin").c_str(), &source), 0);
    ASSERT_EQ(::stat(m_server.Path("pub/in/new/tree/deep/big.bin").c_str(), &copied), 0);
    EXPECT_EQ(copied.st_mtim.tv_sec, source.st_mtim.tv_sec);

    // A move: every source goes once its copy is on the share.
    Run({m_tree.Path("s/tree")}, Share("moved"), false);
    for (const auto& [rel, bytes] : files)
        EXPECT_TRUE(ReadAll(m_server.Path("pub/moved/" + rel)) == bytes) << rel;
    EXPECT_FALSE(m_tree.Exists("s/tree")) << "the emptied folders go too";

    // A single file given the share's root.
    Run({m_tree.Path("s/single one.txt")}, Share(), true);
    EXPECT_EQ(ReadAll(m_server.Path("pub/single one.txt")), "alone");
}

TEST_F(SmbUpload, ExistingFilesOnTheShareFollowTheAnswer)
{
    m_tree.Folder("s");
    m_tree.File("s/old.txt", "new");
    m_tree.File("s/b.txt", "bee");
    const struct
    {
        const char* what;
        int32_t answer;
        const char* old;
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
        LogLines log;
        Run({m_tree.Path("s/old.txt"), m_tree.Path("s/b.txt")}, Share(), true);
        EXPECT_EQ(asked, 1u) << "asked about old.txt alone";
        EXPECT_EQ(ReadAll(m_server.Path("pub/old.txt")), c.old) << log.Lines().size();
        EXPECT_EQ(ReadAll(m_server.Path("pub/b.txt")), "bee");
        EXPECT_EQ(Names(m_server.Path("pub")), (std::vector<std::string>{"b.txt", "old.txt"}))
            << "no temporary copy is left";
        m_server.File("pub/old.txt", "old", 0666);
        std::filesystem::remove(m_server.Path("pub/b.txt"));
    }
}

// A write that fails, a share that is not writable and a server that is gone
// all leave the sources of a move where they are, and no part of a file on
// the share.
TEST_F(SmbUpload, AMoveWhoseWritesFailKeepsItsSources)
{
    m_tree.Folder("s");
    m_tree.File("s/a.txt", std::string(500000, 'a'));
    m_tree.File("s/old.txt", "replacing");
    const std::string share = Share();
    struct Case
    {
        const char* what;
        FileOp op;
        int error;
        std::vector<std::string> moved;
    };
    const std::vector<std::string> both = {m_tree.Path("s/old.txt"), m_tree.Path("s/a.txt")};
    const Case cases[] = {
        {"a full share mid-file", FileOp::Write, ENOSPC, both},
        {"a file that cannot be made", FileOp::Open, EACCES, both},
        {"a replacement that cannot be put in place", FileOp::Rename, EIO,
         {m_tree.Path("s/old.txt")}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedFileFault fault(
            [&](FileOp op, std::string_view name)
            { return op == c.op && name.starts_with(share) ? c.error : 0; });
        ScriptedErrorPrompt prompt; // Abort where offered: the job ends
        ScopedErrorPrompt installed(&prompt);
        FileOperationSeams seams;
        seams.askOverwrite = [](OverwriteQuestion& q) { q.answer = 1; };
        ScopedSeams scoped(seams);
        Run(c.moved, share, false);
        EXPECT_EQ(ReadAll(m_tree.Path("s/a.txt")), std::string(500000, 'a'));
        EXPECT_EQ(ReadAll(m_tree.Path("s/old.txt")), "replacing");
        EXPECT_GE(prompt.GetRequestCount(), 1u) << "the failure is reported";
        EXPECT_EQ(ReadAll(m_server.Path("pub/old.txt")), "old") << "the old file stays whole";
        EXPECT_EQ(Names(m_server.Path("pub")), (std::vector<std::string>{"old.txt"}));
    }

    // The server gone before the move.
    m_server.Stop();
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt installed(&prompt);
    Run({m_tree.Path("s/a.txt")}, share, false);
    EXPECT_EQ(ReadAll(m_tree.Path("s/a.txt")), std::string(500000, 'a'));
    EXPECT_GE(prompt.GetRequestCount(), 1u) << "the failure is reported";
}

// A panel listing a share's folder: the chosen rows go from the share,
// folders with everything in them; the others stay.
TEST_F(SmbUpload, DeleteRemovesTheChosenRowsFromTheShare)
{
    for (const char* folder : {"pub/d", "pub/d/tree", "pub/d/tree/deep"})
        m_server.Folder(folder, 0777);
    m_server.File("pub/d/tree/deep/x.txt", "x", 0666);
    m_server.File("pub/d/tree/y z.txt", "y", 0666);
    m_server.File("pub/d/one é.txt", "1", 0666);
    m_server.File("pub/d/stays.txt", "s", 0666);
    ScopedSmbSession session;
    ListedFolder listed(Share("d/"));
    ASSERT_GE(listed.Row("tree"), 1);
    ASSERT_GE(listed.Row("one é.txt"), 1);
    const uint64_t id =
        StartDelete(m_jobs.jobs, listed.model, listed.Blocks({"tree", "one é.txt"}), nullptr);
    EXPECT_TRUE(m_jobs.Wait(id));
    EXPECT_EQ(Names(m_server.Path("pub/d")), (std::vector<std::string>{"stays.txt"}));
}

// F7 in a panel listing a share: the chain of new folders is made there;
// a name taken by a file stops it, and what it made goes again.
TEST_F(SmbUpload, NewFoldersAreMadeOnTheShare)
{
    // The connections of the calls on this thread end with the scope.
    ScopedSmbSession session;
    const WString location = Utf8ToWide(Share());
    const struct
    {
        const char* name;
        int error;
        std::vector<std::string> made; // below pub/, beside old.txt
    } cases[] = {
        {"neu/zwei ä", 0, {"neu", "neu/zwei ä"}},
        {"neu/zwei ä", 0, {"neu", "neu/zwei ä"}},
        {"x/old.txt/y", ENOTDIR, {}},
        {"old.txt/y", ENOTDIR, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NewItemPaths paths;
        ASSERT_TRUE(MakeNewFolderPaths(location, Utf8ToWide(c.name), paths));
        if (std::string(c.name) == "x/old.txt/y")
        {
            m_server.Folder("pub/x", 0777);
            m_server.File("pub/x/old.txt", "f", 0666);
        }
        EXPECT_EQ(MakeNewFolderChain(location, paths.full), c.error);
        for (const std::string& folder : c.made)
            EXPECT_TRUE(std::filesystem::is_directory(m_server.Path("pub/" + folder))) << folder;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(m_server.Path("pub/x/old.txt")));
}

// A share that admits one user: the job asks for the login over its window,
// again after a password the server refuses, and once the user cancels it
// asks no more; a login typed into the address asks nothing. No password
// reaches the log.
TEST(SmbUploadLogin, AUserShareAsksForItsLogin)
{
    const std::string reason = SmbServer::Unavailable();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    RegisterDiskEngine();
    SmbServer server;
    server.Folder("priv", 0777);
    const std::string user = SmbServer::TestUser();
    // '/', '@' and ':' in the password: the address's login is read as
    // every display reads it.
    const std::string password = "right/p@w:d";
    ASSERT_TRUE(server.Start({{"priv", "priv", user, true}}, {{user, password}}))
        << server.Log();
    const std::string share = server.Address("priv");
    const std::string bare = share.substr(0, share.size() - 1);
    TempTree tree;
    OperationJobs jobs;
    struct Case
    {
        const char* what;
        std::deque<ScriptedLoginPrompt::Answer> answers;
        std::string destination;
        size_t asked;
        bool written;
    };
    const std::string withLogin = "smb://" + user + ":" + password + "@" + share.substr(6);
    const Case cases[] = {
        {"wrong, then right", {{user, "wrong-pw"}, {user, password}}, share, 2, true},
        {"cancelled", {}, share, 1, false},
        {"in the address", {}, withLogin, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        tree.Folder("s");
        tree.File("s/a.txt", "secret file");
        auto* prompt = new ScriptedLoginPrompt(c.answers);
        GetLoginPromptSlot()->Install(prompt);
        ScriptedErrorPrompt errors;
        ScopedErrorPrompt installed(&errors);
        LogLines log;
        CopyJobRequest request;
        request.destination = Utf8ToWide(c.destination);
        request.copy = false;
        request.plainPaths = {Utf8ToWide(tree.Path("s/a.txt"))};
        EXPECT_TRUE(jobs.Wait(StartCopyPaths(jobs.jobs, request)));
        EXPECT_EQ(prompt->asked, std::vector<std::string>(c.asked, bare));
        GetLoginPromptSlot()->Install(nullptr); // frees it
        EXPECT_EQ(ReadAll(server.Path("priv/a.txt")), c.written ? "secret file" : "");
        EXPECT_EQ(tree.Exists("s/a.txt"), !c.written) << "a move keeps what it did not write";
        EXPECT_EQ(errors.GetRequestCount(), c.written ? 0u : 1u)
            << "the refusal is reported: "
            << (errors.GetRequestCount() ? WideToUtf8(errors.GetRequests()[0].text) : "");
        EXPECT_FALSE(log.Contains(Utf8ToWide(password)));
        EXPECT_FALSE(log.Contains(u"wrong-pw"));
        std::filesystem::remove(server.Path("priv/a.txt"));
    }
}
} // namespace
