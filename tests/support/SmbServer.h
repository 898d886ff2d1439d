// A real Samba server for tests: smbd with a private configuration on a free
// port of 127.0.0.1, its shares in a folder of its own.
//
// smbd starts helper processes that outlive it, so it runs as the first
// process of a private PID namespace (unshare --fork --pid --kill-child) and
// Stop kills that namespace with SIGKILL. Guest shares are read as the
// account "nobody", so the data folder and everything in it that a test
// wants listed must be readable by others: Folder and File make them so by
// default. smbd needs root; Unavailable says why a test has to skip. Start a
// server from the test's main thread: it is killed when the thread that
// started it ends.
//
//     SmbServer server;
//     server.Folder("pub");
//     server.File("pub/a.txt", "hello");
//     ASSERT_TRUE(server.Start({{"pub", "pub"}})) << server.Log();
//     // server.Address("pub") is "smb://127.0.0.1:PORT/pub/"
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

class SmbServer
{
public:
    struct Share
    {
        std::string name;
        std::string folder;    // relative to Root()
        std::string user = {}; // empty: a guest share; else the one user allowed in
        bool writable = false; // guests write as "nobody": give the folder mode 0777
    };

    SmbServer()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/varkel-smb-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        m_base = pattern;
        m_data = m_base + "/data";
        // Guests must be able to pass through every folder above a share.
        ::chmod(m_base.c_str(), 0755);
        ::mkdir((m_base + "/data").c_str(), 0755);
        ::chmod((m_base + "/data").c_str(), 0755);
        ::mkdir((m_base + "/state").c_str(), 0700);
    }
    ~SmbServer()
    {
        Stop();
        if (!m_base.empty())
        {
            std::error_code ec;
            std::filesystem::permissions(m_base, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
            std::filesystem::remove_all(m_base, ec);
        }
    }
    SmbServer(const SmbServer&) = delete;
    SmbServer& operator=(const SmbServer&) = delete;

    // Empty when smbd can run here; else the reason to skip.
    static std::string Unavailable()
    {
        if (::geteuid() != 0)
            return "smbd and its private PID namespace need root";
        for (const char* tool : {"/usr/sbin/smbd", "/usr/bin/smbpasswd", "/usr/bin/unshare"})
            if (::access(tool, X_OK) != 0)
                return std::string(tool) + " is missing (packages samba, util-linux)";
        return {};
    }

    // The account the user shares admit: the one the tests run as.
    static std::string TestUser()
    {
        const passwd* pw = ::getpwuid(::geteuid());
        return pw ? pw->pw_name : "root";
    }

    // The folder the shares' folders live in (mode 0755).
    const std::string& Root() const { return m_data; }
    std::string Path(const std::string& rel) const { return m_data + "/" + rel; }

    void Folder(const std::string& rel, mode_t mode = 0755) const
    {
        std::error_code ec;
        std::filesystem::create_directories(Path(rel), ec);
        ::chmod(Path(rel).c_str(), mode);
    }
    void File(const std::string& rel, const std::string& content, mode_t mode = 0644) const
    {
        std::ofstream(Path(rel), std::ios::binary | std::ios::trunc) << content;
        ::chmod(Path(rel).c_str(), mode);
    }

    // Writes the configuration, sets the users' passwords and starts smbd;
    // true once it accepts connections. Guest shares come first in the
    // server's listing in the order given.
    bool Start(const std::vector<Share>& shares,
               const std::vector<std::pair<std::string, std::string>>& passwords = {})
    {
        if (m_base.empty() || !Unavailable().empty())
            return false;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            m_port = m_fixedPort != 0 ? m_fixedPort : FreePort();
            if (m_port == 0 || !WriteConfig(shares))
                return false;
            for (const auto& [user, password] : passwords)
                if (!SetPassword(user, password))
                    return false;
            if (Launch())
                return true;
            Stop();
        }
        return false;
    }

    // Kills smbd and every process it started, and returns once none of them
    // runs any more (their connections are closed); the shares stay on disk.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        // The server's processes form the process group the launch made.
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (GroupAlive(m_pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_pid = -1;
    }

    // Serves on this port instead of a free one: 445 inside a private
    // network (PrivateNetwork.h), where clients that know no port find it.
    void UsePort(int port) { m_fixedPort = port; }

    bool Running() const { return m_pid > 0; }
    int Port() const { return m_port; }
    // "smb://127.0.0.1:PORT", or a share's root "smb://127.0.0.1:PORT/share/".
    std::string Address(const std::string& share = {}) const
    {
        std::string address = "smb://127.0.0.1:" + std::to_string(m_port);
        return share.empty() ? address : address + "/" + share + "/";
    }

    // What smbd wrote, for failure messages.
    std::string Log() const
    {
        std::ifstream in(m_base + "/state/smbd.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static int FreePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0)
            return 0;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        ::close(s);
        return port;
    }

    // Whether a process of the group still runs (zombies do not count).
    static bool GroupAlive(pid_t group)
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec))
        {
            std::ifstream in(entry.path() / "stat");
            std::string stat;
            if (!std::getline(in, stat))
                continue;
            // pid (comm) state ppid pgrp ...: comm may hold spaces.
            const size_t close = stat.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream fields(stat.substr(close + 1));
            char state = 0;
            long ppid = 0, pgrp = 0;
            fields >> state >> ppid >> pgrp;
            if (pgrp == group && state != 'Z' && state != 'X')
                return true;
        }
        return false;
    }

    static bool Accepts(int port)
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0)
            return false;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        ::close(s);
        return ok;
    }

    std::string Config() const { return m_base + "/state/smb.conf"; }

    bool WriteConfig(const std::vector<Share>& shares) const
    {
        const std::string state = m_base + "/state";
        for (const char* dir : {"private", "lock", "cache", "pid", "ncalrpc", "var"})
            ::mkdir((state + "/" + dir).c_str(), 0700);
        std::ofstream conf(Config(), std::ios::trunc);
        conf << "[global]\n"
             << "  smb ports = " << m_port << "\n"
             << "  interfaces = 127.0.0.1\n"
             << "  bind interfaces only = yes\n"
             << "  disable netbios = yes\n"
             << "  server role = standalone server\n"
             << "  workgroup = VARKELTEST\n"
             << "  map to guest = Bad User\n"
             << "  passdb backend = tdbsam:" << state << "/private/passdb.tdb\n"
             << "  private dir = " << state << "/private\n"
             << "  lock directory = " << state << "/lock\n"
             << "  state directory = " << state << "/var\n"
             << "  cache directory = " << state << "/cache\n"
             << "  pid directory = " << state << "/pid\n"
             << "  ncalrpc dir = " << state << "/ncalrpc\n"
             << "  log file = " << state << "/smbd.log\n"
             << "  load printers = no\n"
             << "  printcap name = /dev/null\n"
             << "  disable spoolss = yes\n";
        for (const Share& s : shares)
        {
            conf << "[" << s.name << "]\n"
                 << "  path = " << Path(s.folder) << "\n"
                 << "  read only = " << (s.writable ? "no" : "yes") << "\n";
            // A guest is not the owner of what it made: folders it makes stay
            // open to it.
            if (s.writable)
                conf << "  directory mask = 0777\n  create mask = 0666\n";
            if (s.user.empty())
                conf << "  guest ok = yes\n";
            else
                conf << "  guest ok = no\n  valid users = " << s.user << "\n";
        }
        return bool(conf);
    }

    // Starts a program with its output appended to the log. With `input`
    // its standard input is a pipe that gets the text and is closed; without,
    // it is /dev/null (smbd ends when its standard input ends). A server gets
    // a process group of its own, since smbd signals its whole group when it
    // ends, and dies with the thread that started it, so that a test that
    // crashes leaves no server behind.
    pid_t Spawn(const std::vector<std::string>& argv, const std::string* input, bool server) const
    {
        int in[2] = {-1, -1};
        if (input && ::pipe2(in, O_CLOEXEC) != 0)
            return -1;
        const std::string log = m_base + "/state/smbd.log";
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            // Only async-signal-safe calls from here on.
            if (server)
            {
                ::setpgid(0, 0);
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent)
                    ::_exit(127);
            }
            const int stdinFd = input ? in[0] : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (stdinFd < 0 || logFd < 0 || ::dup2(stdinFd, 0) < 0 || ::dup2(logFd, 1) < 0 ||
                ::dup2(logFd, 2) < 0)
                ::_exit(127);
            ::execve(args[0], args.data(), environ);
            ::_exit(127);
        }
        if (server && pid > 0)
            ::setpgid(pid, pid); // either side may win; both ask the same
        if (input)
        {
            ::close(in[0]);
            if (pid > 0)
                (void)!::write(in[1], input->data(), input->size());
            ::close(in[1]);
        }
        return pid;
    }

    bool SetPassword(const std::string& user, const std::string& password) const
    {
        const std::string input = password + "\n" + password + "\n";
        const pid_t pid =
            Spawn({"/usr/bin/smbpasswd", "-c", Config(), "-a", "-s", user}, &input, false);
        if (pid <= 0)
            return false;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    bool Launch()
    {
        m_pid = Spawn({"/usr/bin/unshare", "--fork", "--pid", "--kill-child", "/usr/sbin/smbd",
                       "--foreground", "--no-process-group", "--debug-stdout", "-s", Config()},
                      nullptr, true);
        if (m_pid <= 0)
        {
            m_pid = -1;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Accepts(m_port))
                return true;
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_pid = -1; // it ended: most likely the port was taken meanwhile
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string m_base;
    std::string m_data;
    int m_port = 0;
    int m_fixedPort = 0;
    pid_t m_pid = -1;
};
