// varkel-ui-bench setupdialogs [--rounds R]: the set-up dialogs, offscreen.
// No other program has these dialogs, so the figures stand alone: the mask
// dialog from its constructor to its first paint; the classificator
// parameters dialog over the whole extension table (the search library set
// up as at start, its "Filter for Types" page shown) to its first paint; a
// 100,000-line list file loaded into the list dialog and painted; one page
// of a 5,000-item property grid scrolled and repainted. Prints the best
// round of each.
#include "app/core/ProgramOptions.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/setup/ui/ClassificatorParamsConfDlg.h"
#include "jobs/setup/ui/DefineMask.h"
#include "jobs/setup/ui/EditListOfDlg.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "jobs/setup/ui/PropertyGridEx.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "mainframe/config/KestrinConfig.h"
#include "platform/Utf8.h"

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

double SetupDialogsSeconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Shows the window and paints it once, as its first appearance does.
void ShowAndPaint(QWidget& window)
{
    // repaint() paints before it returns, so a clock read after this call covers the drawing
    // whether or not the event pass has already painted.
    window.show();
    QApplication::processEvents();
    window.repaint();
}

// The clock starts before the constructor and is read before hide(), so closing and destroying the
// dialog stay out of the figure.
double MaskDialogFirstPaint(CProgramOptions& options)
{
    const auto start = Clock::now();
    CDefineMask dialog;
    dialog.SetOptions(&options);
    ShowAndPaint(dialog);
    const double seconds = SetupDialogsSeconds(start);
    dialog.hide();
    return seconds;
}

// The figure covers construction, SetDefaults(), the first paint and then a second paint after the
// page switch. The table's size goes out through rows, read once the clock has been taken.
double ClassificatorFirstPaint(CProgramOptions& options, size_t& rows)
{
    const auto start = Clock::now();
    CClassificatorParamsConfDlg dialog;
    dialog.SetOptions(&options);
    dialog.GetParams().SetDefaults();
    ShowAndPaint(dialog);
    // The page a user opens to see the table.
    CPropertyTree* tree = dialog.GetPageTree();
    // A null item here ends the loop at its first test, so no page is switched and the second
    // repaint draws the page already shown.
    QTreeWidgetItem* common = tree->topLevelItem(1);
    for (int i = 0; common && i < common->childCount(); ++i)
        if (tree->GetItemPage(common->child(i)) == static_cast<QWidget*>(dialog.GetTypesGrid()))
            tree->setCurrentItem(common->child(i));
    QApplication::processEvents();
    dialog.repaint();
    const double seconds = SetupDialogsSeconds(start);
    rows = dialog.GetParams().m_mapExtFilter.size();
    dialog.hide();
    return seconds;
}

// The clock starts only after the empty dialog has been shown and painted, so the figure is the
// load plus one repaint. The count is read afterwards from the list box, so the report shows what
// arrived there and not what was written to the file.
double ListDialogLoad(const WString& path, int& shown)
{
    CEditListOfDlg dialog;
    ShowAndPaint(dialog);
    const auto start = Clock::now();
    dialog.LoadListFile(path);
    QApplication::processEvents();
    dialog.repaint();
    const double seconds = SetupDialogsSeconds(start);
    shown = dialog.GetHolder()->GetEditListBox().GetCount();
    dialog.hide();
    return seconds;
}

// The scroll happens before the clock starts, so only the viewport's drawing is timed. A step past
// the end wraps to the top: with a maximum of 1000, a page of 300 and a value of 900, next is 1200
// and the bar goes to 0.
double GridPageRepaint(CPropertyGrid& grid)
{
    QScrollBar* bar = grid.GetView()->verticalScrollBar();
    const int next = bar->value() + bar->pageStep();
    bar->setValue(next > bar->maximum() ? 0 : next);
    const auto start = Clock::now();
    grid.GetView()->viewport()->repaint();
    return SetupDialogsSeconds(start);
}
} // namespace

int RunSetupDialogs(const std::vector<std::string>& args)
{
    int rounds = 5;
    // Any other argument shape keeps the 5 rounds. A value that atoi reads as 0 becomes 1, so the
    // minimums below always get a measurement.
    if (args.size() == 2 && args[0] == "--rounds")
        rounds = std::max(1, std::atoi(args[1].c_str()));

    static KestrinConfig config;
    config.SetPluginFolder(u"/nonexistent/");
    CProgramOptions options;
    config.Initialize(options.m_mapSearchExtFilter);
    for (int i = 0; i < 20; ++i)
    {
        CFileFilterInfo named;
        named.m_strName = u"Filter " + Utf8ToWide(std::to_string(i));
        options.m_vecFilters.push_back(named);
    }
    options.m_vecFileMasks = {u"*.txt", u"*.doc;*.xls", u"*"};

    // An unset or empty TMPDIR falls back to /tmp. The process id in the name keeps two runs at
    // once from sharing a file.
    const char* tmp = std::getenv("TMPDIR");
    const std::string listPath = std::string(tmp && *tmp ? tmp : "/tmp") +
                                 "/varkel-setup-bench-" + std::to_string(::getpid()) + ".txt";
    {
        // The inner scope closes the stream, which flushes the last lines to disk before a dialog
        // loads the file.
        std::ofstream list(listPath, std::ios::binary);
        for (int i = 0; i < 100000; ++i)
            list << "/data/projects/folder" << i << "\r\n";
    }

    QWidget host;
    host.resize(500, 700);
    auto* grid = new CPropertyGrid(&host);
    grid->resize(host.size());
    // Given its full size here and never resized: each grid item receives the address of its
    // element, and a reallocation would leave those pointers dangling.
    std::vector<WString> values(5000);
    for (int c = 0; c < 50; ++c)
    {
        CPropertyGridItem* category = grid->AddCategory(u"Category " + Utf8ToWide(std::to_string(c)));
        for (int i = 0; i < 100; ++i)
        {
            // 50 categories of 100 items fill the 5000 slots exactly; item 7 of category 3 uses
            // values[307].
            WString& value = values[size_t(c * 100 + i)];
            value = u"value " + Utf8ToWide(std::to_string(i));
            category->AddChildItem(
                new CPropertyGridItem(u"Item " + Utf8ToWide(std::to_string(i)), value, &value));
        }
        category->Expand();
    }
    host.show();
    if (!QTest::qWaitForWindowExposed(&host))
        return 1;

    // Starting far above a real time lets the first measurement replace it in std::min.
    double mask = 1e9, classificator = 1e9, list = 1e9, page = 1e9;
    size_t rows = 0;
    int shown = 0;
    for (int r = 0; r < rounds; ++r)
    {
        mask = std::min(mask, MaskDialogFirstPaint(options));
        classificator = std::min(classificator, ClassificatorFirstPaint(options, rows));
        list = std::min(list, ListDialogLoad(Utf8ToWide(listPath), shown));
        for (int p = 0; p < 20; ++p)
            page = std::min(page, GridPageRepaint(*grid));
    }
    ::unlink(listPath.c_str());
    std::printf("mask dialog, first paint:                     %8.4f s\n", mask);
    std::printf("classificator dialog (%zu extensions), paint: %8.4f s\n", rows, classificator);
    std::printf("list dialog, %d lines loaded and painted:  %8.4f s\n", shown, list);
    // The page time is kept in seconds like the others and multiplied by 1000 only here.
    std::printf("5,000-item grid, a scrolled page repainted:    %8.4f ms\n", page * 1000);
    return 0;
}
