#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "tests/viewers/ui/ViewerTestHost.h"
#include "viewers/ui/SetImageDimDlg.h"
#include "viewers/ui/ViewFilePic.h"
#include "viewers/ui/ViewFullScreen.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "mainframe/config/KestrinConfig.h"

#include <QBuffer>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>

#include <sys/stat.h>

namespace
{
bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return done();
}

std::string PictureBytes(int w, int h, QColor colour, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

std::string PngBytes(int w, int h, QColor colour)
{
    return PictureBytes(w, h, colour, "PNG");
}

uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
    {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool IsRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

class PictureViewTest : public ViewerHostTest
{
protected:
    void SetUp() override
    {
        ViewerHostTest::SetUp();
        // As the program's defaults have it: pictures have no text filter.
        ExtFilterMap pictures;
        for (const WChar* ext : {u"png", u"jpg"})
            pictures[ext] = u"<none>";
        ResourceEnumAbstractFactory scratch;
        ApplyExtFilterMapTo(pictures, GetViewerFiltersManager(), scratch);
    }

    void TearDown() override
    {
        ShellImageExtractor::s_bHoldDecodes.store(false);
        WaitFor([] { return CViewFilePic::s_nRunningLoaders.load() == 0; });
        ViewerHostTest::TearDown();
    }

    CViewFilePic* OpenPicture(const std::string& name)
    {
        CViewVarkelViewer* viewer = Open(name);
        if (!viewer)
            return nullptr;
        EXPECT_EQ(viewer->GetMode(), kViewerModePicture) << name;
        m_pViewer = viewer;
        return viewer->GetPictureView();
    }

    bool WaitReady(CViewFilePic* view)
    {
        return WaitFor([&] { return view->IsImageReady() && !view->IsLoading(); });
    }

    CViewVarkelViewer* m_pViewer = nullptr;
};
} // namespace

TEST_F(PictureViewTest, ShowsTheLoadingTextThenThePictureAtTheTopLeft)
{
    ASSERT_TRUE(WriteBytes(Path("small.png"), PngBytes(200, 100, Qt::red)));
    ShellImageExtractor::s_bHoldDecodes.store(true);
    const uint64_t decodes = ShellImageExtractor::s_nDecodes.load();
    CViewFilePic* view = OpenPicture("small.png");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return ShellImageExtractor::s_nDecodes.load() > decodes; }));
    EXPECT_FALSE(view->IsImageReady());
    const QImage loading = view->grab().toImage();
    SaveTestImage(loading, "picture-loading");
    const int line = view->fontMetrics().height();
    EXPECT_GE(ColoursIn(loading, QRect(0, 0, std::min(loading.width(), 200), line)).size(), 2u)
        << "the loading text is drawn at the top left";
    EXPECT_FALSE(IsRed(loading.pixel(10, line + 10)));

    ShellImageExtractor::s_bHoldDecodes.store(false);
    ASSERT_TRUE(WaitReady(view));
    const QImage shown = view->grab().toImage();
    SaveTestImage(shown, "picture-shown");
    ASSERT_GT(shown.width(), 300);
    ASSERT_GT(shown.height(), 150);
    // Its own size at the top left: neither centred nor enlarged.
    EXPECT_TRUE(IsRed(shown.pixel(2, 2)));
    EXPECT_TRUE(IsRed(shown.pixel(195, 95)));
    EXPECT_FALSE(IsRed(shown.pixel(205, 50)));
    EXPECT_FALSE(IsRed(shown.pixel(100, 105)));
}

TEST_F(PictureViewTest, FitsAWidePictureIntoTheWindowAndZooms)
{
    ASSERT_TRUE(WriteBytes(Path("wide.png"), PngBytes(4000, 1000, Qt::red)));
    CViewFilePic* view = OpenPicture("wide.png");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitReady(view));
    const QImage fitted = view->grab().toImage();
    SaveTestImage(fitted, "picture-fitted");
    const int w = view->width(), h = view->height();
    const int fh = w * 1000 / 4000;
    ASSERT_LT(fh + 10, h);
    EXPECT_TRUE(IsRed(fitted.pixel(w - 3, fh - 3)));
    EXPECT_FALSE(IsRed(fitted.pixel(w / 2, fh + 5)));
    // Fit decodes for the window: nothing bigger than it was kept.
    EXPECT_LE(view->GetShownPicture().width(), w);

    for (double ignored : {0.005, 150.0})
    {
        view->SetZoomFactor(ignored);
        EXPECT_EQ(view->GetZoomFactor(), 1.0);
    }
    view->SetZoomMode(true);
    view->SetZoomFactor(0.5);
    EXPECT_EQ(view->GetZoomFactor(), 0.5);
    view->SetZoomMode(false);
    view->SetZoomMode(true);
    EXPECT_EQ(view->GetZoomFactor(), 1.0) << "a change of mode starts at 1.0";
    // Zoom decodes the whole picture, which now scrolls.
    ASSERT_TRUE(WaitFor([&] { return view->IsImageReady() && view->GetShownPicture().width() == 4000; }));
    const QImage zoomed = view->grab().toImage();
    SaveTestImage(zoomed, "picture-zoomed");
    EXPECT_TRUE(IsRed(zoomed.pixel(w / 2, 200)));
    const auto bar = view->findChildren<QScrollBar*>();
    bool scrolls = false;
    for (QScrollBar* b : bar)
        scrolls = scrolls || (b->isVisible() && b->maximum() > 0);
    EXPECT_TRUE(scrolls);

    // The viewer's own zoom entry points reach the picture view.
    m_pViewer->SetZoomFactor(2.0);
    EXPECT_EQ(view->GetZoomFactor(), 2.0);
}

TEST_F(PictureViewTest, CopyGivesThePictureAndPasteShowsAnother)
{
    ASSERT_TRUE(WriteBytes(Path("copy.png"), PngBytes(120, 80, Qt::red)));
    CViewFilePic* view = OpenPicture("copy.png");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitReady(view));
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();

    // Through the viewer, as Ctrl+C reaches it.
    m_pViewer->SendMessage(WM_COMMAND, ID_EDIT_COPY);
    const QImage copied = clipboard->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(120, 80)) << "the picture, not a grab of the screen";
    EXPECT_TRUE(IsRed(copied.pixel(60, 40)));

    // Text alone on the clipboard: paste changes nothing.
    clipboard->setText(QStringLiteral("not a picture"));
    m_pViewer->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
    EXPECT_EQ(view->GetShownPicture().size(), QSize(120, 80));

    QImage blue(50, 40, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    clipboard->setImage(blue);
    m_pViewer->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
    EXPECT_EQ(view->GetShownPicture().size(), QSize(50, 40));
    const QImage shown = view->grab().toImage();
    SaveTestImage(shown, "picture-pasted");
    EXPECT_EQ(qBlue(shown.pixel(25, 20)), 255);
    EXPECT_FALSE(IsRed(shown.pixel(25, 20)));
    clipboard->clear();
}

TEST_F(PictureViewTest, BadFilesGiveAnEmptyPictureWithoutHanging)
{
    const std::string jpeg = PictureBytes(300, 300, Qt::green, "JPG");
    const std::string png = PngBytes(300, 300, Qt::green);
    // A PNG header that claims 30000 x 30000 (the size the reader must
    // refuse to allocate) with no data behind it.
    std::string huge = png.substr(0, 33);
    const unsigned char side[4] = {0, 0, 0x75, 0x30};
    huge.replace(16, 4, reinterpret_cast<const char*>(side), 4);
    huge.replace(20, 4, reinterpret_cast<const char*>(side), 4);
    // A valid header checksum, so the decoder believes the size.
    const uint32_t crc = Crc32(huge.substr(12, 17));
    const char crcBytes[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    huge.replace(29, 4, crcBytes, 4);
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 3)},
        {"cut.png", png.substr(0, png.size() / 2)},
        {"huge.png", huge},
        {"empty.jpg", ""},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(WriteBytes(Path(c.name), c.bytes));
    ASSERT_EQ(::mkfifo(Path("x.jpg").c_str(), 0600), 0);

    for (const char* name : {"cut.jpg", "cut.png", "huge.png", "empty.jpg", "x.jpg"})
    {
        SCOPED_TRACE(name);
        CViewFilePic* view = OpenPicture(name);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(WaitReady(view)) << "the load ends";
        const QImage shown = view->GetShownPicture();
        EXPECT_LE(qint64(shown.width()) * shown.height(), 300LL * 300) << "nothing unbounded kept";
        view->grab();
        m_app.CloseAllDocuments(false);
        FlushEvents();
    }
}

TEST_F(PictureViewTest, ClosingWhileAPictureLoadsDoesNotWait)
{
    ASSERT_TRUE(WriteBytes(Path("slow.png"), PngBytes(64, 64, Qt::red)));
    ShellImageExtractor::s_bHoldDecodes.store(true);
    const uint64_t decodes = ShellImageExtractor::s_nDecodes.load();
    ASSERT_NE(OpenPicture("slow.png"), nullptr);
    ASSERT_TRUE(WaitFor([&] { return ShellImageExtractor::s_nDecodes.load() > decodes; }));
    // The decode is held: closing must not wait for it.
    m_app.CloseAllDocuments(false);
    FlushEvents();
    EXPECT_EQ(CViewFilePic::s_nRunningLoaders.load(), 1);
    ShellImageExtractor::s_bHoldDecodes.store(false);
    EXPECT_TRUE(WaitFor([] { return CViewFilePic::s_nRunningLoaders.load() == 0; }));
}

TEST_F(PictureViewTest, DimensionDialogTrimsTheNumber)
{
    CSetImageDimDlg dialog(m_pMain);
    dialog.m_strDimension = u"96";
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.GetEdit()->text(), QStringLiteral("96"));
    dialog.GetEdit()->clear();
    QTest::keyClicks(dialog.GetEdit(), QStringLiteral(" 120 x"));
    EXPECT_EQ(dialog.GetEdit()->text(), QStringLiteral(" 120 ")) << "letters are refused";
    SaveTestImage(dialog.grab().toImage(), "picture-dimension-dialog");
    QTest::mouseClick(dialog.GetOkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.m_strDimension, u"120");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Setup image dimension"));
}

TEST_F(PictureViewTest, FullScreenShowFailsCleanlyWithoutOpenGL)
{
    // The offscreen platform draws no OpenGL: the show's template opens
    // nothing, leaves no window behind and says why in the log.
    auto* show = new CVfsMultiDocTemplate(kVarkelDocStringId, RUNTIME_CLASS(CVfsDoc),
                                          RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CViewFullScreen));
    show->m_strDocStrings = u"\nPictures\n";
    m_app.AddDocTemplate(show);
    const size_t frames = m_pMain->GetChildFrames().size();
    show->m_hSourceWindow = m_pMain->GetSafeHwnd();
    CDocument* doc = show->OpenDocumentFile(nullptr);
    FlushEvents();
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(m_pMain->GetChildFrames().size(), frames);
}
