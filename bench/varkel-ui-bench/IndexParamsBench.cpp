// varkel-ui-bench indexparams [--rounds R]: "New Index Parameters",
// offscreen, over the whole extension table as start-up sets it up (every
// extension a row of "Filter for Types", each with its picture from the
// file-icon cache). No other program has this dialog, so the figures stand
// alone: the dialog from its constructor to its first paint, and a switch
// to each of its pages to that page painted. Prints the best round of each
// and the slowest page switch of the best round.
#include "app/core/ProgramOptions.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/setup/ui/IndexParamsConfDlg.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "mainframe/config/KestrinConfig.h"

#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
using Clock = std::chrono::steady_clock;

double IndexParamsSeconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Round
{
    double firstPaint = 0;
    double slowestSwitch = 0;
    double switchTotal = 0;
    int switches = 0;
};

Round MeasureRound(CProgramOptions& options)
{
    Round round;
    const auto start = Clock::now();
    CIndexParamsConfDlg dialog;
    dialog.SetOptions(&options);
    dialog.show();
    QApplication::processEvents();
    dialog.repaint();
    round.firstPaint = IndexParamsSeconds(start);

    // Every page the tree holds, in its order, as a user clicks them.
    CPropertyTree* tree = dialog.GetPageTree();
    std::vector<QTreeWidgetItem*> pages;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* root = tree->topLevelItem(i);
        for (int c = 0; c < root->childCount(); ++c)
            pages.push_back(root->child(c));
    }
    for (int pass = 0; pass < 2; ++pass)
        for (QTreeWidgetItem* page : pages)
        {
            const auto switchStart = Clock::now();
            tree->setCurrentItem(page);
            QApplication::processEvents();
            dialog.repaint();
            const double seconds = IndexParamsSeconds(switchStart);
            round.slowestSwitch = std::max(round.slowestSwitch, seconds);
            round.switchTotal += seconds;
            ++round.switches;
        }
    dialog.hide();
    return round;
}
} // namespace

int RunIndexParams(const std::vector<std::string>& args)
{
    int rounds = 5;
    if (args.size() == 2 && args[0] == "--rounds")
        rounds = std::max(1, std::atoi(args[1].c_str()));

    static KestrinConfig config;
    config.SetPluginFolder(u"/nonexistent/");
    CProgramOptions options;
    options.m_bSearchUseCommonExtFilter = 0;
    config.Initialize(options.m_mapSearchExtFilter);

    Round best;
    best.firstPaint = 1e9;
    for (int r = 0; r < rounds; ++r)
    {
        const Round round = MeasureRound(options);
        if (round.firstPaint < best.firstPaint)
            best.firstPaint = round.firstPaint;
        if (r == 0 || round.slowestSwitch < best.slowestSwitch)
        {
            best.slowestSwitch = round.slowestSwitch;
            best.switchTotal = round.switchTotal;
            best.switches = round.switches;
        }
    }
    std::printf("index parameters dialog (%zu extensions), constructor to first paint: "
                "%8.4f s\n",
                ExtensionsManager::GetInstance().m_mapExtensions.size(), best.firstPaint);
    std::printf("page switch to painted, slowest of %d:              %8.4f ms\n", best.switches,
                best.slowestSwitch * 1000);
    std::printf("page switch to painted, mean:                        %8.4f ms\n",
                best.switches ? best.switchTotal * 1000 / best.switches : 0.0);
    return 0;
}
