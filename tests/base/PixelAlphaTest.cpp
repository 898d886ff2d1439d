#include "base/PixelAlpha.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

TEST(PixelAlpha, EachPixelIsPremultipliedOnItsOwn)
{
    using Px = std::array<uint8_t, 4>; // blue, green, red, alpha
    struct Case
    {
        Px in;
        Px out;
    };
    const Case cases[] = {
        {{10, 20, 30, 255}, {10, 20, 30, 255}}, // opaque: unchanged
        {{10, 20, 30, 0}, {0, 0, 0, 0}},        // transparent with colour: all zero
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0, 0, 0, 77}, {0, 0, 0, 77}},          // no colour: unchanged, alpha kept
        {{255, 255, 255, 128}, {128, 128, 128, 128}},
        {{255, 100, 1, 127}, {127, 49, 0, 127}}, // truncating
        {{200, 0, 0, 1}, {0, 0, 0, 1}},
        {{255, 255, 255, 254}, {254, 254, 254, 254}},
    };
    std::vector<uint8_t> pixels;
    for (const Case& c : cases)
        pixels.insert(pixels.end(), c.in.begin(), c.in.end());
    // One row and, the same pixels again, as a column: the walk covers
    // width × height pixels whatever the shape.
    std::vector<uint8_t> column = pixels;
    PremultiplyPixels(static_cast<int>(std::size(cases)), 1, pixels.data());
    PremultiplyPixels(1, static_cast<int>(std::size(cases)), column.data());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Px got{pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2], pixels[i * 4 + 3]};
        EXPECT_EQ(got, cases[i].out) << "case " << i;
        EXPECT_TRUE(std::equal(column.begin() + i * 4, column.begin() + i * 4 + 4, cases[i].out.begin()));
    }
}

TEST(PixelAlpha, EmptyOrNegativeSizesTouchNothing)
{
    std::vector<uint8_t> pixels = {10, 20, 30, 0};
    for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-1, -1}, {-5, 3}})
    {
        PremultiplyPixels(w, h, pixels.data());
        EXPECT_EQ(pixels, (std::vector<uint8_t>{10, 20, 30, 0}));
    }
    PremultiplyPixels(1, 1, nullptr);
}
