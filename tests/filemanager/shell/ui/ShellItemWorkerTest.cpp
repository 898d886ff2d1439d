// The file list's picture worker over 2,000 generated JPEGs: only what is
// handed over is loaded, a new hand-over cuts the running batch, stopping
// ends a batch early, and addresses and dead hosts are not touched.
#include "filemanager/shell/ui/ShellItemWorker.h"
#include "platform/Utf8.h"
#include "platform/ui/GuiThread.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <QCoreApplication>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace
{
constexpr int kPictures = 2000;
// Picture i is filled with kColours[i % 4], so the expected colour follows from the row number
// alone. Neighbouring rows differ, so a picture stored under the wrong neighbour shows up.
const QColor kColours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

class RangeWindow : public IMessageTarget
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Both ends of the reported range are inclusive, and the set absorbs rows reported more
        // than once.
        if (message == WM_ITEM_RANGE_LOADED)
            for (uint32_t row = uint32_t(wParam); row <= uint32_t(lParam); ++row)
                redrawn.insert(row);
        return 0;
    }
    std::set<uint32_t> redrawn;
};

class ShellItemWorkerTest : public ::testing::Test
{
protected:
    // The pictures are written once for the whole suite and shared by its tests, which only hand
    // their paths to the worker.
    static void SetUpTestSuite()
    {
        s_tree = new TempTree;
        for (int i = 0; i < kPictures; ++i)
        {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(kColours[i % 4]);
            QImageWriter writer(QString::fromStdString(Name(i)), "jpeg");
            ASSERT_TRUE(writer.write(image));
        }
    }
    static void TearDownTestSuite()
    {
        delete s_tree;
        s_tree = nullptr;
    }
    static std::string Name(int i) { return s_tree->Path("p" + std::to_string(i) + ".jpg"); }

    // The window handle and the pointers in m_info must be in place before the thread starts.
    // std::thread copies setup, so that local may go out of scope, but m_info is passed by address
    // and has to outlive the worker.
    void SetUp() override
    {
        EnsureGuiMessageQueue();
        m_hWnd = RegisterWindowHandle(&m_window);
        m_info.pMutex = &m_mutex;
        m_info.pEvents = &m_events;
        m_info.pItemImages = &m_cache;
        ShellWorkerSetup setup;
        setup.hWnd = m_hWnd;
        setup.pPing = &m_ping;
        m_thread = std::thread(ShellItemWorkerMain, &m_info, setup);
    }
    void TearDown() override
    {
        // The worker is stopped before the window and the members it points to go away. A test may
        // already have stopped it, in which case this call gets a thread that is no longer
        // joinable.
        StopShellItemWorker(m_events, m_thread);
        // A test may have unregistered the window itself.
        if (IsWindow(m_hWnd))
            UnregisterWindowHandle(m_hWnd);
    }

    void HandOver(std::vector<ItemWork> work, uint32_t first, uint32_t last)
    {
        HandOverItemWork(m_info, work, m_trimmer, 100000, first, last, 64, 64, 0);
    }
    // Row numbers double as picture numbers, so the inclusive range has to stay below kPictures
    // for the files to exist.
    void HandOverRows(uint32_t first, uint32_t last)
    {
        std::vector<ItemWork> work;
        for (uint32_t row = first; row <= last; ++row)
            work.push_back({row, FILE_ATTRIBUTE_ARCHIVE, Utf8ToWide(Name(int(row)))});
        HandOver(std::move(work), first, last);
    }
    // This takes m_mutex, which is not recursive, so a test must not call it while holding that
    // lock itself.
    size_t CachedIn(uint32_t first, uint32_t last)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t n = 0;
        for (const auto& [row, entry] : m_cache)
            n += row >= first && row <= last;
        return n;
    }
    // Map keys are unique, so a count equal to the size of the range means each row is present:
    // 100 to 119 needs 20. An entry without a picture counts too.
    bool WaitForRows(uint32_t first, uint32_t last)
    {
        return WaitServingGuiCalls([&] { return CachedIn(first, last) == last - first + 1; },
                                   120000);
    }

    static TempTree* s_tree;
    RangeWindow m_window;
    HWND m_hWnd = nullptr;
    std::mutex m_mutex;
    ItemWorkerEvents m_events;
    std::map<uint32_t, ShellItemEntry> m_cache;
    ShellWorkerInfo m_info;
    CItemImageTrimmer m_trimmer;
    std::atomic<int> m_resolves{0};
    // The second seam counts its calls and returns false without setting its output, so a lookup
    // through it fails at once.
    CPingServer m_ping{CPingServer::Seams{
        {}, [this](const std::string&, uint32_t&) { return ++m_resolves, false; }, [] { return true; },
        {}}};
    std::thread m_thread;
};

TempTree* ShellItemWorkerTest::s_tree = nullptr;
} // namespace

TEST_F(ShellItemWorkerTest, ConcurrentLoadsOnlyTheRowsHandedOver)
{
    // The decode counter is static and carries over from earlier tests, so only the difference
    // from this starting value is meaningful.
    const uint64_t before = ShellImageExtractor::s_nDecodes.load();
    HandOverRows(100, 119);
    ASSERT_TRUE(WaitForRows(100, 119));
    EXPECT_EQ(ShellImageExtractor::s_nDecodes.load() - before, 20u);
    std::lock_guard<std::mutex> lock(m_mutex);
    ASSERT_EQ(m_cache.size(), 20u);
    for (const auto& [row, entry] : m_cache)
    {
        ASSERT_EQ(entry.bitmap.size(), QSize(64, 48)) << row;
        const QColor got = entry.bitmap.pixelColor(32, 24);
        const QColor want = kColours[row % 4];
        // JPEG is lossy, so the channels are compared with some slack. The closest two colours in
        // the table, such as red and yellow, are 255 apart in this sum, so a limit of 60 still
        // tells them apart.
        EXPECT_LT(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                      std::abs(got.blue() - want.blue()),
                  60)
            << row;
        EXPECT_FALSE(entry.smallIcon.IsEmpty());
    }
}

TEST_F(ShellItemWorkerTest, ConcurrentReportsLoadedRowsToTheLiveWindow)
{
    HandOverRows(0, 9);
    ASSERT_TRUE(WaitForRows(0, 9));
    // A row can be in the cache before its message has been delivered, so events are pumped until
    // ten rows are reported or the rounds run out.
    for (int i = 0; i < 200 && m_window.redrawn.size() < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(m_window.redrawn, (std::set<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // A closed window gets nothing more.
    UnregisterWindowHandle(m_hWnd);
    // The worker still holds the handle it was given at the start. Loading must go on without the
    // window, so these rows have to reach the cache.
    HandOverRows(10, 19);
    ASSERT_TRUE(WaitForRows(10, 19));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_window.redrawn.size(), 10u);
}

TEST_F(ShellItemWorkerTest, ConcurrentPageDownReplacesThePendingBatch)
{
    const uint64_t before = ShellImageExtractor::s_nDecodes.load();
    HandOverRows(0, 999);
    HandOverRows(1000, 1019);
    ASSERT_TRUE(WaitForRows(1000, 1019));
    // The first batch was given up: most of it never loaded.
    EXPECT_LT(CachedIn(0, 999), 1000u);
    // Every decode made a cached row, none was done twice.
    std::lock_guard<std::mutex> lock(m_mutex);
    // CachedIn had to run before the lock was taken here. A picture decoded and then dropped, or
    // decoded again, would make the difference larger than the cache.
    EXPECT_EQ(ShellImageExtractor::s_nDecodes.load() - before, m_cache.size());
}

TEST_F(ShellItemWorkerTest, ConcurrentClosingTheListDuringABatchEndsTheWorker)
{
    HandOverRows(0, kPictures - 1);
    // Waiting for the first cached row makes sure that the stop hits a batch already under way,
    // not one that has yet to begin.
    ASSERT_TRUE(WaitServingGuiCalls([&] { return CachedIn(0, kPictures - 1) > 0; }, 120000));
    StopShellItemWorker(m_events, m_thread);
    EXPECT_FALSE(m_thread.joinable());
    EXPECT_LT(CachedIn(0, kPictures - 1), size_t(kPictures));
}

TEST_F(ShellItemWorkerTest, ConcurrentAddressesAndDeadHostsAreNotTouched)
{
    const uint64_t before = ShellImageExtractor::s_nDecodes.load();
    std::vector<ItemWork> work = {
        {0, FILE_ATTRIBUTE_ARCHIVE, u"ftp://host/a.jpg"},
        {1, FILE_ATTRIBUTE_ARCHIVE, u"http://host/b.jpg"},
        {2, FILE_ATTRIBUTE_ARCHIVE, u"smb://deadhost/share/c.jpg"},
        {3, FILE_ATTRIBUTE_ARCHIVE, Utf8ToWide(Name(3))},
    };
    HandOver(std::move(work), 0, 3);
    // The three address rows must get cache entries as well, or this wait would never see four
    // rows.
    ASSERT_TRUE(WaitForRows(0, 3));
    EXPECT_EQ(ShellImageExtractor::s_nDecodes.load() - before, 1u);
    // Three rows name a host but only one lookup is made, so at least two of them are settled
    // without asking.
    EXPECT_EQ(m_resolves.load(), 1);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (uint32_t row : {0u, 1u, 2u})
    {
        // Indexing would create an empty entry for a missing row, but the wait above has already
        // shown that these rows exist.
        EXPECT_TRUE(m_cache[row].bitmap.isNull()) << row;
        EXPECT_TRUE(m_cache[row].largeIcon.IsEmpty()) << row;
    }
    EXPECT_FALSE(m_cache[3].bitmap.isNull());
}
