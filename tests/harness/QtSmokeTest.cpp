/*
 * Checks the harness's own helpers, which the widget tests rely on for their pictures. One test
 * grabs a small window and saves it; the other points the artifacts variable at a temporary folder
 * and looks for the picture there.
 */
#include "tests/harness/QtTestHarness.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

TEST(QtHarness, GrabbedWidgetIsNotBlank)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("Varkel"));
    layout->addWidget(new QPushButton("Find"));
    window.resize(240, 120);
    window.show();

    const QImage image = window.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The grabbed image is measured in device pixels: at a ratio of 2 the 240 by 120 window gives
    // 480 by 240.
    EXPECT_EQ(image.size(), window.size() * window.devicePixelRatio());
    EXPECT_TRUE(ImageHasContent(image));
    const QString saved = SaveTestImage(image, "smoke");
    EXPECT_TRUE(saved.startsWith(GetTestArtifactsDir() + "/")) << saved.toStdString();
    EXPECT_TRUE(QFileInfo(saved).isFile());
}

TEST(QtHarness, TestPicturesGoWhereTheEnvironmentSays)
{
    QTemporaryDir chosen;
    ASSERT_TRUE(chosen.isValid());
    const QByteArray before = qgetenv("VARKEL_TEST_ARTIFACTS");
    qputenv("VARKEL_TEST_ARTIFACTS", chosen.path().toLocal8Bit());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString saved = SaveTestImage(image, "chosen");
    // Restored before the checks, so later tests save where they did before.
    if (before.isEmpty())
        qunsetenv("VARKEL_TEST_ARTIFACTS");
    else
        qputenv("VARKEL_TEST_ARTIFACTS", before);
    EXPECT_EQ(saved, chosen.path() + "/chosen.png");
    EXPECT_TRUE(QFileInfo(saved).isFile());
}
