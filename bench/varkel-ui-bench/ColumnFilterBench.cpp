// varkel-ui-bench columnfilter [--rounds R]: the column filter dialog over a
// grouped, excluding, case-sensitive text and a full mask history, from its
// constructor to its first paint, offscreen (goal: under 100 ms). No other
// program has this dialog: the figures stand alone (median and slowest).
#include "app/core/ProgramOptions.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "jobs/find/ui/ColumnFilterDlg.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double ColumnFilterFirstPaint()
{
    const auto start = Clock::now();
    CColumnFilterDlg dialog;
    dialog.m_strFilter = u"/${5}/!/-abc*";
    dialog.show();
    QApplication::processEvents();
    dialog.repaint();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    dialog.hide();
    return ms;
}
} // namespace

int RunColumnFilter(const std::vector<std::string>& args)
{
    int rounds = 20;
    if (args.size() == 2 && args[0] == "--rounds")
        rounds = std::max(1, std::atoi(args[1].c_str()));
    else if (!args.empty())
    {
        std::fprintf(stderr, "usage: varkel-ui-bench columnfilter [--rounds R]\n");
        return 2;
    }
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.m_vecMaskHistory.clear();
    for (int i = 0; i < 10; ++i)
    {
        WString mask = u"/@^name";
        mask.push_back(WChar(u'0' + i));
        mask.append(u".*$");
        options.m_vecMaskHistory.push_back(mask);
    }
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(ColumnFilterFirstPaint());
    std::sort(times.begin(), times.end());
    std::printf("column filter dialog to first paint: median %.1f ms, slowest %.1f ms (%d rounds)\n",
                times[times.size() / 2], times.back(), rounds);
    return 0;
}
