// Headless widget tests: link this harness instead of gtest_main. It selects
// the offscreen platform, gives the run a private XDG_RUNTIME_DIR, creates
// the QApplication before any test runs and checks, as every test program
// does, that each test closes the descriptors it opened.
#pragma once

#include <QImage>
#include <QString>

// True when the image has at least two distinct pixel colours.
bool ImageHasContent(const QImage& image);
// Saves a grabbed image under the test's temporary folder; the path or empty.
QString SaveTestImage(const QImage& image, const QString& name);
