// The SMB layer against a real smbd on 127.0.0.1: listings of servers and
// folders, items, reads at any offset, sessions and their credentials, and
// the seams that come before the network.
#include "platform/SmbClient.h"
#include "platform/FileFaults.h"
#include "platform/FileTimes.h"
#include "platform/SmbSession.h"
#include "tests/support/ScriptedBrowse.h"
#include "tests/support/SmbServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <random>
#include <sys/stat.h>

namespace
{
// Keyed by name, so tests compare listings without depending on the server's order. A name listed
// twice would leave one entry, with the later kind.
std::map<std::string, SmbEntryKind> Kinds(const std::vector<SmbEntry>& entries)
{
    std::map<std::string, SmbEntryKind> kinds;
    for (const SmbEntry& e : entries)
        kinds[e.name] = e.kind;
    return kinds;
}

// Each test gets an smbd of its own with two shares: pub, which an anonymous session can list, and
// priv, open only to the test user with password pw1.
class SmbServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so a machine without a usable
        // smbd reports a skip, not a failure.
        const std::string reason = SmbServer::Unavailable();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        m_server.Folder("pub/dir");
        // The fixed seed gives the same 300000 bytes in each run; bytes without a pattern make a
        // read from a wrong offset show up.
        std::mt19937 random(7);
        m_content.resize(300000);
        for (char& c : m_content)
            c = char(random());
        m_server.File("pub/data.bin", m_content);
        m_server.Folder("priv");
        m_server.File("priv/s.txt", "secret");
        ASSERT_TRUE(m_server.Start({{"pub", "pub"}, {"priv", "priv", SmbServer::TestUser()}},
                                   {{SmbServer::TestUser(), "pw1"}}))
            << m_server.Log();
    }

    // A session of the test's own: a server of an earlier test may have had
    // the same address, and sessions keep their connections.
    ScopedSmbSession m_session;
    SmbServer m_server;
    std::string m_content;
};
} // namespace

TEST(SmbClient, AddressForms)
{
    struct Case
    {
        const char* address;
        const char* forCall;
        bool share;
        const char* server;
    };
    // The address for the call escapes % and ?, so a%20b?.txt becomes a%2520b%3F.txt: %20 in an
    // address is three characters of a file name, not a space. A byte that is not UTF-8 passes as
    // it is. The server's name comes out in lower case without user, port or brackets.
    const Case cases[] = {
        {"smb://", "smb://", false, ""},
        {"smb://WORKGROUP", "smb://WORKGROUP", false, "workgroup"},
        {"smb://Host:4455/", "smb://Host:4455/", false, "host"},
        {"smb://host/share", "smb://host/share", true, "host"},
        {"SMB://host/share/a%20b?.txt", "SMB://host/share/a%2520b%3F.txt", true, "host"},
        {"smb://dom;user@host/s/x", "smb://dom;user@host/s/x", true, "host"},
        {"smb://[::1]:445/s/", "smb://[::1]:445/s/", true, "::1"},
        {"smb://host/s/bad\xff.txt", "smb://host/s/bad\xff.txt", true, "host"},
        {"/local/path", "/local/path", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(SmbUrlForCall(c.address), c.forCall);
        EXPECT_EQ(IsSmbShareAddress(c.address), c.share);
        EXPECT_EQ(SmbServerOfUrl(c.address), c.server);
    }
}

TEST_F(SmbServerTest, ServerListsItsSharesAndFoldersTheirItems)
{
    std::vector<SmbEntry> entries;
    ASSERT_TRUE(ListSmbFolder(m_server.Address(), entries));
    // Equality of the whole maps catches an extra entry as well as a missing one; the server's own
    // IPC$ is expected among the shares.
    EXPECT_EQ(Kinds(entries), (std::map<std::string, SmbEntryKind>{
                                  {"pub", SmbEntryKind::FileShare},
                                  {"priv", SmbEntryKind::FileShare},
                                  {"IPC$", SmbEntryKind::IpcShare},
                              }));

    SmbEntry self;
    ASSERT_TRUE(ListSmbFolder(m_server.Address("pub"), entries, &self));
    EXPECT_EQ(Kinds(entries), (std::map<std::string, SmbEntryKind>{
                                  {"dir", SmbEntryKind::Folder},
                                  {"data.bin", SmbEntryKind::File},
                              }));
    // smbd serves a local folder, so its inodes and times can be checked with a plain stat of the
    // same path.
    struct stat root;
    ASSERT_EQ(::stat(m_server.Path("pub").c_str(), &root), 0);
    EXPECT_EQ(self.inode, root.st_ino);

    SmbEntry item;
    ASSERT_TRUE(GetSmbItem(m_server.Address("pub") + "data.bin", item));
    EXPECT_EQ(item.name, "data.bin");
    EXPECT_EQ(item.kind, SmbEntryKind::File);
    EXPECT_EQ(item.size, m_content.size());
    struct stat st;
    ASSERT_EQ(::stat(m_server.Path("pub/data.bin").c_str(), &st), 0);
    EXPECT_EQ(item.writeTime, TimespecToFileTime(st.st_mtim));
    WIN32_FIND_DATAW data;
    FillSmbFindData(item, data);
    EXPECT_EQ(WString(data.cFileName), u"data.bin");
    EXPECT_EQ(FindDataSize(data), m_content.size());

    struct Failure
    {
        std::string address;
        int error;
    };
    // One address each for a missing item, a share that refuses the anonymous session and a port
    // expected to be closed. Getting the item and listing the folder must fail with the same
    // errno.
    const Failure failures[] = {
        {m_server.Address("pub") + "missing", ENOENT},
        {m_server.Address("priv"), EACCES},
        {"smb://127.0.0.1:1/pub/", ECONNREFUSED},
    };
    for (const Failure& f : failures)
    {
        SCOPED_TRACE(f.address);
        // A session keeps its connections by host alone, so the closed port
        // is tried in a session of its own.
        ScopedSmbSession session;
        errno = 0;
        EXPECT_FALSE(GetSmbItem(f.address, item));
        EXPECT_EQ(errno, f.error);
        errno = 0;
        EXPECT_FALSE(ListSmbFolder(f.address, entries));
        EXPECT_EQ(errno, f.error);
    }
}

TEST_F(SmbServerTest, FileReadsAtAnyOffset)
{
    SmbFile file;
    ASSERT_TRUE(file.Open(m_server.Address("pub") + "data.bin")) << errno;
    SmbEntry item;
    ASSERT_TRUE(file.GetItem(item));
    EXPECT_EQ(item.size, m_content.size());
    // The file has 300000 bytes: 65536 at 250000 gives the remaining 50000, 100 at 299990 gives
    // 10, and reads at or past the end give 0. Going from 250000 back to 5 shows that a read does
    // not depend on where the last one ended.
    const std::pair<uint64_t, size_t> reads[] = {
        {0, 10}, {250000, 65536}, {5, 100000}, {299990, 100}, {300000, 10}, {400000, 1},
    };
    for (const auto& [offset, size] : reads)
    {
        SCOPED_TRACE(offset);
        std::string buffer(size, '\0');
        const int64_t n = file.ReadAt(buffer.data(), size, offset);
        // The offset is tested first because the subtraction is unsigned: 300000 - 400000 would
        // wrap to a huge number and expect 1 byte.
        const size_t expected =
            offset >= m_content.size() ? 0 : std::min<size_t>(size, m_content.size() - offset);
        ASSERT_EQ(n, int64_t(expected));
        // compare throws when the offset lies beyond m_content, as 400000 does.
        if (expected > 0)
        {
            EXPECT_TRUE(buffer.compare(0, expected, m_content, offset, expected) == 0);
        }
    }
    file.Close();
    char byte;
    EXPECT_EQ(file.ReadAt(&byte, 1, 0), -1);
}

TEST_F(SmbServerTest, CredentialsLiveInTheWalkSessionOnly)
{
    const std::string priv = m_server.Address("priv");
    const std::string user = SmbServer::TestUser();
    std::vector<SmbEntry> entries;
    {
        ScopedSmbSession session;
        EXPECT_FALSE(ListSmbFolder(priv, entries));
        EXPECT_EQ(errno, EACCES);

        // True means only that the credentials were kept; the wrong password shows up in the
        // listing that follows.
        ASSERT_TRUE(SetSmbCredentials(priv, &user, "wrong"));
        EXPECT_FALSE(ListSmbFolder(priv, entries));
        EXPECT_EQ(errno, EACCES);

        ASSERT_TRUE(SetSmbCredentials(priv, &user, "pw1"));
        ASSERT_TRUE(ListSmbFolder(priv, entries));
        EXPECT_EQ(Kinds(entries).count("s.txt"), 1u);
        std::string held;
        // Asked with another share of the same host: credentials are held for the server, not for
        // the share they were set with.
        ASSERT_TRUE(GetSmbCredentialUser("smb://127.0.0.1/any", held));
        EXPECT_EQ(held, user);

        // No user name: anonymous again.
        ASSERT_TRUE(SetSmbCredentials(priv, nullptr, "pw1"));
        // The password given without a user counts for nothing, and the connection that listed
        // priv a moment ago must not serve this listing.
        EXPECT_FALSE(GetSmbCredentialUser(priv, held));
        EXPECT_FALSE(ListSmbFolder(priv, entries));

        const std::string domainUser = "VARKELTEST\\" + user;
        ASSERT_TRUE(SetSmbCredentials(priv, &domainUser, "pw1"));
        ASSERT_TRUE(GetSmbCredentialUser(priv, held));
        EXPECT_EQ(held, domainUser);
        EXPECT_TRUE(ListSmbFolder(priv, entries));
    }
    // The walk is over: its credentials and connections are gone.
    std::string held;
    // The fixture's m_session is still alive here, but it was never given credentials.
    EXPECT_FALSE(GetSmbCredentialUser(priv, held));
    EXPECT_FALSE(ListSmbFolder(priv, entries));
    EXPECT_EQ(errno, EACCES);
}

TEST(SmbClient, SeamsComeBeforeTheNetwork)
{
    ScriptedBrowse browse;
    browse.Answer("smb://", {ScriptedBrowse::Entry(SmbEntryKind::Workgroup, "WG")});
    browse.Fail("smb://WG", EACCES);
    std::vector<SmbEntry> entries;
    ASSERT_TRUE(ListSmbFolder("smb://", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "WG");
    EXPECT_FALSE(ListSmbFolder("smb://WG/", entries));
    EXPECT_EQ(errno, EACCES);
    // The vector still held WG from the first listing, so a failed one empties it.
    EXPECT_TRUE(entries.empty());

    // The fault seam answers first, with the address as the call's name.
    const std::string address = "smb://127.0.0.1:1/s/f";
    std::vector<std::string> seen;
    // EIO tells this fault from the network, where a closed port 1 would give ECONNREFUSED.
    ScopedFileFault fault(
        [&](FileOp op, std::string_view name)
        {
            seen.push_back(std::string(FileOpName(op)) + " " + std::string(name));
            return EIO;
        });
    SmbEntry item;
    SmbFile file;
    errno = 0;
    EXPECT_FALSE(ListSmbFolder(address, entries));
    EXPECT_EQ(errno, EIO);
    EXPECT_FALSE(GetSmbItem(address, item));
    EXPECT_FALSE(file.Open(address));
    EXPECT_EQ(seen, (std::vector<std::string>{"ListFolder " + address, "Stat " + address,
                                              "Open " + address}));

    // Credentials are kept only by a walk's session.
    const std::string user = "u";
    // This test has no fixture, so no session exists until the next line makes one.
    EXPECT_FALSE(SetSmbCredentials(address, &user, "p"));
    ScopedSmbSession session;
    EXPECT_TRUE(SetSmbCredentials(address, &user, "p"));
    EXPECT_FALSE(SetSmbCredentials("/local", &user, "p"));
}
