// OpenSSL is loaded by the first sealing (or TLS session, or mail), not by
// the start of the process: a fresh process (a death test's child) has
// neither libcrypto nor libssl mapped until it seals a secret. Without the
// libraries (their folder pointed at an empty one) sealing and opening fail
// as they do on an OpenSSL error, a TLS start says why, and nothing else
// breaks.
#include "platform/OpenSslLibrary.h"
#include "platform/ProtectData.h"
#include "platform/TlsSocket.h"
#include "platform/Utf8.h"
#include "tests/support/MappedFiles.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
[[noreturn]] void EndChild(TempTree& tmp, int failures)
{
    std::error_code ignored;
    std::filesystem::remove_all(tmp.Root(), ignored);
    std::_Exit(failures);
}
} // namespace

TEST(OpenSslLoadingDeathTest, TheFirstSealingLoadsTheLibraries)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempTree tmp;
    auto run = [&]
    {
        int failures = 0;
        if (IsMapped("libssl") || IsMapped("libcrypto"))
            failures += ChildFailure("nothing mapped at start");
        const WString folder = Utf8ToWide(tmp.Root());
        std::string blob, plain;
        if (!ProtectData(folder, "NAME", "secret", blob) ||
            !UnprotectData(folder, "NAME", blob, plain) || plain != "secret")
            failures += ChildFailure("sealed and opened");
        if (!IsMapped("libcrypto.so.3") || !IsMapped("libssl.so.3"))
            failures += ChildFailure("both mapped once sealed");
        if (!OpenSslLoadError().empty())
            failures += ChildFailure("no load error");
        EndChild(tmp, failures);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(OpenSslLoadingDeathTest, WithoutTheLibrariesSealingFails)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempTree tmp;
    TempTree empty;
    auto run = [&]
    {
        int failures = 0;
        if (!SetOpenSslLibraryFolder(empty.Root()))
            failures += ChildFailure("the folder is taken before first use");
        const WString folder = Utf8ToWide(tmp.Root());
        std::string blob = "left", plain = "left";
        if (ProtectData(folder, "NAME", "secret", blob) || !blob.empty())
            failures += ChildFailure("sealing fails and leaves nothing");
        if (UnprotectData(folder, "NAME", std::string(64, 'x'), plain) || !plain.empty())
            failures += ChildFailure("opening fails and leaves nothing");
        unsigned char bytes[8];
        if (OpenSslRandomBytes(bytes, sizeof bytes))
            failures += ChildFailure("no random bytes");
        if (OpenSslLoadError().find("libcrypto.so.3") == std::string::npos)
            failures += ChildFailure("the load error names the library");
        // A TLS start on a connected socket (to a listener of its own on
        // loopback) reports the missing library.
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            failures += ChildFailure("a listener on loopback");
        else
        {
            CTlsSocket socket;
            std::string error;
            if (!socket.Connect("127.0.0.1", ntohs(address.sin_port), "", error))
                failures += ChildFailure("connected");
            else if (socket.StartTls("example.test", error) ||
                     error.find("TLS library not loaded") == std::string::npos)
                failures += ChildFailure("the TLS start says why");
        }
        if (listener >= 0)
            ::close(listener);
        if (SetOpenSslLibraryFolder(""))
            failures += ChildFailure("too late to change the folder");
        if (IsMapped("libssl") || IsMapped("libcrypto"))
            failures += ChildFailure("nothing mapped");
        std::error_code ignored;
        std::filesystem::remove_all(empty.Root(), ignored);
        EndChild(tmp, failures);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}
