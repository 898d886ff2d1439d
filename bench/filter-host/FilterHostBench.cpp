// filter_host_bench: the text of PDF files three ways in one run, each file
// once per way and round, the ways taking turns at going first: the PDF
// filter in this process, the same filter through the filter host (as the
// program runs it), and pdftotext, started once per file as a user would
// run it. Prints each way's best and median time, the host's ratio to the
// other two, and whether the host's text equals the in-process text.
//
//   filter_host_bench [--rounds N] FILE.pdf...
#include "kestrin/core/QuietProcessor.h"
#include "kestrin/streams/DataStreamPlain.h"
#include "platform/Utf8.h"
#include "sources/filters/GuardedFilters.h"
#include "sources/filters/host/FilterPdf.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
// Keeps a checksum and a count of the text it is given.
class SumProcessor final : public QuietProcessor
{
public:
    bool NeedsContent() override { return true; }
    bool ProcessData(BYTE* bytes, uint32_t length) override
    {
        for (uint32_t i = 0; i < length; ++i)
            m_nSum = m_nSum * 1099511628211ull ^ bytes[i];
        m_nBytes += length;
        return true;
    }

    uint64_t m_nSum = 14695981039346656037ull;
    uint64_t m_nBytes = 0;
};

// What a run of the files gave.
struct Text
{
    uint64_t sum = 0;
    uint64_t bytes = 0;
};

// Every file through the filter; the sum of all the text.
Text Filter(FilterI& filter, const std::vector<std::string>& files)
{
    SumProcessor processor;
    for (const std::string& file : files)
    {
        DataStreamPlain stream;
        stream.SetFullName(Utf8ToWide(file));
        stream.SetName(Utf8ToWide(file.substr(file.rfind('/') + 1)));
        filter.Process(&processor, &stream);
    }
    return {processor.m_nSum, processor.m_nBytes};
}

void PdfToText(const std::vector<std::string>& files)
{
    for (const std::string& file : files)
    {
        const char* argv[] = {"pdftotext", "-q", file.c_str(), "/dev/null", nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "pdftotext", nullptr, nullptr, const_cast<char**>(argv), environ) ==
            0)
        {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
}

double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    std::vector<std::string> files;
    constexpr char kUsage[] = "usage: filter_host_bench [--rounds N] FILE.pdf...\n";
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            files.push_back(argv[i]);
    }
    if (files.empty())
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    FilterPdf own(false);
    std::unique_ptr<FilterI> guarded(GetDocumentFilter(u"Pdf Filter")->Clone());
    // The host starts on first use: that start is not part of a round.
    Filter(*guarded, {files[0]});
    Text ownText, hostText;
    const char* names[] = {"in process", "filter host", "pdftotext"};
    std::vector<double> times[3];
    for (int round = 0; round < rounds; ++round)
        for (int turn = 0; turn < 3; ++turn)
        {
            const int way = (turn + round) % 3;
            if (way == 0)
                times[0].push_back(Seconds([&] { ownText = Filter(own, files); }));
            else if (way == 1)
                times[1].push_back(Seconds([&] { hostText = Filter(*guarded, files); }));
            else
                times[2].push_back(Seconds([&] { PdfToText(files); }));
        }
    std::printf("%zu files, %d rounds; text %llu bytes, host's text %s the in-process text\n",
                files.size(), rounds, static_cast<unsigned long long>(ownText.bytes),
                ownText.sum == hostText.sum && ownText.bytes == hostText.bytes
                    ? "equals"
                    : "DIFFERS FROM");
    for (int way = 0; way < 3; ++way)
        std::printf("%-12s best %8.3f s  median %8.3f s  (%.2f ms a file)\n", names[way],
                    *std::min_element(times[way].begin(), times[way].end()), Median(times[way]),
                    1000 * Median(times[way]) / double(files.size()));
    std::printf("filter host / in process: best %.3f  median %.3f\n",
                *std::min_element(times[1].begin(), times[1].end()) /
                    *std::min_element(times[0].begin(), times[0].end()),
                Median(times[1]) / Median(times[0]));
    std::printf("filter host / pdftotext:  best %.3f  median %.3f\n",
                *std::min_element(times[1].begin(), times[1].end()) /
                    *std::min_element(times[2].begin(), times[2].end()),
                Median(times[1]) / Median(times[2]));
    return 0;
}
