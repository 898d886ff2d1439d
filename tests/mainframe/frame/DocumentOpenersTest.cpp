// The openers over the program's own document manager and templates inside
// the real main window: the viewer and editor templates with their real
// documents, views and frames, over files the test writes.
#include "tests/mainframe/frame/MainFrameFixture.h"

#include "app/ui/VarkelDocManager.h"
#include "kestrin/filters/FiltersManager.h"
#include "mainframe/config/KestrinConfig.h"
#include "mainframe/frame/DocumentOpeners.h"
#include "mainframe/frame/FrameSingleChild.h"
#include "mainframe/frame/CommandBarTable.h"
#include "tests/harness/QtTestHarness.h"
#include "platform/Utf8.h"
#include "viewers/textview/ui/TextView.h"
#include "viewers/ui/DocVarkelViewer.h"
#include "viewers/ui/ViewVarkelViewer.h"
#include "viewers/ui/ViewerFiltersManager.h"

#include <QFile>
#include <QToolBar>
#include <QToolButton>

#include <string>

namespace
{
// Deferred deletions are sent by hand because a plain processEvents call outside a running event
// loop does not deliver them. Three rounds are made since handling one event, or deleting one
// window, can post further ones.
void FlushEvents()
{
    for (int i = 0; i < 3; ++i)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

class DocumentOpenersTest : public MainFrameTest
{
protected:
    static void SetUpTestSuite()
    {
        // The templates name their classes: reading them links them in.
        for (const CRuntimeClass* linked :
             {RUNTIME_CLASS(CFrameSingleChild), RUNTIME_CLASS(CDocVarkelViewer),
              RUNTIME_CLASS(CDocVarkelEditor), RUNTIME_CLASS(CViewVarkelViewer),
              RUNTIME_CLASS(CViewVarkelEditor)})
            ASSERT_EQ(CRuntimeClass::FromName(linked->m_lpszClassName), linked);
        // A function-local static, so the lambda runs once per process even if the suite is set up
        // again. The configuration inside it is static too and so stays alive after the lambda
        // returns.
        static const bool registries = []
        {
            static KestrinConfig config;
            config.SetPluginFolder(u"/nonexistent/");
            ExtFilterMap map;
            map[u"html"] = u"Html Filter";
            config.Initialize(map);
            CProgramOptions::GetInstance().m_mapViewerExtFilter = map;
            GetViewerFiltersManager();
            return true;
        }();
        (void)registries;
    }

    // The options object is shared by the whole process, so remembered viewer positions are
    // cleared here. The document manager has to exist before the templates are added to it, and
    // both come before the frame opens.
    void SetUp() override
    {
        MainFrameTest::SetUp();
        CProgramOptions& options = CProgramOptions::GetInstance();
        options.m_mapViewerPositions.clear();
        options.m_nDisplaySizeInfo = 10485760;
        m_app.m_pDocManager = new CVarkelDocManager;
        AddVarkelDocTemplates(*m_app.m_pDocManager);
        ASSERT_NE(OpenFrame(), nullptr);
    }

    // Documents are closed while the main window still stands, then their posted deletions are
    // carried out; the base fixture comes last, so that no view or child frame is left waiting for
    // deletion behind it.
    void TearDown() override
    {
        m_app.CloseAllDocuments(false);
        FlushEvents();
        MainFrameTest::TearDown();
    }

    // A file of lines "line 0000" .. of 10 bytes each.
    WString Write(const char* name, int lines)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < lines; ++i)
            file.write(QStringLiteral("line %1\n").arg(i, 4, 10, QLatin1Char('0')).toLatin1());
        return path.toStdU16String();
    }

    size_t Windows() const { return m_pFrame->GetChildFrames().size(); }

    // Gives null for a null document, for one without views and for a first view of another class,
    // so a failed opening shows up as a failed assertion in the test and not as a crash.
    static CViewVarkelViewer* ViewOf(CDocument* doc)
    {
        return doc && !doc->GetViews().empty()
                   ? dynamic_cast<CViewVarkelViewer*>(doc->GetViews().front())
                   : nullptr;
    }
};

TEST_F(DocumentOpenersTest, TheSamePathOpensOneWindowPlacedAtTheFirstPosition)
{
    const WString path = Write("long.txt", 300);
    ViewPosition first;
    first.caretOffset = 2000;
    CDocument* doc = OpenFileInViewer(path, first);
    FlushEvents();
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(dynamic_cast<CDocVarkelViewer*>(doc), nullptr);
    // The cast to the viewer class would also succeed for a class derived from it, so the editor
    // is ruled out separately.
    EXPECT_EQ(dynamic_cast<CDocVarkelEditor*>(doc), nullptr);
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(Windows(), 1u);
    CViewVarkelViewer* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    // The caret is polled for up to 30 seconds, as it need not be in place when the opener
    // returns; on failure the offset reached is printed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->GetCaretOffset() == 2000; }, 30000))
        << view->GetCaretOffset();

    // Another file gets a window of its own; the first path again finds its
    // window, brings it forward and leaves its place as it is.
    const WString other = Write("other.txt", 5);
    CDocument* otherDoc = OpenFileInViewer(other, ViewPosition());
    FlushEvents();
    ASSERT_NE(otherDoc, nullptr);
    EXPECT_NE(otherDoc, doc);
    EXPECT_EQ(Windows(), 2u);
    ViewPosition second;
    second.caretOffset = 50;
    // Asks for offset 50 on a path already open: the same document must come back, the window
    // count stays at 2 and the caret stays at 2000.
    EXPECT_EQ(OpenFileInViewer(path, second), doc);
    FlushEvents();
    EXPECT_EQ(Windows(), 2u);
    EXPECT_EQ(view->GetCaretOffset(), 2000);
    CMDIChildWnd* active = m_pFrame->MDIGetActive();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetActiveDocument(), doc);

    // The editor is a window of its own over the same file.
    CDocument* edited = OpenFileInEditor(path, ViewPosition());
    FlushEvents();
    ASSERT_NE(edited, nullptr);
    EXPECT_NE(dynamic_cast<CDocVarkelEditor*>(edited), nullptr);
    EXPECT_EQ(Windows(), 3u);
    // The editor also finds its own window again, so the count stays at 3: two viewers and one
    // editor.
    EXPECT_EQ(OpenFileInEditor(path, ViewPosition()), edited);
    FlushEvents();
    EXPECT_EQ(Windows(), 3u);
}

TEST_F(DocumentOpenersTest, AnEmptyPathOpensNoViewerButReachesTheEditor)
{
    EXPECT_EQ(OpenFileInViewer(u"", ViewPosition()), nullptr);
    FlushEvents();
    EXPECT_EQ(Windows(), 0u);
    // The editor's manager takes it: an empty editor window.
    CDocument* edited = OpenFileInEditor(u"", ViewPosition());
    FlushEvents();
    ASSERT_NE(edited, nullptr);
    EXPECT_NE(dynamic_cast<CDocVarkelEditor*>(edited), nullptr);
    EXPECT_TRUE(edited->GetPathName().empty());
    EXPECT_EQ(Windows(), 1u);
}

TEST_F(DocumentOpenersTest, TheFunctionKeyBarShowsTheViewersLabels)
{
    CViewVarkelViewer* view = ViewOf(OpenFileInViewer(Write("keys.txt", 3), ViewPosition()));
    FlushEvents();
    ASSERT_NE(view, nullptr);
    QToolBar* bar = m_pFrame->GetCommandBar(kFunctionKeysBarId);
    ASSERT_NE(bar, nullptr);
    bar->show();
    // F4's button: what it shows beside its icon.
    const auto f4 = [&]() -> QToolButton*
    {
        // Counts the buttons from 0 and leaves separators out, so the fourth one, F4, is reached
        // when the counter reads 3.
        int control = 0;
        for (QAction* action : bar->actions())
            if (!action->isSeparator() && control++ == 3)
                return qobject_cast<QToolButton*>(bar->widgetForAction(action));
        return nullptr;
    };
    m_pFrame->OnTimer(3);
    ASSERT_NE(f4(), nullptr);
    // A button's text may have several lines; section with 0, 0 takes what stands before the first
    // line break.
    EXPECT_EQ(f4()->text().section(QLatin1Char('\n'), 0, 0), QStringLiteral("Hex"));
    QImage image = bar->grab().toImage();
    SaveTestImage(image, QStringLiteral("fkeys-viewer-text"));
    // A button painted in one flat colour would give a single entry, so two or more show that
    // something is drawn on it.
    EXPECT_GE(ColoursIn(image, f4()->geometry()).size(), 2u) << "the caption is drawn";

    // F4 in the text shows the hex editor; the bar then offers the text.
    view->GetTextView()->setFocus();
    QTest::keyClick(view->GetTextView(), Qt::Key_F4);
    FlushEvents();
    // Asserted before the caption is looked at, because the "Text" label only makes sense once the
    // view has changed to hex mode.
    ASSERT_EQ(view->GetMode(), kViewerModeHex);
    m_pFrame->OnTimer(3);
    EXPECT_EQ(f4()->text().section(QLatin1Char('\n'), 0, 0), QStringLiteral("Text"));
    image = bar->grab().toImage();
    SaveTestImage(image, QStringLiteral("fkeys-viewer-hex"));
    EXPECT_GE(ColoursIn(image, f4()->geometry()).size(), 2u) << "the caption is drawn";
}
} // namespace
