// The text control's drawing, offscreen: a full repaint of a 1920 x 1080
// page of 200-character lines with highlight terms, with the layout cache
// on and off; a one-line scroll and repaint through a 1 GiB file; and the
// open of a 2 GiB file up to its first paint.
//
// The files are made on first use in $TMPDIR (default /tmp): the 1 GiB one
// of real lines, the 2 GiB one sparse after its first 4 MiB of lines.
#include "viewers/textview/ui/TextView.h"

#include <QApplication>
#include <QFontDatabase>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

std::string PageLine(uint64_t n)
{
    char head[32];
    std::snprintf(head, sizeof head, "%010llu ", static_cast<unsigned long long>(n));
    std::string line = head;
    static const char* const words[] = {"alpha", "needle", "gamma", "delta", "search", "omega"};
    for (int w = 0; line.size() < 198; ++w)
        line += std::string(words[(n + w) % 6]) + " ";
    line.resize(198);
    return line + "\r\n";
}

// Lines up to `filled` bytes, then (for a larger size) a hole to `size`.
std::string MakeFile(const char* name, uint64_t filled, uint64_t size)
{
    const std::string path = TempPath(name);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && uint64_t(st.st_size) == size)
        return path;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string chunk;
    uint64_t written = 0, line = 0;
    while (fd >= 0 && written < filled)
    {
        chunk.clear();
        while (chunk.size() < (1u << 20))
            chunk += PageLine(line++);
        written += uint64_t(::write(fd, chunk.data(), chunk.size()));
    }
    if (fd >= 0)
    {
        (void)!::ftruncate(fd, off_t(size));
        ::close(fd);
    }
    return path;
}

struct Page
{
    Page()
    {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        view.SendMessage(WM_SETFONT, WPARAM(&font));
        view.resize(1920, 1080);
        view.show();
        QApplication::processEvents();
    }
    QFont font;
    TextView view;
};

void BM_Repaint(benchmark::State& state)
{
    Page page;
    std::string text;
    for (uint64_t i = 0; i < 2000; ++i)
        text += PageLine(i);
    page.view.SendMessage(WM_USER + 28, text.size(), LPARAM(text.data()));
    std::vector<WString> terms = {u"needle", u"search"};
    page.view.SendMessage(TVM_SETTERMS, 0, LPARAM(&terms));
    page.view.SendMessage(TVM_SETOPTIONS, 0x1A, 0x1A);
    page.view.SetLayoutCacheEnabled(state.range(0) != 0);
    page.view.viewport()->repaint();
    for (auto _ : state)
        page.view.viewport()->repaint();
    state.SetLabel(state.range(0) ? "cache on" : "cache off");
}
BENCHMARK(BM_Repaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ScrollOneLine1GiB(benchmark::State& state)
{
    const std::string path = MakeFile("varkel-textview-1g.txt", 1ull << 30, 1ull << 30);
    Page page;
    const WString wide(path.begin(), path.end());
    page.view.SendMessage(TVM_OPEN, 1, LPARAM(wide.c_str()));
    page.view.SendMessage(TVM_SETOPTIONS, 0x02, 0x02);
    page.view.viewport()->repaint();
    for (auto _ : state)
    {
        if (page.view.GetFirstVisibleLine() >= page.view.GetMaxFirstLine())
            page.view.ScrollTo(0, 0);
        // Only what the scroll uncovers is painted.
        page.view.ScrollBy(0, 1);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ScrollOneLine1GiB)->Unit(benchmark::kMillisecond);

void BM_OpenToFirstPaint2GiB(benchmark::State& state)
{
    const std::string path = MakeFile("varkel-textview-2g.txt", 4u << 20, 2ull << 30);
    Page page;
    const WString wide(path.begin(), path.end());
    for (auto _ : state)
    {
        page.view.SendMessage(TVM_OPEN, 1, LPARAM(wide.c_str()));
        page.view.viewport()->repaint();
        state.PauseTiming();
        page.view.SendMessage(TVM_CLOSE);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToFirstPaint2GiB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
