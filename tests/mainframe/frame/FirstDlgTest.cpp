/*
 * Checks the start-up picture window, which is made by class name through the runtime class lookup
 * and then cast to CFirstDlg. MakeSplash asks for a size and frame style that the window is
 * expected to ignore, and Destroy closes it and carries out posted deletions. One test compares
 * the drawn pixels with the picture itself; the other swaps the static loader s_loadPicture while
 * the window is being made, and puts it back because later windows share it.
 */
#include "mainframe/frame/FirstDlg.h"

#include "app/ui/PngImage.h"
#include "platform/RuntimeClass.h"
#include "tests/harness/QtTestHarness.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// A dialog frame with a caption, as the start-up code asks.
constexpr DWORD kDialogFrameStyle = 0x00C00000 | 0x00400000 | 0x00080000;

CFirstDlg* MakeSplash()
{
    auto* splash = CreateObjectAs<CFrameWnd>(CRuntimeClass::FromName("CFirstDlg"));
    if (!splash)
        return nullptr;
    splash->setGeometry(0, 0, 400, 300);
    if (!splash->LoadFrame(0, kDialogFrameStyle))
        return nullptr;
    return dynamic_cast<CFirstDlg*>(splash);
}

void Destroy(CFirstDlg* splash)
{
    splash->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Two images in different pixel formats do not compare equal even when they look alike, so both
// sides are brought to one format without alpha first.
QImage Rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}
} // namespace

TEST(FirstDlg, MadeByNameItIsThePictureWhateverItWasAskedFor)
{
    CFirstDlg* splash = MakeSplash();
    ASSERT_NE(splash, nullptr);
    splash->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
    EXPECT_EQ(splash->size(), QSize(450, 280));
    EXPECT_EQ(splash->GetPicture().size(), QSize(450, 280));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(splash->isWindow());
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Varkel"));
    EXPECT_FALSE(splash->windowIcon().isNull());

    const QImage picture = Rgb(splash->GetPicture());
    const QImage shown = Rgb(splash->grab().toImage());
    SaveTestImage(shown, QStringLiteral("splash"));
    EXPECT_TRUE(ImageHasContent(shown));
    EXPECT_EQ(shown, picture);
    // A part painted again alone, as when a window that covered it moves
    // away, is the picture's same part.
    const QRect uncovered(120, 60, 200, 150);
    splash->repaint(uncovered);
    EXPECT_EQ(Rgb(splash->grab(uncovered).toImage()), picture.copy(uncovered));
    Destroy(splash);
}

TEST(FirstDlg, AMissingOrDamagedPictureLeavesItBlankAndStartUpGoesOn)
{
    const std::pair<const char*, std::function<QImage()>> sources[] = {
        {"missing", [] { return QImage(); }},
        {"damaged", [] { return LoadPngImage(QByteArray("\x89PNG\r\n\x1a\n-not-a-png")); }},
    };
    for (const auto& [name, source] : sources)
    {
        CFirstDlg::s_loadPicture = source;
        CFirstDlg* splash = MakeSplash();
        // Taken off right after creation and before the first assertion, so that a failing check
        // cannot leave this loader behind for other tests.
        CFirstDlg::s_loadPicture = nullptr;
        ASSERT_NE(splash, nullptr) << name;
        splash->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(splash)) << name;
        EXPECT_TRUE(splash->GetPicture().isNull()) << name;
        EXPECT_EQ(splash->size(), QSize(450, 280)) << name;
        EXPECT_FALSE(splash->grab().isNull()) << name;
        Destroy(splash);
    }
}
