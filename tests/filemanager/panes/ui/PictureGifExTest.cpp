// The animated picture control over GIFs the test writes and the progress
// windows' own animations: frames, delays, disposal, still pictures, stop.
#include "filemanager/panes/ui/PictureGifEx.h"
#include "filemanager/panes/ui/PaneDrawing.h"
#include "tests/filemanager/panes/GifWriter.h"
#include "tests/harness/QtTestHarness.h"

#include <QBuffer>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>

namespace
{
QByteArray Bytes(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

struct Observed
{
    std::mutex mutex;
    std::vector<std::pair<int, int>> steps;
    std::vector<QImage> pictures;

    std::vector<std::pair<int, int>> Steps()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return steps;
    }
};

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        QTest::qWait(10);
    return done();
}
}  // namespace

TEST(PictureGifEx, FramesPlayWithTheirDelaysAndDisposal)
{
    // 4x4: red everywhere for 50 ms, then a green square (disposal 2) for
    // 100 ms (its delay of 3 is too short), then the loop again.
    const std::string gif =
        MakeTestGif(4, 4, {SolidFrame(0, 0, 4, 4, 1, 5), SolidFrame(1, 1, 2, 2, 2, 3, 2)});
    CPictureGifEx control;
    ASSERT_TRUE(control.Load(Bytes(gif)));
    EXPECT_TRUE(control.IsAnimated());
    EXPECT_EQ(control.FrameCount(), 2);
    EXPECT_EQ(control.size(), QSize(4, 4));

    Observed seen;
    control.SetFrameObserver([&](int frame, int ms) {
        std::lock_guard<std::mutex> lock(seen.mutex);
        seen.steps.emplace_back(frame, ms);
        seen.pictures.push_back(control.CurrentPicture());
    });
    ASSERT_TRUE(control.Draw());
    ASSERT_TRUE(WaitFor([&] { return seen.Steps().size() >= 3; }));
    control.Stop();

    const auto steps = seen.Steps();
    EXPECT_EQ(steps[0], std::make_pair(0, 50));
    EXPECT_EQ(steps[1], std::make_pair(1, 100));
    EXPECT_EQ(steps[2], std::make_pair(0, 50));
    EXPECT_EQ(seen.pictures[0].pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(seen.pictures[1].pixelColor(2, 2), QColor(0, 255, 0));
    EXPECT_EQ(seen.pictures[1].pixelColor(0, 0), QColor(255, 0, 0));
    SaveTestImage(seen.pictures[1].scaled(64, 64), "gif-frame-two");
}

TEST(PictureGifEx, StopCutsALongDelayShort)
{
    const std::string gif =
        MakeTestGif(2, 2, {SolidFrame(0, 0, 2, 2, 1, 1000), SolidFrame(0, 0, 2, 2, 2, 1000)});
    CPictureGifEx control;
    ASSERT_TRUE(control.Load(Bytes(gif)));
    std::atomic<int> frames{0};
    control.SetFrameObserver([&](int, int ms) {
        EXPECT_EQ(ms, 10000);
        ++frames;
    });
    control.Draw();
    ASSERT_TRUE(WaitFor([&] { return frames.load() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    control.Stop();
    // Far below the frame's ten seconds: the wait was cut, not sat out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(frames.load(), 1);
}

TEST(PictureGifEx, StillPicturesAndWhatCannotBeRead)
{
    CPictureGifEx control;
    // One image: still, at its size.
    ASSERT_TRUE(control.Load(Bytes(MakeTestGif(3, 2, {SolidFrame(0, 0, 3, 2, 3, 10)}))));
    EXPECT_FALSE(control.IsAnimated());
    EXPECT_EQ(control.size(), QSize(3, 2));
    control.Draw();
    EXPECT_EQ(control.CurrentPicture().pixelColor(1, 1), QColor(0, 0, 255));

    QImage source(5, 7, QImage::Format_RGB32);
    source.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "JPEG"));
    ASSERT_TRUE(control.Load(jpeg));
    EXPECT_EQ(control.size(), QSize(5, 7));

    // Another version text goes whole to the decoders, which refuse it.
    std::string other = MakeTestGif(2, 2, {SolidFrame(0, 0, 2, 2, 1, 5), SolidFrame(0, 0, 2, 2, 2, 5)});
    other.replace(0, 6, "GIF88a");
    EXPECT_FALSE(control.Load(Bytes(other)));
    EXPECT_FALSE(control.Draw());
    EXPECT_FALSE(control.Load(QByteArray("not a picture")));
    std::string truncated = MakeTestGif(2, 2, {SolidFrame(0, 0, 2, 2, 1, 5)});
    truncated.resize(20);
    EXPECT_FALSE(control.Load(Bytes(truncated)));
}

TEST(PictureGifEx, TheProgressAnimationsPlay)
{
    for (int id : {338, 339, 340})
    {
        CPictureGifEx control;
        ASSERT_TRUE(control.LoadFromResource(id)) << id;
        EXPECT_TRUE(control.IsAnimated());
        EXPECT_GT(control.FrameCount(), 3);
        std::atomic<int> frames{0};
        control.SetFrameObserver([&](int, int) { ++frames; });
        control.SetText(QStringLiteral("Copying"));
        control.Draw();
        ASSERT_TRUE(WaitFor([&] { return frames.load() >= 2; }));
        control.Stop();
        EXPECT_TRUE(ImageHasContent(control.CurrentPicture()));
        const QImage shown = control.grab().toImage();
        EXPECT_TRUE(ImageHasContent(shown));
        SaveTestImage(shown, QStringLiteral("gif-progress-%1").arg(id));
    }
    CPictureGifEx missing;
    EXPECT_FALSE(missing.LoadFromResource(1));
}

TEST(PaneDrawing, GradientStepsFromLeftToRight)
{
    QImage image(200, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    DrawHorizontalGradient(painter, image.rect(), QColor(200, 200, 200), QColor(100, 100, 100), 100);
    painter.end();
    EXPECT_EQ(image.pixelColor(0, 5), QColor(200, 200, 200));
    EXPECT_GT(image.pixelColor(100, 5).red(), image.pixelColor(199, 5).red());
    EXPECT_LE(std::abs(image.pixelColor(199, 5).red() - 101), 2);
    for (int x = 0; x < 200; ++x)
        ASSERT_NE(image.pixelColor(x, 5), QColor(Qt::black)) << x;  // no gaps

    // More bands than columns: one per column.
    QImage narrow(3, 1, QImage::Format_RGB32);
    narrow.fill(Qt::black);
    QPainter p2(&narrow);
    DrawHorizontalGradient(p2, narrow.rect(), QColor(0, 0, 0), QColor(90, 90, 90), 100);
    p2.end();
    EXPECT_EQ(narrow.pixelColor(1, 0).red(), 30);
    EXPECT_EQ(narrow.pixelColor(2, 0).red(), 60);
}

// The worker keeps composing while the control's thread paints, hides,
// shows, reloads and destroys the control; the race detector watches the
// hand-over, and the painted picture must follow the frames.
TEST(PictureGifEx, ConcurrentAnimationWhileShownHiddenReloadedAndDestroyed)
{
    // Red, then a green square cleared to the background, then a blue one
    // whose area is restored: pixel (5, 3) changes colour on every frame.
    const std::string gif = MakeTestGif(16, 8,
                                        {SolidFrame(0, 0, 16, 8, 1, 5),
                                         SolidFrame(2, 2, 8, 4, 2, 5, 2),
                                         SolidFrame(4, 1, 6, 6, 3, 5, 3)});
    for (int round = 0; round < 6; ++round)
    {
        std::atomic<int> frames{0};
        auto parent = std::make_unique<QWidget>();
        parent->resize(40, 20);
        auto* raw = new CPictureGifEx(parent.get());
        QPointer<CPictureGifEx> control = raw;
        ASSERT_TRUE(control->Load(Bytes(gif)));
        control->SetFrameObserver(
            [&frames, raw](int, int)
            {
                ++frames;
                // The worker itself asks for the picture too.
                EXPECT_EQ(raw->CurrentPicture().size(), QSize(16, 8));
            });
        ASSERT_TRUE(control->Draw());
        parent->show();

        std::set<QRgb> painted;
        for (int step = 0; step < 400 && (painted.size() < 2 || frames.load() < 4); ++step)
        {
            if (step % 7 == 3)
                parent->setVisible(!parent->isVisible());
            control->SetText(step % 2 ? QStringLiteral("Copying") : QString());
            painted.insert(control->grab().toImage().pixel(5, 3) | 0xFF000000u);
            QTest::qWait(5);
        }
        EXPECT_GE(painted.size(), 2u) << round;
        EXPECT_GE(frames.load(), 4) << round;

        switch (round % 3)
        {
        case 0:  // gone while its parent stays
            delete control.data();
            break;
        case 1:  // reloaded while it plays, then gone with its parent
            ASSERT_TRUE(control->Load(Bytes(gif)));
            ASSERT_TRUE(control->Draw());
            QTest::qWait(60);
            parent.reset();
            break;
        default:  // stopped and started again, then gone with its parent
            control->Stop();
            control->Draw();
            QCoreApplication::processEvents();
            parent.reset();
            break;
        }
        EXPECT_TRUE(control.isNull());
        // What the worker posted last is dropped with the control.
        QCoreApplication::processEvents();
    }
}
