#include "filemanager/shell/PictureCost.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Reads a file front to back through one block, so that walking thousands
// of small chunk headers costs a few reads.
class HeaderCursor
{
public:
    HeaderCursor(const PictureReadAt& read, uint64_t size) : m_read(read), m_size(size) {}

    uint64_t Size() const { return m_size; }

    // Copies count bytes at offset; false when the file ends before.
    bool Get(uint64_t offset, void* out, size_t count)
    {
        if (offset > m_size || count > m_size - offset)
            return false;
        auto* to = static_cast<uint8_t*>(out);
        while (count > 0)
        {
            if (offset < m_start || offset >= m_start + m_length)
            {
                m_start = offset;
                m_length = m_read ? m_read(offset, m_block.data(), m_block.size()) : 0;
                if (m_length == 0)
                    return false;
            }
            const size_t inside = size_t(offset - m_start);
            const size_t take = std::min(count, size_t(m_length) - inside);
            std::memcpy(to, m_block.data() + inside, take);
            to += take;
            offset += take;
            count -= take;
        }
        return true;
    }

    bool Byte(uint64_t offset, uint8_t& value) { return Get(offset, &value, 1); }

    bool Big16(uint64_t offset, uint32_t& value)
    {
        uint8_t b[2];
        if (!Get(offset, b, 2))
            return false;
        value = uint32_t(b[0]) << 8 | b[1];
        return true;
    }

    bool Big32(uint64_t offset, uint32_t& value)
    {
        uint8_t b[4];
        if (!Get(offset, b, 4))
            return false;
        value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        return true;
    }

    bool Little16(uint64_t offset, uint32_t& value)
    {
        uint8_t b[2];
        if (!Get(offset, b, 2))
            return false;
        value = uint32_t(b[1]) << 8 | b[0];
        return true;
    }

    bool Little32(uint64_t offset, uint32_t& value)
    {
        uint8_t b[4];
        if (!Get(offset, b, 4))
            return false;
        value = uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
        return true;
    }

private:
    const PictureReadAt& m_read;
    uint64_t m_size;
    std::array<uint8_t, 65536> m_block{};
    uint64_t m_start = 0;
    uint64_t m_length = 0;
};

uint64_t CeilDiv(uint64_t a, uint64_t b)
{
    return b == 0 ? 0 : (a + b - 1) / b;
}

uint64_t RoundUp(uint64_t a, uint64_t b)
{
    return CeilDiv(a, b) * b;
}

// Saturating sums and products: sizes from a header may be anything.
uint64_t Add(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

uint64_t Mul(uint64_t a, uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// A JPEG: libjpeg keeps the coefficients of the whole image for a
// progressive frame and for one whose first scan leaves out a component
// (the other scans follow), at full size whatever the output scale. The
// toolkit saves comment, Exif and ICC markers (at most 64 KiB each) as the
// header is read; markers met later, up to the end of the file, are saved
// too, so the file's size bounds them.
void ProbeJpeg(HeaderCursor& in, PictureProbe& probe)
{
    uint64_t pos = 2;
    uint64_t saved = 0;
    bool progressive = false;
    bool haveFrame = false;
    uint32_t components = 0;
    struct Component
    {
        uint8_t id = 0;
        uint32_t h = 1;
        uint32_t v = 1;
    };
    std::vector<Component> frame;
    for (;;)
    {
        uint8_t byte = 0;
        // Bytes before a marker are skipped, as libjpeg skips them.
        while (in.Byte(pos, byte) && byte != 0xFF)
            ++pos;
        if (byte != 0xFF)
            return;
        while (in.Byte(pos, byte) && byte == 0xFF)
            ++pos;
        if (byte == 0xFF)
            return;
        const uint8_t marker = byte;
        ++pos;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD8 || marker == 0xD9)
            return; // a second start, or the end before any scan
        uint32_t length = 0;
        if (!in.Big16(pos, length) || length < 2)
            return;
        const uint64_t body = pos + 2;
        if (marker == 0xFE || marker == 0xE1 || marker == 0xE2)
            saved += length;
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                         marker != 0xCC;
        if (sof)
        {
            if (haveFrame)
                return; // libjpeg refuses a second frame
            uint32_t height = 0, width = 0;
            uint8_t count = 0;
            if (!in.Big16(body + 1, height) || !in.Big16(body + 3, width) ||
                !in.Byte(body + 5, count) || count == 0 || count > 10)
                return;
            for (uint8_t i = 0; i < count; ++i)
            {
                uint8_t id = 0, sampling = 0;
                if (!in.Byte(body + 6 + 3u * i, id) || !in.Byte(body + 7 + 3u * i, sampling))
                    return;
                Component c;
                c.id = id;
                c.h = sampling >> 4;
                c.v = sampling & 15;
                if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
                    return;
                frame.push_back(c);
            }
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            probe.width = width;
            probe.height = height;
            components = count;
            haveFrame = true;
        }
        else if (marker == 0xDA)
        {
            uint8_t inScan = 0;
            if (!haveFrame || !in.Byte(body, inScan) || probe.width == 0 || probe.height == 0)
                return;
            uint64_t fixed = Add(in.Size(), Mul(saved, 2));
            if (progressive || inScan < components)
            {
                uint32_t hMax = 1, vMax = 1;
                for (const Component& c : frame)
                    hMax = std::max(hMax, c.h), vMax = std::max(vMax, c.v);
                for (const Component& c : frame)
                {
                    const uint64_t wide = CeilDiv(uint64_t(probe.width) * c.h, 8ull * hMax);
                    const uint64_t high = CeilDiv(uint64_t(probe.height) * c.v, 8ull * vMax);
                    fixed = Add(fixed, Mul(Mul(RoundUp(wide, c.h), RoundUp(high, c.v)), 128));
                }
            }
            probe.fixedBytes = fixed;
            probe.decodesWhole = false;
            probe.scalesByEighths = true;
            probe.valid = true;
            return;
        }
        pos = body + (length - 2);
    }
}

// A PNG: libpng allocates every chunk it keeps (text, ICC profile, palette
// and the like) at its declared length before reading it, text is copied
// twice more on its way into the picture, and an interlaced picture is
// decoded whole. One without interlace the toolkit scales row by row.
void ProbePng(HeaderCursor& in, PictureProbe& probe)
{
    uint32_t length = 0, type = 0;
    if (!in.Big32(8, length) || !in.Big32(12, type) || type != 0x49484452 || length != 13)
        return;
    uint32_t width = 0, height = 0;
    uint8_t depth = 0, colour = 0, interlace = 0;
    if (!in.Big32(16, width) || !in.Big32(20, height) || !in.Byte(24, depth) ||
        !in.Byte(25, colour) || !in.Byte(28, interlace))
        return;
    // libpng's own limits: anything wider or higher is refused at once.
    if (width == 0 || height == 0 || width > 1000000 || height > 1000000)
        return;
    const uint32_t channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const uint64_t rowBytes = CeilDiv(uint64_t(width) * channels * std::max<uint8_t>(depth, 1), 8) + 1;
    uint64_t kept = 0;
    uint64_t pos = 8;
    uint64_t chunks = 0;
    for (;;)
    {
        if (!in.Big32(pos, length) || !in.Big32(pos + 4, type))
            break; // the file ends: the decoder stops there too
        if (length > 0x7FFFFFFF)
            break; // libpng stops at such a length before allocating
        const bool idat = type == 0x49444154;
        const uint64_t end = pos + 12 + uint64_t(length);
        // libpng allocates a chunk before reading it: one that declares far
        // more than is left would take that much for nothing. (Image data
        // is read piece by piece; a small chunk cut short costs nothing.)
        if (!idat && end > in.Size() && length > 0x10000)
        {
            probe.damaged = true;
            break;
        }
        if (type == 0x49454E44)
            break;
        if (!idat)
        {
            const bool text = type == 0x74455874 || type == 0x7A545874 || type == 0x69545874;
            kept = Add(kept, Add(Mul(length, text ? 3 : 1), 256));
        }
        if (++chunks > 1000000)
        {
            probe.damaged = true;
            break;
        }
        pos = end;
    }
    probe.width = width;
    probe.height = height;
    probe.bytesPerPixel = depth == 16 ? 8 : 4;
    probe.fixedBytes = Add(kept, Add(Mul(rowBytes, 4), Mul(width, 32)));
    probe.decodesWhole = interlace != 0;
    probe.valid = true;
}

// A GIF: the toolkit decodes the first image into a picture of the logical
// screen (of the image when the screen has no size), clipping what lies
// outside, and keeps a second one of that size for the frames' disposal.
void ProbeGif(HeaderCursor& in, PictureProbe& probe)
{
    uint32_t screenWidth = 0, screenHeight = 0;
    uint8_t flags = 0;
    if (!in.Little16(6, screenWidth) || !in.Little16(8, screenHeight) || !in.Byte(10, flags))
        return;
    uint64_t pos = 13;
    if (flags & 0x80)
        pos += 3ull << ((flags & 7) + 1);
    for (;;)
    {
        uint8_t block = 0;
        if (!in.Byte(pos, block))
            return;
        if (block == 0x21)
        {
            pos += 2;
            for (;;)
            {
                uint8_t size = 0;
                if (!in.Byte(pos, size))
                    return;
                pos += 1 + uint64_t(size);
                if (size == 0)
                    break;
            }
            continue;
        }
        if (block != 0x2C)
            return; // the trailer, or garbage, before any image
        uint32_t left = 0, top = 0, width = 0, height = 0;
        if (!in.Little16(pos + 1, left) || !in.Little16(pos + 3, top) ||
            !in.Little16(pos + 5, width) || !in.Little16(pos + 7, height))
            return;
        probe.width = screenWidth != 0 ? screenWidth : left + width;
        probe.height = screenHeight != 0 ? screenHeight : top + height;
        if (probe.width == 0 || probe.height == 0)
            return;
        probe.fixedBytes = Mul(Mul(probe.width, probe.height), 4);
        probe.decodesWhole = true;
        probe.valid = true;
        return;
    }
}

// A BMP: the toolkit decodes it whole, a palette picture at a byte a pixel,
// which scaling first turns into 32-bit pixels.
void ProbeBmp(HeaderCursor& in, PictureProbe& probe)
{
    uint32_t header = 0;
    if (!in.Little32(14, header))
        return;
    uint32_t width = 0, height = 0, bits = 0;
    if (header == 12)
    {
        if (!in.Little16(18, width) || !in.Little16(20, height) || !in.Little16(24, bits))
            return;
    }
    else if (header >= 40)
    {
        uint32_t w = 0, h = 0;
        if (!in.Little32(18, w) || !in.Little32(22, h) || !in.Little16(28, bits))
            return;
        const int32_t sw = int32_t(w), sh = int32_t(h);
        if (sw <= 0 || sh == 0 || sh == INT32_MIN)
            return;
        width = uint32_t(sw);
        height = uint32_t(sh < 0 ? -sh : sh);
    }
    else
        return;
    if (width == 0 || height == 0)
        return;
    probe.width = width;
    probe.height = height;
    probe.bytesPerPixel = bits <= 8 ? 1 : 4;
    probe.fixedBytes = bits <= 8 ? Mul(Mul(width, height), 4) : 0;
    probe.decodesWhole = true;
    probe.valid = true;
}
} // namespace

PictureProbe ProbePicture(const PictureReadAt& read, uint64_t fileSize)
{
    PictureProbe probe;
    HeaderCursor in(read, fileSize);
    uint8_t magic[8] = {};
    if (!in.Get(0, magic, std::min<uint64_t>(8, fileSize)))
        return probe;
    if (fileSize >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF)
    {
        probe.format = PictureFormat::Jpeg;
        ProbeJpeg(in, probe);
    }
    else if (fileSize >= 8 && std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0)
    {
        probe.format = PictureFormat::Png;
        ProbePng(in, probe);
    }
    else if (fileSize >= 6 &&
             (std::memcmp(magic, "GIF87a", 6) == 0 || std::memcmp(magic, "GIF89a", 6) == 0))
    {
        probe.format = PictureFormat::Gif;
        ProbeGif(in, probe);
    }
    else if (fileSize >= 2 && magic[0] == 'B' && magic[1] == 'M')
    {
        probe.format = PictureFormat::Bmp;
        ProbeBmp(in, probe);
    }
    return probe;
}

PictureProbe ProbeOtherPicture(uint32_t width, uint32_t height)
{
    PictureProbe probe;
    if (width == 0 || height == 0)
        return probe;
    probe.width = width;
    probe.height = height;
    probe.fixedBytes = Mul(Mul(width, height), 4);
    probe.decodesWhole = true;
    probe.valid = true;
    return probe;
}

void FitPictureSize(uint64_t pw, uint64_t ph, uint64_t aw, uint64_t ah, uint32_t& fw, uint32_t& fh)
{
    // Ratios as fractions num/den; the smaller one wins, capped at 1.
    uint64_t num = 1, den = 1;
    if (pw > 0 && aw * den < num * pw)
        num = aw, den = pw;
    if (ph > 0 && ah * den < num * ph)
        num = ah, den = ph;
    fw = uint32_t(std::min<uint64_t>(pw * num / den, UINT32_MAX));
    fh = uint32_t(std::min<uint64_t>(ph * num / den, UINT32_MAX));
    // A thin picture keeps at least a pixel across: 97 x 1 in a box 96
    // wide is 96 x 1, not 96 x 0.
    if (pw > 0 && fw == 0)
        fw = 1;
    if (ph > 0 && fh == 0)
        fh = 1;
}

uint64_t EstimatePictureDecode(const PictureProbe& probe, uint32_t width, uint32_t height)
{
    const uint64_t natural = Mul(Mul(probe.width, probe.height), probe.bytesPerPixel);
    const uint64_t out = Mul(Mul(width, height), 4);
    uint64_t decoded = 0;
    bool scaledAfter = false;
    if (probe.scalesByEighths)
    {
        // The toolkit asks libjpeg for the smallest M/8 not below the size.
        const double f = std::min(double(probe.width) / std::max<uint32_t>(width, 1),
                                  double(probe.height) / std::max<uint32_t>(height, 1));
        const uint64_t m = uint64_t(std::clamp(std::ceil(8.0 / f), 1.0, 8.0));
        const uint64_t w = CeilDiv(uint64_t(probe.width) * m, 8);
        const uint64_t h = CeilDiv(uint64_t(probe.height) * m, 8);
        decoded = Add(Mul(Mul(w, h), probe.bytesPerPixel), Mul(w, 4 * 16 * 4));
        scaledAfter = w != width || h != height;
    }
    else if (probe.decodesWhole)
    {
        decoded = natural;
        scaledAfter = width != probe.width || height != probe.height;
    }
    else
        decoded = Mul(Mul(width, height), probe.bytesPerPixel);
    // Then the scaled copy and the copy on black the callers keep.
    return Add(Add(probe.fixedBytes, decoded), Mul(out, scaledAfter ? 2 : 1));
}

PictureDecodePlan PlanPictureDecode(const PictureProbe& probe, uint32_t boxWidth,
                                    uint32_t boxHeight, uint64_t budget)
{
    PictureDecodePlan plan;
    if (!probe.valid || probe.damaged || probe.width == 0 || probe.height == 0)
        return plan;
    uint32_t w = probe.width, h = probe.height;
    if (boxWidth != 0 || boxHeight != 0)
        FitPictureSize(probe.width, probe.height, boxWidth, boxHeight, w, h);
    // Smaller outputs until the decode fits: each step keeps about half the
    // pixels. What the decoder holds whatever the size ends it.
    for (int step = 0; step < 64 && w > 0 && h > 0; ++step)
    {
        const uint64_t peak = EstimatePictureDecode(probe, w, h);
        if (peak <= budget)
        {
            plan.fits = true;
            plan.width = w;
            plan.height = h;
            plan.peakBytes = peak;
            return plan;
        }
        if (w == 1 && h == 1)
            break;
        const uint32_t nw = std::max<uint32_t>(1, uint32_t(w * 0.7));
        const uint32_t nh = std::max<uint32_t>(1, uint32_t(h * 0.7));
        w = nw;
        h = nh;
    }
    return plan;
}

bool PictureMemoryBudget::Acquire(uint64_t bytes)
{
    if (bytes > m_total)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_freed.wait(lock, [&] { return bytes <= m_total - m_inUse; });
    m_inUse += bytes;
    return true;
}

void PictureMemoryBudget::Release(uint64_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inUse -= std::min(bytes, m_inUse);
    }
    m_freed.notify_all();
}

uint64_t PictureMemoryBudget::InUse() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inUse;
}

PictureMemoryBudget& PictureMemoryBudget::Process()
{
    static PictureMemoryBudget budget(kPictureDecodeBudget);
    return budget;
}
