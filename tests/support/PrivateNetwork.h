// Runs a piece of a test in a child process with a network of its own: a
// fresh network namespace whose only interface is loopback (up), so nothing
// the piece sends can leave the machine, and a mount namespace in which the
// resolver reads a hosts file the test writes. The piece returns a text
// (what it observed), which the parent gets back to check; it must not use
// gtest assertions, as the child ends with _exit.
//
// The namespace's own settings come from the options: whether loopback
// answers echo requests (net.ipv4.icmp_echo_ignore_all) and whether ping
// sockets may be opened (net.ipv4.ping_group_range; otherwise echoes go
// through raw sockets). Needs root; Unavailable says why a test has to skip.
// Start servers (SmbServer) inside the piece: they then live in the private
// network too.
//
//     PrivateNetwork::Options options;
//     options.hosts = "127.0.0.2 fileserver.corp.example\n";
//     std::string seen;
//     ASSERT_TRUE(PrivateNetwork::Run(options, [] { return Something(); }, seen));
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class PrivateNetwork
{
public:
    struct Options
    {
        bool echoAnswers = true;
        bool pingSockets = false;
        // The hosts file the resolver reads; empty keeps the system's.
        std::string hosts;
    };

    // Empty when a private network can be made here; else the reason to skip.
    static std::string Unavailable()
    {
        if (::geteuid() != 0)
            return "a private network namespace needs root";
        std::string output;
        if (!Run(
                Options(), [] { return std::string("ok"); }, output) ||
            output != "ok")
            return "network namespaces cannot be made here";
        return {};
    }

    // Runs piece in the child; false when the child could not be set up, did
    // not end in time or failed.
    static bool Run(const Options& options, const std::function<std::string()>& piece,
                    std::string& output, std::chrono::seconds limit = std::chrono::seconds(120))
    {
        output.clear();
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        const pid_t pid = ::fork();
        if (pid < 0)
        {
            ::close(out[0]);
            ::close(out[1]);
            return false;
        }
        if (pid == 0)
        {
            ::close(out[0]);
            int code = 3;
            if (SetUp(options))
            {
                code = 2;
                try
                {
                    const std::string text = piece();
                    code = WriteAll(out[1], text) ? 0 : 2;
                }
                catch (...)
                {
                }
            }
            ::_exit(code);
        }
        ::close(out[1]);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        bool timedOut = false;
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
            {
                timedOut = true;
                break;
            }
            pollfd pfd{out[0], POLLIN, 0};
            const int ready = ::poll(&pfd, 1, int(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                continue;
            const ssize_t n = ::read(out[0], buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            output.append(buffer, size_t(n));
        }
        ::close(out[0]);
        if (timedOut)
            ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    static bool WriteAll(int fd, const std::string& text)
    {
        size_t done = 0;
        while (done < text.size())
        {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }

    static bool WriteSetting(const char* path, const std::string& value)
    {
        std::ofstream out(path);
        out << value;
        out.flush();
        return bool(out);
    }

    static bool SetUp(const Options& options)
    {
        if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
            return false;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        if (!options.hosts.empty())
        {
            // The file stays reachable through the bind mount alone.
            const char* tmp = std::getenv("TMPDIR");
            std::string file =
                std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/varkel-hosts-XXXXXX";
            const int fd = ::mkstemp(file.data());
            if (fd < 0)
                return false;
            const bool written = WriteAll(fd, options.hosts) && ::fchmod(fd, 0644) == 0;
            ::close(fd);
            const bool bound =
                written && ::mount(file.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
            ::unlink(file.c_str());
            if (!bound)
                return false;
        }
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0)
            return false;
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        bool up = ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
        request.ifr_flags |= IFF_UP;
        up = up && ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
        ::close(s);
        return up &&
               WriteSetting("/proc/sys/net/ipv4/icmp_echo_ignore_all",
                            options.echoAnswers ? "0" : "1") &&
               WriteSetting("/proc/sys/net/ipv4/ping_group_range",
                            options.pingSockets ? "0 2147483647" : "1 0");
    }
};
