#include "platform/WindowPlacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
WINDOWPLACEMENT Sample()
{
    WINDOWPLACEMENT wp;
    wp.flags = 2;
    wp.showCmd = SW_SHOWMAXIMIZED;
    wp.ptMinPosition = POINT{-1, -1};
    wp.ptMaxPosition = POINT{-8, -8};
    wp.rcNormalPosition = RECT{100, 50, 900, 650};
    return wp;
}
} // namespace

TEST(WindowPlacement, WritesFortyFourLittleEndianBytes)
{
    const std::vector<uint8_t> golden = {
        0x2C, 0x00, 0x00, 0x00,                         // length 44
        0x02, 0x00, 0x00, 0x00,                         // flags
        0x03, 0x00, 0x00, 0x00,                         // show maximised
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // min position -1, -1
        0xF8, 0xFF, 0xFF, 0xFF, 0xF8, 0xFF, 0xFF, 0xFF, // max position -8, -8
        0x64, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, // normal left 100, top 50
        0x84, 0x03, 0x00, 0x00, 0x8A, 0x02, 0x00, 0x00, // right 900, bottom 650
    };
    const WindowPlacementBytes bytes = WindowPlacementToBytes(Sample());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), golden);

    WINDOWPLACEMENT read;
    ASSERT_TRUE(WindowPlacementFromBytes(golden.data(), golden.size(), read));
    EXPECT_EQ(read.length, 44u);
    EXPECT_EQ(read.flags, 2u);
    EXPECT_EQ(read.showCmd, SW_SHOWMAXIMIZED);
    EXPECT_EQ(read.ptMaxPosition.x, -8);
    EXPECT_EQ(read.rcNormalPosition.left, 100);
    EXPECT_EQ(read.rcNormalPosition.top, 50);
    EXPECT_EQ(read.rcNormalPosition.right, 900);
    EXPECT_EQ(read.rcNormalPosition.bottom, 650);
}

TEST(WindowPlacement, OnlyExactlyFortyFourBytesAreAPlacement)
{
    const WindowPlacementBytes bytes = WindowPlacementToBytes(Sample());
    std::vector<uint8_t> longer(bytes.begin(), bytes.end());
    longer.push_back(0);
    WINDOWPLACEMENT untouched;
    untouched.rcNormalPosition = RECT{1, 2, 3, 4};
    for (const size_t size : {size_t(0), size_t(43), size_t(45)})
    {
        WINDOWPLACEMENT read = untouched;
        EXPECT_FALSE(WindowPlacementFromBytes(longer.data(), size, read)) << size;
        EXPECT_EQ(read.rcNormalPosition.right, 3) << size;
    }
    WINDOWPLACEMENT read;
    EXPECT_FALSE(WindowPlacementFromBytes(nullptr, 44, read));
}
