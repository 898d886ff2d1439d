// The network scanning workers: threads and the all-done wait, what each
// worker reports and spawns at each depth, and the shares a real server
// (smbd on loopback) offers. Workgroup and server listings that a loopback
// interface cannot give are scripted (tests/support/ScriptedBrowse.h); a
// host probe is replaced by a recording function where the test needs
// hosts that answer or addresses beyond loopback.
#include "ScanRecorder.h"

#include "kestrin/tree/Index2File.h"
#include "platform/FileFaults.h"
#include "platform/SmbSession.h"
#include "sources/network/EnumHandler.h"
#include "sources/network/EnumWorker.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/kestrin/DiskEngine.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/ScriptedBrowse.h"
#include "tests/support/SmbServer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

namespace enum_worker_test
{
namespace
{
constexpr uint32_t kNoLimit = 0xFFFFFFFF;

constexpr uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | d;
}

std::string Join(const std::set<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The folders of the shares "pub" (two files, one in a subfolder), "ADMIN$"
// and "C$".
void AddShareFolders(const SmbServer& server)
{
    server.Folder("pub/docs");
    server.File("pub/a.txt", "alpha");
    server.File("pub/docs/b.txt", "beta");
    server.Folder("admin");
    server.Folder("drive");
}

// A handler as the job fills it: thread limit 50, the engine of a disk walk
// (its folder enumerator reads shares too), and with `recorded` a processor
// and a tree.
struct Scan
{
    explicit Scan(bool recorded = true)
    {
        handler.m_nThreadLimit = 50;
        if (recorded)
        {
            handler.m_pProcessor = &recorder;
            handler.m_pIndex2File = tree.get();
        }
        handler.m_pRunner = &engine.m_runner;
    }

    // Starts the worker and waits as the job does.
    void Run(CEnumWorker* worker)
    {
        worker->Start();
        handler.WaitAllDone();
        EXPECT_EQ(handler.m_nThreadCount.load(), 0);
    }

    template <class Worker> std::vector<Worker*> Workers()
    {
        std::vector<Worker*> found;
        for (CEnumWorker* w : handler.m_vecWorkers)
            if (auto* worker = dynamic_cast<Worker*>(w))
                found.push_back(worker);
        return found;
    }

    DiskEngine engine;
    std::unique_ptr<Index2FileBase> tree{CreateIndex2File(1)};
    ScanRecorder recorder{tree.get()};
    CEnumHandler handler;
};

// Records where it runs, at which priority, and waits for its gate.
class GateWorker : public CEnumWorker
{
public:
    GateWorker(CEnumHandler* handler, ThreadEvent* gate) : CEnumWorker(handler), m_pGate(gate) {}
    void Run() override
    {
        m_thread = std::this_thread::get_id();
        m_nice = ::getpriority(PRIO_PROCESS, ::gettid());
        if (m_pGate)
            m_pGate->Wait();
        Finished();
    }

    std::thread::id m_thread;
    int m_nice = 0;

private:
    ThreadEvent* m_pGate;
};

// Answers for the addresses given and records every address it is asked.
struct Probe
{
    EchoProbe Function()
    {
        return [this](const WString& address)
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_asked.push_back(WideToUtf8(address));
            return m_answering.count(m_asked.back()) != 0;
        };
    }

    std::mutex m_lock;
    std::set<std::string> m_answering;
    std::vector<std::string> m_asked;
};
} // namespace

TEST(EnumWorker, ThreadsUpToTheLimitThenTheCallersThread)
{
    CEnumHandler fresh;
    fresh.WaitAllDone(); // created set: a scan without workers is done

    CEnumHandler handler;
    handler.m_nThreadLimit = 1;
    ThreadEvent gate(ThreadEvent::Reset::Manual);
    auto* threaded = new GateWorker(&handler, &gate);
    threaded->Start();
    EXPECT_FALSE(handler.m_allDone.IsSet());
    auto* inlined = new GateWorker(&handler, nullptr);
    inlined->Start();
    EXPECT_EQ(inlined->m_thread, std::this_thread::get_id());
    EXPECT_FALSE(handler.m_allDone.IsSet()) << "a worker without a thread changed the event";
    EXPECT_EQ(handler.m_nThreadCount.load(), 1);
    gate.Set();
    handler.WaitAllDone();
    EXPECT_NE(threaded->m_thread, std::this_thread::get_id());
    EXPECT_EQ(threaded->m_nice, 19);
    EXPECT_EQ(handler.m_vecWorkers.size(), 2u);

    // Without a limit every worker gets a thread.
    CEnumHandler unlimited;
    ThreadEvent open(ThreadEvent::Reset::Manual);
    std::vector<GateWorker*> workers;
    for (int i = 0; i < 60; ++i)
    {
        workers.push_back(new GateWorker(&unlimited, &open));
        workers.back()->Start();
    }
    EXPECT_EQ(unlimited.m_nThreadCount.load(), 60);
    open.Set();
    unlimited.WaitAllDone();
    for (GateWorker* w : workers)
        EXPECT_NE(w->m_thread, std::this_thread::get_id());

    // A worker is started once.
    AssertCatcher asserts;
    workers.front()->Start();
    EXPECT_TRUE(asserts.Saw("0 == m_hThread"));
    EXPECT_EQ(unlimited.m_nThreadCount.load(), 0);
}

TEST(EnumerateIPAddresses, AddressesInOrderToTheLastOne)
{
    struct Case
    {
        const char* what;
        uint32_t first;
        uint32_t last;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"the last address of all ends the walk",
         Ip(255, 255, 255, 253),
         Ip(255, 255, 255, 255),
         {"255.255.255.253", "255.255.255.254", "255.255.255.255"}},
        {"across a byte",
         Ip(10, 0, 0, 255),
         Ip(10, 0, 1, 1),
         {"10.0.0.255", "10.0.1.0", "10.0.1.1"}},
        {"one address", Ip(0, 0, 0, 0), Ip(0, 0, 0, 0), {"0.0.0.0"}},
        {"first above last", Ip(10, 0, 0, 2), Ip(10, 0, 0, 1), {}},
    };
    for (const Case& c : cases)
    {
        Scan scan;
        Probe probe;
        scan.handler.m_echoProbe = probe.Function();
        scan.Run(new CEnumerateIPAddresses(&scan.handler, c.first, c.last, kNoLimit, -1));
        EXPECT_EQ(probe.m_asked, c.asked) << c.what;
        EXPECT_EQ(scan.recorder.DoneCount(), 0u) << c.what;
    }
}

TEST(EnumerateIPAddresses, StopEndsTheWalkBetweenAddresses)
{
    Scan scan;
    int asked = 0;
    scan.handler.m_echoProbe = [&](const WString&)
    {
        if (++asked == 3)
            scan.engine.m_runner.m_stop.RequestStop();
        return false;
    };
    scan.Run(new CEnumerateIPAddresses(&scan.handler, Ip(10, 0, 0, 1), Ip(10, 0, 0, 9), 1, -1));
    EXPECT_EQ(asked, 3);
}

// Depth 1 reports the hosts and spawns nothing; deeper, one share worker per
// host, under the host's record, or under -1 when nothing is recorded.
TEST(EnumWorkers, HostsAtEachDepthWithAndWithoutRecords)
{
    ScriptedBrowse browse;
    browse.Answer("smb://WG", {ScriptedBrowse::Entry(SmbEntryKind::Server, "ALPHA"),
                               ScriptedBrowse::Entry(SmbEntryKind::Server, "BETA")});
    browse.Fail("smb://ALPHA", ECONNREFUSED);
    browse.Fail("smb://BETA", ECONNREFUSED);
    browse.Fail("smb://LOCALHOST", ECONNREFUSED);
    struct Case
    {
        bool addresses;
        uint32_t depth;
        bool recorded;
    };
    const Case cases[] = {
        {false, 1, true}, {false, 2, true}, {false, 2, false},
        {true, 1, true},  {true, 2, true},  {true, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.addresses ? "addresses" : "computers") + " at depth " +
                     std::to_string(c.depth) + (c.recorded ? "" : " without records"));
        Scan scan(c.recorded);
        Probe probe;
        // Only 127.0.0.1 answers: every hosts file names it, so no name is
        // asked of the network.
        probe.m_answering = {"127.0.0.1"};
        scan.handler.m_echoProbe = probe.Function();
        const int before = browse.Count("smb://WG");
        if (c.addresses)
            scan.Run(new CEnumerateIPAddresses(&scan.handler, Ip(127, 0, 0, 1), Ip(127, 0, 0, 2),
                                               c.depth, -1));
        else
            scan.Run(new CEnumerateComputers(&scan.handler, u"WG", c.depth, -1));
        if (!c.addresses)
        {
            EXPECT_EQ(browse.Count("smb://WG"), before + 1);
        }

        const std::set<std::string> hosts =
            c.addresses ? std::set<std::string>{"smb://LOCALHOST"}
                        : std::set<std::string>{"smb://ALPHA", "smb://BETA"};
        EXPECT_EQ(scan.recorder.Paths(), c.recorded ? hosts : std::set<std::string>());
        for (const auto& [path, attributes] : scan.recorder.Found())
            EXPECT_EQ(attributes, FILE_ATTRIBUTE_DIRECTORY) << path;

        const auto shares = scan.Workers<CEnumerateShares>();
        ASSERT_EQ(shares.size(), c.depth > 1 ? hosts.size() : 0u);
        std::set<std::string> servers;
        for (CEnumerateShares* s : shares)
        {
            servers.insert(WideToUtf8(s->m_strServer));
            EXPECT_EQ(s->m_nDepth, c.depth - 1);
            EXPECT_EQ(s->m_strDomain, c.addresses ? u"" : u"WG");
            if (c.recorded)
            {
                EXPECT_EQ(WideToUtf8(scan.tree->GetResourcePath(uint32_t(s->m_nParent))),
                          WideToUtf8(s->m_strServer));
            }
            else
            {
                EXPECT_EQ(s->m_nParent, -1);
            }
        }
        if (c.depth > 1)
        {
            EXPECT_EQ(servers, hosts);
        }
    }
}

TEST(DomainsCollect, WorkgroupsOfTheWholeNetwork)
{
    ScriptedBrowse browse;
    browse.Answer("smb://", {ScriptedBrowse::Entry(SmbEntryKind::Workgroup, "WG1"),
                             ScriptedBrowse::Entry(SmbEntryKind::Workgroup, "HOME")});
    CDomainsCollect domains;
    domains.Collect(nullptr);
    EXPECT_EQ(domains.m_vecDomains, (std::vector<WString>{u"WG1", u"HOME"}));
    EXPECT_EQ(browse.Count("smb://WG1"), 0) << "workgroups are collected, not listed";
}

// Servers that give a share worker nothing to do: no share is opened, no
// report made, and no name leaves the script.
TEST(EnumerateShares, ServersThatAreGivenUp)
{
    ScriptedBrowse browse;
    auto shares = [](size_t count)
    {
        std::vector<SmbEntry> entries;
        for (size_t i = 0; i < count; ++i)
            entries.push_back(
                ScriptedBrowse::Entry(SmbEntryKind::FileShare, "s" + std::to_string(i)));
        return entries;
    };
    browse.Answer("smb://MANY", shares(10000));
    browse.Answer("smb://ENOUGH", shares(9999));
    browse.Fail("smb://ENOUGH/s0", EACCES);
    const std::string longest(254, 'a');
    browse.Answer("smb://" + longest, {});
    browse.Answer("smb://" + longest + "a", {});

    struct Case
    {
        std::string server;
        int listings;   // of the server
        int shareOpens; // of its first share
    };
    const Case cases[] = {
        {"smb://MANY", 1, 0},
        {"smb://ENOUGH", 1, 1},
        {"smb://" + longest, 1, 0},       // 260 characters: a server
        {"smb://" + longest + "a", 0, 0}, // 261: none
    };
    for (const Case& c : cases)
    {
        Scan scan;
        scan.Run(new CEnumerateShares(&scan.handler, Utf8ToWide(c.server), u"", kNoLimit, -1));
        EXPECT_EQ(browse.Count(c.server), c.listings) << c.server.size();
        EXPECT_EQ(browse.Count(c.server + "/s0"), c.shareOpens) << c.server;
        EXPECT_EQ(scan.recorder.DoneCount(), 0u) << c.server;
        EXPECT_TRUE(scan.Workers<CEnumerateShareFiles>().empty());
    }
}

// The shares of a real server: which are taken, what each depth walks.
class ShareScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string reason = SmbServer::Unavailable();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        AddShareFolders(m_server);
        m_server.Folder("hidden");
        m_server.File("hidden/h.txt", "h");
        m_server.Folder("priv");
        ASSERT_TRUE(m_server.Start({{"pub", "pub"},
                                    {"hidden$", "hidden"},
                                    {"ADMIN$", "admin"},
                                    {"C$", "drive"},
                                    {"priv", "priv", SmbServer::TestUser()}},
                                   {{SmbServer::TestUser(), "pw1"}}))
            << m_server.Log();
        m_ip = m_server.Address();
        // The share worker names its server as the resolver names 127.0.0.1.
        WString server = Utf8ToWide(m_ip);
        WString domain;
        CEnumerateShares::ResolveServerName(server, domain);
        m_base = WideToUtf8(server);
    }

    ScopedSmbSession m_session;
    SmbServer m_server;
    std::string m_ip;   // "smb://127.0.0.1:PORT"
    std::string m_base; // the same, named
};

TEST_F(ShareScan, ReadableSharesAndTheirFilesToTheDepth)
{
    struct Case
    {
        uint32_t depth;
        std::set<std::string> below; // paths, after the server
    };
    const std::set<std::string> shares = {"/pub", "/hidden$"};
    const Case cases[] = {
        {1, shares},
        {2, {"/pub", "/hidden$", "/pub/a.txt", "/pub/docs", "/hidden$/h.txt"}},
        {kNoLimit,
         {"/pub", "/hidden$", "/pub/a.txt", "/pub/docs", "/pub/docs/b.txt", "/hidden$/h.txt"}},
    };
    for (const Case& c : cases)
    {
        Scan scan;
        scan.Run(new CEnumerateShares(&scan.handler, Utf8ToWide(m_ip + "//"), u"", c.depth, -1));
        std::set<std::string> expected;
        for (const std::string& p : c.below)
            expected.insert(m_base + p);
        const auto found = scan.recorder.Found();
        EXPECT_EQ(scan.recorder.Paths(), expected) << "depth " << c.depth;
        for (const std::string& share : shares)
        {
            auto it = found.find(m_base + share);
            ASSERT_NE(it, found.end());
            EXPECT_TRUE(it->second & FILE_ATTRIBUTE_DIRECTORY) << share;
        }
        EXPECT_EQ(scan.Workers<CEnumerateShareFiles>().size(), c.depth > 1 ? 2u : 0u);
    }
}

TEST_F(ShareScan, UnderAParentRecordSharesAreNamedAlone)
{
    Scan scan;
    const uint32_t host = scan.tree->AddResource(Utf8ToWide(m_base), cUIMax);
    scan.Run(new CEnumerateShares(&scan.handler, Utf8ToWide(m_ip), u"", 1, int32_t(host)));
    EXPECT_EQ(scan.recorder.Paths(), (std::set<std::string>{m_base + "/pub", m_base + "/hidden$"}));
    std::set<std::string> names;
    for (uint32_t r = 0; r < scan.tree->GetSize(); ++r)
        if (scan.tree->GetParent(r) == host)
            names.insert(WideToUtf8(scan.tree->GetResourceNameText(r)));
    EXPECT_EQ(names, (std::set<std::string>{"pub", "hidden$"}));
}

// Names from a hosts file of the test's own, in a private network where no
// name can be asked of a DNS server.
TEST(ResolveServerName, DottedAddressesTheResolverNames)
{
    const std::string reason = PrivateNetwork::Unavailable();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    const std::string longName(255, 'n');
    const std::string tooLong(300, 'x');
    PrivateNetwork::Options options;
    options.hosts = "127.0.0.1 localhost\n127.0.0.2 fileserver.corp.example\n127.0.0.4 " +
                    longName + "\n127.0.0.5 " + tooLong + "\n";
    struct Case
    {
        std::string server;
        std::string resolved;
        std::string domain; // "=" keeps the one given
    };
    const std::string upperLong(255, 'N');
    const std::vector<Case> cases = {
        {"smb://127.0.0.1", "smb://LOCALHOST", ""},
        {"smb://127.0.0.1:1445", "smb://LOCALHOST:1445", ""},
        {"smb://guest@127.0.0.2", "smb://guest@FILESERVER", "CORP.EXAMPLE"},
        // A password may hold '/', '@' and ':'; the host follows the last '@'.
        {"smb://bob:a/b@c:d@127.0.0.2/share", "smb://bob:a/b@c:d@FILESERVER/share", "CORP.EXAMPLE"},
        {"smb://127.0.0.2", "smb://FILESERVER", "CORP.EXAMPLE"},
        {"smb://127.0.0.3", "smb://127.0.0.3", "="}, // the resolver knows no name
        {"smb://127.0.0.4", "smb://" + upperLong, ""},
        {"smb://127.0.0.5", "smb://127.0.0.5", "="}, // no host name is that long
        {"smb://255.255.255.255", "smb://255.255.255.255", "="},
        {"smb://127.1", "smb://127.1", "="},
        {"smb://LOCALHOST", "smb://LOCALHOST", "="},
        {"Network", "Network", "="},
    };
    std::string seen;
    ASSERT_TRUE(PrivateNetwork::Run(
        options,
        [&]
        {
            std::string text;
            for (const Case& c : cases)
            {
                WString server = Utf8ToWide(c.server);
                WString domain = u"=";
                CEnumerateShares::ResolveServerName(server, domain);
                text += WideToUtf8(server) + " " + WideToUtf8(domain) + "\n";
            }
            return text;
        },
        seen));
    std::string expected;
    for (const Case& c : cases)
        expected += c.resolved + " " + c.domain + "\n";
    EXPECT_EQ(seen, expected);
}

// A scan of loopback addresses as a job runs it: hosts that answer a real
// echo, named by the resolver, the shares of the one with smbd (on port 445
// of the private network) and their files.
TEST(IpScan, HostsSharesAndFilesOfARange)
{
    std::string reason = SmbServer::Unavailable();
    if (reason.empty())
        reason = PrivateNetwork::Unavailable();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    PrivateNetwork::Options options;
    // The short name lets the SMB client find 127.0.0.2 without asking around.
    options.hosts = "127.0.0.1 localhost\n127.0.0.2 fileserver.corp.example fileserver\n";
    const std::set<std::string> hosts = {"smb://LOCALHOST", "smb://FILESERVER", "smb://127.0.0.3"};
    const std::set<std::string> top = {"smb://LOCALHOST/pub", "smb://LOCALHOST/pub/a.txt",
                                       "smb://LOCALHOST/pub/docs"};
    struct Case
    {
        uint32_t depth;
        std::set<std::string> expected;
    };
    std::vector<Case> cases = {{1, hosts}, {3, hosts}, {kNoLimit, hosts}};
    cases[1].expected.insert(top.begin(), top.end());
    cases[2].expected.insert(top.begin(), top.end());
    cases[2].expected.insert("smb://LOCALHOST/pub/docs/b.txt");
    std::string seen;
    ASSERT_TRUE(PrivateNetwork::Run(
        options,
        [&]
        {
            ScopedSmbSession session;
            SmbServer server;
            AddShareFolders(server);
            server.UsePort(445);
            if (!server.Start({{"pub", "pub"}, {"ADMIN$", "admin"}, {"C$", "drive"}}))
                return "smbd did not start: " + server.Log();
            std::string text;
            for (const Case& c : cases)
            {
                Scan scan;
                scan.Run(new CEnumerateIPAddresses(&scan.handler, Ip(127, 0, 0, 1),
                                                   Ip(127, 0, 0, 3), c.depth, -1));
                text += "depth " + std::to_string(c.depth) + "\n" + Join(scan.recorder.Paths());
            }
            return text;
        },
        seen));
    std::string expected;
    for (const Case& c : cases)
        expected += "depth " + std::to_string(c.depth) + "\n" + Join(c.expected);
    EXPECT_EQ(seen, expected);
}

// Many workers on many threads spawning workers: all of them end, the wait
// returns, and no two reports interleave their calls. The network is
// scripted and the shares' status calls fail at the fault seam, so nothing
// reaches libsmbclient.
TEST(EnumWorkers, ConcurrentScanOfManyWorkgroups)
{
    constexpr int kWorkgroups = 20;
    constexpr int kServers = 10;
    constexpr int kShares = 3;
    ScriptedBrowse browse;
    std::vector<SmbEntry> workgroups;
    for (int w = 0; w < kWorkgroups; ++w)
    {
        const std::string wg = "WG" + std::to_string(w);
        workgroups.push_back(ScriptedBrowse::Entry(SmbEntryKind::Workgroup, wg));
        std::vector<SmbEntry> servers;
        for (int s = 0; s < kServers; ++s)
        {
            const std::string server = "S" + std::to_string(w) + "-" + std::to_string(s);
            servers.push_back(ScriptedBrowse::Entry(SmbEntryKind::Server, server));
            std::vector<SmbEntry> shares = {ScriptedBrowse::Entry(SmbEntryKind::IpcShare, "IPC$")};
            for (int h = 0; h < kShares; ++h)
            {
                const std::string share = "h" + std::to_string(h);
                shares.push_back(ScriptedBrowse::Entry(SmbEntryKind::FileShare, share));
                browse.Answer("smb://" + server + "/" + share, {});
            }
            browse.Answer("smb://" + server, shares);
        }
        browse.Answer("smb://" + wg, servers);
    }
    browse.Answer("smb://", workgroups);
    ScopedFileFault statFails([](FileOp op, std::string_view name)
                              { return op == FileOp::Stat ? ECONNREFUSED : 0; });

    for (int round = 0; round < 3; ++round)
    {
        Scan scan;
        ScanRecorder strict(scan.tree.get(), true);
        scan.handler.m_pProcessor = &strict;
        CDomainsCollect domains;
        domains.Collect(nullptr);
        ASSERT_EQ(domains.m_vecDomains.size(), size_t(kWorkgroups));
        for (const WString& domain : domains.m_vecDomains)
            (new CEnumerateComputers(&scan.handler, domain, 2, -1))->Start();
        scan.handler.WaitAllDone();
        EXPECT_EQ(scan.handler.m_nThreadCount.load(), 0);
        EXPECT_EQ(strict.DoneCount(), size_t(kWorkgroups * kServers * (1 + kShares)));
        EXPECT_EQ(strict.Violations(), 0);
        EXPECT_EQ(scan.Workers<CEnumerateShares>().size(), size_t(kWorkgroups * kServers));
        for (const auto& [path, attributes] : strict.Found())
            if (path.find("/h") != std::string::npos)
            {
                EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES) << path;
            }
    }
}
} // namespace enum_worker_test
