// Writes the seeds of the picture decoding fuzz target into the folder given:
// small JPEG (baseline and progressive), PNG (plain and interlaced), GIF and
// BMP pictures, each also cut short and with bytes changed, and headers
// that declare far more than the file holds: progressive JPEGs of 65,500
// and 20,000 pixels a side, a PNG text chunk of 1.8 GB, a PNG of 1,000,000
// pixels a side, GIF screens and images of 65,535 a side, BMPs of 60,000 a
// side, and an icon whose image is such a PNG.
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cstdint>
#include <cstdio>

namespace
{
QString g_folder;
int g_written = 0;

void Write(const QString& name, const QByteArray& bytes)
{
    QFile file(g_folder + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        ++g_written;
    else
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
}

QImage Sample(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 7, y * 5, (x ^ y) * 3, 128 + (x + y) % 128));
    return image;
}

QByteArray Encode(const QImage& image, const char* format, bool progressive = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(format == QByteArrayLiteral("jpeg") ? image.convertToFormat(QImage::Format_RGB32)
                                                     : image);
    return buffer.data();
}

// The CRC of a PNG chunk (the one zlib computes).
uint32_t Crc32(const QByteArray& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes)
    {
        crc ^= uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

void Put16(QByteArray& b, int at, uint32_t v, bool big)
{
    b[at] = char(big ? v >> 8 : v);
    b[at + 1] = char(big ? v : v >> 8);
}

void Put32Big(QByteArray& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}

QByteArray Chunk(const char* type, const QByteArray& data, uint32_t declared)
{
    QByteArray chunk(4, 0);
    Put32Big(chunk, 0, declared);
    chunk += QByteArray(type, 4) + data;
    const QByteArray crcInput = QByteArray(type, 4) + data;
    QByteArray crc(4, 0);
    Put32Big(crc, 0, Crc32(crcInput));
    return chunk + crc;
}

QByteArray Chunk(const char* type, const QByteArray& data)
{
    return Chunk(type, data, uint32_t(data.size()));
}

// A PNG of w x h RGB pixels, all zero, the rows given in full (interlaced:
// the seven passes).
QByteArray Png(uint32_t w, uint32_t h, bool interlaced, const QByteArray& extra = {})
{
    QByteArray header(13, 0);
    Put32Big(header, 0, w);
    Put32Big(header, 4, h);
    header[8] = 8;
    header[9] = 2;
    header[12] = char(interlaced ? 1 : 0);
    QByteArray raw;
    const auto rows = [&](uint32_t pw, uint32_t ph) {
        for (uint32_t y = 0; y < ph && pw > 0; ++y)
            raw += QByteArray(int(1 + 3 * pw), 0);
    };
    if (!interlaced)
        rows(w, h);
    else
    {
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : passes)
            rows((w + p[2] - 1 - p[0]) / p[2], (h + p[3] - 1 - p[1]) / p[3]);
    }
    const QByteArray packed = qCompress(raw, 9).mid(4); // without Qt's length
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + extra +
           Chunk("IDAT", packed) + Chunk("IEND", QByteArray());
}

QByteArray Gif(uint32_t screenW, uint32_t screenH, uint32_t imageW, uint32_t imageH)
{
    QByteArray gif("GIF89a", 6);
    QByteArray screen(7, 0);
    Put16(screen, 0, screenW, false);
    Put16(screen, 2, screenH, false);
    screen[4] = char(0x80);
    gif += screen + QByteArray("\0\0\0\xff\xff\xff", 6);
    QByteArray image(10, 0);
    image[0] = ',';
    Put16(image, 5, imageW, false);
    Put16(image, 7, imageH, false);
    gif += image + QByteArray("\x02\x02\x44\x01\x00;", 6);
    return gif;
}

QByteArray Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression)
{
    QByteArray b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    const auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (8 * i));
    };
    const uint32_t palette = bits <= 8 ? 1024 : 0;
    put32(2, 54 + palette + 2);
    put32(10, 54 + palette);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    Put16(b, 26, 1, false);
    Put16(b, 28, bits, false);
    put32(30, compression);
    return b + QByteArray(int(palette), 0) + QByteArray("\x00\x01", 2);
}

// The JPEG's frame header said to be w x h.
QByteArray WithFrameSize(QByteArray jpeg, uint16_t w, uint16_t h)
{
    for (int i = 2; i + 9 < jpeg.size();)
    {
        const uint8_t marker = uint8_t(jpeg[i + 1]);
        const int length = uint8_t(jpeg[i + 2]) << 8 | uint8_t(jpeg[i + 3]);
        if (marker >= 0xC0 && marker <= 0xC2)
        {
            Put16(jpeg, i + 5, h, true);
            Put16(jpeg, i + 7, w, true);
            break;
        }
        i += 2 + length;
    }
    return jpeg;
}

// The same bytes with a few changed, at places drawn from the number.
QByteArray Mutated(QByteArray bytes, uint32_t seed)
{
    for (int n = 0; n < 6 && !bytes.isEmpty(); ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        bytes[int((seed >> 8) % uint32_t(bytes.size()))] = char(seed >> 24);
    }
    return bytes;
}

void WriteFamily(const QString& stem, const QByteArray& bytes)
{
    Write(stem, bytes);
    Write(stem + QStringLiteral("-cut-third"), bytes.left(bytes.size() / 3));
    Write(stem + QStringLiteral("-cut-two-thirds"), bytes.left(bytes.size() * 2 / 3));
    for (uint32_t seed = 1; seed <= 4; ++seed)
        Write(stem + QStringLiteral("-mutated-%1").arg(seed), Mutated(bytes, seed * 7919));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: picture_fuzz_seeds FOLDER\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    const QImage sample = Sample(48, 32);
    const QByteArray baseline = Encode(sample, "jpeg");
    const QByteArray progressive = Encode(sample, "jpeg", true);
    WriteFamily(QStringLiteral("baseline.jpg"), baseline);
    WriteFamily(QStringLiteral("progressive.jpg"), progressive);
    WriteFamily(QStringLiteral("plain.png"), Encode(sample, "png"));
    WriteFamily(QStringLiteral("interlaced.png"), Png(40, 24, true));
    WriteFamily(QStringLiteral("small.gif"), Gif(3, 2, 1, 1));
    WriteFamily(QStringLiteral("small24.bmp"), Encode(sample, "bmp"));
    WriteFamily(QStringLiteral("small8.bmp"), Bmp(40, 30, 8, 1));

    Write(QStringLiteral("huge-progressive.jpg"), WithFrameSize(progressive, 65500, 65500));
    Write(QStringLiteral("huge-progressive-20000.jpg"), WithFrameSize(progressive, 20000, 20000));
    Write(QStringLiteral("huge-baseline.jpg"), WithFrameSize(baseline, 65500, 65500));
    Write(QStringLiteral("wide-progressive.jpg"), WithFrameSize(progressive, 65500, 8));
    const QByteArray text = Chunk("tEXt", QByteArray("Comment\0hello", 13), 0x70000000);
    Write(QStringLiteral("huge-text.png"), Png(16, 16, false, text));
    // The same chunk after the image data, where it is read at the end.
    const QByteArray plain = Png(16, 16, false);
    Write(QStringLiteral("huge-text-late.png"),
          plain.left(plain.size() - 12) + text + plain.right(12));
    Write(QStringLiteral("huge-unknown-chunk.png"),
          Png(16, 16, false, Chunk("abCd", QByteArray("x"), 0x70000000)));
    QByteArray tall = Png(16, 16, false);
    Put32Big(tall, 16, 1000000);
    Put32Big(tall, 20, 1000000);
    Write(QStringLiteral("huge-size.png"), tall);
    QByteArray wideInterlaced = Png(16, 16, true);
    Put32Big(wideInterlaced, 16, 20000);
    Put32Big(wideInterlaced, 20, 20000);
    Write(QStringLiteral("huge-interlaced.png"), wideInterlaced);
    Write(QStringLiteral("huge-screen.gif"), Gif(65535, 65535, 1, 1));
    Write(QStringLiteral("huge-image.gif"), Gif(1, 1, 65535, 65535));
    Write(QStringLiteral("huge-image-no-screen.gif"), Gif(0, 0, 65535, 65535));
    Write(QStringLiteral("huge24.bmp"), Bmp(60000, 60000, 24, 0));
    Write(QStringLiteral("huge8-rle.bmp"), Bmp(30000, 30000, 8, 1));
    Write(QStringLiteral("huge-top-down.bmp"), Bmp(60000, -60000, 32, 0));
    // An icon whose one image is the PNG with the huge text chunk.
    const QByteArray inner = Png(16, 16, false, text);
    QByteArray icon(22, 0);
    icon[2] = 1;
    icon[4] = 1;
    icon[6] = 16;
    icon[7] = 16;
    const auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            icon[at + i] = char(v >> (8 * i));
    };
    put32(14, uint32_t(inner.size()));
    put32(18, 22);
    Write(QStringLiteral("huge-text-icon.ico"), icon + inner);
    std::printf("%d picture seeds written\n", g_written);
    return 0;
}
