// varkel-ui-bench clipboard DIR [--rounds R]: a file panel's Ctrl+C of
// 1000 rows and the Ctrl+V in another folder up to the copy job's start:
// the rows' paths, the uri-list block on the desktop clipboard, its reading
// back, and the job started (not waited for). DIR is filled with 1000
// empty files when it is empty; the paste goes into DIR.paste. The time
// has a goal (under 20 ms) rather than a peer. Prints the best round.
#include "base/DropFiles.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/varkel-ui-bench/ListedDocument.h"
#include "filemanager/operations/PanelClipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
using Clock = std::chrono::steady_clock;
} // namespace

int RunClipboard(const std::vector<std::string>& args)
{
    if (args.empty())
    {
        std::fprintf(stderr, "usage: varkel-ui-bench clipboard DIR [--rounds R]\n");
        return 2;
    }
    std::string dir = std::filesystem::absolute(args[0]).lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    int rounds = 5;
    if (args.size() == 3 && args[1] == "--rounds")
        rounds = std::max(1, std::atoi(args[2].c_str()));
    std::filesystem::create_directories(dir);
    if (std::filesystem::is_empty(dir))
        for (int i = 0; i < 1000; ++i)
            std::ofstream(dir + "/f" + std::to_string(1000 + i));
    const std::string target = dir + ".paste";

    CListedDocument listed;
    CDataDisplay4Shell* model = listed.List(dir);
    if (!model)
        return 1;
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    const uint32_t count = std::min<uint32_t>(model->GetItemCount(), 1001);

    double best = 1e9;
    for (int round = 0; round < rounds; ++round)
    {
        std::filesystem::remove_all(target);
        std::filesystem::create_directories(target);
        const auto start = Clock::now();
        // Ctrl+C: the rows' paths as a file list on the clipboard.
        std::vector<WString> paths;
        if (!CollectDropFilePaths({{1, count}}, 1, model, paths))
            return 1;
        DropFilesBuilder builder;
        for (const WString& path : paths)
            builder.Add(path);
        builder.Build();
        auto* data = new QMimeData;
        data->setData(DropFilesBuilder::MimeType, QByteArray::fromStdString(builder.GetBlockText()));
        QGuiApplication::clipboard()->setMimeData(data);
        // Ctrl+V: read back, the folder's own rows left out, the job started.
        const QByteArray block = QGuiApplication::clipboard()->mimeData()->data(DropFilesBuilder::MimeType);
        const std::vector<WString> dropped = PathsToDropInto(
            Utf8ToWide(target), ParseUriList(std::string_view(block.constData(), size_t(block.size()))));
        const uint64_t id = StartDropCopy(jobs, Utf8ToWide(target), dropped, nullptr);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        // The main window frees the job once it has finished.
        for (ThreadInfo* job = jobs.FindJob(id); job && !job->IsFinished(); job = jobs.FindJob(id))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    std::filesystem::remove_all(target);
    std::printf("clipboard: %u rows copied and pasted to the job's start in %.2f ms (goal < 20 ms)\n",
                count - 1, best * 1000);
    return 0;
}
