#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "platform/CommandIds.h"
#include "tests/viewers/ui/ViewerTestHost.h"
#include "viewers/ui/SetImageDimDlg.h"
#include "viewers/ui/ViewFilePic.h"
#include "viewers/ui/ViewFullScreen.h"
#include "platform/ui/CmdUI.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "mainframe/config/KestrinConfig.h"

#include <QBuffer>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QToolBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>

#include <sys/stat.h>

namespace view_file_pic_test
{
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

TEST_F(PictureViewTest, PageDownAndPageUpStepThroughTheFoldersFiles)
{
    ASSERT_TRUE(WriteBytes(Path("a.png"), PngBytes(60, 40, Qt::red)));
    ASSERT_TRUE(WriteBytes(Path("b.png"), PngBytes(60, 40, Qt::green)));
    ASSERT_TRUE(WriteBytes(Path("c.txt"), std::string(4000, 'x') + "\n"));
    CViewFilePic* view = OpenPicture("a.png");
    ASSERT_NE(view, nullptr);
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* target = m_pViewer->GetMode() == kViewerModePicture
                              ? static_cast<QWidget*>(m_pViewer->GetPictureView())
                              : static_cast<QWidget*>(m_pViewer->GetTextView());
        QTest::keyClick(target, k, modifiers);
        FlushEvents();
    };
    // Page Up on the first file has nowhere to go; a modified Page Down is
    // not the step.
    key(Qt::Key_PageUp);
    EXPECT_EQ(m_pViewer->GetFilePath(), WPath("a.png"));
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(m_pViewer->GetFilePath(), WPath("a.png"));
    key(Qt::Key_PageDown);
    EXPECT_EQ(m_pViewer->GetFilePath(), WPath("b.png"));
    EXPECT_EQ(view->GetPicturePath(), WPath("b.png"));
    // The next picture is loaded a moment later, by the view's timer.
    EXPECT_TRUE(WaitFor(
        [&]
        {
            const QRgb shown = view->grab().toImage().pixel(5, 5);
            return qGreen(shown) > 200 && qRed(shown) < 60;
        }))
        << "the green picture is drawn";
    // The next file is text: there Page Down is the text's own key.
    key(Qt::Key_PageDown);
    ASSERT_EQ(m_pViewer->GetFilePath(), WPath("c.txt"));
    ASSERT_EQ(m_pViewer->GetMode(), kViewerModeText);
    key(Qt::Key_PageUp);
    EXPECT_EQ(m_pViewer->GetFilePath(), WPath("c.txt"));
    m_pViewer->SendMessage(WM_COMMAND, ID_VIEW_GO_TO_BACK);
    FlushEvents();
    ASSERT_EQ(m_pViewer->GetMode(), kViewerModePicture);
    key(Qt::Key_PageUp);
    EXPECT_EQ(m_pViewer->GetFilePath(), WPath("a.png"));
}

TEST_F(PictureViewTest, FontToolsZoomThePicture)
{
    ASSERT_TRUE(WriteBytes(Path("z.png"), PngBytes(300, 200, Qt::red)));
    CViewFilePic* view = OpenPicture("z.png");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitReady(view));
    const auto command = [&](UINT id)
    {
        m_pViewer->SendMessage(WM_COMMAND, id);
        FlushEvents();
    };
    ASSERT_FALSE(view->GetZoomMode());
    // The same-size-font button turns the zoomed picture on and off; each
    // change starts again at 1.0.
    command(ID_VIEWER_SAME_SIZE_FONT);
    EXPECT_TRUE(view->GetZoomMode());
    EXPECT_EQ(m_pViewer->GetFontFace(), u"Georgia");
    command(ID_VIEWER_FONT_PLUS);
    command(ID_VIEWER_FONT_PLUS);
    EXPECT_NEAR(view->GetZoomFactor(), 1.2, 1e-9);
    command(ID_VIEWER_FONT_MINUS);
    EXPECT_NEAR(view->GetZoomFactor(), 1.1, 1e-9);
    ASSERT_TRUE(WaitReady(view));
    const QImage zoomed = view->grab().toImage();
    SaveTestImage(zoomed, "picture-zoomed-by-font-tool");
    // 300x200 drawn at 1.1: about 330x220 red pixels (not scroll bars).
    int red = 0;
    for (int y = 0; y < zoomed.height(); ++y)
        for (int x = 0; x < zoomed.width(); ++x)
            red += IsRed(zoomed.pixel(x, y)) ? 1 : 0;
    EXPECT_GT(red, 330 * 220 * 95 / 100);
    EXPECT_LT(red, 330 * 220 * 105 / 100);
    command(ID_VIEWER_SAME_SIZE_FONT);
    EXPECT_FALSE(view->GetZoomMode());
    EXPECT_EQ(view->GetZoomFactor(), 1.0);
    EXPECT_EQ(m_pViewer->GetFontFace(), u"Courier New");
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

    // A FIFO named like a picture is never opened: a read of it would block.
    EXPECT_EQ(Open("x.jpg"), nullptr);
    for (const char* name : {"cut.jpg", "cut.png", "huge.png", "empty.jpg"})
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

TEST_F(PictureViewTest, EmbeddedViewerShowsTheTextBarOrThePictureBar)
{
    ASSERT_TRUE(WriteBytes(Path("bar.png"), PngBytes(80, 60, Qt::red)));
    ASSERT_TRUE(WriteBytes(Path("bar.txt"), "text\n"));
    QWidget host;
    host.resize(700, 400);
    auto* view = CreateObjectAs<CViewVarkelViewer>(RUNTIME_CLASS(CViewVarkelViewer));
    ASSERT_NE(view, nullptr);
    view->setParent(&host);
    ASSERT_TRUE(view->Create(nullptr, AFX_IDW_PANE_FIRST));
    view->resize(700, 400);
    host.show();
    ASSERT_TRUE(view->IsEmbedded());
    // The bar's items in order: command ids, 0 for the filter combo box.
    const auto items = [&]
    {
        std::vector<UINT> ids;
        for (QAction* action : view->GetToolbar()->actions())
        {
            if (view->GetToolbar()->widgetForAction(action) == view->GetFilterCombo())
                ids.push_back(0);
            else if (const UINT id = GetActionCommandId(action))
                ids.push_back(id);
        }
        return ids;
    };
    const auto action = [&](UINT id) -> QAction*
    {
        for (QAction* a : view->GetToolbar()->actions())
            if (GetActionCommandId(a) == id)
                return a;
        return nullptr;
    };
    const auto pane = [&]
    {
        QLabel label;
        CIndicatorCmdUI state(ID_INDICATOR_OVR, &label);
        state.DoUpdate(view, false);
        return label.text().toStdString() + (label.isEnabled() ? "" : " (disabled)");
    };

    view->OpenFile(WPath("bar.txt"), false);
    FlushEvents();
    EXPECT_EQ(view->GetToolbarResource(), kViewerTextBar);
    EXPECT_EQ(items(), (std::vector<UINT>{32836, 32837, 32840, 32841, 32842, 32843, 32844, 32855, 0}));
    ASSERT_NE(action(ID_VIEWER_HIGHLIGHT_WORDS), nullptr);
    EXPECT_EQ(action(ID_VIEWER_HIGHLIGHT_WORDS)->toolTip(), QStringLiteral("Highlight search words"));
    EXPECT_TRUE(action(ID_VIEWER_HIGHLIGHT_WORDS)->isChecked());
    EXPECT_TRUE(action(ID_VIEWER_SAME_SIZE_FONT)->isChecked());
    EXPECT_TRUE(action(ID_VIEWER_COMPACT_FILTER_TEXT)->isChecked());
    EXPECT_EQ(pane(), "READ");
    SaveTestImage(host.grab().toImage(), QStringLiteral("viewer-bar-text"));
    // A click on the button runs its command and the button follows.
    action(ID_VIEWER_HIGHLIGHT_WORDS)->trigger();
    FlushEvents();
    EXPECT_FALSE(view->IsHighlightOn());
    EXPECT_FALSE(action(ID_VIEWER_HIGHLIGHT_WORDS)->isChecked());

    view->OpenFile(WPath("bar.png"), false);
    FlushEvents();
    ASSERT_EQ(view->GetMode(), kViewerModePicture);
    EXPECT_EQ(view->GetToolbarResource(), kViewerPictureBar);
    EXPECT_EQ(items(), (std::vector<UINT>{0, 32841, 32842, 32843}));
    EXPECT_EQ(pane(), "OVR (disabled)");
    ASSERT_TRUE(WaitFor([&] { return view->GetPictureView()->IsImageReady(); }));
    const QImage shown = host.grab().toImage();
    SaveTestImage(shown, QStringLiteral("viewer-bar-picture"));
    const QRect picture = view->GetPictureView()->geometry();
    EXPECT_TRUE(IsRed(shown.pixel(picture.left() + 5, picture.top() + 5)));
    action(ID_VIEWER_SAME_SIZE_FONT)->trigger();
    FlushEvents();
    EXPECT_TRUE(view->GetPictureView()->GetZoomMode());
    EXPECT_FALSE(action(ID_VIEWER_SAME_SIZE_FONT)->isChecked());

    view->OpenFile(WPath("bar.txt"), false);
    FlushEvents();
    EXPECT_EQ(view->GetToolbarResource(), kViewerTextBar);
    EXPECT_EQ(items().back(), 0u) << "the combo box stays after the text tools";
    view->DestroyWindow();
    FlushEvents();
}
} // namespace view_file_pic_test
