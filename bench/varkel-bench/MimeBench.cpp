// varkel-bench mime FILE [--extract NAME]: what the mail reader finds in an
// .eml file (header fields, body, attachments with their sizes), or with
// --extract the bytes of one attachment on standard output. Exit status 0
// when the file was read, 1 when not (or no such attachment), 2 for a wrong
// command line.
//
// varkel-bench mime-throughput [--rounds N] [WORK_DIR]: a message of about
// 100 MB (a 70 MB base64 attachment and 5,000 small parts) read whole with
// every attachment extracted, against Python's e-mail package
// (message_from_binary_file, get_payload(decode=True) of every part) in the
// same run; prints the best and median seconds of each and the ratio.
#include "base/AnsiCodePage.h"
#include "bench/varkel-bench/BenchStats.h"
#include "bench/varkel-bench/Commands.h"
#include "email/MimeMessage.h"
#include "platform/Utf8.h"
#include "tests/support/Command.h"
#include "tests/support/TempTree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>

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
           "Subject: throughput\r\nDate: Mon, 01 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"=_bench_boundary\"\r\n\r\n"
           "--=_bench_boundary\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
           "The body of the throughput message.\r\n";
    for (int i = 0; i < 5000; ++i)
    {
        char name[64];
        std::snprintf(name, sizeof name, "small%04d.%s", i, i % 2 ? "bin" : "txt");
        out << "--=_bench_boundary\r\n";
        if (i % 2)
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

// Reads the message and every attachment: the decoded bytes in all.
uint64_t ReadEverything(const std::string& path)
{
    MimeMessage mime;
    mime.Load(Utf8ToWide(path));
    uint64_t bytes = mime.m_strBodyText.size() * 2;
    if (!mime.GetMessage())
        return 0;
    std::string content, type;
    for (const WString& name : mime.m_vecAttachmentNames)
        if (mime.GetMessage()->ExtractAttachment(name, content, type))
            bytes += content.size();
    return bytes;
}
} // namespace

int RunMime(const std::vector<std::string>& args)
{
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
    for (const WString& name : mime.m_vecAttachmentNames)
    {
        std::string content, type;
        message->ExtractAttachment(name, content, type);
        std::printf("Attachment: %s (%zu bytes%s%s)\n", Line(name).c_str(), content.size(),
                    type.empty() ? "" : ", ", type.c_str());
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
    std::printf("mime-throughput: %llu bytes decoded; varkel best %.3f s median %.3f s | "
                "python email best %.3f s median %.3f s | speed-up best %.2fx median %.2fx\n",
                static_cast<unsigned long long>(ourBytes), ourBest, ourMedian, peerBest,
                peerMedian, peerBest / ourBest, peerMedian / ourMedian);
    return 0;
}
