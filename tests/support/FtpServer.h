// FTP servers for tests, on free ports of 127.0.0.1, stopped by their pid.
//
// FtpServer runs pyftpdlib (with /usr/bin/python3: Debian's module is not
// seen by other interpreters) over a data folder of its own, with the
// logins given ("user:password", "user:password:PERMS" with pyftpdlib's
// permission letters, e.g. "elr" for a user who may only read, or
// "anonymous"). Its log holds every
// command at debug level, so tests count logins ("logged in."), sizes asked
// ("SIZE") and the order of deletes.
//
// ScriptedFtpServer is a small server of the Python standard library that
// misbehaves on purpose, by scenario:
//   "hostile"  the login folder lists names that must never be taken, bad
//              sizes, broken lines and a link loop; every other folder is
//              empty; every file holds "content needle\n"
//   "endless"  a listing that never ends
//   "stall"    a listing whose reply never comes
//   "login-stall" a user name whose reply never comes
//   "drop"     a file ("f.bin", 5000 bytes) whose transfer stops after 1000
//              bytes with both connections closed
//
//     FtpServer server({"alice:secret"});
//     server.File("pub/a.txt", "hello");
//     ASSERT_TRUE(server.Start()) << server.Log();
//     server.Address("alice:secret", "pub/") // "ftp://alice:secret@127.0.0.1:PORT/pub/"
#pragma once

#include "tests/support/TempTree.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class FtpServerProcess
{
public:
    FtpServerProcess() = default;
    ~FtpServerProcess() { Stop(); }
    FtpServerProcess(const FtpServerProcess&) = delete;
    FtpServerProcess& operator=(const FtpServerProcess&) = delete;

    int Port() const { return m_port; }
    bool Running() const { return m_pid > 0; }

    // Stops the server and waits for it; the log stays.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        m_pid = -1;
    }

    std::string Log() const
    {
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // How often the text occurs in the log.
    size_t Count(const std::string& text) const
    {
        const std::string log = Log();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    // The log's lines that hold the text, in order.
    std::vector<std::string> Lines(const std::string& text) const
    {
        std::vector<std::string> lines;
        std::stringstream in(Log());
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos)
                lines.push_back(line);
        return lines;
    }

protected:
    // Runs python3 with the program and arguments; true once it printed
    // "PORT n" (within 20 s).
    bool Launch(const std::string& program, const std::vector<std::string>& args,
                const std::string& log)
    {
        m_log = log;
        std::vector<std::string> all = {"/usr/bin/python3", "-c", program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0)
        {
            m_pid = -1;
            ::close(out[0]);
            return false;
        }
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
        {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, size_t(n));
        }
        ::close(out[0]);
        if (text.rfind("PORT ", 0) != 0)
        {
            Stop();
            return false;
        }
        m_port = std::atoi(text.c_str() + 5);
        return m_port > 0;
    }

private:
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_log;
};

class FtpServer : public FtpServerProcess
{
public:
    explicit FtpServer(std::vector<std::string> logins = {"alice:secret"})
        : m_logins(std::move(logins))
    {
        m_tmp.Folder("data");
    }

    std::string Root() const { return m_tmp.Path("data"); }
    std::string Path(const std::string& rel) const { return m_tmp.Path("data/" + rel); }
    void Folder(const std::string& rel) const { m_tmp.Folder("data/" + rel); }
    // Makes the folders above the file as needed.
    void File(const std::string& rel, const std::string& content) const
    {
        const size_t slash = rel.rfind('/');
        if (slash != std::string::npos)
            Folder(rel.substr(0, slash));
        m_tmp.File("data/" + rel, content);
    }
    void Link(const std::string& rel, const std::string& target) const
    {
        m_tmp.Link("data/" + rel, target);
    }

    bool Start()
    {
        static const char* const kProgram = R"(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root = sys.argv[1]
authorizer = DummyAuthorizer()
for login in sys.argv[2:]:
    if login == 'anonymous':
        authorizer.add_anonymous(root, perm='elradfmwMT')
    else:
        fields = login.split(':')
        perm = fields[2] if len(fields) > 2 else 'elradfmwMT'
        authorizer.add_user(fields[0], fields[1], root, perm=perm)
logging.basicConfig(stream=sys.stderr, level=logging.DEBUG)
class Handler(FTPHandler):
    pass
Handler.authorizer = authorizer
server = FTPServer(('127.0.0.1', 0), Handler)
print('PORT', server.address[1], flush=True)
server.serve_forever()
)";
        std::vector<std::string> args = {Root()};
        args.insert(args.end(), m_logins.begin(), m_logins.end());
        return Launch(kProgram, args, m_tmp.Path("server.log"));
    }

    // "ftp://LOGIN@127.0.0.1:PORT/PATH" ("" login: none).
    std::string Address(const std::string& login, const std::string& path = "") const
    {
        return "ftp://" + (login.empty() ? std::string() : login + "@") +
               "127.0.0.1:" + std::to_string(Port()) + "/" + path;
    }

private:
    TempTree m_tmp;
    std::vector<std::string> m_logins;
};

class ScriptedFtpServer : public FtpServerProcess
{
public:
    bool Start(const std::string& scenario)
    {
        static const char* const kProgram = R"(
import socket, sys, threading
scenario = sys.argv[1]
HOSTILE = b''.join([
    b'total 99\r\n',
    b'drwxr-xr-x 2 u g 4096 Jan 01 2024 good\r\n',
    b'-rw-r--r-- 1 u g 15 Jan 01 2024 ok.txt\r\n',
    b'-rw-r--r-- 1 u g 15 Jan 01 2024 ../escape.txt\r\n',
    b'-rw-r--r-- 1 u g 15 Jan 01 2024 a/b.txt\r\n',
    b'-rw-r--r-- 1 u g 15 Jan 01 2024 a\\b.txt\r\n',
    b'drwxr-xr-x 2 u g 4096 Jan 01 2024 ..\r\n',
    b'drwxr-xr-x 2 u g 4096 Jan 01 2024 .\r\n',
    b'-rw-r--r-- 1 u g 15 Jan 01 2024 inj\rDELE ok.txt\r\n',
    b'-rw-r--r-- 1 u g 15 Jan 01 2024 nul\x00name\r\n',
    b'-rw-r--r-- 1 u g 15 Jan 01 2024 ' + b'x' * 5000 + b'\r\n',
    b'-rw-r--r-- 1 u g 4294967295 Jan 01 2024 big.txt\r\n',
    b'-rw-r--r-- 1 u g -5 Jan 01 2024 negative.txt\r\n',
    b'-rw-r--r-- 1 u g 18446744073709551616 Jan 01 2024 huge.txt\r\n',
    b'lrwxrwxrwx 1 u g 1 Jan 01 2024 loop -> .\r\n',
    b'this line means nothing\r\n',
])
def serve(conn):
    f = conn.makefile('rb')
    listener = None
    def reply(text):
        conn.sendall(text.encode() + b'\r\n')
    def data():
        d, _ = listener.accept()
        return d
    reply('220 scripted')
    while True:
        line = f.readline()
        if not line:
            break
        command = line.decode('latin-1').rstrip('\r\n')
        verb, _, arg = command.partition(' ')
        verb = verb.upper()
        sys.stderr.write('CMD ' + command + '\n')
        sys.stderr.flush()
        if verb == 'USER':
            if scenario == 'login-stall':
                continue
            reply('331 password please')
        elif verb == 'PASS':
            reply('230 logged in')
        elif verb == 'PWD':
            reply('257 "/"')
        elif verb == 'TYPE':
            reply('200 type set')
        elif verb == 'EPSV':
            listener = socket.socket()
            listener.bind(('127.0.0.1', 0))
            listener.listen(1)
            reply('229 Entering Extended Passive Mode (|||%d|)' % listener.getsockname()[1])
        elif verb == 'SIZE':
            if scenario == 'drop':
                reply('213 5000')
            else:
                reply('550 no size')
        elif verb == 'LIST':
            if scenario == 'stall':
                continue
            reply('150 listing')
            d = data()
            if scenario == 'endless':
                i = 0
                try:
                    while True:
                        d.sendall(b'-rw-r--r-- 1 u g 10 Jan 01 2024 f%d.txt\r\n' % i)
                        i += 1
                except OSError:
                    pass
                d.close()
                try:
                    reply('426 aborted')
                except OSError:
                    pass
                continue
            if scenario == 'drop':
                d.sendall(b'-rw-r--r-- 1 u g 5000 Jan 01 2024 f.bin\r\n')
            elif scenario == 'hostile' and arg.strip('/') == '':
                d.sendall(HOSTILE)
            d.close()
            reply('226 done')
        elif verb == 'RETR':
            reply('150 sending')
            d = data()
            if scenario == 'drop':
                d.sendall(b'y' * 1000)
                d.close()
                conn.close()
                return
            d.sendall(b'content needle\n')
            d.close()
            reply('226 done')
        elif verb == 'QUIT':
            reply('221 bye')
            break
        else:
            reply('502 not here')
    conn.close()
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(('127.0.0.1', 0))
server.listen(8)
print('PORT', server.getsockname()[1], flush=True)
while True:
    c, _ = server.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)";
        return Launch(kProgram, {scenario}, m_tmp.Path("scripted.log"));
    }

    std::string Address(const std::string& path = "") const
    {
        return "ftp://bob:pw@127.0.0.1:" + std::to_string(Port()) + "/" + path;
    }

private:
    TempTree m_tmp;
};
