// varkel-bench edit [--typing N] [--burst N] [--replaces N] [--rounds N] FILE
//
// The text editor's byte store over FILE:
//   typing    N single characters at the end, then N more at random places
//             in bursts of --burst characters (a user types words, not
//             letters, at a place): time, undo events, spans, peak memory;
//   replaces  N replaces at increasing positions spread over the file, the
//             time of each tenth of them (alike when the cost is linear);
//   save      FILE edited in three places, saved beside it, against `cp` of
//             FILE on the same file system (and `cp` followed by a sync of
//             its copy, since a save flushes), --rounds times each: the
//             best and the median.
// The copies are made next to FILE and removed. Results go to standard
// output.
#include "base/ErrorPrompt.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "platform/Utf8.h"
#include "viewers/textview/EditSequence.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

double EditSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peak resident memory since the last reset, in MiB (the kernel's
// high-water mark, reset through clear_refs).
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

bool RunTool(std::vector<std::string> argv)
{
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Report(const char* what, EditSequence& seq, double seconds)
{
    std::printf("%-22s %8.3f s  %8zu events  %8zu spans  %5zu buffers  peak %7.1f MiB\n", what,
                seconds, seq.GetUndoCount(), seq.GetSpanCount(), seq.GetBufferCount(),
                PeakMemoryMiB());
}

bool Typing(const WString& file, uint64_t count, uint64_t burst)
{
    EditSequence seq;
    ResetPeakMemory();
    if (!seq.OpenFile(file, false))
        return false;
    auto start = Clock::now();
    for (uint64_t i = 0; i < count; ++i)
    {
        const char c = char('a' + i % 26);
        if (!seq.Insert(seq.GetLength(), &c, 1))
            return false;
    }
    Report("typing at the end", seq, EditSince(start));

    EditSequence other;
    ResetPeakMemory();
    if (!other.OpenFile(file, false))
        return false;
    std::mt19937_64 rng(1);
    start = Clock::now();
    for (uint64_t i = 0; i < count; i += burst)
    {
        uint64_t at = rng() % (other.GetLength() + 1);
        for (uint64_t k = 0; k < burst && i + k < count; ++k, ++at)
        {
            const char c = char('a' + k % 26);
            if (!other.Insert(at, &c, 1))
                return false;
        }
    }
    Report("typing at random places", other, EditSince(start));
    return true;
}

bool Replaces(const WString& file, uint64_t count)
{
    EditSequence seq;
    ResetPeakMemory();
    if (!seq.OpenFile(file, false) || count < 10 || seq.GetLength() < 2 * count)
        return false;
    const uint64_t step = seq.GetLength() / count;
    std::vector<double> tenths;
    const auto start = Clock::now();
    auto lap = start;
    for (uint64_t i = 0; i < count; ++i)
    {
        // Every replace makes the document one byte longer; the next
        // position keeps ahead of it.
        if (!seq.Replace(i * step + i, 1, "xy", 2))
            return false;
        if ((i + 1) % (count / 10) == 0 && tenths.size() < 10)
        {
            tenths.push_back(EditSince(lap));
            lap = Clock::now();
        }
    }
    Report("increasing replaces", seq, EditSince(start));
    std::printf("  each tenth (s):");
    for (double t : tenths)
        std::printf(" %.3f", t);
    std::printf("\n");
    return true;
}

// "best median" of the times.
std::string BestMedian(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    char text[64];
    std::snprintf(text, sizeof text, "best %7.3f s  median %7.3f s", times.front(),
                  times[times.size() / 2]);
    return text;
}

bool Saves(const std::string& path, int rounds)
{
    const std::string saved = path + ".varkel-save";
    const std::string copied = path + ".cp";
    std::vector<double> save, cp, cpSync;
    // Every run starts from the page cache and a clean disk.
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> buffer(1 << 20);
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0)
            ;
    }
    for (int round = 0; round < rounds; ++round)
    {
        EditSequence seq;
        if (!seq.OpenFile(Utf8ToWide(path), false))
            return false;
        const uint64_t length = seq.GetLength();
        seq.Insert(length / 4, "first", 5);
        seq.Erase(length / 2, 100);
        seq.Replace(length - 1000, 10, "last", 4);
        RunTool({"sync"});
        auto start = Clock::now();
        if (!seq.Save(Utf8ToWide(saved)))
            return false;
        save.push_back(EditSince(start));
        ::unlink(saved.c_str());

        RunTool({"sync"});
        start = Clock::now();
        if (!RunTool({"cp", path, copied}))
            return false;
        cp.push_back(EditSince(start));
        ::unlink(copied.c_str());

        RunTool({"sync"});
        start = Clock::now();
        if (!RunTool({"cp", path, copied}) || !RunTool({"sync", copied}))
            return false;
        cpSync.push_back(EditSince(start));
        ::unlink(copied.c_str());
    }
    std::sort(save.begin(), save.end());
    std::sort(cp.begin(), cp.end());
    std::sort(cpSync.begin(), cpSync.end());
    const size_t mid = save.size() / 2;
    std::printf("%-22s %s\n", "save, 3 edits", BestMedian(save).c_str());
    std::printf("%-22s %s  (save / cp: best %.2f, median %.2f)\n", "cp", BestMedian(cp).c_str(),
                save[0] / cp[0], save[mid] / cp[mid]);
    std::printf("%-22s %s  (save / cp+sync: best %.2f, median %.2f)\n", "cp + sync of the copy",
                BestMedian(cpSync).c_str(), save[0] / cpSync[0], save[mid] / cpSync[mid]);
    return true;
}

int EditUsage()
{
    std::fprintf(stderr, "usage: varkel-bench edit [--typing N] [--burst N] [--replaces N] "
                         "[--rounds N] FILE\n");
    return 2;
}
} // namespace

int RunEdit(const std::vector<std::string>& args)
{
    uint64_t typing = 1000000;
    uint64_t burst = 64;
    uint64_t replaces = 100000;
    int rounds = 5;
    std::string file;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const bool value = i + 1 < args.size();
        if (args[i] == "--typing" && value)
            typing = std::strtoull(args[++i].c_str(), nullptr, 10);
        else if (args[i] == "--burst" && value)
            burst = std::max<uint64_t>(1, std::strtoull(args[++i].c_str(), nullptr, 10));
        else if (args[i] == "--replaces" && value)
            replaces = std::strtoull(args[++i].c_str(), nullptr, 10);
        else if (args[i] == "--rounds" && value)
            rounds = std::max(0, std::atoi(args[++i].c_str()));
        else if (file.empty())
            file = args[i];
        else
            return EditUsage();
    }
    if (file.empty())
        return EditUsage();
    // A bench has nobody to answer a box: the failures end the run, each
    // said with its reason.
    PrintingErrorPrompt prompt;
    ScopedErrorPrompt installed(&prompt);
    const WString path = Utf8ToWide(file);
    if ((typing > 0 && !Typing(path, typing, burst)) ||
        (replaces > 0 && !Replaces(path, replaces)) || (rounds > 0 && !Saves(file, rounds)))
    {
        std::fprintf(stderr, "varkel-bench edit: %s could not be edited or saved\n", file.c_str());
        return 1;
    }
    return 0;
}
