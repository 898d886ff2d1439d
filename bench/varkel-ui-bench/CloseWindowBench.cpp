// varkel-ui-bench closewin [--windows N] [--rounds R]: the real main window
// with N tabbed windows; the active one is closed and the clock stops when
// the window of the next tab has painted itself maximised (over the whole
// tab area). A new window takes the closed one's place before the next
// round. No peer: the goal is under 100 ms for 20 windows.
#include "bench/varkel-ui-bench/BenchMainFrame.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "mainframe/frame/FrameSingleChild.h"
#include "platform/ui/View.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// A window's content that tells when it painted at what size.
class CPaintedView : public CView
{
    // Gives the class the run-time record from which the child frame creates its view; OpenWindow
    // passes it as RUNTIME_CLASS.
    DECLARE_DYNCREATE(CPaintedView)
public:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first and the count rises afterwards, so a higher count means that
        // the content has been drawn.
        CView::paintEvent(event);
        ++m_nPaints;
        m_lastWidth = width();
    }
    // Counts from the view's creation and is not reset; a round compares it with the value noted
    // before the close.
    int m_nPaints = 0;
    int m_lastWidth = 0;
};
IMPLEMENT_DYNCREATE(CPaintedView, CView)

CPaintedView* OpenWindow(CMainFrame* frame)
{
    // The view is not made here: the context names its class and LoadFrame creates it inside the
    // child window. The result is null when the frame does not load or its active view is of
    // another class, and callers treat both as a failed run.
    auto* child = CreateObjectAs<CFrameSingleChild>(RUNTIME_CLASS(CFrameSingleChild));
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CPaintedView);
    if (!child->LoadFrame(0, 0, frame, &context))
        return nullptr;
    child->InitialUpdateFrame(nullptr, true);
    QCoreApplication::processEvents();
    return dynamic_cast<CPaintedView*>(child->GetActiveView());
}
} // namespace

// Times a close from just before WM_CLOSE is sent until one of the remaining views has painted
// again at nearly full width. Rounds that time out are counted apart from the timed ones. Returns
// 1 when the window does not open, no window is active or any round timed out.
int RunCloseWindow(const std::vector<std::string>& args)
{
    int windows = 20, rounds = 15;
    // Options are read in pairs, so an unknown name is skipped with its value and a last name
    // without one is ignored: "--windows 5 --rounds" leaves rounds at 15.
    for (size_t i = 0; i + 1 < args.size(); i += 2)
    {
        // At least two, since a close needs a next window to show; text that is no number reads as
        // 0 and so gives 2 as well.
        if (args[i] == "--windows")
            windows = std::max(2, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--rounds")
            rounds = std::max(1, std::atoi(args[i + 1].c_str()));
    }
    // Its destructor closes the main window on each of the returns below.
    BenchFrame bench;
    if (!bench.Open(1280, 800))
        return 1;
    CMainFrame* frame = bench.frame;
    for (int i = 0; i < windows; ++i)
        if (!OpenWindow(frame))
            return 1;

    std::vector<double> times;
    int unmaximised = 0;
    for (int round = 0; round < rounds; ++round)
    {
        CMDIChildWnd* active = frame->MDIGetActive();
        if (!active)
            return 1;
        const int areaWidth = frame->GetMdiArea()->viewport()->width();
        // The paint count of every view that stays, taken before the close. Without it, a paint
        // from an earlier round would pass for the one awaited.
        std::vector<std::pair<CPaintedView*, int>> before;
        for (CMDIChildWnd* child : frame->GetChildFrames())
            if (auto* view = dynamic_cast<CPaintedView*>(child->GetActiveView()); view && child != active)
                before.emplace_back(view, view->m_nPaints);
        const auto start = Clock::now();
        // SendMessage returns after the close has been handled, so that work is inside the
        // measured time.
        active->SendMessage(WM_CLOSE);
        CPaintedView* shown = nullptr;
        // Ends the wait when the next window never paints wide enough, so that a round cannot hang
        // the run.
        const auto limit = start + std::chrono::seconds(10);
        while (!shown && Clock::now() < limit)
        {
            // Handles events for at most 5 ms at a time, so the check below runs often and adds
            // little to the result.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            CMDIChildWnd* next = frame->MDIGetActive();
            auto* view = next ? dynamic_cast<CPaintedView*>(next->GetActiveView()) : nullptr;
            // The stored views are never null, so a null view matches none and is not
            // dereferenced. Both a new paint and the width are needed: with an area of 1280, a
            // view noted at 3 paints must reach 4 and be at least 1264 wide.
            for (const auto& [seen, paints] : before)
                if (seen == view && view->m_nPaints > paints && view->m_lastWidth >= areaWidth - 16)
                    shown = view;
        }
        if (!shown)
            ++unmaximised;
        else
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Keeps the number of windows the same for the next round, after a time-out too; the clock
        // has already been read.
        if (!OpenWindow(frame))
            return 1;
    }
    // Sorted for the median and the worst: with 15 times the median is index 7, and with an even
    // number it is the upper of the middle two.
    std::sort(times.begin(), times.end());
    if (times.empty())
    {
        std::printf("closewin: %d windows: the next window never painted maximised\n", windows);
        return 1;
    }
    std::printf("closewin: %d windows, close to the next one painted maximised: median %.1f ms, "
                "worst %.1f ms over %zu rounds%s\n",
                windows, times[times.size() / 2], times.back(), times.size(),
                unmaximised ? " (some rounds never painted it maximised)" : "");
    // One timed-out round fails the command, even though the figures of the others have been
    // printed.
    return unmaximised ? 1 : 0;
}
