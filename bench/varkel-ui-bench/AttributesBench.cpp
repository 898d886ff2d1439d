// varkel-ui-bench attributes DIR [--rounds R]: Alt+A on the folder DIR in a
// file panel with Read only ticked, a modified time set and Include
// subdirectories, from OK until every item of the tree is written, against
// chmod -R a-w and find -exec touch -h -m -d @T on a copy of the tree made
// in the same run. An empty DIR is first filled with 100 folders of 1000
// empty files. Prints the best round of each and their ratio.
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/varkel-ui-bench/ListedDocument.h"
#include "filemanager/operations/ui/ChangeAttributesDlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QProcess>
#include <QTimeEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
using Clock = std::chrono::steady_clock;
// The modified time written: 2017-07-14 02:40:00 UTC.
constexpr int64_t kTime = 1500000000;

bool Run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

void FillTree(const std::string& dir)
{
    for (int f = 0; f < 100; ++f)
    {
        const std::string folder = dir + "/d" + std::to_string(f);
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 1000; ++i)
            std::ofstream(folder + "/f" + std::to_string(i));
    }
}
} // namespace

int RunAttributes(const std::vector<std::string>& args)
{
    if (args.empty())
    {
        std::fprintf(stderr, "usage: varkel-ui-bench attributes DIR [--rounds R]\n");
        return 2;
    }
    std::string dir = std::filesystem::absolute(args[0]).lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    int rounds = 1;
    if (args.size() == 3 && args[1] == "--rounds")
        rounds = std::max(1, std::atoi(args[2].c_str()));
    std::filesystem::create_directories(dir);
    if (std::filesystem::is_empty(dir))
        FillTree(dir);
    const std::string copy = dir + ".peer-copy";

    CListedDocument listed;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(kTime);
    double best = 1e9, bestPeer = 1e9;
    for (int round = 0; round < rounds; ++round)
    {
        Run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"),
                                      QString::fromStdString(dir)});
        std::filesystem::remove_all(copy);
        Run(QStringLiteral("cp"), {QStringLiteral("-a"), QString::fromStdString(dir),
                                   QString::fromStdString(copy)});

        // The panel lists the folder above; the tree's row is chosen.
        const std::string parent = std::filesystem::path(dir).parent_path().string();
        CDataDisplay4Shell* model = listed.List(parent);
        if (!model)
            return 1;
        int32_t row = -1;
        for (uint32_t r = 1; r < model->GetItemCount(); ++r)
            if (WideToUtf8(model->GetItemPath(model->GetItemIndex(r))) == dir)
                row = int32_t(r);
        if (row < 0)
        {
            std::fprintf(stderr, "%s is not listed in %s\n", dir.c_str(), parent.c_str());
            return 1;
        }
        CChangeAttributesDlg dialog(*model, {{uint32_t(row), uint32_t(row) + 1}});
        dialog.show();
        dialog.GetAttributeBox(FILE_ATTRIBUTE_READONLY)->setChecked(true);
        dialog.GetTimeBox(0)->setChecked(true);
        dialog.GetDate(0)->setDate(local.date());
        dialog.GetTime(0)->setTime(local.time());
        dialog.GetSubfoldersBox()->setChecked(true);
        const auto start = Clock::now();
        dialog.accept();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());

        const auto peerStart = Clock::now();
        Run(QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("chmod -R a-w \"$1\" && find \"$1\" -exec touch -h -m -d @%1 {} +")
                 .arg(kTime),
             QStringLiteral("sh"), QString::fromStdString(copy)});
        bestPeer =
            std::min(bestPeer, std::chrono::duration<double>(Clock::now() - peerStart).count());
    }
    Run(QStringLiteral("chmod"),
        {QStringLiteral("-R"), QStringLiteral("u+w"), QString::fromStdString(dir)});
    Run(QStringLiteral("chmod"),
        {QStringLiteral("-R"), QStringLiteral("u+w"), QString::fromStdString(copy)});
    std::filesystem::remove_all(copy);
    std::printf("attributes: varkel %.3f s, chmod+find+touch %.3f s, ratio %.2f\n", best, bestPeer,
                best / bestPeer);
    return 0;
}
