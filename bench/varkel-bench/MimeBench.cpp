// varkel-bench mime FILE [--extract NAME]: what the mail reader finds in an
// .eml file (header fields, body, attachments with their sizes), or with
// --extract the bytes of one attachment on standard output. Exit status 0
// when the file was read, 1 when not (or no such attachment), 2 for a wrong
// command line. Attachments are named as the reader shows them: a second
// "dup.txt" is "dup (2).txt".
//
// varkel-bench mime --bench [--rounds N] [WORK_DIR]: a 50 MB message with 20
// attachments (one of them a single base64 line) read whole, every
// attachment decoded, by this program's reader and by Python's e-mail
// package (policy.default) in the same run, each in a process of its own:
// wall time and peak memory of each, best and median, and their ratios.
//
// varkel-bench mime-throughput [--rounds N] [WORK_DIR]: a message of about
// 100 MB (a 70 MB base64 attachment and 5,000 small parts) read whole with
// every attachment extracted (a quarter of them named in RFC 2231 sections,
// the subject in folded encoded words), against Python's e-mail package
// (message_from_binary_file, get_payload(decode=True) and get_filename() of
// every part) in the same run; prints the best and median seconds of each
// and the ratios.
#include "base/AnsiCodePage.h"
#include "base/Base64.h"
#include "bench/varkel-bench/BenchStats.h"
#include "bench/varkel-bench/Commands.h"
#include "email/MimeMessage.h"
#include "platform/Utf8.h"
#include "tests/support/Command.h"
#include "tests/support/TempTree.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
std::string Line(const WString& text)
{
    return WideToUtf8(text);
}

// The message of the throughput run, written to `path`.
bool WriteBigMessage(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    std::mt19937 random(7);
    auto base64Lines = [&](size_t bytes)
    {
        static const char kAlphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text;
        text.reserve(bytes + bytes / 38);
        for (size_t n = 0; n < bytes; n += 76)
        {
            for (size_t i = 0; i < 76 && n + i < bytes; ++i)
                text += kAlphabet[random() & 63];
            text += "\r\n";
        }
        return text;
    };
    out << "From: Bench <bench@example.org>\r\nTo: reader@example.org\r\n"
           "Subject: =?utf-8?q?throughput_=E2=80=93?=\r\n =?gbk?b?xOO6ww==?= and =?2 folded\r\n"
           "Date: Mon, 01 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"=_bench_boundary\"\r\n\r\n"
           "--=_bench_boundary\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
           "The body of the throughput message.\r\n";
    for (int i = 0; i < 5000; ++i)
    {
        char name[64];
        std::snprintf(name, sizeof name, "small%04d.%s", i, i % 2 ? "bin" : "txt");
        out << "--=_bench_boundary\r\n";
        // Every other binary part names itself in RFC 2231 form, in
        // sections over folded lines.
        if (i % 4 == 1)
            out << "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
                   "Content-Disposition: attachment;\r\n filename*0*=UTF-8''%E2%82%AC%20;\r\n"
                   " filename*1*=%D0%9E%D1%82%D1%87%D1%91%D1%82;\r\n filename*2=\""
                << name << "\"\r\n\r\n"
                << base64Lines(4000);
        else if (i % 2)
            out << "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
                   "Content-Disposition: attachment; filename=\""
                << name << "\"\r\n\r\n"
                << base64Lines(4000);
        else
        {
            out << "Content-Type: text/csv; charset=us-ascii\r\nContent-Transfer-Encoding: "
                   "quoted-printable\r\nContent-Disposition: attachment; filename=\""
                << name << "\"\r\n\r\n";
            for (int row = 0; row < 50; ++row)
                out << "row " << row << ";value=3D" << random() % 100000
                    << ";some text that fills the line up to about eighty\r\n";
        }
    }
    out << "--=_bench_boundary\r\nContent-Type: application/octet-stream\r\n"
           "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
           "filename=\"big.bin\"\r\n\r\n"
        << base64Lines(70u << 20) << "--=_bench_boundary--\r\n";
    return bool(out);
}

// The message of the memory run: about 50 MB, a short body and 20
// attachments of random bytes, the last written as one base64 line.
bool WriteFiftyMegabyteMessage(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    std::mt19937 random(11);
    constexpr size_t kAttachment = 1850000;
    out << "From: Bench <bench@example.org>\r\nTo: reader@example.org\r\n"
           "Subject: fifty megabytes\r\nDate: Mon, 01 Jan 2024 10:00:00 +0000\r\n"
           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"=_fifty\"\r\n\r\n"
           "--=_fifty\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nTwenty files.\r\n";
    std::string raw(kAttachment, '\0');
    for (int i = 0; i < 20; ++i)
    {
        for (char& c : raw)
            c = char(random());
        out << "--=_fifty\r\nContent-Type: application/octet-stream\r\n"
               "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
               "filename=\"file"
            << i << ".bin\"\r\n\r\n"
            << Base64Encode(raw, i == 19 ? 0 : 76) << (i == 19 ? "\r\n" : "");
    }
    out << "--=_fifty--\r\n";
    return bool(out);
}

// One run of a program to its end, its output dropped: wall seconds and
// peak resident bytes; false when it could not run or failed.
bool RunMeasured(const std::vector<std::string>& argv, double& seconds, uint64_t& peakBytes)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return false;
    seconds = SecondsSince(start);
    peakBytes = uint64_t(usage.ru_maxrss) * 1024;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RunMimeBench(const std::vector<std::string>& args)
{
    int rounds = 3;
    std::string work;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, std::atoi(args[++i].c_str()));
        else if (args[i] != "--bench")
            work = args[i];
    }
    TempTree tmp;
    const std::string folder = work.empty() ? tmp.Root() : work;
    const std::string path = folder + "/fifty.eml";
    if (!std::ifstream(path) && !WriteFiftyMegabyteMessage(path))
    {
        std::fprintf(stderr, "mime --bench: cannot write %s\n", path.c_str());
        return 1;
    }
    static const char* const kPeer = R"(
import email, sys
from email import policy
with open(sys.argv[1], 'rb') as f:
    msg = email.message_from_binary_file(f, policy=policy.default)
body = msg.get_body(preferencelist=('html', 'plain'))
print(body.get_content() if body is not None else '')
for part in msg.iter_attachments():
    print(part.get_filename(), len(part.get_payload(decode=True) or b''))
)";
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 1;
    const std::vector<std::string> ours = {std::string(self, size_t(length)), "mime", path};
    const std::vector<std::string> peer = {"/usr/bin/python3", "-c", kPeer, path};
    std::vector<double> ourTimes, peerTimes, ourPeaks, peerPeaks;
    for (int round = 0; round < rounds; ++round)
        for (int side = 0; side < 2; ++side)
        {
            // Sides take turns going first, so neither always reads a warm cache.
            const bool oursNow = (side == 0) == (round % 2 == 0);
            double seconds = 0;
            uint64_t peak = 0;
            if (!RunMeasured(oursNow ? ours : peer, seconds, peak))
            {
                std::fprintf(stderr, "mime --bench: %s failed\n", oursNow ? "the reader" : "python");
                return 1;
            }
            (oursNow ? ourTimes : peerTimes).push_back(seconds);
            (oursNow ? ourPeaks : peerPeaks).push_back(double(peak) / (1 << 20));
        }
    double ourBest, ourMedian, peerBest, peerMedian, ourPeak, ourPeakMedian, peerPeak,
        peerPeakMedian;
    BestAndMedian(ourTimes, ourBest, ourMedian);
    BestAndMedian(peerTimes, peerBest, peerMedian);
    BestAndMedian(ourPeaks, ourPeak, ourPeakMedian);
    BestAndMedian(peerPeaks, peerPeak, peerPeakMedian);
    std::printf("mime --bench: %s (%.1f MB, 20 attachments), %d rounds\n"
                "varkel reader  best %.3f s median %.3f s  peak %.1f MiB\n"
                "python email   best %.3f s median %.3f s  peak %.1f MiB\n"
                "python/varkel  time best %.2fx median %.2fx  peak %.2fx\n",
                path.c_str(), double(std::filesystem::file_size(path)) / 1e6, rounds, ourBest, ourMedian,
                ourPeak, peerBest, peerMedian, peerPeak, peerBest / ourBest,
                peerMedian / ourMedian, peerPeak / ourPeak);
    return 0;
}

// Reads the message and every attachment: the decoded bytes in all.
uint64_t ReadEverything(const std::string& path)
{
    MimeMessage mime;
    mime.Load(Utf8ToWide(path));
    uint64_t bytes = mime.m_strBodyText.size() * 2;
    if (!mime.GetMessage())
        return 0;
    std::string content, type;
    for (size_t i = 0; i < mime.m_vecAttachmentNames.size(); ++i)
        if (mime.GetMessage()->ExtractAttachment(i, content, type))
            bytes += content.size();
    return bytes;
}
} // namespace

int RunMime(const std::vector<std::string>& args)
{
    if (std::find(args.begin(), args.end(), "--bench") != args.end())
        return RunMimeBench(args);
    std::string file, extract;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--extract" && i + 1 < args.size())
            extract = args[++i];
        else if (file.empty())
            file = args[i];
        else
            file.clear();
    }
    if (file.empty())
    {
        std::fprintf(stderr, "usage: varkel-bench mime FILE [--extract NAME]\n");
        return 2;
    }
    MimeMessage mime;
    mime.Load(Utf8ToWide(file));
    EmailMessage* message = mime.GetMessage();
    if (!message)
    {
        std::fprintf(stderr, "mime: %s could not be read as a message\n", file.c_str());
        return 1;
    }
    if (!extract.empty())
    {
        std::string content, type;
        if (!message->ExtractAttachment(Utf8ToWide(extract), content, type))
        {
            std::fprintf(stderr, "mime: no attachment \"%s\"\n", extract.c_str());
            return 1;
        }
        std::fwrite(content.data(), 1, content.size(), stdout);
        return 0;
    }
    std::printf("Message-Id: %s\nFrom: %s\n", Line(mime.m_strMessageId).c_str(),
                Line(mime.m_strFrom).c_str());
    for (const auto& [name, list] : {std::pair{"To", &mime.m_vecTo}, std::pair{"Cc", &mime.m_vecCc},
                                     std::pair{"Bcc", &mime.m_vecBcc}})
        for (const WString& address : *list)
            std::printf("%s: %s\n", name, Line(address).c_str());
    char date[64] = "";
    const std::time_t when = std::time_t(mime.m_nDate);
    std::tm tm{};
    if (mime.m_nDate && gmtime_r(&when, &tm))
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &tm);
    std::printf("Subject: %s\nDate: %s (%lld)\nPriority: %d\n", Line(mime.m_strSubject).c_str(), date,
                static_cast<long long>(mime.m_nDate), mime.m_nPriority);
    std::printf("Body-Type: %s\nCharset: %s\nTransfer-Encoding: %s\n",
                mime.m_strBodyContentType.c_str(), mime.m_strCharset.c_str(),
                mime.m_strTransferEncoding.c_str());
    for (size_t i = 0; i < mime.m_vecAttachmentNames.size(); ++i)
    {
        std::string content, type;
        message->ExtractAttachment(i, content, type);
        std::printf("Attachment: %s (%zu bytes%s%s)\n", Line(mime.m_vecAttachmentNames[i]).c_str(),
                    content.size(), type.empty() ? "" : ", ", type.c_str());
    }
    std::printf("\n%s", Line(mime.m_strBodyText).c_str());
    return 0;
}

int RunMimeThroughput(const std::vector<std::string>& args)
{
    int rounds = 3;
    std::string work;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, std::atoi(args[++i].c_str()));
        else
            work = args[i];
    }
    SetAnsiCodePage(1252);
    TempTree tmp;
    const std::string folder = work.empty() ? tmp.Root() : work;
    const std::string path = folder + "/throughput.eml";
    if (!std::ifstream(path) && !WriteBigMessage(path))
    {
        std::fprintf(stderr, "mime-throughput: cannot write %s\n", path.c_str());
        return 1;
    }
    static const char* const kPeer = R"(
import email, sys, time
start = time.perf_counter()
with open(sys.argv[1], 'rb') as f:
    msg = email.message_from_binary_file(f)
total = 0
for part in msg.walk():
    if not part.is_multipart():
        total += len(part.get_payload(decode=True) or b'')
        part.get_filename()
print('%.6f %d' % (time.perf_counter() - start, total))
)";
    std::vector<double> ours, peer;
    uint64_t ourBytes = 0;
    for (int round = 0; round < rounds; ++round)
    {
        for (int side = 0; side < 2; ++side)
        {
            if ((side == 0) == (round % 2 == 0))
            {
                const auto start = std::chrono::steady_clock::now();
                ourBytes = ReadEverything(path);
                ours.push_back(SecondsSince(start));
            }
            else
            {
                std::string out;
                if (RunCommand({"/usr/bin/python3", "-c", kPeer, path}, &out) != 0)
                {
                    std::fprintf(stderr, "mime-throughput: the Python peer failed\n");
                    return 1;
                }
                peer.push_back(std::atof(out.c_str()));
            }
        }
    }
    double ourBest, ourMedian, peerBest, peerMedian;
    BestAndMedian(ours, ourBest, ourMedian);
    BestAndMedian(peer, peerBest, peerMedian);
    std::printf("mime-throughput: %.1f MB, %llu bytes decoded; varkel best %.3f s median %.3f s | "
                "python email best %.3f s median %.3f s | speed-up best %.2fx median %.2fx | "
                "varkel/python time best %.3fx median %.3fx\n",
                double(std::filesystem::file_size(path)) / 1e6,
                static_cast<unsigned long long>(ourBytes), ourBest, ourMedian, peerBest, peerMedian,
                peerBest / ourBest, peerMedian / ourMedian, ourBest / peerBest,
                ourMedian / peerMedian);
    return 0;
}
