// The file list over a real folder: its texts, the right-click steps and
// the thumbnails its worker loads.
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "mainframe/ui/ExtentionIconManager.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"
#include "platform/ui/FrameWnd.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/support/TempTree.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLineEdit>
#include <QScrollBar>
#include <QImageWriter>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

// Qt is not built for the thread checker. Painting a header or scaling a
// picture hands work to Qt's own thread pool, under Qt's futex locks the
// checker cannot see, so the pool's allocations look racy to it. Reports
// whose memory calls come from Qt's libraries are not ours to judge; every
// access of our code (the list, its worker, the picture maps) is still
// checked.
extern "C" const char* __tsan_default_suppressions()
{
    // The thread checker's runtime calls this hook itself when it starts; in a build without the
    // checker nothing does. Each entry is one line ending in a newline and matches a library by
    // its file name, so a Qt with another major number in its library names would need new entries
    // here.
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n";
}

namespace
{
// Records the commands that reach the main window.
class Main : public CFrameWnd
{
public:
    // Holds the low word of wParam, the command id; a notification code in the high word is
    // dropped.
    std::vector<UINT> m_commands;
    // SetMessageText adds one entry here and one to m_cursors. A test that clears just one of the
    // two can no longer match them by index.
    std::vector<std::string> m_status;
    // The override cursor's shape (-1: none) when each status text came.
    std::vector<int> m_cursors;
    // Keeps the text and the cursor shape of the same moment, so a test can tell afterwards
    // whether a command was still under the wait cursor when it reported. The base class is not
    // called.
    void SetMessageText(const WString& text) override
    {
        m_status.push_back(WideToUtf8(text));
        const QCursor* cursor = QApplication::overrideCursor();
        m_cursors.push_back(cursor ? int(cursor->shape()) : -1);
    }
    // Commands stop here and are answered with 1, so a test sees them without the frame acting on
    // them. Other messages take the frame's normal way.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
        {
            m_commands.push_back(LOWORD(wParam));
            return 1;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};

// A shell model over a real temp folder: row 0 is "..", then the named
// files (attributes left 0 so the list reads the disk when asked).
class Listing
{
public:
    // Builds disk, index, results and model in that order, since each step uses the one before.
    // With known false neither sizes nor attributes are stored, and the list has to ask the disk.
    // A name with a slash is not created on the disk; the test makes it if it wants it.
    explicit Listing(const std::vector<std::string>& names, bool known = true)
    {
        m_tree = CreateIndex2File(14);
        m_tree->AllocateBlock(u"TimeSize", 9);
        m_tree->AllocateBlock(u"CRC32", 1);
        m_tree->AllocateBlock(u"MD5Sum", 4);
        m_tree->SetSourcePath(u"/indexes/main.idx");
        // The temp folder becomes one resource without a parent of its own (cUIMax), and the names
        // below hang on it, so a full path is the folder's text joined with the name.
        const uint32_t root = m_tree->AddResource(Utf8ToWide(m_disk.Root()), cUIMax);
        m_results.AddIndex2File(m_tree);
        m_results.Reserve(uint32_t(names.size()), false, false);
        for (const std::string& name : names)
        {
            // Existing files are left as they are. A name such as "g/s" would need its folder
            // first, so it is passed over here.
            if (!std::filesystem::exists(m_disk.Root() + "/" + name) && name.find('/') == name.npos)
                m_disk.File(name, "");
            m_results.Add(0, m_tree->AddResource(Utf8ToWide(name), root), false);
        }
        // Results count from 1, so names[0] is result 1. With one head row in the model, the
        // list's row numbers come out the same: names[2] is row 3.
        for (size_t i = 0; i < names.size() && known; ++i)
        {
            // A slash name that is not on the disk yet keeps attributes 0 and gets no size, since
            // file_size would throw for it.
            if (!std::filesystem::exists(m_disk.Root() + "/" + names[i]))
                continue;
            const auto size = std::filesystem::file_size(m_disk.Root() + "/" + names[i]);
            m_results.SetSize(uint32_t(i + 1), size);
            m_results.SetAttributes(uint32_t(i + 1), FILE_ATTRIBUTE_ARCHIVE);
        }
        m_results.SetSearchPaths(Utf8ToWide(m_disk.Root() + "/"));
        // One row, "..", stands before the results; row n of the list therefore shows names[n -
        // 1].
        m_model.m_nHeadRows = 1;
        m_model.SetResultStructure(&m_results);
    }

    // Members go in reverse order, so the model is destroyed before the results it points to, and
    // the folder on the disk goes last.
    TempTree m_disk;
    ResultStructure m_results;
    // Made in the constructor and handed to m_results there; this class does not delete it.
    Index2FileBase* m_tree;
    CDataDisplay4Shell m_model{{}, {}};
};

// Gives each test a recording main window with the list as its central widget. The window owns the
// list, so deleting m_pMain deletes m_pList too, and m_pList must not be touched after that.
class ListCtrl4ShellTest : public ::testing::Test
{
protected:
    // Call it once in a test, when the files on the disk are as the list should find them. It
    // returns with the window on screen, because row rectangles and grabbed pictures need a laid
    // out view.
    void Build(Listing& listing, int width = 640, int height = 420)
    {
        m_pMain = new Main;
        SetMainWindowHandle(m_pMain->m_hWnd);
        m_pList = new CListCtrl4Shell(m_pMain);
        m_pMain->setCentralWidget(m_pList);
        // Column 0 is the name and column 1 the size; the tests pass these numbers to GetCellText
        // and to the view's model.
        m_pList->SetColumns({CDataDisplay4Shell::COLUMN_NAME, CDataDisplay4Shell::COLUMN_SIZE},
                            {200, 100});
        m_pList->SetShellModel(&listing.m_model, true);
        m_pMain->resize(width, height);
        m_pMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pMain));
    }
    void TearDown() override
    {
        // Deleting null does nothing, so a test may delete the window itself as long as it sets
        // m_pMain to null.
        delete m_pMain;
        m_pMain = nullptr;
        // The handle is global to the program; left set, it would name a deleted window in the
        // next test.
        SetMainWindowHandle(nullptr);
    }
    QWidget* Viewport() const { return m_pList->GetView()->viewport(); }
    // Takes a position in viewport coordinates. QTest delivers just the press and the release to
    // the widget, so the context menu event is sent by hand after them. sendEvent is synchronous:
    // the menu hooks have run when this returns.
    void RightClick(const QPoint& pos)
    {
        QTest::mousePress(Viewport(), Qt::RightButton, {}, pos);
        QTest::mouseRelease(Viewport(), Qt::RightButton, {}, pos);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, Viewport()->mapToGlobal(pos));
        QApplication::sendEvent(Viewport(), &menu);
    }

    Main* m_pMain = nullptr;
    CListCtrl4Shell* m_pList = nullptr;
};

// A picture of one colour keeps that colour at its centre however it is scaled, so one pixel is
// enough to recognise it.
QImage Filled(QColor colour)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}
} // namespace

// The limit lies between 1000 and 1001 selected rows. With 1001 the right click drops the
// selection and works on the row under the mouse; with 1000 it keeps the selection and works on
// all of it.
TEST_F(ListCtrl4ShellTest, RightClickOverAHugeSelectionActsOnTheRowUnderTheMouse)
{
    std::vector<std::string> names;
    for (int i = 0; i < 1100; ++i)
        names.push_back("f" + std::to_string(i));
    Listing listing(names);
    Build(listing);
    // The end of the range is not part of it: 1 to 1002 selects rows 1 to 1001, which is 1001
    // rows.
    m_pList->AddSelectionRange(1, 1002);
    ASSERT_EQ(m_pList->GetSelectedCount(), 1001u);
    std::vector<std::string> menuTexts;
    std::vector<std::string> opened;
    // Takes the place of the real menu, which would wait for a user. It notes the entries and
    // returns the first one, as if "Open" had been chosen.
    m_pList->m_execMenu = [&](QMenu& menu, const QPoint&) -> QAction*
    {
        for (QAction* a : menu.actions())
            menuTexts.push_back(a->text().toStdString());
        return menu.actions().front();
    };
    m_pList->m_openItems = [&](const std::vector<WString>& paths)
    {
        for (const WString& p : paths)
            opened.push_back(WideToUtf8(p));
    };
    // Row 3 lies inside the selection, so losing the selection comes from its size and not from a
    // click beside it.
    const QRect row3 = m_pList->GetRowRect(3);
    ASSERT_FALSE(row3.isEmpty());
    RightClick(row3.center());
    EXPECT_EQ(menuTexts, std::vector<std::string>{"Open"});
    // The row is focused, not selected: the menu worked on row 3 with nothing selected. Row 3 is
    // names[2], hence the path ending in f2 below.
    EXPECT_EQ(m_pList->GetSelectedCount(), 0u);
    EXPECT_EQ(m_pList->GetFocusedItem(), 3);
    EXPECT_EQ(m_pList->m_lastMenuRows, std::vector<uint32_t>{3});
    EXPECT_EQ(opened, std::vector<std::string>{listing.m_disk.Root() + "/f2"});

    // 1000 selected rows, one of them under the mouse, stay selected.
    m_pList->AddSelectionRange(1, 1001);
    // Rows 1 to 1000 are selected now, and row 5 is one of them.
    RightClick(m_pList->GetRowRect(5).center());
    EXPECT_EQ(m_pList->GetSelectedCount(), 1000u);
    EXPECT_EQ(m_pList->m_lastMenuRows.size(), 1000u);
}

// Where no row is hit, the list opens no menu of its own but sends the main window a command,
// which Main records.
TEST_F(ListCtrl4ShellTest, RightClickBelowTheRowsGoesToTheMainWindow)
{
    Listing listing({"a", "b"});
    Build(listing);
    bool shown = false;
    m_pList->m_execMenu = [&](QMenu&, const QPoint&) -> QAction*
    {
        shown = true;
        return nullptr;
    };
    // With no row focused or selected, the click has nothing but its position to go by.
    m_pList->SetFocusedItem(-1);
    ASSERT_EQ(m_pList->GetFocusedItem(), -1);
    // Three rows, ".." included, leave the lower part of a 420 pixel window empty, so five pixels
    // above the viewport's bottom is below the last row.
    RightClick(QPoint(20, Viewport()->height() - 5));
    EXPECT_FALSE(shown);
    EXPECT_EQ(m_pMain->m_commands, std::vector<UINT>{ID_LIST_BACKGROUND_MENU});
}

// Rows here are 0 "..", 1 a.txt, 2 b.jpg and 3 c.txt; the counts and row numbers below follow from
// that.
TEST_F(ListCtrl4ShellTest, TextsAndGroupCommands)
{
    Listing listing({"a.txt", "b.jpg", "c.txt"}, false);
    const std::string big(2048, 'x');
    {
        // Overwrites the empty file Listing made. It must happen before Build, so that whenever
        // the list first asks the disk it finds 2048 bytes, which is exactly 2 KB.
        FILE* f = fopen((listing.m_disk.Root() + "/b.jpg").c_str(), "w");
        fwrite(big.data(), 1, big.size(), f);
        fclose(f);
    }
    Build(listing);
    // The model has no sizes: the list reads them from the disk.
    EXPECT_EQ(WideToUtf8(m_pList->GetCellText(2, 1)), "2 KB");
    // The position counts from 1 and includes "..": row 2 is the third of four rows.
    EXPECT_EQ(WideToUtf8(m_pList->GetThumbTopText(2)), "2 KB, 3/4");
    EXPECT_EQ(WideToUtf8(m_pList->GetThumbLabelText(2)), "b.jpg");
    m_pList->SelectGroupByMask(u"*");
    EXPECT_FALSE(m_pList->IsItemSelected(0)); // never ".."
    EXPECT_EQ(m_pList->GetSelectedCount(), 3u);
    // Works on the selection left by the call above: of the three files the two .txt go, and b.jpg
    // in row 2 stays.
    m_pList->UnselectGroupByMask(u"*.txt");
    EXPECT_EQ(m_pList->GetSelectedCount(), 1u);
    EXPECT_TRUE(m_pList->IsItemSelected(2));
    // Focusing by name also clears the selection, as the count of 0 two lines on shows.
    EXPECT_TRUE(m_pList->FocusItemByName(u"c.txt"));
    EXPECT_EQ(m_pList->GetFocusedItem(), 3);
    EXPECT_EQ(m_pList->GetSelectedCount(), 0u);
    // Names are compared with their case, as the file system does, so C.TXT is another file and is
    // not found.
    EXPECT_FALSE(m_pList->FocusItemByName(u"C.TXT"));
    // The parent entry stands for the listed folder.
    EXPECT_EQ(WideToUtf8(m_pList->GetFocusNotifyText(0)), listing.m_disk.Root());
    EXPECT_EQ(WideToUtf8(m_pList->GetFocusNotifyText(1)), listing.m_disk.Root() + "/a.txt");
}

// Each file has its own colour, so a picture that is missing or drawn at the wrong row shows in
// the pixel at the box's centre.
TEST_F(ListCtrl4ShellTest, ConcurrentScreenshotOfTheThumbnailsTheWorkerLoaded)
{
    const QColor colours[] = {QColor(220, 20, 20), QColor(20, 200, 40), QColor(30, 40, 220),
                              QColor(230, 200, 20), QColor(200, 20, 200), QColor(20, 200, 210)};
    std::vector<std::string> names;
    TempTree pictures;
    for (int i = 0; i < 6; ++i)
        names.push_back("p" + std::to_string(i) + ".png");
    Listing listing(names);
    for (int i = 0; i < 6; ++i)
    {
        // Listing created these files empty and stored size 0 for them. Writing the pictures makes
        // those sizes stale, which is why they are set anew in the next loop.
        QImageWriter writer(QString::fromStdString(listing.m_disk.Root() + "/" + names[size_t(i)]));
        ASSERT_TRUE(writer.write(Filled(colours[i])));
    }
    // Sizes as the disk has them now.
    for (int i = 0; i < 6; ++i)
        listing.m_model.SetItemSize(listing.m_model.GetItemIndex(uint32_t(i + 1)),
                                    std::filesystem::file_size(listing.m_disk.Root() + "/" +
                                                               names[size_t(i)]));
    Build(listing, 700, 520);
    m_pList->SetThumbSize(100, 100);
    m_pList->SetViewMode(ListViewKind::Icon);
    // Size and view mode are set first, because they decide which rows are on screen;
    // UpdateVisibleRange then works from that layout.
    m_pList->OnCreateList();
    m_pList->UpdateVisibleRange();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]
        {
            // The lock lasts for one look at the map. Held across tries, it would keep the worker
            // from storing the pictures this loop waits for.
            std::lock_guard<std::mutex> lock(m_pList->GetListMutex());
            auto& images = m_pList->GetItemImages();
            // count comes before the subscript, which would otherwise insert an empty entry for a
            // row the worker has not reached.
            for (uint32_t row = 1; row <= 6; ++row)
                if (!images.count(row) || images[row].thumbnail.isNull())
                    return false;
            return true;
        }(),
        30000);
    // Lets messages and repaints still waiting in the queue run before the window is grabbed.
    QApplication::processEvents();
    const QImage image = m_pList->grab().toImage();
    SaveTestImage(image, "shell-list-thumbnails");
    // Row rectangles are in viewport coordinates while the grab covers the whole list, so the
    // viewport's offset is added to each.
    const QPoint origin = Viewport()->mapTo(m_pList, QPoint(0, 0));
    for (int i = 0; i < 6; ++i)
    {
        const int32_t row = i + 1;
        const QRect box = m_pList->GetThumbPictureRect(m_pList->GetIconRect(row));
        ASSERT_FALSE(box.isEmpty()) << row;
        const QColor got = image.pixelColor(origin + box.center());
        // The three channel differences are summed. The two colours nearest each other, the green
        // and the cyan, are 170 apart, so a limit of 12 allows for rounding but cannot take one
        // picture for another.
        EXPECT_LE(std::abs(got.red() - colours[i].red()) + std::abs(got.green() - colours[i].green()) +
                      std::abs(got.blue() - colours[i].blue()),
                  12)
            << "row " << row;
        // The size is written under the item's own picture; above the
        // picture, right under the name of the item above, nothing is.
        const QRect cell = m_pList->GetRowRect(row);
        // One text line high, starting right under the picture and two pixels in from both sides
        // of the cell.
        const QRect under(origin + QPoint(cell.left() + 2, box.bottom() + 1),
                          QSize(cell.width() - 4, m_pList->fontMetrics().height()));
        EXPECT_TRUE(ImageHasContent(image.copy(under))) << "row " << row;
        // With the picture 10 pixels below the cell's top the strip is 7 high and covers offsets 2
        // to 8, leaving offset 9 free, so neither the cell's edge nor the picture counts as
        // content. It is at least 2 high.
        const QRect above(origin + QPoint(cell.left() + 2, cell.top() + 2),
                          QSize(cell.width() - 4, std::max(2, box.top() - cell.top() - 3)));
        EXPECT_FALSE(ImageHasContent(image.copy(above))) << "row " << row;
    }
}

// Measures the drawn width in the grabbed picture instead of trusting the cached one, so a small
// icon centred in a large box fails.
TEST_F(ListCtrl4ShellTest, IconsInThePictureViewAreDrawnLarge)
{
    Listing listing({"a.txt", "b.txt", "c.txt"});
    Build(listing, 700, 520);
    m_pList->SetThumbSize(100, 100);
    m_pList->SetViewMode(ListViewKind::Icon);
    m_pList->OnCreateList();
    m_pList->UpdateVisibleRange();
    // The worker has fetched each row's picture: its large icon, or a
    // thumbnail.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]
        {
            std::lock_guard<std::mutex> lock(m_pList->GetListMutex());
            auto& images = m_pList->GetItemImages();
            // An entry alone is not enough; it must hold one of the two pictures, or the grab
            // below could come too early.
            for (uint32_t row = 1; row <= 3; ++row)
                if (!images.count(row) ||
                    (images[row].largeIcon.isNull() && images[row].thumbnail.isNull()))
                    return false;
            return true;
        }(),
        30000);
    QApplication::processEvents();
    const QImage image = m_pList->grab().toImage();
    SaveTestImage(image, "shell-list-large-icons");
    const QPoint origin = Viewport()->mapTo(m_pList, QPoint(0, 0));
    for (int32_t row = 1; row <= 3; ++row)
    {
        const QRect box = m_pList->GetThumbPictureRect(m_pList->GetIconRect(row)).translated(origin);
        // A 64 pixel icon needs a box with room to spare, otherwise the width check below would
        // say nothing.
        ASSERT_GE(box.width(), 90) << row;
        // The drawn icon's extent: the columns that differ from the box's corner.
        const QRgb background = image.pixel(box.topLeft());
        // The extent starts inside out and closes in on the pixels found. If none differs from the
        // background it stays so: a box 90 wide gives -88, which fails the check.
        int left = box.right(), right = box.left();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (image.pixel(x, y) != background)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_GE(right - left + 1, 64) << "row " << row << ": the icon is drawn small";
    }
}

namespace
{
// Rows [first, last] all have a cache entry in the list.
bool RowsLoaded(CListCtrl4Shell* list, int32_t first, int32_t last)
{
    // Takes the list's mutex, which is not recursive, so the caller must not hold it. An entry
    // counts even when its pictures are empty, and an empty range counts as loaded.
    std::lock_guard<std::mutex> lock(list->GetListMutex());
    auto& images = list->GetItemImages();
    // Row 0 is "..", for which no entry is demanded.
    for (int32_t row = std::max(first, 1); row <= last; ++row)
        if (!images.count(uint32_t(row)))
            return false;
    return true;
}
} // namespace

// Counts decodes to show that the worker loads what is on screen and drops batches that were
// replaced, although 2000 files wait in the folder.
TEST_F(ListCtrl4ShellTest, ConcurrentWorkerLoadsOnlyTheShownRows)
{
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i)
        names.push_back("j" + std::to_string(10000 + i) + ".jpg");
    Listing listing(names);
    QImage picture = Filled(QColor(90, 120, 150)).scaled(32, 24);
    for (const std::string& name : names)
    {
        QImageWriter writer(QString::fromStdString(listing.m_disk.Root() + "/" + name), "jpg");
        ASSERT_TRUE(writer.write(picture));
    }
    Build(listing, 700, 520);
    m_pList->SetThumbSize(100, 100);
    m_pList->SetViewMode(ListViewKind::Icon);
    m_pList->GetView()->setFocus();
    QTest::qWait(50); // the icon flow is laid out
    // The counter is shared by the whole program and already holds the decodes of earlier tests,
    // so just its growth is used.
    const uint64_t before = ShellImageExtractor::s_nDecodes.load();
    m_pList->OnCreateList();
    m_pList->UpdateVisibleRange();
    const int32_t first = m_pList->GetFirstVisibleItem();
    const int32_t last = m_pList->GetLastVisibleItem(first);
    ASSERT_GE(first, 0);
    // Far fewer rows on screen than in the folder: loading too much would then show clearly in the
    // counts.
    ASSERT_LT(last, 200);
    QTRY_VERIFY_WITH_TIMEOUT(RowsLoaded(m_pList, first, last), 30000);
    // Time for a worker that runs past the shown rows to give itself away before the counter is
    // read.
    QTest::qWait(100);
    const uint64_t firstScreen = ShellImageExtractor::s_nDecodes.load() - before;
    EXPECT_GE(firstScreen, 1u);
    // One decode at most for each shown row; at least one proves that the counter moves at all.
    EXPECT_LE(firstScreen, uint64_t(last - first + 1));

    // PageDown: the worker is held in the middle of the first row of the
    // next page while five more pages are handed over. Released, it ends
    // that row, gives up the rest of every replaced batch and loads only the
    // rows now shown.
    ShellImageExtractor::s_bHoldDecodes = true;
    // Of the six page steps the first is the batch the worker is held in; the other five replace
    // one another while it waits.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(m_pList->GetView(), Qt::Key_PageDown);
    // The page changes must be handled before the hold ends, or the worker would go on with a page
    // that is already passed.
    QApplication::processEvents();
    ShellImageExtractor::s_bHoldDecodes = false;
    const int32_t first2 = m_pList->GetFirstVisibleItem();
    const int32_t last2 = m_pList->GetLastVisibleItem(first2);
    // No row of the new screen was on the first one, so the decodes of the two screens add up
    // without overlap.
    ASSERT_GT(first2, last);
    QTRY_VERIFY_WITH_TIMEOUT(RowsLoaded(m_pList, first2, last2), 30000);
    QTest::qWait(100);
    const uint64_t total = ShellImageExtractor::s_nDecodes.load() - before;
    // The extra one is the row the worker was held in. With 20 rows a screen at most 41 decodes
    // are allowed, where loading each of the seven screens would take 140.
    EXPECT_LE(total, firstScreen + uint64_t(last2 - first2 + 1) + 1);
    {
        std::lock_guard<std::mutex> lock(m_pList->GetListMutex());
        // Seven screens of fewer than 200 rows end before row 1400, so row 1999 was never shown.
        EXPECT_EQ(m_pList->GetItemImages().count(1999), 0u);
    }

    // Closing the list in the middle of a batch ends the worker (the
    // destructor joins it).
    m_pList->ForceImageCacheCleanup();
    delete m_pMain;
    m_pMain = nullptr;
    // The worker has been joined, so the counter no longer moves. Staying under 2000 means it did
    // not run through the folder before ending.
    EXPECT_LT(ShellImageExtractor::s_nDecodes.load() - before, 2000u);
}

TEST_F(ListCtrl4ShellTest, StatusLineAndCacheCleanup)
{
    Listing listing({"a", "b", "c"});
    Build(listing);
    m_pList->SelectGroupByMask(u"*");
    ASSERT_FALSE(m_pMain->m_status.empty());
    // rfind from position 0 tests just the beginning; what follows the number of files is left
    // open.
    EXPECT_EQ(m_pMain->m_status.back().rfind("3 items selected ( 3 files", 0), 0u)
        << m_pMain->m_status.back();
    {
        std::lock_guard<std::mutex> lock(m_pList->GetListMutex());
        // The subscript creates the entry for row 1 if the worker has not, so there is something
        // to drop. The block ends the lock before the cleanup is called.
        m_pList->GetItemImages()[1].thumbnail = Filled(Qt::red);
    }
    m_pList->ForceImageCacheCleanup();
    std::lock_guard<std::mutex> lock(m_pList->GetListMutex());
    EXPECT_TRUE(m_pList->GetItemImages().empty());
}

// Row numbers are 0 "..", 1 sub, 2 a.pdf, 3 README and 4 .hidden. Sizes and attributes are left
// unknown, so what is a folder has to come from the disk.
TEST_F(ListCtrl4ShellTest, RowsWithoutPicturesShowTheirTypesSmallIcon)
{
    Listing listing({"sub", "a.pdf", "README", ".hidden"}, false);
    // Listing made "sub" as an empty file; it is replaced by a folder before the list is built.
    std::filesystem::remove(listing.m_disk.Root() + "/sub");
    std::filesystem::create_directory(listing.m_disk.Root() + "/sub");
    Build(listing);
    ExtentionIconManager& registry = ExtentionIconManager::GetInstance();
    const int32_t folder = m_pList->GetItemImageIndex(1);
    const int32_t file = m_pList->GetItemImageIndex(3);
    ASSERT_GE(folder, 0);
    ASSERT_GE(file, 0);
    EXPECT_NE(folder, file);
    // The parent entry of a listed folder is a folder; names without an
    // extension (a hidden name's dot is none) get the plain file's icon.
    EXPECT_EQ(m_pList->GetItemImageIndex(0), folder);
    EXPECT_EQ(m_pList->GetItemImageIndex(4), file);
    const int32_t pdf = m_pList->GetItemImageIndex(2);
    EXPECT_EQ(pdf, registry.GetIconIndexForExtension(u"pdf"));
    ASSERT_GE(pdf, 0);
    // Drawn before the worker reached the row: the extension's icon.
    ItemImages shown;
    m_pList->GetDefaultItemImages(2, shown);
    EXPECT_EQ(shown.nSmallIndex, pdf);
    EXPECT_FALSE(shown.smallIcon.isNull());
    EXPECT_FALSE(shown.largeIcon.isNull());
    // The list has rows 0 to 4; a row beyond them has no icon and gives -1.
    EXPECT_EQ(m_pList->GetItemImageIndex(99), -1);

    // A cached entry answers for itself, -1 when it holds no small icon.
    {
        std::lock_guard<std::mutex> lock(m_pList->GetListMutex());
        m_pList->GetItemImages()[2].nSmallIndex = 7;
        m_pList->GetItemImages()[3].thumbnail = Filled(Qt::red);
    }
    EXPECT_EQ(m_pList->GetItemImageIndex(2), 7);
    // Row 3 gave the plain file's icon above. Now that its entry holds just a thumbnail, the
    // type's icon is no longer used in its place.
    EXPECT_EQ(m_pList->GetItemImageIndex(3), -1);
}

TEST_F(ListCtrl4ShellTest, StreamRowsLeaveTheListAsFileColonStream)
{
    // "f/s" is a stream of f; "g/s" is listed as a stream too but is a real
    // file in the folder g, which wins.
    Listing listing({"f", "f/s", "g/s"});
    std::filesystem::create_directory(listing.m_disk.Root() + "/g");
    listing.m_disk.File("g/s");
    // Set by hand because Listing skipped these two: neither was on the disk when it looked.
    for (uint32_t row : {2u, 3u})
        listing.m_results.SetAttributes(row, FILE_ATTRIBUTE_STREAM_ITEM | FILE_ATTRIBUTE_ARCHIVE);
    Build(listing);
    const std::string root = listing.m_disk.Root();
    // The item path keeps the slash form in which the index holds the stream; the colon form
    // appears where the path is passed on.
    EXPECT_EQ(WideToUtf8(m_pList->GetItemPathText(2)), root + "/f/s");
    EXPECT_EQ(WideToUtf8(m_pList->GetFocusNotifyText(2)), root + "/f:s");
    EXPECT_EQ(WideToUtf8(m_pList->GetFocusNotifyText(3)), root + "/g/s");
    EXPECT_EQ(WideToUtf8(m_pList->GetFocusNotifyText(1)), root + "/f");

    // "Open" hands the desktop the same forms.
    std::vector<std::string> opened;
    m_pList->m_execMenu = [](QMenu& menu, const QPoint&) { return menu.actions().front(); };
    m_pList->m_openItems = [&](const std::vector<WString>& paths)
    {
        for (const WString& p : paths)
            opened.push_back(WideToUtf8(p));
    };
    // Rows 2 and 3, the end being left out. They come out in row order, each in its own form.
    m_pList->AddSelectionRange(2, 4);
    RightClick(m_pList->GetRowRect(2).center());
    EXPECT_EQ(opened, (std::vector<std::string>{root + "/f:s", root + "/g/s"}));
}

TEST_F(ListCtrl4ShellTest, GroupCommandsWorkUnderTheWaitCursor)
{
    Listing listing({"a.txt", "b.txt", "c"});
    Build(listing);
    // The commands run in this order on one list, so each starts from the selection the one before
    // left.
    const std::vector<std::function<void()>> commands = {
        [&] { m_pList->SelectGroupByMask(u"*.txt"); },
        [&] { m_pList->UnselectGroupByMask(u"a*"); },
        [&] { m_pList->SelectGroupByFilter(CFileFilterInfo()); },
        [&] { m_pList->SelectFilesWithStreams(); },
    };
    for (size_t i = 0; i < commands.size(); ++i)
    {
        // Cleared before each command, so the entries below come from this command and not from an
        // earlier one.
        m_pMain->m_cursors.clear();
        commands[i]();
        ASSERT_FALSE(m_pMain->m_cursors.empty()) << i;
        EXPECT_EQ(m_pMain->m_cursors.back(), int(Qt::WaitCursor)) << i;
        // The override cursor is gone again when the command returns; one left behind would stay
        // for the whole program.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << i;
    }
}

// A loaded range is cut to the rows on screen before it is redrawn. With rows 0 to 20 shown, 0 to
// 299 becomes 0 to 20, and 260 to 299 leaves nothing.
TEST_F(ListCtrl4ShellTest, LoadedRowsAreRedrawnOnlyWhereTheyAreShown)
{
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("r" + std::to_string(1000 + i));
    Listing listing(names);
    Build(listing);
    const int32_t first = m_pList->GetFirstVisibleItem();
    const int32_t last = m_pList->GetLastVisibleItem(first);
    ASSERT_EQ(first, 0);
    ASSERT_GT(last, 5);
    // Keeps the last case, which starts at row 260, wholly below the screen.
    ASSERT_LT(last, 250);
    struct Case
    {
        WPARAM from;
        LPARAM to;
        // -1 in both redraw fields means that nothing is redrawn.
        int32_t redrawFirst;
        int32_t redrawLast;
    };
    const Case cases[] = {
        {0, 299, first, last},  // everything loaded: the screen
        {3, 5, 3, 5},           // inside the screen
        {WPARAM(last), 299, last, last},
        {260, 299, -1, -1},     // below the screen: nothing
    };
    for (const Case& c : cases)
    {
        // SendMessage returns after the list has handled the message, so the two fields can be
        // read at once. They must be set anew each time, or the last case would still see the rows
        // of the third.
        m_pList->SendMessage(WM_ITEM_RANGE_LOADED, c.from, c.to);
        EXPECT_EQ(m_pList->m_nRedrawFirst, c.redrawFirst) << c.from << "-" << c.to;
        EXPECT_EQ(m_pList->m_nRedrawLast, c.redrawLast) << c.from << "-" << c.to;
    }
}

TEST_F(ListCtrl4ShellTest, ResizingLaysTheHeaderOutAndKeepsTheRows)
{
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i)
        names.push_back("s" + std::to_string(1000 + i));
    Listing listing(names);
    Build(listing);
    // Rows 100 to 109, ten of them. The focus is put on row 120, outside the selection, so the two
    // are checked apart.
    m_pList->AddSelectionRange(100, 110);
    m_pList->SetFocusedItem(120);
    m_pList->EnsureFocusedItemVisible(false);
    // The focused row in the middle of the screen, not at an edge.
    m_pList->GetView()->verticalScrollBar()->setValue(
        m_pList->GetView()->verticalScrollBar()->value() + 5);
    QApplication::processEvents();
    const int32_t top = m_pList->GetFirstVisibleItem();
    // The first visible row is neither the list's start nor the focused row, so a resize that
    // scrolled to either would change it.
    ASSERT_GT(top, 50);
    ASSERT_LT(top, 120);
    m_pMain->resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(m_pList->GetFirstVisibleItem(), top);
    EXPECT_EQ(m_pList->GetSelectedCount(), 10u);
    EXPECT_EQ(m_pList->GetFocusedItem(), 120);
    EXPECT_EQ(m_pList->GetView()->model()->rowCount(), 501);
    // The filter edits sit over their sections.
    CHeaderCtrlVrk* header = m_pList->GetHeader();
    for (int logical = 0; logical < header->count(); ++logical)
    {
        QLineEdit* edit = header->GetFilterEdit(logical);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isVisible());
        // One pixel right of the section's edge. The place comes from the header's own scroll
        // position, so the edits must be moved whenever sections move.
        EXPECT_EQ(edit->geometry().left(), header->sectionViewportPosition(logical) + 1);
    }
}

// Pages through 601 rows with a cache limit of 100 and keeps the largest size seen. The limit is
// soft: the map may pass it by up to two screens.
TEST_F(ListCtrl4ShellTest, ConcurrentPicturesStayWithinTheCacheLimit)
{
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i)
        names.push_back("t" + std::to_string(1000 + i) + ".txt");
    Listing listing(names);
    Build(listing, 700, 520);
    m_pList->m_nCacheMax = 100;
    m_pList->SetThumbSize(60, 60);
    m_pList->SetViewMode(ListViewKind::Icon);
    m_pList->GetView()->setFocus();
    QTest::qWait(50);
    m_pList->OnCreateList();
    m_pList->UpdateVisibleRange();
    int32_t first = m_pList->GetFirstVisibleItem();
    int32_t last = m_pList->GetLastVisibleItem(first);
    const uint32_t page = uint32_t(last - first + 1);
    // A screen larger than the limit could not be held in full, and the loop below waits for whole
    // screens.
    ASSERT_LT(page, 100u);
    size_t largest = 0;
    while (last < 600)
    {
        // Each screen is waited for before the next step; skipping on would leave the cache too
        // empty to reach its limit.
        QTRY_VERIFY_WITH_TIMEOUT(RowsLoaded(m_pList, first, last), 30000);
        {
            std::lock_guard<std::mutex> lock(m_pList->GetListMutex());
            largest = std::max(largest, m_pList->GetItemImages().size());
        }
        if (last == 600)
            break;
        QTest::keyClick(m_pList->GetView(), Qt::Key_PageDown);
        QApplication::processEvents();
        first = m_pList->GetFirstVisibleItem();
        last = m_pList->GetLastVisibleItem(first);
    }
    // With 40 rows a screen this allows 180 entries, far below the 601 a cache that never lets go
    // would reach.
    EXPECT_LE(largest, 100u + 2 * page);
    // Rows let go come back when they are shown again.
    QTest::keyClick(m_pList->GetView(), Qt::Key_Home);
    QApplication::processEvents();
    ASSERT_EQ(m_pList->GetFirstVisibleItem(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        RowsLoaded(m_pList, 0, m_pList->GetLastVisibleItem(0)), 30000);
}

// Looks at three areas of each row in the grabbed picture: the icon, the gap after it and the
// name, in each view that shows small icons.
TEST_F(ListCtrl4ShellTest, RowsShowTheirTypesIconLeftOfTheName)
{
    Listing listing({"sub", "notes.txt", "plan.txt"}, false);
    std::filesystem::remove(listing.m_disk.Root() + "/sub");
    std::filesystem::create_directory(listing.m_disk.Root() + "/sub");
    Build(listing);
    // Without an icon column nothing makes room for icons.
    EXPECT_TRUE(m_pList->GetSmallIconRect(1).isEmpty());
    m_pList->SetColumnState(CDataDisplay4Shell::COLUMN_NAME, 1);

    const struct
    {
        ListViewKind view;
        const char* picture;
    } views[] = {
        {ListViewKind::Details, "list-details-icons"},
        {ListViewKind::List, "list-list-icons"},
        {ListViewKind::Tile, "list-small-icons"},
    };
    for (const auto& c : views)
    {
        SCOPED_TRACE(c.picture);
        m_pList->SetViewMode(c.view);
        QApplication::processEvents();
        const QImage image = m_pList->grab().toImage();
        SaveTestImage(image, c.picture);
        const QPoint origin = Viewport()->mapTo(m_pList, QPoint(0, 0));
        // Cuts a rectangle given in viewport coordinates out of the grab.
        const auto shown = [&](QRect r) { return image.copy(r.translated(origin)); };
        std::vector<QImage> icons;
        for (int32_t row = 0; row <= 3; ++row)
        {
            // An empty rectangle would mean that the row has no icon or is not shown; the exact
            // size check covers both.
            const QRect box = m_pList->GetSmallIconRect(row);
            ASSERT_EQ(box.size(),
                      QSize(CListCtrl4Base::kSmallIconSide, CListCtrl4Base::kSmallIconSide))
                << "row " << row;
            icons.push_back(shown(box));
            EXPECT_TRUE(ImageHasContent(icons.back())) << "blank icon in row " << row;
            // The name begins right of the icon and the gap after it: the
            // gap is background, the rest of the name cell holds the text.
            const QRect cell =
                c.view == ListViewKind::Details
                    ? m_pList->GetView()->visualRect(m_pList->GetView()->model()->index(row, 0))
                    : m_pList->GetRowRect(row);
            // (Inside the focused row's dotted frame.)
            const QRect gap(box.right() + 1, cell.top() + 1, CListCtrl4Base::kSmallIconGap,
                            cell.height() - 2);
            // Text that starts too far left would be found in this strip before it reaches the
            // icon.
            EXPECT_FALSE(ImageHasContent(shown(gap))) << "text over the icon in row " << row;
            // Runs from the first pixel after the gap to the cell's right edge. In the details
            // view the cell is that of column 0, as the row's rectangle would take in the size
            // column and its text.
            const QRect text(gap.right() + 1, cell.top(), cell.right() - gap.right(),
                             cell.height());
            EXPECT_TRUE(ImageHasContent(shown(text))) << "no name in row " << row;
        }
        // Both text files show the same icon, and a folder's is not a text
        // file's (".." is drawn on the focus colour).
        EXPECT_EQ(icons[2], icons[3]);
        EXPECT_NE(icons[1], icons[2]);
    }
    // The icon view keeps its large pictures.
    m_pList->SetViewMode(ListViewKind::Icon);
    EXPECT_TRUE(m_pList->GetSmallIconRect(1).isEmpty());
}
