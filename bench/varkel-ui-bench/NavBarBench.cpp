// varkel-ui-bench navbar [--rounds R]: a path of 500 components given to
// the breadcrumb bar, cut, laid out and painted, against a plain QLabel
// painting the same text; then 100 folder tabs rebuilt into the navigation
// bar's strip, against a QTabBar given the same 100 titles. Medians in ms
// and the ratios (the figures) from the same run.
#include "bench/varkel-ui-bench/Commands.h"

#include "filemanager/panel/TopNavigationWnd.h"
#include "filemanager/panes/ui/CrumbBarWnd.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTabBar>

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
double NavBarMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

template <class F>
double TimeMs(F&& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}
}  // namespace

int RunNavBar(const std::vector<std::string>& args)
{
    int rounds = 15;
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--rounds")
            rounds = std::max(1, std::atoi(args[i + 1].c_str()));

    QString path;
    for (int i = 0; i < 500; ++i)
        path += QStringLiteral("/folder%1").arg(i);

    CQBCrumbBar bar;
    bar.Model().flags = crumbs::NavigationBarFlags;
    bar.Model().markerText = u"../";
    bar.Model().margin = 4;
    bar.SetGradient(QColor(200, 200, 200), QColor(100, 100, 100));
    bar.resize(800, bar.GetBarHeight());
    QLabel label;
    label.resize(800, bar.GetBarHeight());

    std::vector<double> crumbs, plain;
    for (int r = 0; r < rounds; ++r)
    {
        bar.SetPath(QString());
        crumbs.push_back(TimeMs([&] {
            bar.SetPath(path);
            bar.grab();
        }));
        label.clear();
        plain.push_back(TimeMs([&] {
            label.setText(path);
            label.grab();
        }));
    }

    std::map<int, FolderTab> tabs;
    for (int i = 0; i < 100; ++i)
        tabs.emplace(i + 1, FolderTab(QStringLiteral("tab%1").arg(i).toStdU16String(), u"/"));
    CTopNavigationWnd nav;
    nav.getTabs = [&] { return &tabs; };
    nav.resize(800, 80);
    QTabBar peer;
    std::vector<double> rebuild, tabBar;
    for (int r = 0; r < rounds; ++r)
    {
        nav.RebuildTabs(1);
        rebuild.push_back(TimeMs([&] { nav.RebuildTabs(50); }));
        while (peer.count())
            peer.removeTab(0);
        tabBar.push_back(TimeMs([&] {
            for (const auto& [key, tab] : tabs)
                peer.addTab(QString::fromStdU16String(tab.m_strTitle));
        }));
    }
    const double c = NavBarMedian(crumbs), p = NavBarMedian(plain), t = NavBarMedian(rebuild), q = NavBarMedian(tabBar);
    std::printf("navbar crumbs 500 parts set+painted: %.3f ms, QLabel same text: %.3f ms, ratio %.2f\n",
                c, p, p > 0 ? c / p : 0);
    std::printf("navbar 100 tabs rebuilt: %.3f ms, QTabBar 100 addTab: %.3f ms, ratio %.2f\n", t, q,
                q > 0 ? t / q : 0);
    return 0;
}
