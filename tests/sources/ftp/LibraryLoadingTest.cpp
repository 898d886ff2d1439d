// The FTP library is loaded by the first connection, not by the start of the
// process: a fresh process (a death test's child) has none of the heavy
// libraries mapped until it reaches a server. Without the library (its name
// pointed into an empty folder) a connection fails, the log says so once,
// and nothing else breaks.
#include "tests/kestrin/AssertCatcher.h"
#include "tests/support/FtpServer.h"

#include "sources/ftp/CurlLibrary.h"
#include "sources/ftp/FtpConnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// The mapped files of this process whose names hold the text.
bool Mapped(const std::string& text)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

FtpServerKey KeyOf(const FtpServerProcess& server)
{
    FtpServerKey key;
    key.host = u"127.0.0.1";
    key.port = uint16_t(server.Port());
    key.user = u"alice";
    key.password = u"secret";
    return key;
}

// The child's own server and folders (its test body made them too) go
// before it exits without running destructors.
[[noreturn]] void EndChild(FtpServer& server, int failures)
{
    server.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(server.Root()).parent_path(), ignored);
    std::_Exit(failures);
}

int Fail(const char* what)
{
    std::fprintf(stderr, "failed: %s\n", what);
    return 1;
}
} // namespace

TEST(CurlLoadingDeathTest, TheFirstConnectionLoadsTheLibrary)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FtpServer server({"alice:secret"});
    server.File("pub/a.txt", "hello");
    ASSERT_TRUE(server.Start()) << server.Log();
    auto run = [&]
    {
        int failures = 0;
        // The libraries that are loaded on first use, and only then.
        for (const char* library :
             {"libcurl", "libsmbclient", "libpoppler", "libdjvulibre", "7z.so", "libnghttp2"})
            if (Mapped(library))
            {
                std::fprintf(stderr, "mapped at start: %s\n", library);
                ++failures;
            }
        FtpConnection connection(KeyOf(server));
        if (!connection.Connect(nullptr))
            failures += Fail("the connection is made");
        if (!Mapped("libcurl"))
            failures += Fail("the library is mapped once connected");
        EndChild(server, failures);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(CurlLoadingDeathTest, WithoutTheLibraryConnectionsFailWithOneLogLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FtpServer server({"alice:secret"});
    ASSERT_TRUE(server.Start()) << server.Log();
    TempTree empty;
    auto run = [&]
    {
        int failures = 0;
        AssertCatcher log;
        if (!SetCurlLibraryName(empty.Path("libcurl.so.4")))
            failures += Fail("the name is taken before first use");
        for (int i = 0; i < 2; ++i)
        {
            FtpConnection connection(KeyOf(server));
            if (connection.Connect(nullptr))
                failures += Fail("no connection is made");
        }
        size_t lines = 0;
        for (const std::string& line : log.m_lines)
            lines += line.find("FTP library not loaded") != std::string::npos;
        if (lines != 1)
            failures += Fail("one log line");
        if (SetCurlLibraryName("libcurl.so.4"))
            failures += Fail("too late to change the name");
        if (Mapped("libcurl"))
            failures += Fail("nothing mapped");
        std::error_code ignored;
        std::filesystem::remove_all(empty.Root(), ignored);
        EndChild(server, failures);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}
