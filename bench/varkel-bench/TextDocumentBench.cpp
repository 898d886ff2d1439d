// varkel-bench lines [--wrap N] [--codepage CP] FILE
// varkel-bench find [--case] [--word] [--regex|--wildcards|--hex] [--up] TEXT FILE
// varkel-bench replace [same options] TEXT REPLACEMENT FILE OUT
//
// The text control's document over FILE, without a window:
//   lines    opens FILE as the control does (the first MiB indexed at once,
//            the rest by the background worker) and reads the first
//            screen; prints on standard error the time to the first screen,
//            to the full index, the index's bytes per line and, for
//            comparison on one core, a build of the whole index in the
//            foreground; the line count on standard output;
//   find     repeated finds from the start (with --up from the end), each
//            next one from the previous match's end (start): the character
//            offset of every match start, one per line;
//   replace  replace all, the document saved to OUT; prints the count.
// Timings go to standard error.
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "platform/Utf8.h"
#include "viewers/textview/DocumentSearch.h"
#include "viewers/textview/TextDocument.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double TextDocumentSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU seconds of the whole process, every thread.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds of the calling thread: on a busy machine the time one core
// spends, whatever waits for a core took.
double TextDocumentThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Stands in for the control: waits for the worker's notice.
class BenchWindow : public ITextDocumentWindow
{
public:
    void PostLineIndexFinished() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_finished;
        m_changed.notify_all();
    }
    void PostLineIndexProgress(uint32_t) override {}
    bool WaitFinished(int count, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] { return m_finished >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_finished = 0;
};

// Opens the file as the control does and waits for the whole index.
bool OpenWhole(TextDocument& doc, BenchWindow& window, const std::string& path, bool readOnly,
               double* firstScreen = nullptr, uint32_t codePage = 0,
               double* firstScreenCpu = nullptr)
{
    const auto start = Clock::now();
    const double cpu = TextDocumentThreadSeconds();
    if (!doc.OpenDocumentFile(&window, Utf8ToWide(path), readOnly))
    {
        std::fprintf(stderr, "varkel-bench: cannot open %s\n", path.c_str());
        return false;
    }
    // A Unicode page is chosen as the encoding dialog would, after opening.
    if (codePage != 0 && FormatOfCodePage(codePage) != NCP_ASCII)
        doc.SetCodePage(codePage);
    // The first screen: 60 lines read as the layout reads them.
    std::vector<WChar> buffer(4096);
    for (uint64_t line = 0; line < 60; ++line)
    {
        TextReader reader = doc.MakeLineReader(line);
        reader.Read(buffer.data(), buffer.size());
    }
    if (firstScreen)
        *firstScreen = TextDocumentSince(start);
    if (firstScreenCpu)
        *firstScreenCpu = TextDocumentThreadSeconds() - cpu;
    int notices = 0;
    while (doc.IsLineIndexPartial())
    {
        if (window.WaitFinished(notices + 1, std::chrono::milliseconds(100)))
        {
            ++notices;
            doc.SwapLineIndex();
        }
        else if (!doc.IsLineIndexWorkerRunning() &&
                 !window.WaitFinished(notices + 1, std::chrono::milliseconds(0)))
        {
            std::fprintf(stderr, "varkel-bench: the line index of %s failed\n", path.c_str());
            return false;
        }
    }
    return true;
}

struct SearchOptions
{
    FindReplaceRequest request;
    std::vector<std::string> rest;
};

bool ParseSearch(const std::vector<std::string>& args, size_t operands, SearchOptions& out)
{
    FindReplaceRequest& r = out.request;
    for (const std::string& a : args)
    {
        if (a == "--case")
            r.matchCase = true;
        else if (a == "--word")
            r.wholeWord = true;
        else if (a == "--regex")
            r.patternKind = FIND_REGULAR_EXPRESSION;
        else if (a == "--wildcards")
            r.patternKind = FIND_WILDCARDS;
        else if (a == "--hex")
            r.patternKind = FIND_HEX_DIGITS;
        else if (a == "--up")
            r.searchUp = true;
        else
            out.rest.push_back(a);
    }
    if (out.rest.size() != operands)
        return false;
    r.findText = Utf8ToWide(out.rest[0]);
    r.selectMatch = false;
    return true;
}
} // namespace

int RunLines(const std::vector<std::string>& args)
{
    uint32_t wrap = 0, codePage = 0;
    std::string path;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--wrap" && i + 1 < args.size())
            wrap = uint32_t(std::strtoul(args[++i].c_str(), nullptr, 10));
        else if (args[i] == "--codepage" && i + 1 < args.size())
            codePage = uint32_t(std::strtoul(args[++i].c_str(), nullptr, 10));
        else
            path = args[i];
    }
    if (path.empty())
    {
        std::fprintf(stderr, "usage: varkel-bench lines [--wrap N] [--codepage CP] FILE\n");
        return 2;
    }
    TextDocument doc(true);
    if (wrap > 0)
        doc.SetLineLengthMax(wrap);
    if (codePage != 0 && FormatOfCodePage(codePage) == NCP_ASCII)
        doc.SetCodePage(codePage);
    BenchWindow window;
    double firstScreen = 0, firstScreenCpu = 0;
    const auto start = Clock::now();
    const double processStart = ProcessSeconds();
    const double threadStart = TextDocumentThreadSeconds();
    if (!OpenWhole(doc, window, path, true, &firstScreen, codePage, &firstScreenCpu))
        return 1;
    const double whole = TextDocumentSince(start);
    // The worker runs at the lowest priority: on a busy machine its wall
    // time is mostly waiting for a core, its CPU time is what it costs.
    const double workerCpu = (ProcessSeconds() - processStart) - (TextDocumentThreadSeconds() - threadStart);
    const double megabytes = double(doc.size()) / 1e6;
    const uint64_t lines = doc.LineCount();
    std::fprintf(stderr, "first screen   %9.3f ms   (CPU %.3f ms)\n", firstScreen * 1e3,
                 firstScreenCpu * 1e3);
    std::fprintf(stderr,
                 "full index     %9.3f s   %8.1f MB/s (background worker; its CPU %.3f s, "
                 "%.1f MB/s)\n",
                 whole, megabytes / whole, workerCpu, workerCpu > 0 ? megabytes / workerCpu : 0.0);
    std::fprintf(stderr, "index          %9.2f bytes per line\n",
                 lines ? double(doc.GetLinesInfo()->GetIndexMemoryBytes()) / double(lines) : 0.0);

    // The same index built in the foreground, for the throughput of one core.
    LinesInfo again(&doc.GetSequence());
    again.CopySettings(*doc.GetLinesInfo());
    again.Reset(doc.GetLinesInfo()->GetHeaderSize(), doc.GetFormat());
    const auto build = Clock::now();
    const double cpu = TextDocumentThreadSeconds();
    again.Build();
    const double built = TextDocumentSince(build);
    const double builtCpu = TextDocumentThreadSeconds() - cpu;
    std::fprintf(stderr,
                 "build          %9.3f s   %8.1f MB/s (foreground; CPU %.3f s, %.1f MB/s)\n", built,
                 megabytes / built, builtCpu, megabytes / builtCpu);
    std::printf("%llu\n", static_cast<unsigned long long>(lines));
    return 0;
}

int RunFind(const std::vector<std::string>& args)
{
    SearchOptions options;
    if (!ParseSearch(args, 2, options))
    {
        std::fprintf(stderr, "usage: varkel-bench find [--case] [--word] "
                             "[--regex|--wildcards|--hex] [--up] TEXT FILE\n");
        return 2;
    }
    TextDocument doc(true);
    BenchWindow window;
    if (!OpenWhole(doc, window, options.rest[1], true))
        return 1;
    FindReplaceRequest& request = options.request;
    const bool up = request.searchUp;
    request.startOffset = up ? int64_t(doc.CharCount()) : 0;
    const auto start = Clock::now();
    uint64_t count = 0;
    std::string out;
    for (;;)
    {
        const DocumentSearchResult found = DocumentFind(doc, request, TextSelection());
        if (!found.result)
            break;
        ++count;
        out += std::to_string(found.matchStart);
        out += '\n';
        if (out.size() > (1 << 20))
        {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
        // The next find from the match's end (backward: its start); an empty
        // match moves on by one.
        uint64_t next = up ? found.matchStart : found.matchEnd;
        if (found.matchStart == found.matchEnd)
        {
            if (up && next == 0)
                break;
            next = up ? next - 1 : next + 1;
        }
        request.startOffset = int64_t(next);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fprintf(stderr, "find           %9.3f s   %llu matches\n", TextDocumentSince(start),
                 static_cast<unsigned long long>(count));
    return 0;
}

int RunReplace(const std::vector<std::string>& args)
{
    SearchOptions options;
    if (!ParseSearch(args, 4, options))
    {
        std::fprintf(stderr, "usage: varkel-bench replace [--case] [--word] "
                             "[--regex|--wildcards|--hex] [--up] TEXT REPLACEMENT FILE OUT\n");
        return 2;
    }
    FindReplaceRequest& request = options.request;
    request.replaceText = Utf8ToWide(options.rest[1]);
    TextDocument doc(true);
    BenchWindow window;
    if (!OpenWhole(doc, window, options.rest[2], false))
        return 1;
    TextSelection at;
    at.anchor = at.selectionEnd = at.caret = request.searchUp ? doc.CharCount() : 0;
    request.startOffset = -1;
    auto start = Clock::now();
    const DocumentSearchResult done = DocumentReplaceAll(doc, request, at);
    const double replaced = TextDocumentSince(start);
    start = Clock::now();
    // The save's failure says why, as the editor's box does (the prompt
    // answers as a headless job does: no retry).
    PrintingErrorPrompt prompt;
    ScopedErrorPrompt printed(&prompt);
    if (!doc.GetSequence().Save(Utf8ToWide(options.rest[3])))
    {
        std::fprintf(stderr, "varkel-bench: cannot save %s\n", options.rest[3].c_str());
        return 1;
    }
    std::fprintf(stderr, "replace all    %9.3f s\nsave           %9.3f s\n", replaced,
                 TextDocumentSince(start));
    std::printf("%llu\n", static_cast<unsigned long long>(done.replaced));
    return 0;
}
