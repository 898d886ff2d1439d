/*
 * Checks that the program icon is drawn at six sizes from 16 to 128 pixels, with clear corners and
 * a solid centre.
 */
#include "mainframe/ui/ProgramIcon.h"

#include "tests/harness/QtTestHarness.h"

#include <gtest/gtest.h>

TEST(ProgramIcon, EverySizeIsDrawnOnATransparentBackground)
{
    const QIcon icon = GetProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 24, 32, 48, 64, 128})
    {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        // Two opposite corners are fully transparent; at size 16 these are (0, 0) and (15, 15),
        // with (8, 8) as the opaque centre.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(image.pixel(size - 1, size - 1)), 0) << size;
        // The blue square, the page and the magnifier's ring are all there.
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
        EXPECT_GE(ColoursIn(image, image.rect()).size(), 4u) << size;
    }
    EXPECT_FALSE(SaveTestImage(DrawProgramIcon(64), QStringLiteral("program-icon")).isEmpty());
}
