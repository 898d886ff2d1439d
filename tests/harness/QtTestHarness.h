// Headless widget tests: link this harness instead of gtest_main. It selects
// the offscreen platform, gives the run a private XDG_RUNTIME_DIR, creates
// the QApplication before any test runs and checks, as every test program
// does, that each test closes the descriptors it opened.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <set>

// True when the image has at least two distinct pixel colours.
bool ImageHasContent(const QImage& image);
// The colours (RGB, alpha left out) of a region of an image; two or more
// mean something is drawn there.
std::set<QRgb> ColoursIn(const QImage& image, const QRect& rect);
// Where test pictures go: $VARKEL_TEST_ARTIFACTS when set, else the build
// folder's test-artifacts/.
QString GetTestArtifactsDir();
// Saves a grabbed image there as name.png, for a person to look at; the
// path or empty.
QString SaveTestImage(const QImage& image, const QString& name);
