// The levels of the network neighbourhood: the level a path names, the
// listing of each level, credentials, and the whole walk from "Network" down
// to the files of a real share (smbd on 127.0.0.1). The network and its
// workgroups are scripted (tests/support/ScriptedBrowse.h).
#include "tests/support/ScriptedLogin.h"

#include "base/ErrorPrompt.h"
#include "kestrin/tree/Index2File.h"
#include "platform/SmbSession.h"
#include "sources/network/NetworkScaner.h"
#include "sources/network/NetworkSpiderProcessor.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/kestrin/DiskEngine.h"
#include "tests/kestrin/RecordingProcessor.h"
#include "tests/support/ScriptedBrowse.h"
#include "tests/support/SmbServer.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Exercises the network enumerators on two planes. The first tests drive a single NetworkScaner by
// hand: a path becomes a net resource record, First opens the listing, Next steps through it and
// OpenCurrent makes the nested level for the current entry. The fixture tests run a whole spider
// through the engine's runner instead and judge it by the paths and data recorded. Scripted
// answers lead down as far as a workgroup, which names the address of a running smbd, so that
// shares and files below it are read for real.
const WString kProvider = u"Microsoft Windows Network";

// Returns a set, so neither the order of the walk nor a path recorded twice shows in a comparison.
std::set<std::string> Paths(const RecordingProcessor& processor)
{
    std::set<std::string> paths;
    for (const WString& p : processor.Paths())
        paths.insert(WideToUtf8(p));
    return paths;
}

// The server with a guest share "pub" and a share "priv" for the test user,
// password "pw1"; the network lists one workgroup with this server in it.
class NetworkWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so the tests below
        // may take a started server for granted.
        const std::string reason = SmbServer::Unavailable();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        m_server.Folder("pub/docs");
        m_server.File("pub/a.txt", "alpha");
        m_server.File("pub/docs/b.txt", "beta");
        m_server.Folder("priv");
        m_server.File("priv/s.txt", "secret");
        // A share with no user named is open to guests, as "pub" is; "priv" names the one user
        // whose password follows in the second list.
        ASSERT_TRUE(m_server.Start({{"pub", "pub"}, {"priv", "priv", SmbServer::TestUser()}},
                                   {{SmbServer::TestUser(), "pw1"}}))
            << m_server.Log();
        m_host = m_server.Address().substr(6); // "127.0.0.1:PORT"
        // The two answers form a chain: the workgroup name listed by the first is the address
        // under which the second is asked. Renaming one without the other leaves the walk stuck at
        // the workgroup.
        m_browse.Answer("smb://", {ScriptedBrowse::Entry(SmbEntryKind::Workgroup, "VARKELTEST")});
        m_browse.Answer("smb://VARKELTEST", {ScriptedBrowse::Entry(SmbEntryKind::Server, m_host)});
    }

    // Walks "Network" with the login parameter (may be null) into a new tree.
    bool WalkNetwork(RecordingProcessor& processor, AskLoginPasswordI* login, int32_t depth = -1)
    {
        // Locals are destroyed in reverse order, so the parameters and the factory outlive the
        // spider made from them.
        ParamsHolder params;
        if (login)
            params.Add(login);
        NetworkFactory factory;
        std::unique_ptr<SpiderProcessor> spider(factory.Create(&params));
        // The tree belongs to the fixture so that records can be turned into paths after the walk.
        // Each call replaces it, and record numbers of an earlier walk then have no tree to be
        // looked up in.
        m_tree.reset(CreateIndex2File(1));
        spider->SetStartPaths({u"Network"});
        // The default depth of -1 sets no limit; a positive depth counts levels below "Network".
        return m_engine.m_runner.RunSpider(*spider, processor, m_tree.get(), 0, depth);
    }

    // A session of the test's own: a server of an earlier test may have had
    // the same address, and sessions keep their connections.
    ScopedSmbSession m_session;
    SmbServer m_server;
    ScriptedBrowse m_browse;
    std::string m_host;
    DiskEngine m_engine;
    std::unique_ptr<Index2FileBase> m_tree;
};
} // namespace

// Feeds paths to a fresh scaner and compares the record it derives, field by field. The ending of
// the path decides the level: a provider's name gives display type 6, an smb address gives 2, and
// another name below a provider gives 1.
TEST(NetworkScaner, LevelFromThePath)
{
    struct Case
    {
        const char16_t* path;
        bool level; // false: the level stays the whole network
        // The defaults serve the rows whose level is false: those rows end at the null check, and
        // the remaining fields are not compared.
        DWORD type = 0, displayType = 0, usage = 0;
        const char16_t* remote = u"";
        const char16_t* provider = u"";
    };
    const WString windows = kProvider;
    const Case cases[] = {
        {u"Network", false},
        {u"Net", false},
        {u"network/", false},
        {u"СЕТЬ", false},
        {u"", false},
        {u"NetworkMicrosoft Windows Network/", true, 0, 6, 0x80000002, u"Microsoft Windows Network",
         u"Microsoft Windows Network"},
        {u"NetworkWeb Client Network/", true, 0, 6, 0x80000002, u"Web Client Network",
         u"Web Client Network"},
        {u"NetMicrosoft Terminal Services", true, 0, 6, 0x80000002, u"Microsoft Terminal Services",
         u"Microsoft Terminal Services"},
        {u"NetworkMicrosoft Windows Network/WORKGROUP/", true, 0, 1, 2, u"WORKGROUP",
         u"Microsoft Windows Network"},
        {u"NetworkMicrosoft Windows Network/WORKGROUP/smb://HOST/", true, 1, 2, 2, u"smb://HOST",
         u"Microsoft Windows Network"},
        {u"NetworkMicrosoft Windows Network/WORKGROUP/SMB://host:4455", true, 1, 2, 2,
         u"SMB://host:4455", u"Microsoft Windows Network"},
        {u"smb://127.0.0.1:445", true, 1, 2, 2, u"smb://127.0.0.1:445",
         u"Microsoft Windows Network"},
        // A share's last component is its name, as a workgroup's would be.
        {u"NetworkMicrosoft Windows Network/WG/smb://HOST/share/", true, 0, 1, 2, u"share",
         u"Microsoft Windows Network"},
        // The provider's name anywhere in the component picks the provider.
        {u"x/My Microsoft Windows Network y/", true, 0, 6, 0x80000002, u"Microsoft Windows Network",
         u"Microsoft Windows Network"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(WideToUtf8(c.path));
        NetworkScaner scaner;
        scaner.SetPath(c.path);
        // The path has to be set first, since the record is derived from it.
        scaner.SetNetResourceFromPath();
        const NETRESOURCEW* r = scaner.GetNetResource();
        // An assertion, not an expectation, because the lines after it dereference the pointer.
        // Where both sides are false the row is finished.
        ASSERT_EQ(r != nullptr, c.level);
        if (!r)
            continue;
        EXPECT_EQ(r->dwScope, RESOURCE_GLOBALNET);
        EXPECT_EQ(r->dwType, c.type);
        EXPECT_EQ(r->dwDisplayType, c.displayType);
        EXPECT_EQ(r->dwUsage, c.usage);
        EXPECT_EQ(r->lpRemoteName, c.remote);
        EXPECT_EQ(r->lpProvider, c.provider);
        EXPECT_TRUE(r->lpLocalName.empty());
        EXPECT_TRUE(r->lpComment.empty());
    }

    // A nested level keeps its entry when its component names the root.
    NETRESOURCEW entry;
    entry.dwDisplayType = RESOURCEDISPLAYTYPE_DOMAIN;
    entry.lpRemoteName = u"KEPT";
    entry.lpComment = u"comment";
    // Constructed from an entry, unlike the scaners above. A path of just "Network" gave those a
    // null record, while here the entry handed in survives, comment included.
    NetworkScaner nested(entry);
    nested.SetPath(u"Network");
    nested.SetNetResourceFromPath();
    ASSERT_NE(nested.GetNetResource(), nullptr);
    EXPECT_EQ(nested.GetNetResource()->lpComment, u"comment");
}

TEST(NetworkScaner, RootListsOneProviderAndUnknownProvidersDoNotOpen)
{
    ScriptedBrowse browse;
    NetworkScaner root;
    root.SetPath(u"Network");
    {
        // Out of order: nothing is read outside the listing, nothing is opened twice.
        AssertCatcher asserts;
        ResourceEnumI* none = nullptr;
        // No entry is current before First, so the range assertion fires, the call returns false
        // and the pointer stays null.
        EXPECT_FALSE(root.OpenCurrent(none));
        EXPECT_EQ(none, nullptr);
        EXPECT_TRUE(asserts.Saw("m_nCurrentEntry < m_nEntries"));
        ASSERT_TRUE(root.First());
        // The second First still succeeds, but reports through the assertion that an enumeration
        // is already open.
        ASSERT_TRUE(root.First());
        EXPECT_TRUE(asserts.Saw("m_hEnum == 0"));
    }
    WString name;
    root.getObjectName(name);
    EXPECT_EQ(name, kProvider);
    ResourceEnumI* nested = nullptr;
    ASSERT_TRUE(root.OpenCurrent(nested));
    std::unique_ptr<ResourceEnumI> level(nested);
    // The provider follows "Network" with no separator between them. This is the form that
    // LevelFromThePath parses, so a nested path can be turned back into its level.
    EXPECT_EQ(level->GetPath(), u"NetworkMicrosoft Windows Network/");
    EXPECT_EQ(level->GetFindData()->dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(WString(level->GetFindData()->cFileName), kProvider);
    // The only provider is already current after First, so the first step ends the listing.
    EXPECT_FALSE(root.Next());
    EXPECT_TRUE(root.Close());

    NetworkScaner web;
    web.SetPath(u"NetworkWeb Client Network/");
    // The path does name a valid level, as the table in LevelFromThePath shows; it is the listing
    // of this provider that fails to open.
    EXPECT_FALSE(web.First());
}

TEST(NetworkScaner, LevelsListEveryEntry)
{
    // A listing far beyond one 16 KiB batch of the Windows call.
    ScriptedBrowse browse;
    std::vector<SmbEntry> servers;
    for (int i = 0; i < 3000; ++i)
        servers.push_back(ScriptedBrowse::Entry(SmbEntryKind::Server, "HOST" + std::to_string(i)));
    browse.Answer("smb://BIG", servers);
    NetworkScaner level;
    level.SetPath(u"NetworkMicrosoft Windows Network/BIG/");
    ASSERT_TRUE(level.First());
    // Starts at one because First already stands on the first entry; Next then succeeds 2999
    // times.
    int count = 1;
    while (level.Next())
        ++count;
    EXPECT_EQ(count, 3000);
}

TEST(NetworkScaner, RemoteNameTooLongForTheRecord)
{
    ScriptedBrowse browse;
    // The find data's name field holds 260 characters with its terminator. A name of 259 is
    // therefore the longest that fits, and the one of 300 does not.
    browse.Answer("smb://",
                  {ScriptedBrowse::Entry(SmbEntryKind::Workgroup, std::string(300, 'W')),
                   ScriptedBrowse::Entry(SmbEntryKind::Workgroup, std::string(259, 'w'))});
    NetworkScaner provider;
    provider.SetPath(u"NetworkMicrosoft Windows Network/");
    ASSERT_TRUE(provider.First());
    {
        AssertCatcher asserts;
        // A non-null marker that is not dereferenced: it shows that a failed OpenCurrent writes
        // null and does not just leave the caller's pointer alone.
        ResourceEnumI* nested = reinterpret_cast<ResourceEnumI*>(1);
        EXPECT_FALSE(provider.OpenCurrent(nested));
        EXPECT_EQ(nested, nullptr);
        EXPECT_TRUE(asserts.Saw("false"));
    }
    // The entry that could not be opened does not end the listing; the enumerator can still move
    // on to the next.
    ASSERT_TRUE(provider.Next());
    ResourceEnumI* nested = nullptr;
    ASSERT_TRUE(provider.OpenCurrent(nested));
    std::unique_ptr<ResourceEnumI> level(nested);
    EXPECT_EQ(WString(level->GetFindData()->cFileName).size(), 259u);
}

TEST(NetworkScaner, FirstAsksUntilTheLevelOpensOrTheUserCancels)
{
    // A scripted server that lists its share only for the user "u".
    ScriptedBrowse browse;
    // Runs at each attempt to list the server. EACCES is what makes the scaner ask for a login,
    // and the next attempt then looks up the user that was given. The password plays no part here.
    browse.Script("smb://SECURE",
                  [](std::vector<SmbEntry>& entries)
                  {
                      std::string user;
                      if (!GetSmbCredentialUser("smb://SECURE", user) || user != "u")
                          return EACCES;
                      entries = {ScriptedBrowse::Entry(SmbEntryKind::FileShare, "docs")};
                      return 0;
                  });
    struct Case
    {
        std::initializer_list<ScriptedLogin::Answer> answers;
        bool opens;
        size_t asked;
    };
    // In the second row "x" is refused and "u" accepted, which makes two questions. In the last
    // one the cancel after the refusal ends the asking, so First returns false.
    const Case cases[] = {
        {{{true, "u", "p"}}, true, 1},
        {{{true, "x", "p"}, {true, "u", "p"}}, true, 2},
        {{{false, "", ""}}, false, 1},
        {{{true, "x", "p"}, {false, "", ""}}, false, 2},
    };
    for (const Case& c : cases)
    {
        // Gives each case a session of its own, so that a login from one case cannot decide the
        // next.
        ScopedSmbSession session;
        ScriptedLogin login(c.answers);
        NetworkScaner server;
        server.SetPath(u"NetworkMicrosoft Windows Network/WG/smb://SECURE/");
        // The scaner gets a plain pointer, so the login is declared before it and outlives it.
        server.m_pAskLoginPassword = &login;
        EXPECT_EQ(server.First(), c.opens);
        // Compares with a vector of equal addresses, which checks both how often the user was
        // asked and for what.
        EXPECT_EQ(login.m_asked, std::vector<std::string>(c.asked, "smb://SECURE"));
        // The question after a refused answer is also shown empty: the rejected user name is not
        // offered again.
        EXPECT_EQ(login.m_shownEmpty, std::vector<bool>(c.asked, true));
        if (c.opens)
        {
            WString name;
            server.getObjectName(name);
            EXPECT_EQ(name, u"smb://SECURE/docs");
        }
    }
    // Without a login parameter nobody is asked.
    ScopedSmbSession session;
    NetworkScaner server;
    server.SetPath(u"smb://SECURE");
    // The script's EACCES is final here, as there is no one to supply a user.
    EXPECT_FALSE(server.First());
}

TEST_F(NetworkWalk, ServerLevelListsItsSharesAndNeverOpensIpc)
{
    NetworkScaner server;
    server.SetPath(Utf8ToWide(m_server.Address()));
    // No runner drives this scaner, so the test itself hands it the registry and the remaining
    // depth.
    server.m_pResourceEnumAbstractFactory = &m_engine.m_runner.m_registry;
    server.SetRemainingDepth(5);
    ASSERT_TRUE(server.First());
    std::map<std::string, std::string> opened; // remote name -> nested path, "" when none
    do
    {
        WString name;
        server.getObjectName(name);
        ResourceEnumI* nested = nullptr;
        const bool made = server.OpenCurrent(nested);
        EXPECT_EQ(made, nested != nullptr);
        // Takes ownership in every round, so each nested level is freed before the next entry is
        // opened.
        std::unique_ptr<ResourceEnumI> owned(nested);
        opened[WideToUtf8(name)] = nested ? WideToUtf8(nested->GetPath()) : "";
        if (nested)
        {
            // Each nested level has one less to go: 5 at the server leaves 4 at its shares.
            EXPECT_EQ(nested->GetRemainingDepth(), 4);
        }
    } while (server.Next());
    const std::string base = m_server.Address();
    // The whole map is compared, so an unexpected share fails the test too. IPC$ is listed like
    // the others but yields no nested level.
    EXPECT_EQ(opened, (std::map<std::string, std::string>{{base + "/pub", base + "/pub/"},
                                                          {base + "/priv", base + "/priv/"},
                                                          {base + "/IPC$", ""}}));
}

TEST_F(NetworkWalk, NetworkWalksDownToTheFilesOfItsShares)
{
    RecordingProcessor processor;
    EXPECT_TRUE(WalkNetwork(processor, nullptr));
    const std::string base = m_server.Address();
    // Down to the workgroup the paths grow from "Network"; from the server on they start afresh
    // with its smb address. The start path itself is not among the items.
    const std::set<std::string> expected = {
        "NetworkMicrosoft Windows Network",
        "NetworkMicrosoft Windows Network/VARKELTEST",
        base,
        base + "/pub",
        base + "/pub/a.txt",
        base + "/pub/docs",
        base + "/pub/docs/b.txt",
        // The user share is an item of its server, but the guest reads nothing in it.
        base + "/priv",
    };
    EXPECT_EQ(Paths(processor), expected);
    // Looks the records up in m_tree, so this has to come before the second walk, which replaces
    // the tree.
    for (const auto& d : processor.m_done)
    {
        if (WideToUtf8(m_tree->GetResourcePath(d.record)) == base + "/pub/docs/b.txt")
        {
            EXPECT_EQ(d.data, "beta");
        }
    }

    // Depth 3 stops at the shares of the server: recorded, not listed.
    RecordingProcessor shallow;
    WalkNetwork(shallow, nullptr, 3);
    // The three items are the provider, the workgroup and the server, one for each level of depth.
    // No path below the server's address appears.
    EXPECT_EQ(Paths(shallow),
              (std::set<std::string>{"NetworkMicrosoft Windows Network",
                                     "NetworkMicrosoft Windows Network/VARKELTEST", base}));
}

TEST_F(NetworkWalk, UserShareAsksForCredentials)
{
    const std::string user = SmbServer::TestUser();
    struct Case
    {
        const char* name;
        std::initializer_list<ScriptedLogin::Answer> answers;
        size_t asked;
        bool listed;
    };
    const Case cases[] = {
        {"right password", {{true, user, "pw1"}}, 1, true},
        {"wrong, then right", {{true, user, "wrong"}, {true, user, "pw1"}}, 2, true},
        {"cancel", {{false, "", ""}}, 1, false},
        // An empty user name is no user: anonymous again, so it asks again.
        {"no user name", {{true, "", "pw1"}, {false, "", ""}}, 2, false},
    };
    // The questions are expected for the share and not for the server, whose list of shares is
    // open to guests.
    const std::string share = m_server.Address() + "/priv";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedLogin login(c.answers);
        RecordingProcessor processor;
        WalkNetwork(processor, &login);
        EXPECT_EQ(login.m_asked, std::vector<std::string>(c.asked, share));
        // The file inside the share is the proof of access, since the share itself is recorded
        // even for a guest.
        EXPECT_EQ(Paths(processor).count(share + "/s.txt"), c.listed ? 1u : 0u);
        // Holds in the cancelled cases as well: a refused share does not keep the walk from its
        // neighbour.
        EXPECT_EQ(Paths(processor).count(m_server.Address() + "/pub/a.txt"), 1u);
    }
    // Nothing typed outlives the walk: the share is closed to this thread again.
    SmbEntry item;
    // Asked in the same session that the walks used, so a login left behind by one of them would
    // make this succeed.
    EXPECT_FALSE(GetSmbItem(share + "/", item));
    std::string held;
    EXPECT_FALSE(GetSmbCredentialUser(share, held));
}

TEST(NetworkFactory, AcceptsNetworkAndNetOnly)
{
    NetworkFactory factory;
    WString name;
    factory.GetName(name);
    EXPECT_EQ(name, u"NetworkFactory");
    EXPECT_EQ(factory.m_nPriority, 10);
    // The match is exact, with case and trailing slash counted. That is stricter than the scaner's
    // own parsing, which takes "network/" for the whole network.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"Network", true},   {u"Net", true},       {u"network", false}, {u"NET", false},
        {u"Network/", false}, {u"smb://h/", false}, {u"", false},        {u"/home", false},
    };
    for (const auto& [path, accepted] : cases)
        EXPECT_EQ(factory.Accepts(path), accepted) << WideToUtf8(path);

    std::unique_ptr<SpiderProcessorFactory> clone(factory.Clone());
    EXPECT_EQ(clone->m_nPriority, 10);
    EXPECT_TRUE(clone->Accepts(u"Net"));

    // Among the start-up factories it wins "Network" over the generic one.
    SpiderProcessorAbstractFactory spiders;
    // The generic factory is added first, so the network one does not owe its choice to having
    // been added before it.
    spiders.AddFactory(new SpiderProcessorFactory, true);
    spiders.AddFactory(new NetworkFactory, true);
    std::unique_ptr<SpiderProcessor> spider(spiders.CreateSpiderProcessor(u"Network", nullptr));
    // The cast tells which factory was chosen, as both return the same base type.
    EXPECT_NE(dynamic_cast<NetworkSpiderProcessor*>(spider.get()), nullptr);
    spider.reset(spiders.CreateSpiderProcessor(u"/home", nullptr));
    EXPECT_EQ(dynamic_cast<NetworkSpiderProcessor*>(spider.get()), nullptr);

    ResourceEnumNetworkScanFactory* scans = GetNetworkScanFactory();
    // Both calls return the same object, so callers share it and must not delete it; what Create
    // returns belongs to the caller.
    EXPECT_EQ(scans, GetNetworkScanFactory());
    scans->GetMask(name);
    EXPECT_EQ(name, u"*?network");
    scans->GetName(name);
    EXPECT_EQ(name, u"network");
    std::unique_ptr<ResourceEnumI> made(scans->Create());
    EXPECT_NE(dynamic_cast<NetworkScaner*>(made.get()), nullptr);
}

TEST(NetworkSpiderProcessor, RunNeedsStartPathsAndStopsWhenAsked)
{
    ScriptedBrowse browse; // every listing fails: nothing reaches the network
    NetworkSpiderProcessor spider(nullptr);
    {
        AssertCatcher asserts;
        // With no start paths Run reports the broken precondition through the assertion and
        // returns false.
        EXPECT_FALSE(spider.Run(-1));
        EXPECT_TRUE(asserts.Saw("0 != m_vecFolderNames.size()"));
    }
    StopFlag stop;
    // The stop is requested before Run begins, so neither start path may lead to a listing; the
    // count of zero at the end confirms it.
    stop.RequestStop();
    spider.m_pStopEnum = &stop;
    spider.SetStartPaths({u"Network", u"Net"});
    EXPECT_FALSE(spider.Run(-1));
    EXPECT_EQ(browse.Count("smb://"), 0);
}
