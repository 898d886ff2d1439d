// What a picture's header says its decode takes, the size a decode is
// planned at within the budget, and the budget's leases.
#include "filemanager/shell/PictureCost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace
{
std::string Be16(uint32_t v)
{
    return {char(v >> 8), char(v)};
}

std::string Be32(uint32_t v)
{
    return Be16(v >> 16) + Be16(v & 0xFFFF);
}

std::string Le16(uint32_t v)
{
    return {char(v), char(v >> 8)};
}

std::string Le32(uint32_t v)
{
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// A JPEG header up to its first scan: a frame (SOF0 or SOF2) of three
// components, luma sampled 2x2, and a scan of `inScan` components.
std::string Jpeg(uint32_t w, uint32_t h, bool progressive, int inScan = 3,
                 const std::string& before = std::string())
{
    std::string j = "\xFF\xD8" + before;
    j += std::string("\xFF") + char(progressive ? 0xC2 : 0xC0) + Be16(17) + char(8) + Be16(h) +
         Be16(w) + char(3) + std::string("\x01\x22\x00\x02\x11\x01\x03\x11\x01", 9);
    j += "\xFF\xDA" + Be16(uint32_t(6 + 2 * inScan)) + char(inScan);
    for (int i = 0; i < inScan; ++i)
        j += std::string{char(i + 1), 0};
    j += std::string("\x00\x3F\x00", 3) + std::string(64, '\x55');
    return j;
}

std::string PngChunk(const std::string& type, const std::string& data, uint32_t declared)
{
    return Be32(declared) + type + data + Be32(0);
}

std::string Png(uint32_t w, uint32_t h, bool interlaced, const std::string& extra = {})
{
    const std::string header = Be32(w) + Be32(h) + std::string{8, 2, 0, 0, char(interlaced)};
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header, 13) + extra +
           PngChunk("IDAT", std::string(20, 'x'), 20) + PngChunk("IEND", "", 0);
}

std::string Gif(uint32_t sw, uint32_t sh, uint32_t left, uint32_t w, uint32_t h)
{
    return std::string("GIF89a") + Le16(sw) + Le16(sh) + std::string("\x80\x00\x00", 3) +
           std::string(6, '\0') + std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8) + "," +
           Le16(left) + Le16(0) + Le16(w) + Le16(h) + std::string("\x00\x02\x02\x44\x01\x00;", 7);
}

std::string Bmp(int32_t w, int32_t h, uint32_t bits)
{
    return std::string("BM") + Le32(0) + Le32(0) + Le32(54) + Le32(40) + Le32(uint32_t(w)) +
           Le32(uint32_t(h)) + Le16(1) + Le16(bits) + std::string(24, '\0');
}

PictureProbe Probe(const std::string& bytes)
{
    const PictureReadAt read = [&](uint64_t offset, void* buffer, size_t count) -> size_t
    {
        if (offset >= bytes.size())
            return 0;
        const size_t n = std::min<size_t>(count, bytes.size() - size_t(offset));
        std::memcpy(buffer, bytes.data() + offset, n);
        return n;
    };
    return ProbePicture(read, bytes.size());
}

constexpr uint64_t kMiB = uint64_t(1) << 20;
} // namespace

// Headers as the decoders read them: the size given at the natural scale,
// what the decoder holds whatever size is asked for, and the declarations
// that run past the file.
TEST(PictureCost, HeadersTellSizeAndWhatTheDecoderHolds)
{
    // The coefficients of a 65,500 x 65,500 frame, luma 2x2: 8,188 blocks a
    // side, and 4,094 for each chroma, 128 bytes a block.
    const uint64_t hugeCoefficients = (8188ull * 8188 + 2 * 4094ull * 4094) * 128;
    struct Case
    {
        const char* name;
        std::string bytes;
        PictureFormat format;
        bool valid;
        bool damaged;
        uint32_t width;
        uint32_t height;
        uint64_t fixedAtLeast;
        uint64_t fixedBelow;
    } const cases[] = {
        {"progressive JPEG", Jpeg(65500, 65500, true), PictureFormat::Jpeg, true, false, 65500,
         65500, hugeCoefficients, hugeCoefficients + kMiB},
        {"JPEG whose first scan has one component", Jpeg(65500, 65500, false, 1),
         PictureFormat::Jpeg, true, false, 65500, 65500, hugeCoefficients, hugeCoefficients + kMiB},
        {"baseline JPEG", Jpeg(65500, 65500, false), PictureFormat::Jpeg, true, false, 65500, 65500,
         0, kMiB},
        {"JPEG with comments before its frame",
         Jpeg(640, 480, false, 3, "\xFF\xFE" + Be16(1002) + std::string(1000, 'c')),
         PictureFormat::Jpeg, true, false, 640, 480, 2000, kMiB},
        {"JPEG without a scan", Jpeg(640, 480, false).substr(0, 25), PictureFormat::Jpeg, false,
         false, 640, 480, 0, 1},
        {"PNG", Png(3000, 2000, false), PictureFormat::Png, true, false, 3000, 2000, 0, kMiB},
        {"PNG with a text chunk past its end",
         Png(16, 16, false, PngChunk("tEXt", "Comment", 0x70000000)), PictureFormat::Png, true,
         true, 16, 16, 0, kMiB},
        {"PNG with an image chunk past its end", Png(16, 16, false).substr(0, 33) +
                                                    PngChunk("IDAT", "xx", 0x70000000),
         PictureFormat::Png, true, false, 16, 16, 0, kMiB},
        {"PNG wider than libpng takes", Png(1000001, 16, false), PictureFormat::Png, false, false,
         0, 0, 0, 1},
        {"GIF image past its screen, clipped", Gif(10, 10, 5, 100, 20), PictureFormat::Gif, true,
         false, 10, 10, 10 * 10 * 4, 10 * 10 * 4 + 1},
        {"GIF without a screen size", Gif(0, 0, 5, 100, 20), PictureFormat::Gif, true, false, 105,
         20, 105 * 20 * 4, 105 * 20 * 4 + 1},
        {"BMP with a palette", Bmp(300, -200, 8), PictureFormat::Bmp, true, false, 300, 200,
         300 * 200 * 4, 300 * 200 * 4 + 1},
        {"not a picture", "hello, world", PictureFormat::Unknown, false, false, 0, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        const PictureProbe p = Probe(c.bytes);
        EXPECT_EQ(p.format, c.format) << c.name;
        EXPECT_EQ(p.valid, c.valid) << c.name;
        EXPECT_EQ(p.damaged, c.damaged) << c.name;
        if (!c.valid)
            continue;
        EXPECT_EQ(p.width, c.width) << c.name;
        EXPECT_EQ(p.height, c.height) << c.name;
        EXPECT_GE(p.fixedBytes, c.fixedAtLeast) << c.name;
        EXPECT_LT(p.fixedBytes, c.fixedBelow + c.bytes.size()) << c.name;
    }
    EXPECT_TRUE(Probe(Png(16, 16, true)).decodesWhole);
    EXPECT_FALSE(Probe(Png(16, 16, false)).decodesWhole);
}

// The plan: a picture fitted into the box (never enlarged), made smaller
// where only that keeps it within the budget, refused where nothing does.
TEST(PictureCost, PlansStayWithinTheBudget)
{
    const uint64_t budget = kPictureDecodeBudget;
    struct Case
    {
        const char* name;
        std::string bytes;
        uint32_t boxWidth;
        uint32_t boxHeight;
        bool fits;
        uint32_t width;
        uint32_t height;
    } const cases[] = {
        {"a photo into the pane", Jpeg(6000, 4000, false), 400, 200, true, 300, 200},
        {"a progressive photo into the pane", Jpeg(6000, 4000, true), 400, 200, true, 300, 200},
        {"a small picture is never enlarged", Png(120, 80, false), 400, 200, true, 120, 80},
        {"a photo at its natural size", Jpeg(6000, 4000, false), 0, 0, true, 6000, 4000},
        {"the audit's progressive JPEG", Jpeg(65500, 65500, true), 400, 200, false, 0, 0},
        {"a baseline JPEG too large even at an eighth", Jpeg(65500, 65500, false), 400, 200,
         false, 0, 0},
        {"an interlaced PNG of 20,000 a side", Png(20000, 20000, true), 400, 200, false, 0, 0},
        {"a plain PNG of 20,000 a side, read row by row", Png(20000, 20000, false), 400, 200, true,
         200, 200},
        {"a GIF screen of 65,535 a side", Gif(65535, 65535, 0, 1, 1), 400, 200, false, 0, 0},
        {"a BMP of 60,000 a side", Bmp(60000, 60000, 24), 400, 200, false, 0, 0},
        {"a damaged PNG", Png(16, 16, false, PngChunk("tEXt", "x", 0x70000000)), 400, 200, false,
         0, 0},
        // Thin pictures keep a pixel across where the fit rounds to 0.
        {"97 x 1 into a 96 x 96 thumbnail", Png(97, 1, false), 96, 96, true, 96, 1},
        {"801 x 2 into the pane", Png(801, 2, false), 186, 100, true, 186, 1},
        {"12000 x 10 into the pane", Png(12000, 10, false), 400, 200, true, 400, 1},
        {"1 x 5000 into the pane", Png(1, 5000, false), 400, 200, true, 1, 200},
    };
    for (const Case& c : cases)
    {
        const PictureDecodePlan plan = PlanPictureDecode(Probe(c.bytes), c.boxWidth, c.boxHeight,
                                                         budget);
        EXPECT_EQ(plan.fits, c.fits) << c.name;
        if (!c.fits)
            continue;
        EXPECT_LE(plan.peakBytes, budget) << c.name;
        // The natural size of a large photo is kept when it fits the budget.
        EXPECT_EQ(plan.width, c.width) << c.name;
        EXPECT_EQ(plan.height, c.height) << c.name;
    }
    // A picture too large at its natural size is shown smaller, in its
    // proportions.
    const PictureDecodePlan zoom =
        PlanPictureDecode(Probe(Png(12000, 9000, false)), 0, 0, budget);
    ASSERT_TRUE(zoom.fits);
    EXPECT_LT(zoom.width, 12000u);
    EXPECT_LE(zoom.peakBytes, budget);
    EXPECT_NEAR(double(zoom.width) / zoom.height, 12000.0 / 9000.0, 0.01);
}

// Leases beside each other never hold more than the total: a lease waits
// until another is given back; one larger than the total is refused at
// once.
TEST(PictureCost, LeasesWaitForRoomAndNeverExceedTheTotal)
{
    PictureMemoryBudget budget(100);
    EXPECT_FALSE(budget.Acquire(101));
    ASSERT_TRUE(budget.Acquire(70));
    std::atomic<bool> granted{false};
    std::thread second([&] {
        PictureBudgetLease lease(50, budget);
        granted = lease.IsHeld();
    });
    // Whatever the second has reached, it holds nothing while the first
    // holds 70.
    EXPECT_FALSE(granted.load());
    EXPECT_EQ(budget.InUse(), 70u);
    budget.Release(70);
    second.join();
    EXPECT_TRUE(granted.load());
    EXPECT_EQ(budget.InUse(), 0u);
}
