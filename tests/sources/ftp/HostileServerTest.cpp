// Servers that misbehave (a scripted server of the Python standard
// library): names that would steer a path or a command, bad sizes, broken
// lines, a link loop, a listing without end, and a reply that never comes.
#include "tests/sources/ftp/FtpTestSupport.h"

#include "kestrin/tree/Index2File.h"
#include "sources/ftp/FtpConnectionHolder.h"
#include "sources/ftp/FtpFileFind.h"
#include "sources/ftp/FtpScaner.h"
#include "tests/kestrin/RecordingProcessor.h"
#include "tests/support/FtpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace
{
using HostileServer = FtpTest;

std::unique_ptr<FtpConnection> Connected(const ScriptedFtpServer& server)
{
    FtpServerKey key;
    WString path;
    EXPECT_TRUE(FtpKeyFromAddress(Utf8ToWide(server.Address()), key, path));
    auto connection = std::make_unique<FtpConnection>(key);
    EXPECT_TRUE(connection->Connect(nullptr));
    return connection;
}
} // namespace

TEST_F(HostileServer, OnlySafeNamesAreTakenAndLinksAreNotEntered)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.Start("hostile"));
    auto* scanner = static_cast<FtpScaner*>(ResourceEnumFtpScanFactory().Create());
    scanner->SetPath(Utf8ToWide(server.Address()));
    std::map<std::string, DWORD> items;
    CollectItems(scanner, "", items);
    // libcurl reads a listing as text and makes the CR of "inj<CR>DELE
    // ok.txt" a line end: "inj" is an ordinary name, the command after it an
    // unreadable line.
    EXPECT_EQ(items, (std::map<std::string, DWORD>{
                         {"good/", FILE_ATTRIBUTE_DIRECTORY},
                         {"inj", FILE_ATTRIBUTE_NORMAL},
                         {"ok.txt", FILE_ATTRIBUTE_NORMAL},
                         {"big.txt", FILE_ATTRIBUTE_NORMAL},
                         {"loop", FILE_ATTRIBUTE_REPARSE_POINT},
                     }));

    // A search reads ok.txt; big.txt (0xFFFFFFFF bytes listed) does not open
    // (no retrieve); nothing but listings and retrieves of the names taken
    // goes to the server.
    FtpWalkRunner runner;
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    RecordingProcessor processor;
    runner.Walk({Utf8ToWide(server.Address())}, processor, tree.get());
    std::map<std::string, std::string> texts;
    const std::vector<WString> paths = processor.Paths();
    for (size_t i = 0; i < paths.size(); ++i)
    {
        const std::string path = WideToUtf8(paths[i]);
        EXPECT_EQ(path.find("pw"), std::string::npos) << path;
        texts[path.substr(path.rfind('/') + 1)] = processor.m_done[i].data;
    }
    EXPECT_EQ(texts.at("ok.txt"), "content needle\n");
    std::vector<std::string> retrieved;
    for (const std::string& line : server.Lines("CMD "))
    {
        const std::string command = line.substr(4);
        EXPECT_EQ(command.find("DELE"), std::string::npos) << command;
        if (command.rfind("RETR", 0) == 0)
            retrieved.push_back(command);
    }
    std::sort(retrieved.begin(), retrieved.end());
    EXPECT_EQ(retrieved, (std::vector<std::string>{"RETR inj", "RETR ok.txt"}));
}

TEST_F(HostileServer, AListingWithoutEndIsCapped)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.Start("endless"));
    {
        FtpLimits limits;
        limits.maxListingBytes = 256 * 1024;
        limits.maxListingEntries = 1000;
        ScopedFtpLimits scoped(limits);
        auto connection = Connected(server);
        CFtpFileFindExt find(connection.get());
        ASSERT_TRUE(find.FindFile(u"*", nullptr));
        size_t entries = 1;
        while (find.FindNextFile())
            ++entries;
        EXPECT_EQ(entries, 1000u);
        EXPECT_TRUE(find.WasTruncated());
        // The connection still answers.
        std::string text;
        bool truncated = false;
        EXPECT_TRUE(connection->List("", text, truncated, nullptr));
        EXPECT_TRUE(truncated);
        EXPECT_EQ(text.size(), limits.maxListingBytes);
    }
    // A stop ends it long before a cap of 1 GiB.
    FtpLimits limits;
    limits.maxListingBytes = size_t(1) << 30;
    ScopedFtpLimits scoped(limits);
    auto connection = Connected(server);
    StopFlag stop;
    std::thread stopper([&] { stop.RequestStop(); });
    std::string text;
    bool truncated = false;
    EXPECT_FALSE(connection->List("", text, truncated, &stop));
    stopper.join();
    EXPECT_LT(text.size(), limits.maxListingBytes);
}

TEST_F(HostileServer, AReplyThatNeverComesTimesOut)
{
    ScriptedFtpServer server;
    ASSERT_TRUE(server.Start("stall"));
    FtpLimits limits;
    limits.stallTimeoutSeconds = 1;
    ScopedFtpLimits scoped(limits);
    auto connection = Connected(server);
    std::string text;
    bool truncated = false;
    EXPECT_FALSE(connection->List("", text, truncated, nullptr));
    // A walk of that server yields nothing and ends.
    auto* scanner = static_cast<FtpScaner*>(ResourceEnumFtpScanFactory().Create());
    scanner->SetPath(Utf8ToWide(server.Address("dir/")));
    std::map<std::string, DWORD> items;
    CollectItems(scanner, "", items);
    EXPECT_TRUE(items.empty());
}
