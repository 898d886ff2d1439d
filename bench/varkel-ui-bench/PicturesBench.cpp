// pictures: the picture view's fitted load and first paint at 1920x1080 and
// the slide show's texture preparation (without GL: decode within the
// texture box and the slot budget, then the 32-bit conversion), over 50
// JPEGs of 4000x3000 made in DIR when missing. Peers in the same run:
// ImageMagick's convert F -resize 1920x1080 ppm:- per file, and feh showing
// the same folder full-screen once through under xvfb-run.
#include "bench/varkel-ui-bench/Commands.h"
#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "platform/Utf8.h"
#include "viewers/PictureLayout.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QImage MakePhoto(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x / 16 + seed * 13) & 255, (y / 12 + seed * 7) & 255, ((x + y) / 24) & 255);
    }
    return image;
}

// Runs a command with its output thrown away; true when it ran and ended 0.
bool PicturesRun(const std::vector<std::string>& argv)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        FILE* null = std::fopen("/dev/null", "w");
        if (null)
        {
            ::dup2(fileno(null), 1);
            ::dup2(fileno(null), 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}
} // namespace

int RunPictures(const std::vector<std::string>& args)
{
    if (args.empty())
    {
        std::fprintf(stderr, "pictures: DIR is missing\n");
        return 2;
    }
    const QString dir = QString::fromStdString(args[0]);
    QDir().mkpath(dir);
    std::vector<std::string> files;
    for (int i = 0; i < 50; ++i)
    {
        const QString path = dir + QStringLiteral("/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        files.push_back(path.toStdString());
        if (!QFile::exists(path))
        {
            QImageWriter writer(path, "jpeg");
            writer.setQuality(85);
            if (!writer.write(MakePhoto(i)))
            {
                std::fprintf(stderr, "pictures: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }

    // The picture view: decoded into the window's box, then painted.
    QImage screen(1920, 1080, QImage::Format_RGB32);
    double first = 0;
    auto start = Clock::now();
    for (size_t i = 0; i < files.size(); ++i)
    {
        const auto one = Clock::now();
        ItemImageRequest request;
        request.strPath = Utf8ToWide(files[i]);
        request.size = QSize(1920, 1080);
        FetchItemImagesThreadProc(&request);
        const ItemImageResult& r = request.result;
        const PictureRect rect = GetPictureRect(r.width, r.height, 1920, 1080, false, 1.0);
        QPainter painter(&screen);
        painter.fillRect(screen.rect(), Qt::white);
        painter.drawImage(QRect(rect.x, rect.y, rect.width, rect.height), r.bitmap);
        painter.end();
        if (i == 0)
            first = Since(one);
    }
    const double view = Since(start) / double(files.size());
    std::printf("pictures over %zu JPEGs of 4000x3000\n", files.size());
    std::printf("picture view, fitted load and paint at 1920x1080: %.4f s a picture "
                "(first paint of the first: %.4f s)\n", view, first);
    std::fflush(stdout);

    // The show's preparation: the texture box, the slot budget, 32 bits.
    start = Clock::now();
    for (const std::string& file : files)
    {
        ShellImageExtractor extractor;
        QSize box(8192, 8192);
        extractor.ExtractThumbnail(Utf8ToWide(file), box);
        QImage picture = extractor.m_bitmap.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        if (picture.isNull())
            std::fprintf(stderr, "pictures: %s gave no picture\n", file.c_str());
    }
    const double show = Since(start) / double(files.size());
    std::printf("slide show, texture preparation without GL: %.4f s a picture\n", show);
    std::fflush(stdout);

    start = Clock::now();
    bool convertOk = true;
    for (const std::string& file : files)
        convertOk = PicturesRun({"convert", file, "-resize", "1920x1080", "ppm:/dev/null"}) && convertOk;
    const double convert = Since(start) / double(files.size());
    if (convertOk)
        std::printf("convert -resize 1920x1080: %.4f s a picture; ratio %.2f (convert / view)\n",
                    convert, convert / view);
    else
        std::printf("convert did not run (imagemagick): no ratio\n");
    std::fflush(stdout);

    start = Clock::now();
    // "--on-last-slide quit" ends the show after the last picture (feh 3.9
    // knows no "--cycle-once": it warned and showed the folder forever).
    const bool fehOk = PicturesRun({"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", "feh", "-F",
                            "--on-last-slide", "quit", "-D", "0.01", dir.toStdString()});
    const double feh = Since(start) / double(files.size());

    if (fehOk)
        std::printf("feh -F --on-last-slide quit under xvfb-run: %.4f s a picture (with the server's "
                    "start); ratio %.2f (feh / view)\n", feh, feh / view);
    else
        std::printf("feh did not run (feh, xvfb): no ratio\n");
    return 0;
}
