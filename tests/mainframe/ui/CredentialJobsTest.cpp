// The questions of real jobs answered at the real dialogs: a search job on
// its worker over a folder holding an encrypted 7z archive, a search over
// an FTP server (pyftpdlib on 127.0.0.1) that wants a password, and a walk
// of an SMB server (smbd) with a user share. The user types at the dialog
// that shows over the main window, or cancels it; servers that stall or go
// away meanwhile, a stop, and a program without prompts give clear answers
// and no hang.
// The engine's headers first: Qt's keyword macros ("slots") must not reach
// them.
#include "tests/kestrin/DiskEngine.h"

#include "base/LogManager.h"
#include "jobs/core/AskLoginPassword.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/WorkerThreadInfo.h"
#include "jobs/model/ResourceEnum7zFactory.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "mainframe/ui/CredentialPrompts.h"
#include "platform/SmbSession.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/GuiThread.h"
#include "sources/ftp/FtpConnection.h"
#include "sources/ftp/FtpLogins.h"
#include "sources/ftp/FtpSpiderProcessor.h"
#include "sources/network/NetworkSpiderProcessor.h"
#include "tests/jobs/DiskJobEngine.h"
#include "tests/jobs/core/JobFakes.h"
#include "tests/kestrin/RecordingProcessor.h"
#include "tests/mainframe/ui/PromptUser.h"
#include "tests/support/Command.h"
#include "tests/support/FtpServer.h"
#include "tests/support/ScriptedBrowse.h"
#include "tests/support/SmbServer.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

// libsmbclient keeps one allocation of its own (made through talloc when it
// first starts, here by the walk of the SMB server) until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libtalloc.so\n";
}

namespace
{
// Every line the log gets, to look for passwords in.
class LogText : public ILogPublisher
{
public:
    LogText() { LogManager::GetInstance().AddPublisher(u"CredentialJobsLog", this); }
    ~LogText() { LogManager::GetInstance().RemovePublisher(u"CredentialJobsLog"); }
    void Publish(const WString& line, int) override
    {
        std::lock_guard lock(m_lock);
        m_text += WideToUtf8(line) + "\n";
    }
    bool Holds(const std::string& part)
    {
        std::lock_guard lock(m_lock);
        return m_text.find(part) != std::string::npos;
    }

private:
    std::mutex m_lock;
    std::string m_text;
};

class CredentialJobs : public PromptWindowTest
{
protected:
    static void SetUpTestSuite()
    {
        RegisterDiskJobEngine();
        RegisterResourceEnum7zFactory(*GetResourceEnumAbstractFactory());
        SpiderProcessorFactory* ftp = MakeFtpFactory();
        ftp->m_nPriority = 10;
        GetSpiderProcessorAbstractFactory().AddFactory(ftp, true);
    }

    void SetUp() override
    {
        InstallCredentialPrompts();
        PromptWindowTest::SetUp();
        ForgetFtpPasswords();
    }

    // A search job on its worker, as the program starts one; the GUI
    // thread serves its questions until it ends. The names it found, by
    // their path below base.
    std::set<std::string> Search(const std::string& word, const std::string& start,
                                 const std::string& base, bool stopAtOnce = false)
    {
        ThreadInfo job(1, threadSearcher, &m_windows);
        job.m_params.m_strQuery = Utf8ToWide(word);
        job.m_params.m_nDepth = -1;
        job.m_params.bUseEnum = true;
        job.m_params.m_vecPaths = {Utf8ToWide(start)};
        if (stopAtOnce)
            job.m_stopper.RequestStop();
        EXPECT_TRUE(job.Start(SearcherMain, 0));
        // The bound only guards against a hang: the archive's key derivation
        // over a long password is seconds of hashing, minutes on a busy
        // machine under the sanitizers.
        EXPECT_TRUE(QTest::qWaitFor([&] { return job.IsFinished(); }, 600000));
        std::set<std::string> found;
        std::unique_ptr<ResultStructure> result(job.ReleaseJobResult());
        if (!result)
            return found;
        WString path;
        for (uint32_t r = 1; r < result->GetResult(); ++r)
        {
            result->GetResourcePath(path, r);
            std::string name = WideToUtf8(path);
            if (name.rfind(base, 0) == 0)
                name = name.substr(base.size());
            found.insert(name);
        }
        return found;
    }

    FakeJobWindows m_windows;
};

// -------------------------------------------------------------- archives

class ArchiveSearch : public CredentialJobs
{
protected:
    void SetUp() override
    {
        CredentialJobs::SetUp();
        m_tree.Folder("docs");
        m_tree.Folder("src");
        m_tree.File("plain.txt", "the needleword in the clear");
        m_tree.File("src/inner.txt", "the needleword inside");
        ASSERT_EQ(RunCommand({"7z", "a", "-bso0", "-bsp0", "-y", "-pSECRET", m_tree.Path("docs/box.7z"),
                              m_tree.Path("src/inner.txt")}),
                  0);
        ::unlink(m_tree.Path("src/inner.txt").c_str());
        CPasswordManagerFor7z::GetInstance().SetPassword(Utf8ToWide(m_tree.Path("docs/box.7z")),
                                                         u"");
    }
    std::set<std::string> SearchDocs(bool stopAtOnce = false)
    {
        return Search("needleword", m_tree.Path(""), m_tree.Path(""), stopAtOnce);
    }
    TempTree m_tree;
};

TEST_F(ArchiveSearch, TheTypedPasswordFindsTheWordInsideACancelFindsNothingThere)
{
    struct Case
    {
        const char* what;
        PromptUser::Step step;
        std::set<std::string> found;
    };
    const Case cases[] = {
        {"the password typed", PromptUser::TypeAndEnter(QStringLiteral("SECRET")),
         {"plain.txt", "docs/box.7z/inner.txt"}},
        {"cancelled", PromptUser::Cancel(), {"plain.txt"}},
        {"a wrong one", PromptUser::TypeAndEnter(QStringLiteral("WRONG")), {"plain.txt"}},
        {"10,000 characters pasted (cut, then refused by the archive)",
         [](CDialog& dialog)
         {
             auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("1123"));
             edit->insert(QString(10000, QLatin1Char('z')));
             QTest::keyClick(edit, Qt::Key_Return);
         },
         {"plain.txt"}},
    };
    for (const Case& c : cases)
    {
        CPasswordManagerFor7z::GetInstance().SetPassword(Utf8ToWide(m_tree.Path("docs/box.7z")),
                                                         u"");
        LogText log;
        PromptUser user;
        user.Then(c.step);
        EXPECT_EQ(SearchDocs(), c.found) << c.what;
        // Asked once, modal over the main window, with the field masked.
        ASSERT_EQ(user.seen.size(), 1u) << c.what;
        EXPECT_EQ(user.seen[0].className, "CInputPasswordDlg");
        EXPECT_TRUE(user.seen[0].modal);
        EXPECT_EQ(user.seen[0].parent, m_frame.data());
        EXPECT_TRUE(user.seen[0].masked);
        EXPECT_FALSE(log.Holds("SECRET")) << c.what;
        EXPECT_FALSE(log.Holds("WRONG")) << c.what;
    }
}

TEST_F(ArchiveSearch, AStoppedJobAsksNothingAndNoPromptAsksNobody)
{
    // A job stopped before it reads the archive is never asked.
    {
        PromptUser user;
        SearchDocs(true);
        EXPECT_TRUE(user.seen.empty());
    }
    // A stop while the question is open closes it; the job ends.
    {
        PromptUser user;
        ThreadInfo* running = nullptr;
        user.Then([&](CDialog&) {
            ASSERT_NE(running, nullptr);
            running->m_stopper.RequestStop();
        });
        ThreadInfo job(2, threadSearcher, &m_windows);
        running = &job;
        job.m_params.m_strQuery = u"needleword";
        job.m_params.m_nDepth = -1;
        job.m_params.bUseEnum = true;
        job.m_params.m_vecPaths = {Utf8ToWide(m_tree.Path(""))};
        ASSERT_TRUE(job.Start(SearcherMain, 0));
        EXPECT_TRUE(QTest::qWaitFor([&] { return job.IsFinished(); }, 30000));
        delete job.ReleaseJobResult();
        EXPECT_EQ(user.seen.size(), 1u);
        EXPECT_TRUE(PromptUser::OpenPrompts().empty());
    }
    // Without a prompt (a program without its windows) nobody is asked and
    // the archive's content is not read.
    GetPasswordPromptSlot()->Install(nullptr);
    PromptUser user;
    EXPECT_EQ(SearchDocs(), std::set<std::string>{"plain.txt"});
    EXPECT_TRUE(user.seen.empty());
}

// -------------------------------------------------------------- FTP

class FtpLoginSearch : public CredentialJobs
{
protected:
    void SetUp() override
    {
        CredentialJobs::SetUp();
        m_server.File("pub/remote.txt", "a remoteword here");
        m_server.File("pub/other.txt", "nothing");
        ASSERT_TRUE(m_server.Start()) << m_server.Log();
        m_address = m_server.Address("alice", "");
        m_resource = "ftp://alice@127.0.0.1:" + std::to_string(m_server.Port());
    }
    std::set<std::string> SearchServer()
    {
        return Search("remoteword", m_address, m_address);
    }

    FtpServer m_server{{"alice:s3cret"}};
    std::string m_address;
    std::string m_resource;
};

TEST_F(FtpLoginSearch, TheLoginAskedOnceOverTheMainWindow)
{
    struct Case
    {
        const char* what;
        PromptUser::Step step;
        std::set<std::string> found;
    };
    const Case cases[] = {
        {"the password typed", PromptUser::Login(QStringLiteral("alice"), QStringLiteral("s3cret")),
         {"pub/remote.txt"}},
        {"cancelled", PromptUser::Cancel(), {}},
        {"refused by the server", PromptUser::Login(QStringLiteral("alice"), QStringLiteral("bad")),
         {}},
    };
    for (const Case& c : cases)
    {
        ForgetFtpPasswords();
        LogText log;
        PromptUser user;
        user.Then(c.step);
        EXPECT_EQ(SearchServer(), c.found) << c.what;
        ASSERT_EQ(user.seen.size(), 1u) << c.what;
        const PromptUser::Seen& seen = user.seen[0];
        EXPECT_EQ(seen.className, "CLoginDlg");
        EXPECT_EQ(seen.title, "Login - " + m_resource);
        EXPECT_EQ(seen.user, "alice");
        EXPECT_TRUE(seen.userEnabled);
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(seen.parent, m_frame.data());
        EXPECT_FALSE(log.Holds("s3cret")) << c.what;
    }
}

TEST_F(FtpLoginSearch, ServersThatGoAwayOrStallAndNoPromptAnswerClearly)
{
    const FtpLimits before = GetFtpLimits();
    FtpLimits shortLimits = before;
    shortLimits.connectTimeoutSeconds = 2;
    shortLimits.stallTimeoutSeconds = 2;
    SetFtpLimits(shortLimits);
    struct Restore
    {
        FtpLimits limits;
        ~Restore() { SetFtpLimits(limits); }
    } restore{before};
    // The server goes away while the question is open: nothing found.
    {
        PromptUser user;
        user.Then(
            [&](CDialog& dialog)
            {
                m_server.Stop();
                PromptUser::Login(QStringLiteral("alice"), QStringLiteral("s3cret"))(dialog);
            });
        EXPECT_TRUE(SearchServer().empty());
        EXPECT_EQ(user.seen.size(), 1u);
    }
    // A server that never answers the user name: the time-out ends it.
    {
        ScriptedFtpServer mute;
        ASSERT_TRUE(mute.Start("login-stall")) << mute.Log();
        const std::string address = "ftp://alice@127.0.0.1:" + std::to_string(mute.Port()) + "/";
        PromptUser user;
        user.Then(PromptUser::Login(QStringLiteral("alice"), QStringLiteral("pw")));
        EXPECT_TRUE(Search("remoteword", address, address).empty());
        EXPECT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(mute.Count("CMD PASS"), 0u);
    }
    // Without a login prompt the job declines at once.
    GetLoginPromptSlot()->Install(nullptr);
    PromptUser user;
    ASSERT_TRUE(m_server.Start()) << m_server.Log();
    const std::string address = m_server.Address("alice", "");
    EXPECT_TRUE(Search("remoteword", address, address).empty());
    EXPECT_TRUE(user.seen.empty());
    EXPECT_EQ(m_server.Count("PASS"), 0u);
}

// The job's login parameter itself: its stop and an empty slot.
TEST_F(CredentialJobs, TheJobsLoginDeclinesWhenStoppedOrWithoutPrompt)
{
    PromptUser user;
    CAskLoginPassword login;
    login.SetResourceText(u"ftp://alice@host");
    login.SetStopCheck([] { return true; });
    bool answered = true;
    std::thread([&] { answered = login.ShowDialog(); }).join();
    EXPECT_FALSE(answered);
    login.SetStopCheck(nullptr);
    GetLoginPromptSlot()->Install(nullptr);
    std::thread([&] { answered = login.ShowDialog2(); }).join();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(user.seen.empty());
}

// -------------------------------------------------------------- SMB

class SmbLogin : public CredentialJobs
{
protected:
    void SetUp() override
    {
        const std::string reason = SmbServer::Unavailable();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        CredentialJobs::SetUp();
        m_server.Folder("priv");
        m_server.File("priv/s.txt", "secret");
        ASSERT_TRUE(m_server.Start({{"priv", "priv", SmbServer::TestUser()}},
                                   {{SmbServer::TestUser(), "pw1"}}))
            << m_server.Log();
        m_browse.Answer("smb://", {ScriptedBrowse::Entry(SmbEntryKind::Workgroup, "VARKELTEST")});
        m_browse.Answer("smb://VARKELTEST",
                        {ScriptedBrowse::Entry(SmbEntryKind::Server, m_server.Address().substr(6))});
    }

    // Walks "Network" on a worker with the job's login parameter.
    std::set<std::string> WalkNetwork()
    {
        std::set<std::string> paths;
        std::atomic<bool> done{false};
        std::thread worker(
            [&]
            {
                ScopedSmbSession session;
                CAskLoginPassword login;
                ParamsHolder params;
                params.Add(&login);
                NetworkFactory factory;
                std::unique_ptr<SpiderProcessor> spider(factory.Create(&params));
                std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
                RecordingProcessor processor;
                spider->SetStartPaths({u"Network"});
                spider->m_pProcessor = &processor;
                spider->m_pFiltersManager = &m_engine.m_runner.m_filters;
                spider->m_pResourceEnumAbstractFactory = &m_engine.m_runner.m_registry;
                spider->m_pStopEnum = &m_engine.m_runner.m_stop;
                spider->SetIndex2File(tree.get());
                spider->Run(-1);
                spider->m_pProcessor = nullptr;
                for (const WString& p : processor.Paths())
                    paths.insert(WideToUtf8(p));
                done = true;
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
        worker.join();
        return paths;
    }

    SmbServer m_server;
    ScriptedBrowse m_browse;
    DiskEngine m_engine;
};

TEST_F(SmbLogin, AUserShareAsksAtTheLoginDialog)
{
    const std::string share = m_server.Address() + "/priv";
    struct Case
    {
        const char* what;
        PromptUser::Step step;
        bool listed;
    };
    const Case cases[] = {
        {"the login typed",
         PromptUser::Login(QString::fromStdString(SmbServer::TestUser()), QStringLiteral("pw1")),
         true},
        {"cancelled", PromptUser::Cancel(), false},
    };
    for (const Case& c : cases)
    {
        PromptUser user;
        user.Then(c.step);
        const std::set<std::string> paths = WalkNetwork();
        EXPECT_EQ(paths.count(share + "/s.txt"), c.listed ? 1u : 0u) << c.what;
        ASSERT_EQ(user.seen.size(), 1u) << c.what;
        EXPECT_EQ(user.seen[0].title, "Login - " + share) << c.what;
        EXPECT_EQ(user.seen[0].user, "") << c.what;
    }
}
} // namespace
