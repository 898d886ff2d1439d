#include "tests/harness/QtTestHarness.h"

#include <QLabel>
#include <QPushButton>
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
    EXPECT_EQ(image.size(), window.size() * window.devicePixelRatio());
    EXPECT_TRUE(ImageHasContent(image));
    EXPECT_FALSE(SaveTestImage(image, "smoke").isEmpty());
}
