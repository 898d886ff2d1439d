// list: the owner-data list over a synthetic model of a million rows
// (three columns of texts made from the row number). There is no peer tool;
// the figures are measured against the list's own goals: first paint, a
// thousand Page Down presses, inverting a selection of half a million
// blocks, a type-ahead letter that matches no row, painting a screen of rows
// under half a million blocks, and the resident memory the list adds beyond
// the model.
#include "bench/varkel-ui-bench/Commands.h"
#include "filemanager/lists/ui/ListCtrl4Base.h"
#include "jobs/model/DataDisplay4Base.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int ListArg(const std::vector<std::string>& args, const char* name, int fallback)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name)
            return std::atoi(args[i + 1].c_str());
    return fallback;
}

// The thread's CPU time in milliseconds: on a loaded machine the wall
// clock also counts the waits for a core.
double CpuMillis()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Resident set size in bytes.
long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096L;
}

constexpr int32_t kName = 304, kExt = 157, kSize = 305;

// Texts made on demand: the model holds only its index order, as a real
// one holds only positions into its result set.
class SyntheticModel : public CDataDisplay4Base
{
public:
    explicit SyntheticModel(uint32_t count) : CDataDisplay4Base({}, {})
    {
        uint32_t n = count;
        InitIndexOrder(n);
        SetRowCount(count);
    }
    bool hasResults() const override { return true; }
    WString GetCellText(uint32_t position, int32_t column) override
    {
        const std::string number = std::to_string(position);
        WString text(number.begin(), number.end());
        if (column == kName)
            return u"file" + text + u".txt";
        if (column == kExt)
            return u"txt";
        return text;
    }
};

void Report(const char* what, double value, const char* unit, double goal, double cpu = -1)
{
    std::printf("%-44s %10.3f %-3s goal < %-7g %5.0f%% of goal", what, value, unit, goal,
                100.0 * value / goal);
    if (cpu >= 0)
        std::printf("  (cpu %.3f %s)", cpu, unit);
    std::printf("\n");
}

void SendKey(QWidget* w, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}
} // namespace

int RunList(const std::vector<std::string>& args)
{
    const uint32_t rows = uint32_t(ListArg(args, "--rows", 1000000));
    const int presses = ListArg(args, "--presses", 1000);
    const int paints = ListArg(args, "--paints", 50);

    SyntheticModel model(rows);
    SyntheticModel few(100);

    // The memory a shown list costs whatever its rows (Qt's style, fonts,
    // backing store) is counted before: a list over a hundred rows, shown
    // and painted, is the baseline.
    auto* list = new CListCtrl4Base;
    list->SetColumns({kName, kExt, kSize}, {200, 60, 100});
    list->resize(800, 600);
    list->SetResultDisplayStructure(&few, true);
    list->show();
    QImage screen(list->size(), QImage::Format_RGB32);
    list->render(&screen);
    QApplication::processEvents();
    list->SetResultDisplayStructure(nullptr, true);
    QApplication::processEvents();
    // The bench's own picture of the viewport is made (and its pages
    // touched) before the baseline too.
    QAbstractItemView* view = list->GetView();
    QImage viewport(view->viewport()->size(), QImage::Format_RGB32);
    viewport.fill(Qt::white);
    const long residentBefore = ResidentBytes();

    // First paint: binding the model and drawing the first screen.
    double c = CpuMillis();
    const auto t0 = Clock::now();
    list->SetResultDisplayStructure(&model, true);
    list->render(&screen);
    const double firstPaint = Millis(Clock::now() - t0);
    const double firstPaintCpu = CpuMillis() - c;
    QApplication::processEvents();
    list->GetView()->setFocus();

    // Page Down through the rows, each press handled and the screen drawn.
    c = CpuMillis();
    const auto t1 = Clock::now();
    for (int i = 0; i < presses; ++i)
    {
        SendKey(view, Qt::Key_PageDown);
        view->viewport()->render(&viewport);
    }
    const double pageDown = Millis(Clock::now() - t1) / presses;
    const double pageDownCpu = (CpuMillis() - c) / presses;
    const int32_t reached = list->GetFocusedItem();
    QApplication::processEvents();
    const double growth = double(ResidentBytes() - residentBefore) / (1024.0 * 1024.0);

    // Every other row selected: half a million blocks.
    SelectedBlocks alternating;
    alternating.reserve(rows / 2);
    for (uint32_t row = 0; row < rows; row += 2)
        alternating.push_back({row, row + 1});
    list->SetSelectedBlocks(alternating);
    // The first invert writes a fresh vector of half a million blocks (its
    // pages are touched for the first time); later ones reuse freed memory.
    c = CpuMillis();
    const auto t2 = Clock::now();
    list->InvertSelection();
    const double invert = Millis(Clock::now() - t2);
    const double invertCpu = CpuMillis() - c;
    const size_t blocks = list->GetSelectedBlocks().size();
    constexpr int kInverts = 20;
    c = CpuMillis();
    const auto t2b = Clock::now();
    for (int i = 0; i < kInverts; ++i)
        list->InvertSelection();
    const double invertWarm = Millis(Clock::now() - t2b) / kInverts;
    const double invertWarmCpu = (CpuMillis() - c) / kInverts;

    // Painting a screen under those blocks.
    c = CpuMillis();
    const auto t3 = Clock::now();
    for (int i = 0; i < paints; ++i)
        view->viewport()->render(&viewport);
    const double paint = Millis(Clock::now() - t3) / paints;
    const double paintCpu = (CpuMillis() - c) / paints;

    // A letter no row starts with: both passes over every row.
    list->SetFocusedItem(int32_t(rows / 2));
    c = CpuMillis();
    const auto t4 = Clock::now();
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    QApplication::sendEvent(view, &letter);
    const double typeAhead = Millis(Clock::now() - t4);
    const double typeAheadCpu = CpuMillis() - c;

    std::printf("list: %u rows, %d Page Down presses (focus reached row %d), "
                "%zu blocks after the invert\n",
                rows, presses, reached, blocks);
    Report("first paint", firstPaint, "ms", 200, firstPaintCpu);
    Report("Page Down (each, with its repaint)", pageDown, "ms", 5, pageDownCpu);
    Report("invert of an alternating selection (first)", invert, "ms", 50, invertCpu);
    Report("invert, each of 20 more", invertWarm, "ms", 50, invertWarmCpu);
    Report("type-ahead miss over all rows", typeAhead, "ms", 150, typeAheadCpu);
    Report("painting a screen under those blocks", paint, "ms", 16, paintCpu);
    Report("resident memory of the list for the rows", growth, "MB", 8);
    delete list;
    return 0;
}
