// varkel-ui-bench fkeys and retranslate: the main window's poll timer idle
// and relabelling its twelve function keys; the light and full translation
// passes with a translation file of every key, and a language command until
// the window has painted its new texts.
#include "bench/varkel-ui-bench/BenchMainFrame.h"
#include "bench/varkel-ui-bench/Commands.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/ProfileStore.h"
#include "console/protocol/IViewFileManagerCommands.h"
#include "mainframe/frame/CommandBarTable.h"
#include "mainframe/frame/FrameSingleChild.h"
#include "mainframe/frame/MainFrame.h"
#include "platform/CommandIds.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QToolBar>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
// Kept at namespace scope so that RunFKeys can change what the registered reader returns between
// two ticks without registering it again.
uint32_t g_benchMask = 0;
uint32_t BenchMask()
{
    return g_benchMask;
}

// Supplies labels that depend on whether a modifier is held: item 2 gives "Key C" with mask 0 and
// "Mod C" with mask 8, each followed by a description line. Going between zero and non-zero thus
// changes the text of every key. The dynamic-creation macros let the child frame build the view
// from its runtime class.
class CBenchLabelView : public CView, public IViewFileManagerCommands
{
    DECLARE_DYNCREATE(CBenchLabelView)
public:
    WString GetFKeyLabel(int item, uint32_t modifiers) override
    {
        return (modifiers ? u"Mod " : u"Key ") + WString(1, WChar(u'A' + item)) + u"\nDescription";
    }
};
IMPLEMENT_DYNCREATE(CBenchLabelView, CView)

size_t GeneratedBarsRounds(const std::vector<std::string>& args, size_t fallback)
{
    // The lower bound of 1 keeps the sample lists filled, which the medians and max_element need.
    // A --rounds with nothing after it yields the fallback.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--rounds")
            return std::max<size_t>(1, std::strtoull(args[i + 1].c_str(), nullptr, 10));
    return fallback;
}
} // namespace

int RunFKeys(const std::vector<std::string>& args)
{
    const size_t rounds = GeneratedBarsRounds(args, 2000);
    BenchFrame bench;
    if (!bench.Open())
        return 1;
    CMainFrame* frame = bench.frame;
    CMainFrame::SetFKeyModifierReader(&BenchMask);
    auto* child = CreateObjectAs<CFrameSingleChild>(RUNTIME_CLASS(CFrameSingleChild));
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CBenchLabelView);
    if (!child->LoadFrame(0, 0, frame, &context))
        return 1;
    child->InitialUpdateFrame(nullptr, true);
    if (CView* view = child->GetActiveView())
        view->SetFocus();
    if (QToolBar* bar = frame->GetCommandBar(kFunctionKeysBarId))
        bar->show();
    QCoreApplication::processEvents();
    // An unmeasured tick that takes up the first labelling. The mask then stays at 0, so the ticks
    // of the idle loop find nothing changed.
    frame->OnTimer(CMainFrame::kTimerPoll);

    std::vector<double> idle;
    std::vector<double> relabel;
    QElapsedTimer clock;
    for (size_t i = 0; i < rounds; ++i)
    {
        clock.start();
        frame->OnTimer(CMainFrame::kTimerPoll);
        idle.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }
    // One tenth of the idle rounds plus one, so at least one tick is measured: 2000 rounds give
    // 201 relabels.
    for (size_t i = 0; i < rounds / 10 + 1; ++i)
    {
        // Starts with 8 because the idle loop ran with 0, then alternates, so every tick sees a
        // mask different from the last.
        g_benchMask = (i % 2) ? 0 : 8;
        const int before = frame->m_nFKeyRelabelCount;
        clock.start();
        frame->OnTimer(CMainFrame::kTimerPoll);
        relabel.push_back(double(clock.nsecsElapsed()) / 1000.0);
        // Each tick must have relabelled exactly once; otherwise the time just taken would belong
        // to an idle tick or a double one, and the run fails without printing a figure.
        if (frame->m_nFKeyRelabelCount != before + 1)
            return 1;
    }
    CMainFrame::SetFKeyModifierReader(nullptr);
    std::printf("fkeys: idle tick median %.1f us, max %.1f us (%zu ticks); relabel of 12 keys "
                "median %.1f us, max %.1f us\n",
                Median(idle), *std::max_element(idle.begin(), idle.end()), idle.size(),
                Median(relabel), *std::max_element(relabel.begin(), relabel.end()));
    return 0;
}

int RunRetranslate(const std::vector<std::string>& args)
{
    const size_t rounds = GeneratedBarsRounds(args, 10);
    BenchFrame bench;
    if (!bench.Open())
        return 1;
    CMainFrame* frame = bench.frame;
    CAppStringTable& table = CAppStringTable::GetInstance();
    // A translation of every key the window has recorded.
    frame->RetranslateInterface();
    const QString file = bench.dir.filePath(QStringLiteral("every-key.lng"));
    // Writing the table out and reading it back gives a translation file that covers each key
    // recorded by the pass above, so the passes below look up texts that are there.
    if (!table.SaveToFile(file.toStdU16String()) || !table.LoadFromFile(file.toStdU16String()))
        return 1;
    std::vector<double> full;
    std::vector<double> light;
    std::vector<double> command;
    QElapsedTimer clock;
    for (size_t i = 0; i < rounds; ++i)
    {
        clock.start();
        frame->RetranslateInterface();
        full.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.start();
        frame->RebuildMenusAndSpecialBars();
        light.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    // The language commands below switch to this file, so the list has to be filled before the
    // first of them is sent.
    CProgramOptions::GetInstance().m_vecInterfaceTranslation = {file.toStdU16String()};
    for (size_t i = 0; i < rounds; ++i)
    {
        clock.start();
        frame->SendMessage(
            WM_COMMAND,
            MAKEWPARAM(WORD(i % 2 ? ID_VIEW_LANGUAGE_ENGLISH : ID_TRANSLATION_FIRST), 0), 0);
        // repaint() draws the frame at once, and processEvents then delivers the paints still
        // queued for its child widgets. Both belong inside the measured time.
        frame->repaint();
        QCoreApplication::processEvents();
        command.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("retranslate: full pass median %.2f ms, light pass median %.2f ms, language "
                "command to repainted window median %.2f ms, max %.2f ms (%zu keys)\n",
                Median(full), Median(light), Median(command),
                *std::max_element(command.begin(), command.end()), table.GetTexts().size());
    return 0;
}
