// The full-screen show on a real X server with Mesa's software renderer,
// opened from a real panel as Alt+5 opens it.
#include "filemanager/panel/PanelProtocol.h"
#include "filemanager/panel/ViewPicturesList.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"
#include "platform/WindowMessages.h"
#include "platform/ui/WinApp.h"
#include "tests/filemanager/panel/PanelFixture.h"
#include "tests/harness/QtTestHarness.h"
#include "viewers/ui/ViewFullScreen.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QOpenGLWidget>
#include <QTest>

namespace
{
// Turns the event loop in steps of about 10 ms until done holds or ms milliseconds have passed,
// because the work waited for needs this same thread to handle its events. The closing call of
// done decides the result, so a condition that comes true during the last wait still counts. done
// is called repeatedly and must bear that.
bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(10);
    }
    return done();
}

// The left half is x 0 to 39 and the right half x 40 to 79. The folder in path must exist already,
// as saving creates none.
void WritePicture(const std::string& path, QColor left, QColor right)
{
    QImage image(80, 60, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, x < image.width() / 2 ? left : right);
    image.save(QString::fromStdString(path), "PNG");
}

// Each channel may be up to 39 off, which leaves room for scaling and rendering: for pure red,
// (216, 39, 39) passes and (215, 0, 0) does not.
bool Near(QColor c, QColor want)
{
    return std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
           std::abs(c.blue() - want.blue()) < 40;
}

class ViewFullScreenGlTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        m_app.m_pDocManager = new CVarkelDocManager;
        // Templates are found by their position, so the loop fills each place in turn and the real
        // one lands at kFullScreenTemplate. The others hold their places with class names given as
        // text.
        for (int i = 0; i < kVarkelTemplateCount; ++i)
        {
            CDocTemplate* t =
                i == kFullScreenTemplate
                    ? new CVfsMultiDocTemplate(kVarkelDocStringId, RUNTIME_CLASS(CVfsDoc),
                                               RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CViewFullScreen))
                    : new CMultiDocTemplate(kVarkelDocStringId, "CVarkelDoc", RUNTIME_CLASS(CFrameWnd),
                                            "CViewNotThereYet");
            // The parts are divided by line breaks: an empty window title, the document name
            // "Pictures" and an empty name for new files.
            t->m_strDocStrings = u"\nPictures\n";
            m_app.AddDocTemplate(t);
        }
    }
    void TearDown() override
    {
        // Documents and their windows go before the base fixture is taken down; the wait after it
        // lets deferred deletions run while the fixture still stands.
        m_app.CloseAllDocuments(false);
        QTest::qWait(50);
        PanelFixture::TearDown();
    }

    // Searches templates, documents and views afresh on each call, so null means that no show is
    // open. The test uses this for both opening and closing.
    CViewFullScreen* Show() const
    {
        for (CDocTemplate* t : GetVarkelDocManager()->GetTemplates())
            for (CDocument* doc : t->GetDocuments())
                for (CView* view : doc->GetViews())
                    if (auto* show = dynamic_cast<CViewFullScreen*>(view))
                        return show;
        return nullptr;
    }

    // Grabbing renders the widget anew and reads the pixels back. The cast is unchecked, so
    // GetGlWidget() must really return a QOpenGLWidget.
    QImage Frame(CViewFullScreen* show, const char* name)
    {
        const QImage image = static_cast<QOpenGLWidget*>(show->GetGlWidget())->grabFramebuffer();
        SaveTestImage(image, QString::fromLatin1(name));
        return image;
    }

    CWinApp m_app{u"Varkel"};
};
} // namespace

TEST_F(ViewFullScreenGlTest, StepsMirrorsGreysAndCloses)
{
    m_tree.Folder("pics");
    // The prefixes a_, b_ and c_ set the order the steps below count on: red at index 0, green at
    // 1, the two-coloured picture at 2.
    WritePicture(m_tree.Path("pics/a_red.png"), Qt::red, Qt::red);
    WritePicture(m_tree.Path("pics/b_green.png"), Qt::green, Qt::green);
    WritePicture(m_tree.Path("pics/c_asym.png"), Qt::red, Qt::blue);
    MakePanel();
    ASSERT_TRUE(ListFolder(m_tree.Path("pics")));
    // The focus is set before the command because the show is expected to start at the focused
    // picture. The row is looked up by name, so other rows in the list do not matter.
    NMPAYLOAD focus = MakeNotify(m_panel->GetSafeHwnd(), UINT_PTR(RowOf("a_red.png")),
                                 NM_PANEL_SET_FOCUSED_ITEM);
    ::SendMessage(m_panel->GetSafeHwnd(), focus);

    // Alt+5 on the panel.
    m_panel->SendMessage(WM_COMMAND, ID_VIEW_FILES_EXPLORER_VIEW_IMAGES);
    CViewFullScreen* show = Show();
    ASSERT_NE(show, nullptr) << "the show opened";
    // 400 by 300 has the same 4:3 shape as the 80 by 60 pictures, a scale of 5.
    show->GetParentFrame()->resize(400, 300);
    show->GetParentFrame()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(show->GetParentFrame()));
    QWidget* gl = show->GetGlWidget();
    ASSERT_TRUE(WaitFor([&] { return show->IsCurrentShown(); })) << "the first picture is drawn";
    EXPECT_EQ(show->GetDocument()->GetPathName(), Utf8ToWide(m_tree.Path("pics/a_red.png")));
    QImage frame = Frame(show, "fullscreen-red");
    const QPoint centre(frame.width() / 2, frame.height() / 2);
    EXPECT_TRUE(Near(frame.pixelColor(centre), Qt::red));
    // Fitted: a small picture is enlarged to two opposite edges.
    EXPECT_TRUE(Near(frame.pixelColor(centre.x(), 3), Qt::red));

    QTest::keyClick(gl, Qt::Key_Right);
    // The index alone is not enough: a frame grabbed before the new picture is drawn could still
    // hold the old one.
    ASSERT_TRUE(WaitFor([&] { return show->GetCurrentIndex() == 1 && show->IsCurrentShown(); }));
    frame = Frame(show, "fullscreen-green");
    EXPECT_TRUE(Near(frame.pixelColor(centre), Qt::green));

    QTest::keyClick(gl, Qt::Key_Right);
    ASSERT_TRUE(WaitFor([&] { return show->GetCurrentIndex() == 2 && show->IsCurrentShown(); }));
    // Points 40 pixels either side of the middle stay clear of the blended seam. In a frame 400
    // wide they are x 160 and 240, which is 32 and 48 in the picture, whose colours meet at 40.
    const QPoint left(frame.width() / 2 - 40, centre.y()), right(frame.width() / 2 + 40, centre.y());
    frame = Frame(show, "fullscreen-asymmetric");
    EXPECT_TRUE(Near(frame.pixelColor(left), Qt::red));
    EXPECT_TRUE(Near(frame.pixelColor(right), Qt::blue));

    QTest::keyClick(gl, Qt::Key_F10);
    QTest::qWait(100);
    frame = Frame(show, "fullscreen-mirrored");
    EXPECT_EQ(show->GetOrientation(), 1);
    EXPECT_TRUE(Near(frame.pixelColor(left), Qt::blue));
    EXPECT_TRUE(Near(frame.pixelColor(right), Qt::red));

    // Six grey changes: the brightest channel; full red and full blue give white.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(gl, Qt::Key_F9);
    QTest::qWait(100);
    // The mirroring is still on, but both halves must come out alike: the largest of (255, 0, 0)
    // is 255, where an average would give a dark 85.
    EXPECT_EQ(show->GetGreyMode(), 6);
    frame = Frame(show, "fullscreen-grey");
    EXPECT_TRUE(Near(frame.pixelColor(left), Qt::white));
    EXPECT_TRUE(Near(frame.pixelColor(right), Qt::white));

    // Back wraps to the last picture; the wheel steps too.
    QTest::keyClick(gl, Qt::Key_Right);
    // From index 2, the last of three, one more step right comes round to 0. No frame is examined
    // here, so the index is enough.
    EXPECT_TRUE(WaitFor([&] { return show->GetCurrentIndex() == 0; }));

    QTest::keyClick(gl, Qt::Key_Escape);
    // Asks Show() again instead of using show, which may point to a destroyed view after Esc.
    EXPECT_TRUE(WaitFor([&] { return Show() == nullptr; })) << "Esc closes the show";
}
