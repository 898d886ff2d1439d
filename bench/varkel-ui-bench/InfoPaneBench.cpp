// infopane-peak FILE...: for each file, the item-information pane told of it
// until its decode reports, and the process's peak resident size over what
// it held before (the peak reset first): what a hostile picture costs.
//
// infopane DIR [--count N] [--rows R] [--repeat-ms MS]: the item-information
// pane told of a new focused item until its picture is painted, over N
// JPEGs of 6000x4000 (24 MP) made in DIR when missing, against djpeg
// -scale 1/8 decoding the same file, alternating per item in the same run;
// also the pane's decode alone (without its 200 ms tick).
// Then Down held over R rows (one focus change every MS ms, cycling over the
// files): the time from the last row to its picture painted.
#include "bench/PeerProcess.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "filemanager/panel/ItemInfoWnd.h"
#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "platform/Utf8.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double InfoPaneMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QImage MakeShot(int seed)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x / 20 + seed * 13) & 255, (y / 14 + seed * 7) & 255,
                           ((x * 3 + y) / 29 + (x ^ y) % 7) & 255);
    }
    return image;
}

// Lets the pane's timer and workers run until `done`, at most 30 s.
bool Spin(const std::function<bool()>& done)
{
    const auto start = Clock::now();
    while (!done())
    {
        if (MsSince(start) > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
long StatusKiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    return -1;
}

bool ResetPeak()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool done = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return done;
}
}  // namespace

int RunInfoPanePeak(const std::vector<std::string>& args)
{
    if (args.empty())
    {
        std::fprintf(stderr, "infopane-peak: no FILE\n");
        return 2;
    }
    CItemInfoWnd pane;
    pane.SetPaneHeight(200);
    pane.resize(800, 200);
    pane.show();
    WString reported;
    pane.pictureShown = [&](const WString& path) { reported = path; };
    for (size_t i = 0; i < args.size(); ++i)
    {
        const WString path = Utf8ToWide(args[i]);
        // A row between two files, so that each is a focus change.
        pane.SetItem(u"/", int(2 * i));
        Spin([&] { return reported == u"/"; });
        const bool reset = ResetPeak();
        const long before = StatusKiB("VmRSS:");
        const auto start = Clock::now();
        pane.SetItem(path, int(2 * i + 1));
        const bool done = Spin([&] { return reported == path; });
        const long peak = StatusKiB("VmHWM:");
        std::printf("infopane-peak %-28s %8lld bytes: %s, %.0f ms, peak %.1f MB over the %.1f MB "
                    "held before%s (goal: at most 256 MB)\n",
                    qPrintable(QFileInfo(QString::fromStdString(args[i])).fileName()),
                    (long long)QFileInfo(QString::fromStdString(args[i])).size(),
                    !done ? "no answer in 30 s"
                    : pane.HasImage() ? "shown"
                    : pane.GetPictureRefusal().isEmpty()
                        ? "no picture"
                        : qPrintable(pane.GetPictureRefusal()),
                    MsSince(start), (peak - before) / 1024.0, before / 1024.0,
                    reset ? "" : " (the peak could not be reset: lifetime peak)");
        std::fflush(stdout);
    }
    return 0;
}

int RunInfoPane(const std::vector<std::string>& args)
{
    if (args.empty() || args[0].rfind("--", 0) == 0)
    {
        std::fprintf(stderr, "infopane: DIR is missing\n");
        return 2;
    }
    int count = 200, rows = 1000, repeatMs = 33;
    for (size_t i = 1; i + 1 < args.size(); ++i)
    {
        if (args[i] == "--count")
            count = std::max(1, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--rows")
            rows = std::max(1, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--repeat-ms")
            repeatMs = std::max(0, std::atoi(args[i + 1].c_str()));
    }
    const QString dir = QString::fromStdString(args[0]);
    QDir().mkpath(dir);
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i)
    {
        const QString path = dir + QStringLiteral("/shot%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        files.push_back(path.toStdString());
        if (!QFile::exists(path))
        {
            QImageWriter writer(path, "jpeg");
            writer.setQuality(85);
            if (!writer.write(MakeShot(i)))
            {
                std::fprintf(stderr, "infopane: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    if (TimePeer({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", files[0]}) < 0)
    {
        std::fprintf(stderr, "infopane: djpeg is missing (libjpeg-turbo-progs)\n");
        return 1;
    }

    CItemInfoWnd pane;
    pane.SetPaneHeight(200);
    pane.resize(800, 200);
    pane.show();
    WString shown;
    int painted = 0;
    pane.pictureShown = [&](const WString& path) {
        shown = path;
        pane.repaint();
        ++painted;
    };

    std::vector<double> ours, peer, decode;
    for (size_t i = 0; i < files.size(); ++i)
    {
        const WString path = Utf8ToWide(files[i]);
        const auto timeOurs = [&] {
            const auto start = Clock::now();
            pane.SetItem(path, int(i));
            if (!Spin([&] { return shown == path; }))
                std::fprintf(stderr, "infopane: no picture for %s\n", files[i].c_str());
            ours.push_back(MsSince(start));
        };
        const auto timePeer = [&] {
            peer.push_back(1000 * TimePeer({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", files[i]}));
        };
        // The pane's decode alone, at the box its worker asks for (the
        // focus change above also waits for the pane's 200 ms tick).
        const auto timeDecode = [&] {
            const auto start = Clock::now();
            ShellImageExtractor::DecodeFitted(path, QSize(pane.width() / 2, pane.GetPaneHeight()));
            decode.push_back(MsSince(start));
        };
        if (i % 2)
        {
            timePeer();
            timeDecode();
            timeOurs();
        }
        else
        {
            timeOurs();
            timeDecode();
            timePeer();
        }
    }
    const double o = InfoPaneMedian(ours), p = InfoPaneMedian(peer);
    std::printf("infopane focus change to picture painted over %zu JPEGs of 6000x4000: %.1f ms, "
                "djpeg -scale 1/8: %.1f ms, ratio %.2f, over the peer %.1f ms (bound 1.3x + 20 ms: %.1f ms)\n",
                files.size(), o, p, p > 0 ? o / p : 0, o - p, 1.3 * p + 20);
    const double d = InfoPaneMedian(decode);
    std::printf("infopane decode at the pane's box alone: %.1f ms, ratio to djpeg %.2f\n", d,
                p > 0 ? d / p : 0);

    // Down held: the focus moves on every repeat; only the last row counts.
    const auto startHeld = Clock::now();
    Clock::time_point lastRow;
    WString last;
    for (int r = 0; r < rows; ++r)
    {
        last = Utf8ToWide(files[size_t(r) % files.size()]);
        // The same file twice in a row would be no focus change.
        if (r + 1 == rows && files.size() > 1 && last == shown)
            last = Utf8ToWide(files[size_t(r + 1) % files.size()]);
        lastRow = Clock::now();
        pane.SetItem(last, r);
        const auto until = lastRow + std::chrono::milliseconds(repeatMs);
        while (Clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    const bool arrived = Spin([&] { return shown == last; });
    std::printf("infopane Down held over %d rows (one every %d ms, %.1f s): last picture painted "
                "%.1f ms after the last row%s (bound 300 ms), %d pictures painted on the way\n",
                rows, repeatMs, MsSince(startHeld) / 1000.0, MsSince(lastRow),
                arrived ? "" : " (never)", painted - int(files.size()));
    return 0;
}
