// The FTP library is loaded by the first connection, not by the start of the
// process: a fresh process (a death test's child) has none of the heavy
// libraries mapped until it reaches a server. Without the library (its name
// pointed into an empty folder) a connection fails, the log says so once,
// and nothing else breaks.
#include "tests/kestrin/AssertCatcher.h"
#include "tests/support/FtpServer.h"
#include "tests/support/MappedFiles.h"

#include "sources/ftp/CurlLibrary.h"
#include "sources/ftp/FtpConnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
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
            if (IsMapped(library))
            {
                std::fprintf(stderr, "mapped at start: %s\n", library);
                ++failures;
            }
        FtpConnection connection(KeyOf(server));
        if (!connection.Connect(nullptr))
            failures += ChildFailure("the connection is made");
        if (!IsMapped("libcurl"))
            failures += ChildFailure("the library is mapped once connected");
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
            failures += ChildFailure("the name is taken before first use");
        for (int i = 0; i < 2; ++i)
        {
            FtpConnection connection(KeyOf(server));
            if (connection.Connect(nullptr))
                failures += ChildFailure("no connection is made");
        }
        size_t lines = 0;
        for (const std::string& line : log.m_lines)
            lines += line.find("FTP library not loaded") != std::string::npos;
        if (lines != 1)
            failures += ChildFailure("one log line");
        if (SetCurlLibraryName("libcurl.so.4"))
            failures += ChildFailure("too late to change the name");
        if (IsMapped("libcurl"))
            failures += ChildFailure("nothing mapped");
        std::error_code ignored;
        std::filesystem::remove_all(empty.Root(), ignored);
        EndChild(server, failures);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}
