// varkel-bench smtp-send [--count N] [--size BYTES] [--rounds N]: N messages
// (default 1,000 of 20 KB) sent one connection each over STARTTLS to
// aiosmtpd on 127.0.0.1, by the mail client (each file loaded as a message,
// then connect, send, quit) and by msmtp (one run per file), in the same
// run; prints the best and median seconds of each and the ratio.
#include "bench/varkel-bench/BenchStats.h"
#include "bench/varkel-bench/Commands.h"
#include "email/EmailComposer.h"
#include "email/XvrSMTPConnection.h"
#include "platform/TlsSocket.h"
#include "platform/Utf8.h"
#include "tests/support/SmtpServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace
{
// Runs msmtp with the file as its standard input; true when it sent it.
bool RunMsmtp(const std::string& config, const std::string& file)
{
    // The "--" ends the options, so what follows is read as a recipient.
    std::vector<std::string> args = {"msmtp", "-C", config, "-f", "bench@example.org", "--",
                                     "reader@example.org"};
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which must stay unchanged until the spawn has
    // returned. The list has to end with a null pointer.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file is opened in the child as descriptor 0; the standard input of the benchmark itself
    // is untouched.
    posix_spawn_file_actions_addopen(&actions, 0, file.c_str(), O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "msmtp", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait before msmtp has ended, so it is repeated; otherwise the
    // status would be read too early.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // An msmtp killed by a signal has no exit code and counts as not sent.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

int RunSmtpSend(const std::vector<std::string>& args)
{
    int count = 1000, rounds = 3;
    size_t size = 20 * 1024;
    for (size_t i = 0; i + 1 < args.size(); i += 2)
    {
        // atoi gives 0 for text that is no number, so the lower limits also catch that. The size
        // is limited before the cast, as a negative value would turn into a huge size_t.
        if (args[i] == "--count")
            count = std::max(1, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--size")
            size = size_t(std::max(100, std::atoi(args[i + 1].c_str())));
        else if (args[i] == "--rounds")
            rounds = std::max(1, std::atoi(args[i + 1].c_str()));
        else
        {
            std::fprintf(stderr, "usage: varkel-bench smtp-send [--count N] [--size BYTES] "
                                 "[--rounds N]\n");
            return 2;
        }
    }
    TempTree tmp;
    for (int i = 0; i < count; ++i)
    {
        std::string text = "From: bench@example.org\r\nTo: reader@example.org\r\nSubject: message " +
                           std::to_string(i) + "\r\n\r\n";
        // Whole lines are added until the size is reached, so a message ends up to one line over
        // it. With the default 20480, message 0 has 71 bytes of headers and 365 lines of 56 bytes,
        // 20511 in all.
        while (text.size() < size)
            text += "A line of the body of the benchmark message, number " + std::to_string(i) +
                    ".\r\n";
        tmp.File("m" + std::to_string(i) + ".eml", text);
    }
    SmtpServer server("starttls");
    if (!server.Start())
    {
        std::fprintf(stderr, "smtp-send: aiosmtpd did not start: %s\n", server.Log().c_str());
        return 1;
    }
    // Must come before the first connection: the client has to accept the certificate of the local
    // test server. msmtp gets the same file through its configuration.
    SetTlsTrustFile(server.CertPath());
    const std::string config = tmp.Path("msmtprc");
    tmp.File("msmtprc",
             "defaults\ntls on\ntls_starttls on\ntls_trust_file " + server.CertPath() +
                 "\nauth off\naccount bench\nhost 127.0.0.1\nport " + std::to_string(server.Port()) +
                 "\nfrom bench@example.org\naccount default : bench\n",
             0600);

    std::vector<double> ours, peer;
    // Both counts run over all rounds: 1,000 messages in 3 rounds can give up to 3,000 failures a
    // side.
    int ourFailures = 0, peerFailures = 0;
    for (int round = 0; round < rounds; ++round)
        for (int side = 0; side < 2; ++side)
        {
            const auto start = std::chrono::steady_clock::now();
            // The order alternates: the mail client goes first in round 0, msmtp in round 1, and
            // so on, so that neither gains from running second each time.
            if ((side == 0) == (round % 2 == 0))
            {
                CXvrSMTPConnection connection;
                for (int i = 0; i < count; ++i)
                {
                    CXvrSMTPMessage message;
                    // Loading is part of the measured time, since msmtp has to read its file too.
                    LoadFromEmlFile(message, Utf8ToWide(tmp.Path("m" + std::to_string(i) + ".eml")));
                    message.m_sXMailer.clear();
                    // SendMessage is tried only after a successful Connect, so a message counts as
                    // one failure at most.
                    if (!connection.Connect(u"127.0.0.1", CXvrSMTPConnection::AUTH_NONE, u"", u"",
                                            server.Port(), CXvrSMTPConnection::STARTTLS) ||
                        !connection.SendMessage(message))
                        ++ourFailures;
                    // Runs after a failure as well, so that the next message starts with a new
                    // connection.
                    connection.Disconnect(true);
                }
                ours.push_back(SecondsSince(start));
            }
            else
            {
                for (int i = 0; i < count; ++i)
                    if (!RunMsmtp(config, tmp.Path("m" + std::to_string(i) + ".eml")))
                        ++peerFailures;
                peer.push_back(SecondsSince(start));
            }
        }
    double ourBest, ourMedian, peerBest, peerMedian;
    BestAndMedian(ours, ourBest, ourMedian);
    BestAndMedian(peer, peerBest, peerMedian);
    std::printf("smtp-send: %d messages of %zu bytes, %d rounds; varkel best %.3f s median %.3f s "
                "(%d failed) | msmtp best %.3f s median %.3f s (%d failed) | ratio varkel/msmtp "
                "best %.2f median %.2f\n",
                count, size, rounds, ourBest, ourMedian, ourFailures, peerBest, peerMedian,
                peerFailures, ourBest / peerBest, ourMedian / peerMedian);
    return ourFailures || peerFailures ? 1 : 0;
}
