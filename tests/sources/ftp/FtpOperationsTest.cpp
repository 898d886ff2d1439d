// The file manager's FTP operations on a real server (pyftpdlib): the order
// of a tree delete, a stop in its middle, '\' addresses, refusals through
// the error prompt, new folders and files, and requests that must not go
// to another server.
#include "tests/sources/ftp/FtpTestSupport.h"

#include "base/ErrorPrompt.h"
#include "base/OperationProgress.h"
#include "sources/ftp/FtpConnectionHolder.h"
#include "sources/ftp/FtpOperations.h"
#include "tests/support/FtpServer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Reports every path and requests a stop at the n-th one (0: never).
class StopAt : public ProgressCounter
{
public:
    StopAt(IStopEnum& stop, size_t n) : m_stop(stop), m_n(n) {}
    void SetText(const WString& text) override
    {
        m_paths.push_back(WideToUtf8(text));
        if (m_paths.size() == m_n)
            m_stop.RequestStop();
    }
    using ProgressCounter::SetText;
    std::vector<std::string> m_paths;

private:
    IStopEnum& m_stop;
    size_t m_n;
};

class ScopedPrompt
{
public:
    explicit ScopedPrompt(IErrorPrompt* prompt) { SetErrorPrompt(prompt); }
    ~ScopedPrompt() { SetErrorPrompt(nullptr); }
};

class FtpOperations : public FtpTest
{
protected:
    void SetUp() override
    {
        FtpTest::SetUp();
        m_server.File("del/f1.txt", "1");
        m_server.File("del/sub/f2.txt", "2");
        m_server.File("del/sub/deeper/f3.txt", "3");
        m_server.Folder("del/sub/empty");
        m_server.File("del/z.txt", "z");
        m_server.File("keep/k.txt", "k");
        m_server.Link("del/link", "../keep");
        ASSERT_TRUE(m_server.Start()) << m_server.Log();
    }

    bool Exists(const std::string& rel) const
    {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(m_server.Path(rel), ec));
    }

    // The deletes the server received, in order: "DELE x" or "RMD x".
    std::vector<std::string> Deletes() const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_server.Lines("] <- "))
        {
            const std::string command = line.substr(line.find("] <- ") + 5);
            if (command.rfind("DELE ", 0) == 0 || command.rfind("RMD ", 0) == 0)
                out.push_back(command);
        }
        return out;
    }

    FtpServer m_server;
    FtpConnectionHolder m_holder;
};
} // namespace

TEST_F(FtpOperations, ATreeDeleteGoesFilesFirstThenEachFolderAfterItsContents)
{
    StopFlag stop;
    StopAt report(stop, 0);
    // Written with '\' for '/'.
    std::string address = m_server.Address("alice:secret", "del");
    for (char& c : address)
        if (c == '/')
            c = '\\';
    ASSERT_TRUE(FtpDeleteItem(m_holder, FILE_ATTRIBUTE_DIRECTORY, nullptr, &report, &stop,
                              Utf8ToWide(address)));
    EXPECT_FALSE(Exists("del"));
    const std::vector<std::string> deletes = Deletes();
    ASSERT_EQ(deletes.size(), 9u) << m_server.Log();
    // Each folder: its files (and the link, as itself), then its folders.
    auto at = [&](const std::string& d)
    { return std::find(deletes.begin(), deletes.end(), d) - deletes.begin(); };
    for (const char* file : {"DELE del/f1.txt", "DELE del/z.txt", "DELE del/link"})
        EXPECT_LT(at(file), at("DELE del/sub/f2.txt")) << file;
    EXPECT_LT(at("DELE del/sub/f2.txt"), at("DELE del/sub/deeper/f3.txt"));
    EXPECT_LT(at("DELE del/sub/deeper/f3.txt"), at("RMD del/sub/deeper"));
    EXPECT_LT(at("RMD del/sub/empty"), at("RMD del/sub"));
    EXPECT_LT(at("RMD del/sub/deeper"), at("RMD del/sub"));
    EXPECT_EQ(deletes.back(), "RMD del");
    EXPECT_EQ(report.m_paths.size(), 9u);
    EXPECT_EQ(report.m_paths.back(), "del");
    EXPECT_EQ(m_server.Count("logged in."), 1u);
    EXPECT_TRUE(Exists("keep/k.txt")) << "the link went as itself";
}

TEST_F(FtpOperations, AStopLeavesTheUnfinishedFolders)
{
    StopFlag stop;
    StopAt report(stop, 4); // during del/sub
    EXPECT_FALSE(FtpDeleteItem(m_holder, FILE_ATTRIBUTE_DIRECTORY, nullptr, &report, &stop,
                               Utf8ToWide(m_server.Address("alice:secret", "del/"))));
    EXPECT_TRUE(Exists("del"));
    EXPECT_TRUE(Exists("del/sub"));
    EXPECT_FALSE(Exists("del/f1.txt"));
    // A stop before the start does nothing.
    EXPECT_FALSE(FtpDeleteTree(m_holder, nullptr, &stop, u"del"));
    EXPECT_FALSE(FtpDeleteItem(m_holder, 0, nullptr, nullptr, &stop,
                               Utf8ToWide(m_server.Address("alice:secret", "del/z.txt"))));
    EXPECT_TRUE(Exists("del/sub/deeper/f3.txt"));
}

TEST_F(FtpOperations, RefusalsAskAbortRetryIgnore)
{
    struct Case
    {
        DWORD attributes;
        const char* path;
        const char* operation;
    };
    for (const Case c : {Case{0, "none.txt", "FtpDeleteFile"},
                         Case{FILE_ATTRIBUTE_DIRECTORY, "nofolder", "FtpRemoveDirectory"}})
    {
        SCOPED_TRACE(c.operation);
        ScriptedErrorPrompt prompt{IDRETRY, IDIGNORE};
        ScopedPrompt installed(&prompt);
        EXPECT_FALSE(FtpDeleteItem(m_holder, c.attributes, nullptr, nullptr, nullptr,
                                   Utf8ToWide(m_server.Address("alice:secret", c.path))));
        const auto requests = prompt.GetRequests();
        ASSERT_EQ(requests.size(), 2u) << "asked, retried, asked again, ignored";
        EXPECT_EQ(requests[0].type & MB_TYPEMASK, MB_ABORTRETRYIGNORE);
        EXPECT_EQ(WideToUtf8(requests[0].operation), c.operation);
        EXPECT_EQ(requests[0].code, 550);
        EXPECT_EQ(WideToUtf8(requests[0].path), m_server.Address("alice", c.path));
        EXPECT_EQ(WideToUtf8(requests[0].text).find("secret"), std::string::npos);
    }
}

TEST_F(FtpOperations, NewFoldersAndEmptyFiles)
{
    EXPECT_TRUE(FtpMakeFolder(m_holder, Utf8ToWide(m_server.Address("alice:secret", "made"))));
    EXPECT_TRUE(std::filesystem::is_directory(m_server.Path("made")));
    EXPECT_FALSE(FtpMakeFolder(m_holder, Utf8ToWide(m_server.Address("alice", "made"))))
        << "it exists";
    EXPECT_TRUE(
        FtpCreateEmptyFile(m_holder, Utf8ToWide(m_server.Address("alice", "made\\empty.txt"))));
    EXPECT_EQ(std::filesystem::file_size(m_server.Path("made/empty.txt")), 0u);
    EXPECT_FALSE(FtpCreateEmptyFile(m_holder, Utf8ToWide(m_server.Address("alice", "no/x.txt"))));
    EXPECT_EQ(m_server.Count("logged in."), 1u);

    // An address on a server that cannot be reached: false, and nothing
    // goes to the server the holder is connected to.
    FtpServer gone;
    ASSERT_TRUE(gone.Start());
    const std::string elsewhere = gone.Address("alice:secret", "other");
    gone.Stop();
    const size_t before = m_server.Count("MKD") + m_server.Count("STOR");
    EXPECT_FALSE(FtpMakeFolder(m_holder, Utf8ToWide(elsewhere)));
    EXPECT_FALSE(FtpCreateEmptyFile(m_holder, Utf8ToWide(elsewhere + "/f.txt")));
    EXPECT_EQ(m_server.Count("MKD") + m_server.Count("STOR"), before);
    EXPECT_FALSE(m_holder.IsEmpty()) << "the holder keeps its connection";
    EXPECT_FALSE(FtpMakeFolder(m_holder, u"not an address"));

    WString scheme, user, password, host, port, path;
    bool active = false;
    EXPECT_TRUE(FtpConnectFromAddress(m_holder, Utf8ToWide(m_server.Address("alice", "x\\y")),
                                      scheme, user, password, host, port, path, active));
    EXPECT_EQ(path, u"x/y");
    WakeNetworkProviders();
}
