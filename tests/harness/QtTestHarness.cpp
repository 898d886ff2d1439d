/*
 * Holds the main function of the widget test programs and the picture helpers their tests call.
 * The environment is prepared first, then the application object is made, then the tests run. The
 * helpers share no state: the artifacts folder is looked up again at each save, so a test can
 * redirect it while running.
 */
#include "tests/harness/QtTestHarness.h"

#include "tests/support/FdLeakCheck.h"

#include <QApplication>
#include <QDir>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

bool ImageHasContent(const QImage& image)
{
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

std::set<QRgb> ColoursIn(const QImage& image, const QRect& rect)
{
    std::set<QRgb> colours;
    // Clipping keeps pixel() inside the image. A region wholly outside becomes empty, its right
    // edge left of its left edge, so the loops do not run and the set stays empty.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            colours.insert(image.pixel(x, y) & 0xffffff);
    return colours;
}

QString GetTestArtifactsDir()
{
    const QByteArray chosen = qgetenv("VARKEL_TEST_ARTIFACTS");
    if (!chosen.isEmpty())
        return QString::fromLocal8Bit(chosen);
    return QStringLiteral(VARKEL_TEST_ARTIFACTS_DIR);
}

QString SaveTestImage(const QImage& image, const QString& name)
{
    const QString dir = GetTestArtifactsDir();
    if (!QDir().mkpath(dir))
        return QString();
    const QString path = dir + "/" + name + ".png";
    return image.save(path) ? path : QString();
}

int main(int argc, char** argv)
{
    // Qt picks its platform while QApplication is constructed, so this must come before it. A
    // value already set wins, which allows a run on a real display.
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Declared before the application, so the folder is removed only after the application is
    // destroyed.
    QTemporaryDir runtimeDir;
    if (runtimeDir.isValid())
    {
        QFile::setPermissions(runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner);
        setenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit().constData(), 1);
    }
    QTemporaryDir testDir;
    if (testDir.isValid())
        setenv("TEST_TMPDIR", testDir.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    // Qt's MIME database keeps its cache file open for the life of the
    // process once anything (a file dialog) asks it: open it before the
    // descriptor check counts what tests leave open.
    QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FdLeakCheck("anon_inode:[eventfd]"));
    return RUN_ALL_TESTS();
}
