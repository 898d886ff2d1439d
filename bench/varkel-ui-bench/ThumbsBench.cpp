// thumbs: the decode path of the thumbnail view over large JPEGs. The
// pictures of the first screen are extracted at 256 px the way the list's
// worker does (one extractor per row, the desktop's thumbnail cache looked
// up first), against djpeg -scale 1/8 over the same files, the lower bound
// of decoding them; then the CPU time of extracting every file (a full
// scroll). Pictures are written once into --dir (kept) or a temporary
// folder.
#include "bench/varkel-ui-bench/Commands.h"
#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "platform/Utf8.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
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

double Seconds(Clock::duration d)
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
    return {Seconds(Clock::now() - start), CpuSeconds(RUSAGE_SELF) - cpu0};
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
    return {Seconds(Clock::now() - start), CpuSeconds(RUSAGE_CHILDREN) - cpu0};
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
                dir.c_str(), Seconds(Clock::now() - writeStart));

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
    return 0;
}
