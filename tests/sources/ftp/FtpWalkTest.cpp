// FTP servers walked like folders (pyftpdlib on 127.0.0.1): every folder
// once, one login per server and login, the port and the transfer mode the
// address asks for, file filters, addresses lists, and passwords that never
// reach a record, a row or a log line.
#include "tests/sources/ftp/FtpTestSupport.h"

#include "base/LogManager.h"
#include "kestrin/core/ResourceFilterI.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/RPSearchEnum.h"
#include "kestrin/tree/Index2File.h"
#include "sources/ftp/DataStreamFtp.h"
#include "sources/ftp/FtpConnectionHolder.h"
#include "sources/ftp/FtpOperations.h"
#include "sources/ftp/FtpScaner.h"
#include "tests/kestrin/RecordingProcessor.h"
#include "tests/support/FtpServer.h"
#include "tests/support/ScriptedLogin.h"

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

namespace
{
class LogCatcher : public ILogPublisher
{
public:
    LogCatcher() { LogManager::GetInstance().AddPublisher(u"FtpLogCatcher", this); }
    ~LogCatcher() { LogManager::GetInstance().RemovePublisher(u"FtpLogCatcher"); }
    void Publish(const WString& line, int) override { m_text += WideToUtf8(line) + "\n"; }
    std::string m_text;
};

class RejectFiles : public ResourceFilterI
{
public:
    bool Match(const WIN32_FIND_DATAW& item) const override
    {
        return (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    bool IsAcceptAll() const override { return false; }
    bool MatchSize(uint64_t) const override { return true; }
    bool AreFilesExcluded() const override { return true; }
};

class FtpWalk : public FtpTest
{
protected:
    void SetUp() override
    {
        FtpTest::SetUp();
        m_server.File("pub/a.txt", "alpha needle");
        m_server.File("pub/sub/b.txt", "beta");
        m_server.File("pub/sub/deeper/c.txt", "gamma needle");
        m_server.Folder("pub/empty");
        m_server.File("top.txt", "outside the start folder");
        m_server.Link("pub/sub/up", "..");
        ASSERT_TRUE(m_server.Start()) << m_server.Log();
    }

    // The text each file delivered, by its kept path; folders with "".
    std::map<std::string, std::string> Walk(const std::string& start, bool expectOk = true)
    {
        std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
        RecordingProcessor processor;
        EXPECT_EQ(m_runner.Walk({Utf8ToWide(start)}, processor, tree.get()), expectOk);
        std::map<std::string, std::string> found;
        const std::vector<WString> paths = processor.Paths();
        for (size_t i = 0; i < paths.size(); ++i)
            found[WideToUtf8(paths[i])] = processor.m_done[i].data;
        for (uint32_t r = 0; r < tree->GetSize(); ++r)
            m_records.insert(WideToUtf8(tree->GetResourcePath(r)));
        return found;
    }

    FtpServer m_server{{"alice:secret", "bob:other"}};
    FtpWalkRunner m_runner;
    std::set<std::string> m_records;
};
} // namespace

TEST_F(FtpWalk, WalksEverySubFolderWithOneLoginAndNoPassword)
{
    LogCatcher log;
    const std::string kept = m_server.Address("alice", "pub/");
    const auto found = Walk(m_server.Address("alice:secret", "pub"));
    EXPECT_EQ(found, (std::map<std::string, std::string>{
                         {kept + "a.txt", "alpha needle"},
                         {kept + "empty", ""},
                         {kept + "sub", ""},
                         {kept + "sub/b.txt", "beta"},
                         {kept + "sub/deeper", ""},
                         {kept + "sub/deeper/c.txt", "gamma needle"},
                         {kept + "sub/up", ""}, // a link: an item, never entered
                     }));
    EXPECT_EQ(m_server.Count("logged in."), 1u) << m_server.Log();
    EXPECT_EQ(m_server.Count("LIST"), 4u) << "each folder listed once";
    for (const std::string& record : m_records)
        EXPECT_EQ(record.find("secret"), std::string::npos) << record;
    EXPECT_EQ(log.m_text.find("secret"), std::string::npos) << log.m_text;
}

TEST_F(FtpWalk, ActiveModeAndTheFileFilter)
{
    // "!" after the port: the server connects back for every transfer.
    const std::string active =
        "ftp://alice:secret@127.0.0.1:" + std::to_string(m_server.Port()) + "!/pub/sub/";
    const auto found = Walk(active);
    EXPECT_EQ(found.size(), 4u);
    EXPECT_GE(m_server.Count("EPRT") + m_server.Count("PORT "), 1u) << m_server.Log();
    EXPECT_EQ(m_server.Count("EPSV") + m_server.Count("PASV"), 0u);

    // A filter that rejects every file still descends into every folder.
    RejectFiles noFiles;
    auto* scanner = static_cast<FtpScaner*>(ResourceEnumFtpScanFactory().Create());
    scanner->m_pFileFilter = &noFiles;
    scanner->SetPath(Utf8ToWide(m_server.Address("alice", "pub")));
    std::map<std::string, DWORD> items;
    CollectItems(scanner, "", items);
    std::set<std::string> names;
    for (const auto& [name, attributes] : items)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"empty/", "sub/", "sub/deeper/"}));
}

TEST_F(FtpWalk, ConnectionsAreSharedPerServerAndLogin)
{
    FtpServer other({"alice:secret"});
    ASSERT_TRUE(other.Start()) << other.Log();
    FtpServerKey key;
    WString path;
    FtpConnectionHolder first;
    ASSERT_TRUE(ConnectFtpAddress(first, Utf8ToWide(m_server.Address("alice:secret", "pub/")),
                                  nullptr, nullptr, nullptr, path));
    EXPECT_EQ(path, u"pub");
    // The same server and login, written without the password: shared.
    FtpConnectionHolder second = first;
    ASSERT_TRUE(ConnectFtpAddress(second, Utf8ToWide(m_server.Address("alice", "pub/sub")), nullptr,
                                  nullptr, nullptr, path));
    EXPECT_EQ(second.GetConnection(), first.GetConnection());
    EXPECT_EQ(first.GetUseCount(), 2);
    // Another user on the same host and port: a login of its own.
    FtpConnectionHolder bob = first;
    ASSERT_TRUE(ConnectFtpAddress(bob, Utf8ToWide(m_server.Address("bob:other")), nullptr, nullptr,
                                  nullptr, path));
    EXPECT_NE(bob.GetConnection(), first.GetConnection());
    EXPECT_EQ(first.GetUseCount(), 2);
    // The same host on another port: another server.
    ASSERT_TRUE(ConnectFtpAddress(second, Utf8ToWide(other.Address("alice:secret")), nullptr,
                                  nullptr, nullptr, path));
    EXPECT_NE(second.GetConnection(), first.GetConnection());
    EXPECT_EQ(first.GetUseCount(), 1);
    EXPECT_EQ(m_server.Count("logged in."), 2u);
    EXPECT_EQ(other.Count("logged in."), 1u);
    // The last holder closes the connection.
    EXPECT_EQ(m_server.Count("session closed"), 0u);
    first.Release();
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_TRUE(first.GetHost().empty());
    bob.Release();
    for (int i = 0; i < 200 && m_server.Count("session closed") < 2; ++i)
        ::usleep(10000); // the server logs the close after it saw it
    EXPECT_EQ(m_server.Count("session closed"), 2u);
    EXPECT_EQ(other.Count("session closed"), 0u);
}

TEST_F(FtpWalk, AddressesGiveTheServerKey)
{
    struct Case
    {
        const char16_t* address;
        bool ok;
        const char16_t* host;
        uint16_t port;
        const char16_t* user;
        bool active;
        const char16_t* path;
    };
    const Case cases[] = {
        {u"ftp://u:p@example.org/pub", true, u"example.org", 21, u"u", false, u"pub"},
        {u"ftp://example.org:2121!/pub/", true, u"example.org", 2121, u"", true, u"pub"},
        {u"ftp:\\\\u:p@h:2121\\pub\\dir", true, u"h", 2121, u"u", false, u"pub/dir"},
        {u"ftp://h:abc/x", true, u"h", 65535, u"", false, u"x"},
        {u"ftp://h:70000/x", true, u"h", 70000 & 0xFFFF, u"", false, u"x"},
        {u"http://h/x", false, u"", 0, u"", false, u""},
        // However many slashes follow the scheme, the address is the same.
        {u"FTP:///u:p@h/pub", true, u"h", 21, u"u", false, u"pub"},
        {u"ftp:///", false, u"", 0, u"", false, u""},
        {u"/local/path", false, u"", 0, u"", false, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(WideToUtf8(c.address));
        FtpServerKey key;
        WString path;
        ASSERT_EQ(FtpKeyFromAddress(c.address, key, path), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(key.host, c.host);
        EXPECT_EQ(key.port, c.port);
        EXPECT_EQ(key.user, c.user);
        EXPECT_EQ(key.active, c.active);
        EXPECT_EQ(path, c.path);
    }
    // The password of an address is kept in memory for its server and user.
    FtpServerKey key;
    WString path;
    ASSERT_TRUE(FtpKeyFromAddress(u"ftp://u:p@H:2121/x", key, path));
    ASSERT_TRUE(FtpKeyFromAddress(u"ftp://u@h:2121/y", key, path));
    EXPECT_EQ(key.password, u"p");
    ASSERT_TRUE(FtpKeyFromAddress(u"ftp://u@h:2122/y", key, path));
    EXPECT_EQ(key.password, u"");
    ASSERT_TRUE(FtpKeyFromAddress(u"ftp://v@h:2121/y", key, path));
    EXPECT_EQ(key.password, u"");
}

TEST_F(FtpWalk, AListedSizeOfZeroIsAskedFromTheServer)
{
    FtpConnectionHolder holder;
    WString path;
    ASSERT_TRUE(ConnectFtpAddress(holder, Utf8ToWide(m_server.Address("alice:secret")), nullptr,
                                  nullptr, nullptr, path));
    DataStreamFtp stream(holder, nullptr);
    stream.SetFullName(Utf8ToWide(m_server.Address("alice", "pub/a.txt")));
    stream.SetSize(0);
    ASSERT_TRUE(stream.Open());
    EXPECT_EQ(stream.GetSize(), 12u);
    EXPECT_EQ(m_server.Count("SIZE"), 1u);
    uint64_t request = kBlockRequest;
    EXPECT_EQ(stream.ReadBlock(request, 0), 12u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.GetBufferData()), 12), "alpha needle");
    EXPECT_FALSE(stream.HasMore());
    EXPECT_FALSE(stream.EndedEarly());
    stream.Close(true);
    // A file that is not there does not open.
    stream.SetFullName(Utf8ToWide(m_server.Address("alice", "pub/none.txt")));
    stream.SetSize(5);
    EXPECT_FALSE(stream.Open());
}

TEST_F(FtpWalk, AddressListsYieldWhatCanBeReached)
{
    FtpServer gone;
    ASSERT_TRUE(gone.Start());
    const std::string unreachable = gone.Address("alice:secret", "a.txt");
    gone.Stop();
    const std::string good = m_server.Address("alice:secret", "pub/a.txt");
    auto list = [&](std::vector<std::string> addresses)
    {
        auto* e = static_cast<ResourceEnumFtpFileList*>(ResourceEnumFtpFileListFactory().Create());
        for (const std::string& a : addresses)
            e->m_vecAddresses.push_back(Utf8ToWide(a));
        std::map<std::string, DWORD> items;
        CollectItems(e, "", items);
        return items;
    };
    // The first address cannot be reached: nothing at all.
    EXPECT_TRUE(list({unreachable, good}).empty());
    // Later addresses that cannot be reached, or that are not there, are
    // passed over; every address is looked up as the item it names.
    const auto items =
        list({good, unreachable, m_server.Address("alice", "pub/nothing.txt"),
              m_server.Address("alice", "pub/sub/b.txt"), m_server.Address("alice", "pub/sub")});
    std::set<std::string> names;
    for (const auto& [name, attributes] : items)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{good, m_server.Address("alice", "pub/sub/b.txt"),
                                            m_server.Address("alice", "pub/sub")}));
    EXPECT_EQ(items.at(m_server.Address("alice", "pub/sub")), DWORD(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(FtpWalk, ASearchAgainInAnFtpResultAsksForThePasswordOnce)
{
    // The first search: rows name the files without the password.
    ResultStructure earlier;
    {
        RPSearchEnum search;
        search.SetQuery("needle", false, false, 0);
        Index2FileBase* tree = CreateIndex2File(1);
        earlier.AddIndex2File(tree);
        search.SetResultHolder(&earlier);
        search.SetFlushPosition(earlier.GetResult());
        ASSERT_TRUE(
            m_runner.Walk({Utf8ToWide(m_server.Address("alice:secret", "pub/"))}, search, tree));
        search.FlushResults();
    }
    std::set<std::string> rows;
    WString path;
    for (uint32_t r = 1; r < earlier.GetResult(); ++r)
    {
        earlier.GetResourcePath(path, r);
        rows.insert(WideToUtf8(path));
    }
    EXPECT_EQ(rows, (std::set<std::string>{m_server.Address("alice", "pub/a.txt"),
                                           m_server.Address("alice", "pub/sub/deeper/c.txt")}));

    // Another process (the password is no longer known): the search in the
    // earlier result asks once for the server and reads both files again.
    ForgetFtpPasswords();
    struct Case
    {
        ScriptedLogin login;
        std::set<std::string> texts;
    };
    Case cases[] = {
        {ScriptedLogin{{true, "alice", "secret"}}, {"alpha needle", "gamma needle"}},
        {ScriptedLogin{{false, "", ""}}, {}}, // cancelled: nothing, asked once
    };
    for (Case& c : cases)
    {
        ForgetFtpPasswords();
        FtpWalkRunner runner;
        runner.m_params.Add(&c.login);
        runner.m_pEarlierResult = &earlier;
        std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
        RecordingProcessor processor;
        runner.Walk({u"SearchFtpResults"}, processor, tree.get());
        std::set<std::string> texts;
        for (const auto& done : processor.m_done)
            texts.insert(done.data);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(c.login.m_asked, (std::vector<std::string>{"ftp://alice@127.0.0.1:" +
                                                             std::to_string(m_server.Port())}));
    }
}
