// varkel-ui-bench dupes [A B] [--files N] [--pairs P] [--rounds R]: two file
// panels side by side list A and B (by default two folders made under
// /dev/shm: N files a side, empty and of other names, plus P pairs of equal
// name and size, half of them identical); the time from "Dublicates in
// Opposite Panel" to the selection shown, against `jdupes -r A B` over the
// same folders (jdupes leaves empty files alone, so both read only the
// pairs).
#include "app/ui/VarkelDocManager.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/varkel-ui-bench/ListingMainWindow.h"
#include "filemanager/panel/ViewPicturesList.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/GuiThread.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QProcess>
#include <QSplitter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// The stream is a temporary, so the file is flushed and closed by the time the statement ends and
// can be listed or compared right away.
void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Makes both folders and fills them. The unpaired files are a0, a1, ... on one side and b0, b1,
// ... on the other, so no name of theirs occurs twice.
bool MakeSides(const std::string& a, const std::string& b, uint64_t files, uint64_t pairs)
{
    // The overloads taking an error_code do not throw; a folder that could not be made shows in
    // the is_directory test at the end, which also accepts one that was there before.
    std::error_code error;
    std::filesystem::create_directories(a, error);
    std::filesystem::create_directories(b, error);
    for (uint64_t i = 0; i < files; ++i)
    {
        WriteFile(a + "/a" + std::to_string(i), "");
        WriteFile(b + "/b" + std::to_string(i), "");
    }
    for (uint64_t i = 0; i < pairs; ++i)
    {
        // Every pair has a size of its own, so a paired file can match no file but its namesake:
        // p0 is 4096 times 'a', and p26, again all 'a', is 4122 bytes long.
        std::string content(4096 + i, char('a' + i % 26));
        const std::string name = "/p" + std::to_string(i);
        WriteFile(a + name, content);
        // Odd pairs differ in the last byte alone: p1 ends in 'b' on side A and in 'c' on side B.
        // Size and all earlier bytes agree, so a comparison has to read to the end to tell them
        // apart.
        if (i % 2)
            content.back() ^= 1;
        WriteFile(b + name, content);
    }
    return std::filesystem::is_directory(a) && std::filesystem::is_directory(b);
}

// Returns wall-clock seconds with the start of the process included, or -1 when jdupes cannot be
// started. Its list of matches goes to the null device, so no time is spent on collecting it here.
double JdupesSeconds(const std::string& a, const std::string& b)
{
    QProcess jdupes;
    jdupes.setStandardOutputFile(QProcess::nullDevice());
    const auto start = Clock::now();
    jdupes.start(QStringLiteral("jdupes"),
                 {QStringLiteral("-r"), QString::fromStdString(a), QString::fromStdString(b)});
    if (!jdupes.waitForStarted())
        return -1;
    // -1 turns off the 30-second limit that waitForFinished has by default, which a large pair of
    // folders could exceed.
    jdupes.waitForFinished(-1);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sends the panel to the folder and processes events until no job runs, the model has its result
// and the list shows as many rows as the model holds. The folder must yield at least two rows, as
// the loop has no other way out. main.doc names the document just for this wait, so the two sides
// have to be listed one after the other.
void WaitListed(CViewPicturesList* panel, CDocSearchResults* doc, ListingMainWindow& main,
                const WString& folder)
{
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    main.doc = doc;
    panel->NavigateTo(folder);
    for (;;)
    {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        CDataDisplay4Shell* model = panel->GetDisplayStructure();
        if (jobs.GetJobCount() == 0 && model && model->GetResultStructure() &&
            panel->GetShellList()->GetItemCount() == model->GetItemCount() &&
            model->GetItemCount() > 1)
            break;
    }
    main.doc = nullptr;
}
} // namespace

int RunDupes(const std::vector<std::string>& args)
{
    uint64_t files = 100000, pairs = 1000;
    int rounds = 3;
    std::vector<std::string> folders;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--files" && i + 1 < args.size())
            files = std::strtoull(args[++i].c_str(), nullptr, 10);
        else if (args[i] == "--pairs" && i + 1 < args.size())
            pairs = std::strtoull(args[++i].c_str(), nullptr, 10);
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, std::atoi(args[++i].c_str()));
        else
            folders.push_back(args[i]);
    }
    // Stays empty when the caller named two folders; the clean-up at the end deletes only what
    // this names, so the caller's folders are left alone.
    std::string made;
    if (folders.size() != 2)
    {
        // /dev/shm is held in memory, which keeps disk speed out of both figures, and the process
        // id keeps two runs at the same time apart.
        made = "/dev/shm/varkel-dupes-bench-" + std::to_string(::getpid());
        folders = {made + "/A", made + "/B"};
        if (!MakeSides(folders[0], folders[1], files, pairs))
        {
            std::fprintf(stderr, "cannot make %s\n", made.c_str());
            std::filesystem::remove_all(made);
            return 1;
        }
    }

    // Registered by address, so they are static and outlast any job that walks a folder.
    static ResourceEnumFolderFactory folderEnum;
    static ResourceEnumFileFactory fileEnum;
    GetResourceEnumAbstractFactory()->RegisterFactory(u"*?folder", &folderEnum);
    GetResourceEnumAbstractFactory()->RegisterFactory(u"*?file", &fileEnum);
    GetSpiderProcessorAbstractFactory().AddFactory(new SpiderProcessorFactory, true);
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    jobs.SetWorkerMain(threadDisplayFolder, SearcherMain);
    CVarkelDocManager manager;
    jobs.SetFolderRefresher(&manager);
    ListingMainWindow main;

    std::unique_ptr<CDocSearchResults> docs[2];
    CViewPicturesList* panels[2] = {};
    auto* frame = new CFrameWnd;
    auto* splitter = new QSplitter;
    for (int side = 0; side < 2; ++side)
    {
        docs[side] = std::make_unique<CDocSearchResults>();
        // The unique_ptr owns the document. As in MFC, clearing this flag keeps the document from
        // deleting itself when it is closed, which would free it twice.
        docs[side]->m_bAutoDelete = false;
        if (!docs[side]->OnNewDocument())
            return 1;
        panels[side] = new CViewPicturesList;
        docs[side]->AddView(panels[side]);
        panels[side]->Create(frame, UINT(side + 1));
        splitter->addWidget(panels[side]);
    }
    frame->setCentralWidget(splitter);
    frame->resize(1200, 700);
    frame->show();
    for (int side = 0; side < 2; ++side)
        WaitListed(panels[side], docs[side].get(), main, Utf8ToWide(folders[size_t(side)]));

    CListCtrl4Shell* list = panels[0]->GetShellList();
    double best = 1e9, bestPeer = 1e9;
    uint64_t selected = 0;
    for (int round = 0; round < rounds; ++round)
    {
        // Drops the selection of the round before, and handles the events this causes, ahead of
        // the clock, so every round starts with nothing selected.
        list->SetSelectedBlocks({});
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        // SendMessage returns after the command was handled and repaint() draws at once, so the
        // clock stops with the selection on the screen.
        panels[0]->SendMessage(WM_COMMAND, ID_EDIT_SELECT_EXT_DUPLICATES_IN_OPPOSITE_PANEL);
        list->GetView()->viewport()->repaint();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        selected = list->GetSelectedCount();
        const double peer = JdupesSeconds(folders[0], folders[1]);
        if (peer < 0)
        {
            std::fprintf(stderr, "jdupes did not start (package jdupes)\n");
            bestPeer = -1;
            break;
        }
        bestPeer = std::min(bestPeer, peer);
    }
    // When jdupes did not start, bestPeer is -1 and the ratio is printed as 0.00 rather than as a
    // negative number; the panel's own time still stands.
    std::printf("dupes: %llu selected; panel %.3f s, jdupes %.3f s, panel/jdupes %.2f\n",
                static_cast<unsigned long long>(selected), best, bestPeer,
                bestPeer > 0 ? best / bestPeer : 0.0);
    // The frame is the Qt ancestor of the splitter and both panels, so this destroys the views
    // before the documents they show are closed.
    delete frame;
    for (auto& doc : docs)
        doc->OnCloseDocument();
    // The jobs have to end before the folder refresher is taken away and the folders are deleted.
    while (jobs.GetJobCount() != 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // manager is a local that goes on return, so the jobs' pointer to it is cleared first.
    jobs.SetFolderRefresher(nullptr);
    if (!made.empty())
        std::filesystem::remove_all(made);
    return 0;
}
