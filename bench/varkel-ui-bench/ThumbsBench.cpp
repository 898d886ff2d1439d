// thumbs: the decode path of the thumbnail view over large JPEGs. The
// pictures of the first screen are extracted at 256 px the way the list's
// worker does (one extractor per row, the desktop's thumbnail cache looked
// up first), against djpeg -scale 1/8 over the same files, the lower bound
// of decoding them; then the CPU time of extracting every file (a full
// scroll). Then the same through the file list itself (CListCtrl4Shell in
// the thumbnail view at 256 px, its worker loading the shown rows): the
// time until the first screen is drawn from its pictures against djpeg over
// those rows, a full scroll page by page (each page loaded before the next),
// and a second pass over all pages served from the list's cache. Pictures
// are written once into --dir (kept) or a temporary folder.
#include "bench/varkel-ui-bench/Commands.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "platform/ui/GuiThread.h"
#include "platform/Utf8.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

int IntArg(const std::vector<std::string>& args, const char* name, int fallback)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name)
            return std::atoi(args[i + 1].c_str());
    return fallback;
}

std::string StrArg(const std::vector<std::string>& args, const char* name)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name)
            return args[i + 1];
    return {};
}

double ThumbsSeconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double CpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A photo-like picture: gradients and a pattern that change with the seed,
// so the encoder cannot make it trivially small.
QImage MakePicture(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            const unsigned h = unsigned(x * 2654435761u ^ y * 40503u ^ unsigned(seed) * 97u);
            line[x] = qRgb((x / 16 + seed * 13) & 255, (y / 12 + (h >> 28)) & 255,
                           ((x + y) / 24 + (h >> 29)) & 255);
        }
    }
    return image;
}

bool WritePictures(const QString& dir, int count, std::vector<std::string>& files)
{
    for (int i = 0; i < count; ++i)
    {
        const QString path = dir + QStringLiteral("/photo%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        files.push_back(path.toStdString());
        if (QFile::exists(path))
            continue;
        QImageWriter writer(path, "jpeg");
        writer.setQuality(85);
        if (!writer.write(MakePicture(i % 50)))
        {
            std::fprintf(stderr, "thumbs: cannot write %s\n", qPrintable(path));
            return false;
        }
    }
    return true;
}

struct Timing
{
    double wall = 0;
    double cpu = 0;
};

Timing ExtractAll(const std::vector<std::string>& files, size_t count, size_t& found)
{
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    for (size_t i = 0; i < count; ++i)
    {
        ShellImageExtractor extractor;
        QSize size(256, 256);
        extractor.ExtractImages(Utf8ToWide(files[i]), size);
        found += extractor.m_bitmap.isNull() ? 0 : 1;
    }
    return {ThumbsSeconds(Clock::now() - start), CpuSeconds(RUSAGE_SELF) - cpu0};
}

Timing RunDjpeg(const std::vector<std::string>& files, size_t count, bool& ok)
{
    const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    for (size_t i = 0; i < count && ok; ++i)
    {
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::execlp("djpeg", "djpeg", "-scale", "1/8", "-outfile", "/dev/null",
                     files[i].c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ok = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0;
    }
    return {ThumbsSeconds(Clock::now() - start), CpuSeconds(RUSAGE_CHILDREN) - cpu0};
}

// The folder's pictures as its listing: the parent row (the result set's
// sentinel), then one row per file.
struct PictureListing
{
    explicit PictureListing(const std::string& dir, const std::vector<std::string>& files)
    {
        m_tree = CreateIndex2File(14);
        m_tree->AllocateBlock(u"TimeSize", 9);
        m_tree->AllocateBlock(u"CRC32", 1);
        m_tree->AllocateBlock(u"MD5Sum", 4);
        m_tree->SetSourcePath(u"/indexes/bench.idx");
        const uint32_t root = m_tree->AddResource(Utf8ToWide(dir), cUIMax);
        m_results.AddIndex2File(m_tree);
        m_results.Reserve(uint32_t(files.size()), false, false);
        for (const std::string& file : files)
            m_results.Add(0, m_tree->AddResource(Utf8ToWide(file.substr(file.rfind('/') + 1)), root),
                          false);
        for (size_t i = 0; i < files.size(); ++i)
        {
            const uint32_t position = uint32_t(i + 1);
            m_results.SetSize(position, uint64_t(QFileInfo(QString::fromStdString(files[i])).size()));
            m_results.SetAttributes(position, FILE_ATTRIBUTE_ARCHIVE);
        }
        m_results.SetSearchPaths(Utf8ToWide(dir + "/"));
        m_model.m_nHeadRows = 1;
        m_model.SetResultStructure(&m_results);
    }

    ResultStructure m_results;
    Index2FileBase* m_tree = nullptr;
    CDataDisplay4Shell m_model{{}, {}};
};

bool RowsLoaded(CListCtrl4Shell& list, int32_t first, int32_t last)
{
    std::lock_guard<std::mutex> lock(list.GetListMutex());
    auto& images = list.GetItemImages();
    for (int32_t row = std::max(first, 0); row <= last; ++row)
        if (!images.count(uint32_t(row)))
            return false;
    return true;
}

// Serves the GUI thread until the shown rows are loaded (false after two
// minutes).
bool WaitShownRows(CListCtrl4Shell& list, int32_t& first, int32_t& last)
{
    const auto until = Clock::now() + std::chrono::minutes(2);
    for (;;)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        first = list.GetFirstVisibleItem();
        last = list.GetLastVisibleItem(first);
        if (first >= 0 && RowsLoaded(list, first, last))
            break;
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    list.GetView()->viewport()->repaint();
    return true;
}

void PressKey(QWidget* view, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

// Every page from the top, each loaded before the next.
bool ScrollAllPages(CListCtrl4Shell& list, uint32_t count, Timing& timing)
{
    QWidget* view = list.GetView();
    PressKey(view, Qt::Key_Home);
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    int32_t first = 0, last = 0;
    for (;;)
    {
        if (!WaitShownRows(list, first, last))
            return false;
        if (uint32_t(last) + 1 >= count)
            break;
        PressKey(view, Qt::Key_PageDown);
    }
    timing = {ThumbsSeconds(Clock::now() - start), CpuSeconds(RUSAGE_SELF) - cpu0};
    return true;
}

int RunWidgetPasses(const std::string& dir, const std::vector<std::string>& files, bool djpegOk)
{
    EnsureGuiMessageQueue();
    PictureListing listing(dir, files);
    CListCtrl4Shell list;
    list.SetColumns({CDataDisplay4Shell::COLUMN_NAME, CDataDisplay4Shell::COLUMN_SIZE}, {200, 100});
    // Every picture stays cached for the second pass.
    list.m_nCacheMax = uint32_t(files.size()) + 100;
    list.SetThumbSize(256, 256);
    list.SetViewMode(ListViewKind::Icon);
    list.resize(1280, 800);
    list.show();
    list.GetView()->setFocus();
    QCoreApplication::processEvents();
    list.OnCreateList();

    // The first screen, best of three from an empty cache.
    Timing first{1e30, 1e30};
    int32_t shownFirst = 0, shownLast = 0;
    for (int round = 0; round < 3; ++round)
    {
        PressKey(list.GetView(), Qt::Key_Home);
        QCoreApplication::processEvents();
        // Binding the rows already hands the shown ones to the worker.
        const double cpu0 = CpuSeconds(RUSAGE_SELF);
        const auto start = Clock::now();
        list.SetShellModel(&listing.m_model, true);
        list.UpdateVisibleRange();
        if (!WaitShownRows(list, shownFirst, shownLast))
        {
            std::fprintf(stderr, "thumbs: the list did not load its first screen\n");
            return 1;
        }
        first.wall = std::min(first.wall, ThumbsSeconds(Clock::now() - start));
        first.cpu = std::min(first.cpu, CpuSeconds(RUSAGE_SELF) - cpu0);
    }
    // The parent row shows the folder's icon: the peer decodes the pictures.
    const size_t shown = size_t(shownLast - std::max(shownFirst, 1) + 1);
    std::printf("list, first screen (parent row and %zu pictures at 256 px, drawn): %.3f s wall, "
                "%.3f s CPU\n",
                shown, first.wall, first.cpu);
    if (djpegOk)
    {
        Timing peer{1e30, 1e30};
        bool ok = true;
        for (int round = 0; round < 3 && ok; ++round)
        {
            const Timing p = RunDjpeg(files, shown, ok);
            peer.wall = std::min(peer.wall, p.wall);
            peer.cpu = std::min(peer.cpu, p.cpu);
        }
        if (ok)
            std::printf("djpeg -scale 1/8 over those rows: %.3f s wall, %.3f s CPU; ratio %.2f "
                        "wall, %.2f CPU\n",
                        peer.wall, peer.cpu, first.wall / peer.wall, first.cpu / peer.cpu);
    }

    // A full scroll from an empty cache, then a second pass over the cache.
    const uint32_t count = list.GetItemCount();
    Timing full, second;
    uint64_t decodes = ShellImageExtractor::s_nDecodes.load();
    list.SetShellModel(&listing.m_model, true);
    if (!ScrollAllPages(list, count, full))
        return 1;
    const uint64_t fullDecodes = ShellImageExtractor::s_nDecodes.load() - decodes;
    size_t thumbnails = 0;
    {
        std::lock_guard<std::mutex> lock(list.GetListMutex());
        for (const auto& [row, images] : list.GetItemImages())
            thumbnails += images.thumbnail.isNull() ? 0 : 1;
    }
    decodes = ShellImageExtractor::s_nDecodes.load();
    if (!ScrollAllPages(list, count, second))
        return 1;
    const uint64_t secondDecodes = ShellImageExtractor::s_nDecodes.load() - decodes;
    std::printf("list, full scroll (%u rows, %llu decoded, %zu thumbnails): %.3f s CPU, %.3f s "
                "wall\n",
                count, static_cast<unsigned long long>(fullDecodes), thumbnails, full.cpu,
                full.wall);
    std::printf("list, second pass from its cache (%llu decoded): %.3f s CPU, %.3f s wall\n",
                static_cast<unsigned long long>(secondDecodes), second.cpu, second.wall);
    return 0;
}
} // namespace

int RunThumbs(const std::vector<std::string>& args)
{
    const int fileCount = std::max(1, IntArg(args, "--files", 2000));
    const size_t screen = size_t(std::clamp(IntArg(args, "--screen", 24), 1, fileCount));
    std::string dir = StrArg(args, "--dir");
    QTemporaryDir temp;
    if (dir.empty())
        dir = temp.path().toStdString();
    QDir().mkpath(QString::fromStdString(dir));
    // The desktop's own thumbnails of these files stay out of the figures.
    QTemporaryDir cache;
    ::setenv("XDG_CACHE_HOME", cache.path().toLocal8Bit().constData(), 1);

    std::vector<std::string> files;
    const auto writeStart = Clock::now();
    if (!WritePictures(QString::fromStdString(dir), fileCount, files))
        return 1;
    std::printf("thumbs: %d pictures of 4000x3000 in %s (written in %.1f s)\n", fileCount,
                dir.c_str(), ThumbsSeconds(Clock::now() - writeStart));

    // Warm the page cache and the decoder plug-in for both sides alike.
    size_t found = 0;
    ExtractAll(files, 1, found);
    bool djpegOk = true;
    RunDjpeg(files, screen, djpegOk);

    Timing best{1e30, 1e30}, peer{1e30, 1e30};
    for (int round = 0; round < 3; ++round)
    {
        found = 0;
        const Timing t = ExtractAll(files, screen, found);
        best.wall = std::min(best.wall, t.wall);
        best.cpu = std::min(best.cpu, t.cpu);
        if (djpegOk)
        {
            const Timing p = RunDjpeg(files, screen, djpegOk);
            peer.wall = std::min(peer.wall, p.wall);
            peer.cpu = std::min(peer.cpu, p.cpu);
        }
    }
    std::printf("first screen (%zu pictures at 256 px): %.3f s wall, %.3f s CPU, %zu thumbnails\n",
                screen, best.wall, best.cpu, found);
    if (djpegOk)
        std::printf("djpeg -scale 1/8 over the same: %.3f s wall, %.3f s CPU; ratio %.2f wall, "
                    "%.2f CPU\n",
                    peer.wall, peer.cpu, best.wall / peer.wall, best.cpu / peer.cpu);
    else
        std::printf("djpeg did not run (package libjpeg-turbo-progs): no ratio\n");

    found = 0;
    const Timing full = ExtractAll(files, files.size(), found);
    std::printf("full scroll (%zu pictures): %.3f s CPU, %.3f s wall\n", files.size(), full.cpu,
                full.wall);
    return RunWidgetPasses(dir, files, djpegOk);
}
