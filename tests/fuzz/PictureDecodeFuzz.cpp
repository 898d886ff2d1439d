// libFuzzer target for picture decoding as the program does it: the item
// pane's box, the picture view fitted and at natural size (zoom), and a
// list thumbnail. Whatever the bytes, no decode crashes, none gives a
// picture larger than it was asked for, and none takes more than 256 MB
// over what the process held before it (the peak resident size, reset
// before each decode, where the system allows resetting it).
#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "platform/Utf8.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
constexpr long kCapKiB = 256 * 1024;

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

// Resets the peak resident size to the present one; false where the
// system does not allow it (the peaks are then not checked).
bool ResetPeak()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool done = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return done;
}

template <typename Decode> void Bounded(const char* what, Decode&& decode)
{
    const bool measured = ResetPeak();
    const long before = StatusKiB("VmRSS:");
    decode();
    const long peak = StatusKiB("VmHWM:");
    if (measured && before >= 0 && peak - before > kCapKiB)
    {
        std::fprintf(stderr, "picture decode fuzz: %s took %ld KiB over %ld KiB\n", what,
                     peak - before, before);
        std::abort();
    }
}

void CheckSize(const QImage& picture, int w, int h)
{
    if (!picture.isNull() && (picture.width() > w || picture.height() > h))
    {
        std::fprintf(stderr, "picture decode fuzz: %dx%d asked, %dx%d given\n", w, h,
                     picture.width(), picture.height());
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "picture_decode_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;

    char path[] = "/tmp/picture-fuzz-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return 0;
    const bool written = size == 0 || ::write(fd, data, size) == ssize_t(size);
    ::close(fd);
    if (written)
    {
        const WString file = Utf8ToWide(path);
        Bounded("the item pane's decode", [&] {
            CheckSize(ShellImageExtractor::DecodeFitted(file, QSize(400, 200)), 400, 200);
        });
        Bounded("the picture view's fitted decode", [&] {
            ShellImageExtractor extractor;
            QSize box(1920, 1080);
            extractor.ExtractThumbnail(file, box);
            CheckSize(extractor.m_bitmap, 1920, 1080);
        });
        Bounded("the picture view's natural decode", [&] {
            ShellImageExtractor extractor;
            QSize natural(0, 0);
            extractor.ExtractThumbnail(file, natural);
        });
        Bounded("a thumbnail", [&] {
            ShellImageExtractor extractor;
            QSize box(96, 96);
            extractor.ExtractImages(file, box);
            CheckSize(extractor.m_bitmap, 96, 96);
        });
    }
    ::unlink(path);
    return 0;
}
