// The item-information pane over real files: what it says of the focused
// item, the volume figures, the in-place rename, the height drag, the
// workers' limits and a stalled volume.
#include "filemanager/panel/ItemInfoWnd.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/Utf8.h"
#include "tests/filemanager/panel/PanelFixture.h"
#include "tests/harness/QtTestHarness.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace item_info_pane_test
{
using ItemInfoPane = PanelFixture;

namespace
{
bool WaitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

bool Exists(const std::string& path)
{
    struct stat st = {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Texts(const CItemInfoWnd& pane)
{
    std::vector<std::string> out;
    for (const WString& t : pane.GetLines().texts)
        out.push_back(WideToUtf8(t));
    return out;
}
}  // namespace

TEST_F(ItemInfoPane, TheFocusedItemIsDescribedAndRenamedInPlace)
{
    m_tree.Folder("d");
    m_tree.File("d/a.txt", "hello");
    m_tree.File("d/taken.txt", "T");
    MakePanel(700, 400);
    ASSERT_TRUE(ListFolder(m_tree.Path("d")));
    CItemInfoWnd* pane = m_panel->GetInfoPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->geometry().bottom(), m_panel->height() - 1);
    EXPECT_EQ(pane->height(), 50);

    ASSERT_TRUE(List()->FocusItemByName(u"a.txt"));
    m_panel->SendMessage(1027, WPARAM(RowOf("a.txt")), 0);
    ASSERT_TRUE(WaitUntil([&] { return pane->GetLines().nameLine >= 0 &&
                                       pane->GetLines().texts[1] == u"a.txt" &&
                                       pane->GetLines().texts.size() > 4; }));
    const std::vector<std::string> texts = Texts(*pane);
    EXPECT_EQ(texts[3], "Text Document");
    m_panel->SendMessage(1027, 0, 0);  // "..": the folder shown
    ASSERT_TRUE(WaitUntil([&] { return Texts(*pane).size() > 3 && Texts(*pane)[3] == "File Folder"; }));
    List()->FocusItemByName(u"a.txt");
    m_panel->SendMessage(1027, WPARAM(RowOf("a.txt")), 0);
    ASSERT_TRUE(WaitUntil([&] { return Texts(*pane).size() > 3 && Texts(*pane)[1] == "a.txt"; }));
    EXPECT_NE(texts[4].find("Available to you on the volume [ "), std::string::npos);

    // Onto a taken name: the box, and both stay.
    int asked = 0;
    pane->askRetry = [&](int code, const WString&) {
        EXPECT_EQ(code, EEXIST);
        ++asked;
        return false;
    };
    ASSERT_TRUE(pane->BeginEdit(pane->GetLines().nameLine));
    pane->Editor()->setText(QStringLiteral("taken.txt"));
    pane->EndEdit(true);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Exists(m_tree.Path("d/a.txt")));
    EXPECT_TRUE(Exists(m_tree.Path("d/taken.txt")));

    // A separator would move it elsewhere: refused, nothing moves.
    pane->BeginEdit(pane->GetLines().nameLine);
    pane->Editor()->setText(QStringLiteral("../x"));
    pane->EndEdit(true);
    EXPECT_TRUE(Exists(m_tree.Path("d/a.txt")));
    EXPECT_FALSE(Exists(m_tree.Path("x")));

    pane->BeginEdit(pane->GetLines().nameLine);
    pane->Editor()->setText(QStringLiteral("b.txt"));
    QTest::mouseClick(pane->findChildren<QPushButton*>().at(0), Qt::LeftButton);
    EXPECT_FALSE(Exists(m_tree.Path("d/a.txt")));
    EXPECT_TRUE(Exists(m_tree.Path("d/b.txt")));
    EXPECT_EQ(WideToUtf8(pane->GetPath()), m_tree.Path("d/b.txt"));
    EXPECT_EQ(WideToUtf8(Shown(RowOf("b.txt"))), "b.txt");
}

TEST_F(ItemInfoPane, TheTopEdgeDragsTheHeightWithinItsLimits)
{
    MakePanel(700, 600);
    CItemInfoWnd* pane = m_panel->GetInfoPane();
    ASSERT_NE(pane, nullptr);
    m_panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel));
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(100, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(100, -29), pane->mapToGlobal(QPointF(100, -29)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &move);
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(100, -29));
    EXPECT_EQ(pane->GetPaneHeight(), 80);
    EXPECT_EQ(pane->height(), 80);
    pane->SetPaneHeight(1000);
    EXPECT_EQ(pane->GetPaneHeight(), 300);
    pane->SetPaneHeight(-5);
    EXPECT_EQ(pane->GetPaneHeight(), 1);
}

TEST_F(ItemInfoPane, ABigPictureIsShrunkKeepingItsAspect)
{
    m_tree.Folder("p");
    QImage big(2000, 1000, QImage::Format_RGB32);
    big.fill(QColor(30, 120, 200));
    ASSERT_TRUE(big.save(QString::fromStdString(m_tree.Path("p/big.png")), "PNG"));
    CItemInfoWnd pane;
    pane.resize(600, 120);
    pane.SetPaneHeight(120);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.SetItem(Utf8ToWide(m_tree.Path("p/big.png")), 1);
    ASSERT_TRUE(WaitUntil([&] { return pane.HasImage() && pane.GetLines().texts.size() >= 4 &&
                                       !pane.GetLines().texts[1].empty(); }));
    const QRect picture = pane.PictureRect();
    EXPECT_LE(picture.height(), 120);
    EXPECT_EQ(picture.width(), picture.height() * 2);
    const QImage shot = pane.grab().toImage();
    SaveTestImage(shot, QStringLiteral("infopane-big-picture"));
    EXPECT_EQ(shot.pixelColor(picture.center()), QColor(30, 120, 200));
    // The text starts right of the picture.
    EXPECT_GE(ColoursIn(shot, QRect(picture.right() + 1, 0, 200, 20)).size(), 2u);
    EXPECT_EQ(ColoursIn(shot, QRect(picture.right() + 1, 0, 200, 20)).count(qRgb(30, 120, 200)), 0u);
}

TEST_F(ItemInfoPane, QuickFocusChangesKeepOneWorkerOfEachKindAndAStalledVolumeHoldsNothing)
{
    m_tree.Folder("q");
    for (int i = 0; i < 5; ++i)
        m_tree.File("q/f" + std::to_string(i) + ".txt");
    std::mutex mutex;
    std::condition_variable release;
    bool released = false;
    std::atomic<int> stalled{0};
    auto pane = std::make_unique<CItemInfoWnd>();
    pane->readVolume = [&](const std::string&) -> std::optional<VolumeFigures> {
        ++stalled;
        std::unique_lock<std::mutex> lock(mutex);
        release.wait(lock, [&] { return released; });
        return std::nullopt;
    };
    CItemInfoWnd::s_nPeakWorkers = 0;
    for (int i = 0; i < 1000; ++i)
    {
        pane->SetItem(Utf8ToWide(m_tree.Path("q/f" + std::to_string(i % 5) + ".txt")), i);
        if (i % 100 == 0)
            QTest::qWait(1);
    }
    ASSERT_TRUE(WaitUntil([&] { return stalled.load() == 1; }));
    // More ticks: the stalled worker keeps the next one waiting. The pane's
    // timer tells this test after the pane of each tick.
    QTimer* timer = pane->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    int ticks = 0;
    const QMetaObject::Connection counting =
        QObject::connect(timer, &QTimer::timeout, [&ticks] { ++ticks; });
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 2; }));
    QObject::disconnect(counting);
    EXPECT_EQ(stalled.load(), 1);
    EXPECT_LE(CItemInfoWnd::s_nInfoWorkers.load(), 1);
    EXPECT_LE(CItemInfoWnd::s_nPeakWorkers.load(), 2);

    // The window stays usable, and going away does not wait for the worker.
    const auto start = std::chrono::steady_clock::now();
    pane.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    release.notify_all();
    // Its late answer is dropped.
    ASSERT_TRUE(WaitUntil([] { return CItemInfoWnd::s_nInfoWorkers.load() == 0; }));
    QTest::qWait(20);
}

// A saved layout comes back through the document, as the restore of the
// open windows applies it: the pane's height and its lines, then read back
// for the next save. Hand-edited values stay within the pane's limits.
TEST_F(ItemInfoPane, ASavedLayoutIsRestoredThroughTheDocument)
{
    MakePanel(700, 600);
    CItemInfoWnd* pane = m_panel->GetInfoPane();
    ASSERT_NE(pane, nullptr);
    m_panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel));

    const std::vector<bool> saved = {true, false, true, false, false, true};
    m_doc->SetItemInfoPaneSize(120);
    m_doc->SetColumnsVisibility(saved);
    EXPECT_EQ(pane->height(), 120);
    EXPECT_EQ(pane->geometry().bottom(), m_panel->height() - 1);
    EXPECT_EQ(List()->geometry().bottom() + 1, pane->geometry().top());
    // The pane keeps a flag list longer than its six lines; the saved list
    // is the whole of it.
    const size_t flagCount = pane->GetVisibility().size();
    const auto lines = [&] {
        const std::vector<bool>& all = pane->GetVisibility();
        return std::vector<bool>(all.begin(), all.begin() + infopane::PartCount);
    };
    EXPECT_EQ(lines(), saved);
    // What the next save writes.
    EXPECT_EQ(m_doc->GetItemInfoPaneSize(), 120);
    EXPECT_EQ(m_doc->GetColumnsVisibility(), pane->GetVisibility());

    struct Case
    {
        int height;
        std::vector<bool> flags;
        int shownHeight;
        std::vector<bool> shown;
    };
    const Case cases[] = {
        // Past the limits; a short list changes only its own flags.
        {5000, {false, false}, 300, {false, false, true, false, false, true}},
        {-7, {}, 1, {false, false, true, false, false, true}},
        // A list longer than the pane's own is cut to it.
        {60, std::vector<bool>(1000, true), 60, std::vector<bool>(6, true)},
    };
    for (const Case& c : cases)
    {
        m_doc->SetItemInfoPaneSize(c.height);
        m_doc->SetColumnsVisibility(c.flags);
        EXPECT_EQ(pane->height(), c.shownHeight) << c.height;
        EXPECT_EQ(m_doc->GetItemInfoPaneSize(), c.shownHeight);
        EXPECT_EQ(lines(), c.shown) << c.height;
        EXPECT_EQ(pane->GetVisibility().size(), flagCount);
    }
}
} // namespace item_info_pane_test
