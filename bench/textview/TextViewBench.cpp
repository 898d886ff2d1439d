// The text control's drawing, offscreen: a full repaint of a 1920 x 1080
// page of 200-character lines with highlight terms, with the layout cache
// on and off; a one-line scroll and repaint through a 1 GiB file; and the
// open of a 2 GiB file up to its first paint.
//
// And its editing, in the middle of the 1 GiB file opened for editing with
// word wrap on (its lines wrap in the 1200-pixel window): each of 10,000
// keystrokes, from the key event to the finished repaint (a line of 79
// characters, then Enter, which ends an undo step); each Ctrl+Z that takes
// them back; and a 50 MB paste with Shift+Insert, to its repaint. The times
// are measured per event (manual time), one event an iteration; counters
// tell what the document gained (typed_chars, pasted_bytes) and what the
// undos left (chars_left, 0 when every line came back out).
//
// The files are made on first use in $TMPDIR (default /tmp): the 1 GiB one
// of real lines, the 2 GiB one sparse after its first 4 MiB of lines.
#include "viewers/textview/ui/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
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

using Clock = std::chrono::steady_clock;

void WaitForLineIndex(TextView& view)
{
    while (view.GetDocument().IsLineIndexPartial())
    {
        QApplication::processEvents();
        ::usleep(2000);
    }
    QApplication::processEvents();
}

// The 1 GiB file open for editing, wrapped, the caret in its middle; the
// editing benchmarks run one after the other on it.
struct EditPage
{
    EditPage()
    {
        const std::string path = MakeFile("varkel-textview-1g.txt", 1ull << 30, 1ull << 30);
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        view.SendMessage(WM_SETFONT, WPARAM(&font));
        view.resize(1200, 900);
        view.show();
        view.activateWindow();
        view.setFocus();
        const WString wide(path.begin(), path.end());
        if (view.SendMessage(TVM_OPEN, 0, LPARAM(wide.c_str())) != 1)
            std::fprintf(stderr, "textview_bench: cannot open %s\n", path.c_str());
        WaitForLineIndex(view);
        const uint32_t on = 1;
        view.SendMessage(WM_USER + 32, 0, LPARAM(&on));
        WaitForLineIndex(view);
        uint64_t middle = view.GetDocument().size() / 2;
        view.SendMessage(TVM_SETCARET, WPARAM(&middle));
        view.viewport()->repaint();
        size = view.GetDocument().size();
    }
    // One key, pressed and released, and the repaint it asked for.
    double Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = QString())
    {
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(&view, &release);
        QApplication::processEvents();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    QFont font;
    TextView view;
    uint64_t size = 0;
};
std::unique_ptr<EditPage> g_editPage;

EditPage& GetEditPage()
{
    if (!g_editPage)
        g_editPage = std::make_unique<EditPage>();
    return *g_editPage;
}

constexpr int kKeystrokes = 10000;
constexpr int kLineKeys = 80;

void BM_Keystroke1GiBWrapped(benchmark::State& state)
{
    EditPage& page = GetEditPage();
    int n = 0;
    for (auto _ : state)
    {
        const bool enter = ++n % kLineKeys == 0;
        const char c = char('a' + n % 26);
        state.SetIterationTime(
            enter ? page.Key(Qt::Key_Return)
                  : page.Key(Qt::Key_A + n % 26, Qt::NoModifier, QString(QChar(c))));
    }
    state.counters["typed_chars"] = double(page.view.GetDocument().size() - page.size);
}
BENCHMARK(BM_Keystroke1GiBWrapped)
    ->Iterations(kKeystrokes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_UndoTyping1GiBWrapped(benchmark::State& state)
{
    EditPage& page = GetEditPage();
    // One undo step a typed line.
    for (auto _ : state)
        state.SetIterationTime(page.Key(Qt::Key_Z, Qt::ControlModifier));
    state.counters["chars_left"] = double(page.view.GetDocument().size() - page.size);
}
BENCHMARK(BM_UndoTyping1GiBWrapped)
    ->Iterations(kKeystrokes / kLineKeys)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Paste50MB1GiBWrapped(benchmark::State& state)
{
    EditPage& page = GetEditPage();
    std::string text;
    for (uint64_t i = 0; text.size() < 50u * 1000 * 1000; ++i)
        text += PageLine(i);
    text.resize(50u * 1000 * 1000);
    QApplication::clipboard()->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
    const uint64_t before = page.view.GetDocument().size();
    // One paste: a paste after the undo of a 50 MB paste inserts only its
    // first 64 KB, which would not measure the same thing.
    for (auto _ : state)
        state.SetIterationTime(page.Key(Qt::Key_Insert, Qt::ShiftModifier));
    state.counters["pasted_bytes"] = double(page.view.GetDocument().size() - before);
}
BENCHMARK(BM_Paste50MB1GiBWrapped)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    g_editPage.reset();
    return 0;
}
