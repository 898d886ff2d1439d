// icons: GetFileIconIndex over many paths of a few hundred extensions, the
// way a list asks for its rows' icons. The first round per extension is the
// cold lookup (the desktop's MIME database and icon theme); the rounds after
// it run on the warm cache. Two kinds of rows: paths that do not exist on
// disk (result rows whose files are gone), which the extension cache answers
// after the path's own test (what NormalizeFolderPath accepts: archive
// items, streams, network paths) has failed, and real files, whose own
// lookup (one probe each, the suffix's icon name cached) runs each time.
#include "base/FileQueries.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "mainframe/ui/ExtentionIconManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// 300 extensions: common ones first, then made-up ones the desktop does not
// know (those are answered by the generic icon).
std::vector<std::string> MakeExtensions(size_t count)
{
    std::vector<std::string> exts = {
        "txt",  "pdf", "doc", "docx", "xls", "xlsx", "ppt",  "pptx", "odt",  "ods", "png", "jpg",
        "jpeg", "gif", "bmp", "svg",  "mp3", "wav",  "flac", "ogg",  "mp4",  "mkv", "avi", "mov",
        "zip",  "7z",  "rar", "tar",  "gz",  "bz2",  "xz",   "iso",  "html", "htm", "css", "js",
        "json", "xml", "csv", "md",   "c",   "cpp",  "h",    "hpp",  "py",   "rs",  "go",  "java",
        "sh",   "ini", "log", "djvu", "rtf", "epub", "deb",  "rpm",  "exe",  "dll", "so",  "ttf"};
    for (size_t i = 0; exts.size() < count; ++i)
        exts.push_back("x" + std::to_string(i));
    exts.resize(count);
    return exts;
}

int Arg(const std::vector<std::string>& args, const char* name, int fallback)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name)
            return std::atoi(args[i + 1].c_str());
    return fallback;
}

// The thread's CPU time in microseconds: on a busy machine the wall clock
// also counts the time spent waiting for a core.
double CpuMicros()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

struct PerCall
{
    double wall = 1e30;
    double cpu = 1e30;
};

// The best of five rounds over the paths, in microseconds per call.
PerCall TimeRounds(const std::vector<WString>& paths, long& sum)
{
    PerCall best;
    for (int round = 0; round < 5 && !paths.empty(); ++round)
    {
        const double cpu0 = CpuMicros();
        const auto start = Clock::now();
        for (const WString& path : paths)
            sum += GetFileIconIndex(path);
        const double n = double(paths.size());
        best.wall = std::min(best.wall, Micros(Clock::now() - start) / n);
        best.cpu = std::min(best.cpu, (CpuMicros() - cpu0) / n);
    }
    return best;
}
} // namespace

int RunIcons(const std::vector<std::string>& args)
{
    const int extCount = std::max(1, Arg(args, "--exts", 300));
    // At least one path per extension: the cold round asks each once.
    const int pathCount = std::max(extCount, Arg(args, "--paths", 100000));
    const int realCount = Arg(args, "--files", 3000);
    const std::vector<std::string> exts = MakeExtensions(size_t(extCount));
    ExtentionIconManager& manager = ExtentionIconManager::GetInstance();
    manager.ResetCache();

    std::vector<WString> missing;
    missing.reserve(size_t(pathCount));
    for (int i = 0; i < pathCount; ++i)
        missing.push_back(QStringLiteral("/nonexistent-varkel-bench/dir%1/file%2.%3")
                              .arg(i % 97)
                              .arg(i)
                              .arg(QString::fromStdString(exts[size_t(i) % exts.size()]))
                              .toStdU16String());

    long sum = 0;
    // Cold: the first ask of each extension.
    const auto coldStart = Clock::now();
    for (size_t i = 0; i < exts.size(); ++i)
        sum += GetFileIconIndex(missing[i]);
    const double coldPerExt = Micros(Clock::now() - coldStart) / double(exts.size());

    // The cache itself: the extension lookups of those paths.
    std::vector<WString> extOfPath;
    extOfPath.reserve(missing.size());
    for (int i = 0; i < pathCount; ++i)
        extOfPath.push_back(QString::fromStdString(exts[size_t(i) % exts.size()]).toStdU16String());
    double cacheBest = 1e30;
    for (int round = 0; round < 5; ++round)
    {
        const auto start = Clock::now();
        for (const WString& ext : extOfPath)
            sum += manager.GetIconIndexForExtension(ext);
        cacheBest = std::min(cacheBest, Micros(Clock::now() - start) / double(extOfPath.size()));
    }

    const PerCall warm = TimeRounds(missing, sum);

    // Real files: their own lookup (a stat and the MIME match by name) each
    // time, by the rule that only failures fall back to the cache.
    QTemporaryDir dir;
    std::vector<WString> real;
    for (int i = 0; i < realCount; ++i)
    {
        const QString path =
            dir.path() + QStringLiteral("/f%1.%2").arg(i).arg(
                             QString::fromStdString(exts[size_t(i) % exts.size()]));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            real.push_back(path.toStdU16String());
    }
    const PerCall own = TimeRounds(real, sum);
    // The floor of a row's own lookup: one attribute probe of its path.
    double probeBest = 1e30;
    for (int round = 0; round < 5 && !real.empty(); ++round)
    {
        const double cpu0 = CpuMicros();
        for (const WString& path : real)
            sum += long(GetFileAttributesLong(path) & 1);
        probeBest = std::min(probeBest, (CpuMicros() - cpu0) / double(real.size()));
    }

    std::printf("icons: %d paths of %d extensions (checksum %ld); per call: wall / thread CPU\n",
                pathCount, extCount, sum);
    std::printf("  cold first lookup per extension:        %9.1f us\n", coldPerExt);
    std::printf("  warm extension cache alone:             %9.3f us\n", cacheBest);
    std::printf("  real files (%zu), own lookup each call: %9.3f / %.3f us\n", real.size(),
                own.wall, own.cpu);
    std::printf("    of which one attribute probe (CPU):  %9.3f us\n", probeBest);
    std::printf("  missing paths, answered by extension:   %9.3f / %.3f us\n", warm.wall, warm.cpu);
    std::printf("  icons in the image manager: %d\n", manager.GetImageManager()->GetCount());
    manager.ResetCache();
    return 0;
}
