#include "base/LogManager.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/platform/ui/FrameworkFixture.h"

#include <QAbstractButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTabBar>

namespace
{
// Answers prompts from a script (the error prompt stands behind every
// framework message box) while it lives.
struct ScriptedAnswers
{
    explicit ScriptedAnswers(std::initializer_list<int> answers) : prompt(answers), scope(&prompt)
    {
    }
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt scope;
};

QImage Crop(const QImage& image, const QWidget* window, const QWidget* part)
{
    const QPoint topLeft = part->mapTo(window, QPoint(0, 0));
    const qreal ratio = image.devicePixelRatio();
    return image.copy(QRect(topLeft * ratio, part->size() * ratio));
}

int CountDarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}
} // namespace

TEST_F(FrameworkTest, ATemplateOpensADocumentInAMaximisedChild)
{
    CDocument* doc = m_pTemplate->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), u"Test1");
    EXPECT_EQ(doc->GetDocTemplate(), m_pTemplate);
    CMDIChildWnd* child = m_pMain->MDIGetActive();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsKindOf(RUNTIME_CLASS(CTestChild)));
    EXPECT_TRUE(child->IsKindOf(RUNTIME_CLASS(CFrameWnd)));
    EXPECT_TRUE(child->GetMdiSubWindow()->isMaximized());
    EXPECT_EQ(child->GetMdiSubWindow()->windowTitle(), QStringLiteral("Test1"));
    CTestView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(child->GetActiveView(), view);
    EXPECT_EQ(view->GetParentFrame(), child);
    EXPECT_EQ(view->GetTopLevelFrame(), m_pMain);
    EXPECT_EQ(view->m_nInitialUpdates, 1);
    EXPECT_EQ(m_pMain->GetActiveFrame(), child);
    EXPECT_EQ(m_pMain->GetActiveFrame()->GetActiveDocument(), doc);

    CDocument* second = m_pTemplate->OpenDocumentFile(u"/data/notes.txt");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetTitle(), u"notes.txt");
    EXPECT_EQ(second->GetPathName(), u"/data/notes.txt");
    EXPECT_EQ(m_pMain->GetActiveFrame()->GetActiveDocument(), second);
    EXPECT_EQ(m_pMain->GetChildFrames().size(), 2u);
    m_pMain->MDIActivate(child);
    EXPECT_EQ(m_pMain->GetActiveFrame()->GetActiveDocument(), doc);
    EXPECT_EQ(m_app.m_pDocManager->GetOpenDocumentCount(), 2);
}

// A title shows an address without its password: in the document, the
// frame and the tab.
TEST_F(FrameworkTest, ATitleNeverShowsAPassword)
{
    CDocument* doc = m_pTemplate->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    doc->SetTitle(u"smb://u:secret@srv/share");
    EXPECT_EQ(doc->GetTitle(), u"smb://u@srv/share");
    CMDIChildWnd* child = m_pMain->MDIGetActive();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetMdiSubWindow()->windowTitle(), QStringLiteral("smb://u@srv/share"));
}

TEST_F(FrameworkTest, ATemplateThatFailsOpensNothing)
{
    EXPECT_EQ(m_pTemplate->OpenDocumentFile(u"/data/unreadable.txt"), nullptr);
    FlushDeletes();
    EXPECT_TRUE(m_pTemplate->GetDocuments().empty());
    EXPECT_TRUE(m_pMain->GetMdiArea()->subWindowList().empty());

    // A class named before it is part of the program.
    auto* later = new CMultiDocTemplate(201, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestChild),
                                        "CViewNotBuiltYet");
    m_app.AddDocTemplate(later);
    EXPECT_EQ(later->OpenDocumentFile(nullptr), nullptr);
    EXPECT_TRUE(later->GetDocuments().empty());
    EXPECT_TRUE(m_pMain->GetMdiArea()->subWindowList().empty());
}

TEST_F(FrameworkTest, AFrameWhoseViewIsNotBuiltYetStaysEmpty)
{
    auto* frame = new CTestChild;
    CCreateContext context;
    context.m_pNewViewClass = "CViewNotBuiltYet";
    ASSERT_TRUE(frame->LoadFrame(300, 0, m_pMain, &context));
    frame->InitialUpdateFrame(nullptr, true);
    EXPECT_EQ(frame->centralWidget(), nullptr);
    EXPECT_EQ(frame->GetActiveView(), nullptr);
    EXPECT_EQ(m_pMain->MDIGetActive(), frame);
    frame->DestroyWindow();
}

TEST_F(FrameworkTest, UpdateAllViewsReachesEveryViewButTheSender)
{
    CDocument* doc = m_pTemplate->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    // Two more windows on the same document.
    for (int i = 0; i < 2; ++i)
    {
        CFrameWnd* frame = m_pTemplate->CreateNewFrame(doc, nullptr);
        ASSERT_NE(frame, nullptr);
        m_pTemplate->InitialUpdateFrame(frame, doc);
    }
    ASSERT_EQ(doc->GetViews().size(), 3u);
    std::vector<CTestView*> views;
    for (POSITION pos = doc->GetFirstViewPosition(); pos;)
        views.push_back(dynamic_cast<CTestView*>(doc->GetNextView(pos)));
    ASSERT_EQ(views.size(), 3u);
    std::vector<int> before;
    for (CTestView* v : views)
        before.push_back(v->m_nUpdates);

    doc->UpdateAllViews(views[1], 42);
    EXPECT_EQ(views[0]->m_nUpdates, before[0] + 1);
    EXPECT_EQ(views[1]->m_nUpdates, before[1]);
    EXPECT_EQ(views[2]->m_nUpdates, before[2] + 1);
    EXPECT_EQ(views[0]->m_lLastHint, 42);
    EXPECT_EQ(views[2]->m_pLastSender, views[1]);

    doc->UpdateAllViews(nullptr);
    for (size_t i = 0; i < views.size(); ++i)
        EXPECT_EQ(views[i]->m_nUpdates, before[i] + (i == 1 ? 1 : 2));
}

TEST_F(FrameworkTest, ClosingTheLastFrameClosesTheDocument)
{
    CDocument* doc = m_pTemplate->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    CFrameWnd* second = m_pTemplate->CreateNewFrame(doc, nullptr);
    m_pTemplate->InitialUpdateFrame(second, doc);
    doc->SetModifiedFlag();
    ScriptedAnswers answers{IDCANCEL, IDNO};

    // Another frame still shows it: no question.
    second->SendMessage(WM_CLOSE);
    FlushDeletes();
    EXPECT_EQ(answers.prompt.GetRequestCount(), 0u);
    ASSERT_EQ(doc->GetViews().size(), 1u);

    // The last one asks; Cancel keeps everything.
    CFrameWnd* child = doc->GetViews().front()->GetParentFrame();
    ASSERT_NE(child, nullptr);
    child->SendMessage(WM_CLOSE);
    ASSERT_EQ(answers.prompt.GetRequestCount(), 1u);
    EXPECT_EQ(answers.prompt.GetRequests()[0].text, u"Save changes to Test1?");
    EXPECT_EQ(answers.prompt.GetRequests()[0].caption, u"Varkel");
    EXPECT_EQ(answers.prompt.GetRequests()[0].type & MB_TYPEMASK, MB_YESNOCANCEL);
    EXPECT_EQ(m_pTemplate->GetDocuments().size(), 1u);
    EXPECT_TRUE(IsWindow(child->m_hWnd));

    // No: the document closes with its frame, as the user closes its tab.
    const HWND hChild = child->m_hWnd;
    auto* tabs = m_pMain->GetMdiArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    QWidget* close = tabs->tabButton(0, QTabBar::RightSide);
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(answers.prompt.GetRequestCount(), 2u);
    EXPECT_FALSE(IsWindow(hChild));
    EXPECT_TRUE(m_pTemplate->GetDocuments().empty());
    FlushDeletes();
    EXPECT_TRUE(m_pMain->GetMdiArea()->subWindowList().empty());
}

TEST_F(FrameworkTest, SavingAllAsksEveryModifiedDocument)
{
    CDocument* first = m_pTemplate->OpenDocumentFile(u"/data/a.txt");
    CDocument* second = m_pTemplate->OpenDocumentFile(u"/data/b.txt");
    ASSERT_TRUE(first && second);
    first->SetModifiedFlag();
    second->SetModifiedFlag();
    {
        ScriptedAnswers answers{IDYES, IDCANCEL};
        EXPECT_FALSE(m_app.SaveAllModified());
        EXPECT_EQ(answers.prompt.GetRequestCount(), 2u);
        EXPECT_EQ(static_cast<CTestDoc*>(first)->m_strSaved, u"/data/a.txt");
        EXPECT_FALSE(first->IsModified());
        EXPECT_TRUE(second->IsModified());
    }
    {
        ScriptedAnswers answers{IDNO};
        EXPECT_TRUE(m_app.SaveAllModified());
        EXPECT_EQ(answers.prompt.GetRequestCount(), 1u);
    }
}

TEST_F(FrameworkTest, AChildFramesMessageTextShowsInTheMainStatusBar)
{
    QStatusBar* bar = m_pMain->statusBar();
    ASSERT_NE(m_pTemplate->OpenDocumentFile(nullptr), nullptr);
    m_pMain->MDIGetActive()->SetMessageText(u"Ready");
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Ready"));
}

TEST_F(FrameworkTest, TheMainWindowWithTwoTabsShowsTheTabsAndTheActiveView)
{
    ASSERT_NE(m_pTemplate->OpenDocumentFile(u"/data/first.txt"), nullptr);
    CDocument* second = m_pTemplate->OpenDocumentFile(u"/data/second.txt");
    ASSERT_NE(second, nullptr);
    CTestView* view = ViewOf(second);
    ASSERT_NE(view, nullptr);
    auto* tabs = m_pMain->GetMdiArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->isVisible() && view->isVisible(); }));
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("first.txt"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("second.txt"));
    EXPECT_EQ(tabs->currentIndex(), 1);

    const QImage image = m_pMain->grab().toImage();
    EXPECT_FALSE(SaveTestImage(image, "framework-two-mdi-tabs").isEmpty());
    EXPECT_TRUE(ImageHasContent(Crop(image, m_pMain, tabs)));
    const QImage content = Crop(image, m_pMain, view);
    EXPECT_TRUE(ImageHasContent(content));
    // The view's own text is drawn: dark letters on its light background.
    EXPECT_GT(CountDarkPixels(content), 100);
}

TEST_F(FrameworkTest, ClosingTheCurrentTabShowsTheNextWindowAsItWas)
{
    std::vector<CDocument*> docs;
    for (const char16_t* path : {u"/data/a.txt", u"/data/b.txt", u"/data/c.txt", u"/data/d.txt"})
        docs.push_back(m_pTemplate->OpenDocumentFile(path));
    auto* tabs = m_pMain->GetMdiArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    const auto fillsTheArea = [&](CMDIChildWnd* child)
    {
        QMdiSubWindow* sub = child ? child->GetMdiSubWindow() : nullptr;
        return sub && sub->isMaximized() &&
               sub->width() >= m_pMain->GetMdiArea()->viewport()->width();
    };
    const auto current = [&]
    { return tabs->currentIndex() >= 0 ? tabs->tabText(tabs->currentIndex()) : QString(); };

    // The tab's close button, then a window closing itself: each time the
    // window of the tab that becomes current shows maximised.
    const int closeAt = tabs->currentIndex();
    auto* close = qobject_cast<QAbstractButton*>(tabs->tabButton(closeAt, QTabBar::RightSide));
    ASSERT_NE(close, nullptr);
    close->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pMain->GetChildFrames().size() == 3; }));
    EXPECT_TRUE(fillsTheArea(m_pMain->MDIGetActive()));
    EXPECT_EQ(current(), m_pMain->MDIGetActive()->GetMdiSubWindow()->windowTitle());
    m_pMain->MDIGetActive()->DestroyWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pMain->GetChildFrames().size() == 2; }));
    EXPECT_TRUE(fillsTheArea(m_pMain->MDIGetActive()));
    EXPECT_EQ(current(), m_pMain->MDIGetActive()->GetMdiSubWindow()->windowTitle());

    // Any tab clicked afterwards brings its window back whole.
    const int other = 1 - tabs->currentIndex();
    const QString otherTitle = tabs->tabText(other);
    tabs->setCurrentIndex(other);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_pMain->MDIGetActive()->GetMdiSubWindow()->windowTitle() == otherTitle; }));
    EXPECT_EQ(current(), otherTitle);
    EXPECT_TRUE(fillsTheArea(m_pMain->MDIGetActive()));
    SaveTestImage(m_pMain->grab().toImage(), "framework-tab-closed");

    // Separate windows stay as they were when one of them closes.
    CMDIChildWnd* more = (m_pTemplate->OpenDocumentFile(u"/data/e.txt"),
                          m_pMain->MDIGetActive());
    m_pMain->UseWindowView();
    for (CMDIChildWnd* child : m_pMain->GetChildFrames())
    {
        child->GetMdiSubWindow()->showNormal();
        child->GetMdiSubWindow()->resize(300, 200);
    }
    more->DestroyWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pMain->GetChildFrames().size() == 2; }));
    for (CMDIChildWnd* child : m_pMain->GetChildFrames())
    {
        EXPECT_FALSE(child->GetMdiSubWindow()->isMaximized());
        EXPECT_EQ(child->GetMdiSubWindow()->size(), QSize(300, 200));
    }
}
