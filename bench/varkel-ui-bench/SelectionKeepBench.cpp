// varkel-ui-bench selkeep [--rows N] [--removed K] [--every E] [--rounds R]
// [--dir D]: a panel's document lists a folder of N empty files with every
// E-th row selected; another program removes K other files and the panel
// refreshes. Times what keeping the selection adds to that refresh (the
// selected rows remembered by path before the new rows replace the old
// ones and found again after), beside the refresh itself. No peer: the
// goal is under 50 ms for 10,000 of 100,000 rows removed.
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/varkel-ui-bench/ListedDocument.h"
#include "filemanager/lists/ListCtrlCore.h"
#include "jobs/ui/PanelInterfaces.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double SelectionKeepMs(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A panel without a window: a list bound to the document's rows, and the
// time spent keeping its selection across a new listing.
class CTimedPanel : public CView, public IPanelView
{
public:
    explicit CTimedPanel(CListCtrlCore& list) : m_list(list) {}
    void OnUpdate(CView*, LPARAM, CObject*) override { ++m_nUpdates; }
    void OnRowsReplacing(bool keep) override
    {
        const auto start = Clock::now();
        if (keep)
            m_list.RememberRows();
        m_spent += Clock::now() - start;
    }
    void OnRowsReplaced() override
    {
        const auto start = Clock::now();
        m_list.FindRememberedRows();
        m_spent += Clock::now() - start;
    }
    WString GetViewModeName() override { return u"Report"; }
    void SetViewModeByName(const WString&) override {}
    int GetThumbnailSize() override { return 0; }
    void SetThumbSize(int, int) override {}
    bool HasItemInfoPane() override { return false; }
    int GetInfoWndHeight() override { return 0; }
    void SetInfoPaneHeight(int) override {}
    std::vector<bool> GetInfoWndVisibility() override { return {}; }
    void SetInfoWndFlag(size_t, bool) override {}
    void SetPathToFocus(const WString&) override {}
    void RecreateViewColumns() override {}

    CListCtrlCore& m_list;
    int m_nUpdates = 0;
    Clock::duration m_spent{};
};

bool SelectionKeepMakeFiles(const std::string& dir, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const std::string path = dir + "/f" + std::to_string(i);
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}
} // namespace

int RunSelectionKeep(const std::vector<std::string>& args)
{
    int rows = 100000, removed = 10000, every = 10, rounds = 3;
    std::string base;
    for (size_t i = 0; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--rows")
            rows = std::max(1, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--removed")
            removed = std::max(0, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--every")
            every = std::max(2, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--rounds")
            rounds = std::max(1, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--dir")
            base = args[i + 1];
    }
    removed = std::min(removed, rows - rows / every);

    QTemporaryDir temp(base.empty() ? QDir::tempPath() + QStringLiteral("/selkeep-XXXXXX")
                                    : QString::fromStdString(base) + QStringLiteral("/selkeep-XXXXXX"));
    if (!temp.isValid())
        return 1;
    const std::string dir = temp.path().toStdString();

    CListedDocument listing;
    CListCtrlCore list;
    auto* panel = new CTimedPanel(list);
    panel->Create(nullptr, 2);

    double bestKeep = 1e9, bestRefresh = 1e9;
    uint64_t kept = 0, expected = 0;
    for (int round = 0; round < rounds; ++round)
    {
        if (!SelectionKeepMakeFiles(dir, rows))
        {
            std::fprintf(stderr, "cannot make the files in %s\n", dir.c_str());
            return 1;
        }
        CDataDisplay4Shell* model = listing.List(dir);
        if (!model)
            return 1;
        list.SetResultDisplayStructure(model, true);
        SelectedBlocks chosen;
        for (uint32_t row = 1; row < model->GetItemCount(); row += uint32_t(every))
            chosen.push_back({row, row + 1});
        list.Blocks().SetSelectedBlocks(chosen);
        list.SetFocusedItem(int32_t(model->GetItemCount() / 2));
        expected = chosen.size();

        // Another program removes files that are not selected, spread over
        // the whole folder, so that nearly every selected row moves.
        const uint32_t count = model->GetItemCount();
        const uint32_t unselected = count - 1 - uint32_t(chosen.size());
        const double stride = double(unselected) / std::max(1, removed);
        uint32_t seen = 0;
        double next = 0;
        int left = removed;
        for (uint32_t row = 1; row < count && left > 0; ++row)
        {
            if ((row - 1) % uint32_t(every) == 0)
                continue;
            if (double(seen++) >= next)
            {
                ::unlink(WideToUtf8(model->GetItemPath(model->GetItemIndex(row))).c_str());
                next += stride;
                --left;
            }
        }

        panel->m_spent = {};
        CDocSearchResults* doc = listing.Document();
        const int updates = listing.Updates();
        doc->AddView(panel);
        const auto start = Clock::now();
        doc->OnRefresh();
        while (listing.Updates() == updates)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double refresh = SelectionKeepMs(Clock::now() - start);
        doc->RemoveView(panel);
        list.SetResultDisplayStructure(model, false);
        kept = list.GetSelectedCount();
        bestKeep = std::min(bestKeep, SelectionKeepMs(panel->m_spent));
        bestRefresh = std::min(bestRefresh, refresh);
        // The next round starts from a full folder again.
        for (uint32_t row = 1; row < model->GetItemCount(); ++row)
            ::unlink(WideToUtf8(model->GetItemPath(model->GetItemIndex(row))).c_str());
    }
    std::printf("selkeep: %d rows, %d removed, %llu of %llu selected rows kept; keeping the "
                "selection %.1f ms, the whole refresh %.1f ms (best of %d)\n",
                rows, removed, static_cast<unsigned long long>(kept),
                static_cast<unsigned long long>(expected), bestKeep, bestRefresh, rounds);
    delete panel;
    return kept == expected ? 0 : 1;
}
