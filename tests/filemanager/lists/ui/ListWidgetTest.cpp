// The list widget driven by the mouse, bound to a real model, drawing its
// rows and thumbnails and keeping its picture cache.
#include "tests/filemanager/lists/ui/ListWidgetFixtures.h"

#include "tests/kestrin/AssertCatcher.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

namespace
{
using BlockList = std::vector<std::pair<uint32_t, uint32_t>>;

QWheelEvent CtrlWheel(const QPoint& pos, int notches)
{
    return QWheelEvent(QPointF(pos), QPointF(pos), QPoint(), QPoint(0, 120 * notches),
                       Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
}

TEST_F(ListWidgetTest, ClicksMoveFocusAndSelect)
{
    Build(100);
    m_pList->SetSelectedBlocks({{2, 4}});
    m_pList->SetFocusedItem(0);
    // On a selected row a plain click keeps the selection (for a drag).
    Click(2);
    EXPECT_EQ(m_pList->GetFocusedItem(), 2);
    EXPECT_EQ(Blocks(), (BlockList{{2, 4}}));
    // On an unselected row it only moves the focus.
    Click(6);
    EXPECT_EQ(m_pList->GetFocusedItem(), 6);
    EXPECT_TRUE(Blocks().empty());
    // Ctrl toggles.
    Click(8, Qt::ControlModifier);
    Click(9, Qt::ControlModifier);
    EXPECT_EQ(Blocks(), (BlockList{{8, 10}}));
    Click(8, Qt::ControlModifier);
    EXPECT_EQ(Blocks(), (BlockList{{9, 10}}));
    // Shift selects from the previous focus to the row.
    Click(3);
    Click(6, Qt::ShiftModifier);
    EXPECT_EQ(Blocks(), (BlockList{{3, 7}}));
    EXPECT_EQ(m_pView->Count("1027:6"), 2u);
    // Status line: counts of the selection.
    EXPECT_EQ(m_pMain->m_status.back(), "4 items selected ");
    Click(1);
    Click(1, Qt::ControlModifier);
    EXPECT_EQ(m_pMain->m_status.back(), "1 item selected ");
    // A press outside the rows keeps the focus.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(Viewport()->width() - 2, Viewport()->height() - 2));
    EXPECT_EQ(m_pList->GetFocusedItem(), 1);
}

TEST_F(ListWidgetTest, DragStartsBeyondTenPixels)
{
    Build(30);
    const QPoint start = RowPoint(2);
    QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(Viewport(), start + QPoint(10, 0));
    QTest::mouseMove(Viewport(), start + QPoint(0, -10));
    EXPECT_EQ(m_pView->Count("begin drag"), 0u);
    QTest::mouseMove(Viewport(), start + QPoint(11, 0));
    EXPECT_EQ(m_pView->Count("begin drag"), 1u);
    QTest::mouseMove(Viewport(), start + QPoint(30, 0));
    EXPECT_EQ(m_pView->Count("begin drag"), 1u);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 0));
    EXPECT_FALSE(m_pList->IsDragging());
}

TEST_F(ListWidgetTest, DoubleClickOpensTheRow)
{
    Build(30);
    QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(4));
    EXPECT_EQ(m_pView->Count("1026:4"), 1u);
}

TEST_F(ListWidgetTest, CtrlWheelChangesTheThumbnailSizeWithinLimits)
{
    Build(30);
    m_pList->SetViewMode(ListViewKind::Icon);
    const int before = m_pList->GetView()->verticalScrollBar()->value();
    const struct
    {
        int size;
        int notches;
        int expected;
    } cases[] = {{995, 1, 995}, {20, -1, 20}, {150, 1, 160}, {150, -2, 130}};
    for (const auto& c : cases)
    {
        m_pList->SetThumbSize(c.size, c.size);
        QWheelEvent wheel = CtrlWheel(RowPoint(0), c.notches);
        QApplication::sendEvent(Viewport(), &wheel);
        EXPECT_EQ(m_pList->GetThumbSize(), QSize(c.expected, c.expected)) << c.size;
    }
    EXPECT_EQ(m_pList->GetView()->verticalScrollBar()->value(), before);
}

TEST_F(ListWidgetTest, HeaderClickSortsAHundredThousandRows)
{
    Build(100000);
    QHeaderView* header = m_pList->GetHeader();
    const int x = header->sectionViewportPosition(2) + 20;
    const int y = m_pList->GetHeader()->CaptionHeight() / 2;
    // The arrow is drawn at the right end of the section's caption.
    const QRect arrowBox(header->sectionViewportPosition(2) + header->sectionSize(2) - 16, 2, 12,
                         m_pList->GetHeader()->CaptionHeight() - 4);
    const auto darkPixels = [&]
    {
        const QImage image = header->viewport()->grab().toImage();
        int dark = 0;
        for (int yy = arrowBox.top(); yy <= arrowBox.bottom(); ++yy)
            for (int xx = arrowBox.left(); xx <= arrowBox.right(); ++xx)
                dark += qGray(image.pixel(xx, yy)) < 100 ? 1 : 0;
        return dark;
    };
    EXPECT_EQ(darkPixels(), 0);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    EXPECT_GE(darkPixels(), 4) << "no sort arrow is drawn";
    // The first click sorts descending: the arrow points down and the parent
    // hears of the change.
    EXPECT_EQ(m_pList->GetHeader()->GetSortArrowSection(), 2);
    EXPECT_TRUE(m_pList->GetHeader()->IsSortArrowDown());
    EXPECT_EQ(m_pView->Count("1028:0"), 1u);
    const auto key = [&](int32_t row)
    { return std::stoul(WideToUtf8(m_pList->GetCellText(row, 2))); };
    EXPECT_GE(key(0), key(1));
    EXPECT_GE(key(1), key(99999));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    EXPECT_FALSE(m_pList->GetHeader()->IsSortArrowDown());
    EXPECT_LE(key(0), key(1));
    EXPECT_LE(key(1), key(99999));
    EXPECT_EQ(m_pView->Count("1028:0"), 2u);
}

TEST_F(ListWidgetTest, RebindKeepsOrClipsTheSelection)
{
    Build(100000);
    m_pList->SetSelectedBlocks({{10, 20}, {500, 600}, {99990, 100000}});
    m_pList->SetFocusedItem(550);
    m_pList->SetResultDisplayStructure(m_model.get(), false);
    EXPECT_EQ(Blocks(), (BlockList{{10, 20}, {500, 600}, {99990, 100000}}));
    EXPECT_EQ(m_pList->GetFocusedItem(), 550);
    // Resetting the count under the header keeps rows, blocks and focus.
    m_pList->LayoutHeader(0, true);
    EXPECT_EQ(m_pList->GetView()->model()->rowCount(), 100000);
    EXPECT_EQ(Blocks(), (BlockList{{10, 20}, {500, 600}, {99990, 100000}}));
    EXPECT_EQ(m_pList->GetFocusedItem(), 550);
    // Fewer rows: no block reaches past the end and the focus moves to the
    // last row.
    m_pList->SetFocusedItem(99995);
    m_model->Shrink(550);
    m_pList->SetResultDisplayStructure(m_model.get(), false);
    EXPECT_EQ(Blocks(), (BlockList{{10, 20}, {500, 550}}));
    EXPECT_EQ(m_pList->GetFocusedItem(), 549);
    EXPECT_EQ(m_pList->GetView()->model()->rowCount(), 550);
    // Rows out of range are refused or ignored.
    EXPECT_FALSE(m_pList->AddSelectionRange(600, 700));
    m_pList->SetFocusedItem(550);
    EXPECT_EQ(m_pList->GetFocusedItem(), 549);
    EXPECT_TRUE(m_pList->GetCellText(550, 0).empty());
    // Unbound: no rows, no texts.
    m_pList->SetResultDisplayStructure(nullptr, true);
    EXPECT_EQ(m_pList->GetItemCount(), 0u);
    EXPECT_EQ(m_pList->GetView()->model()->rowCount(), 0);
    EXPECT_TRUE(m_pList->GetCellText(0, 0).empty());
    Click(0);
}

TEST_F(ListWidgetTest, VisibleRangeIsCutAt4096Rows)
{
    Build(10000, 400, 5200);
    m_pList->PretendWorker();
    m_pList->SetRowHeight(1);
    m_pList->resize(400, 5200);
    QApplication::processEvents();
    m_pList->m_ranges.clear();
    m_pList->UpdateVisibleRange();
    ASSERT_FALSE(m_pList->m_ranges.empty());
    EXPECT_EQ(m_pList->m_ranges.back(), std::make_pair(0u, 4095u));
}

TEST_F(ListWidgetTest, CacheOneOverTheLimitKeepsFiftyAndTheVisibleRows)
{
    Build(1000);
    m_pList->PretendWorker();
    m_pList->m_bNeedData = true;
    m_pList->m_nCacheMax = 100;
    m_pList->UpdateVisibleRange();
    ASSERT_FALSE(m_pList->m_ranges.empty());
    const auto [first, last] = m_pList->m_ranges.back();
    ASSERT_EQ(first, 0u);
    ASSERT_LT(last, 50u);
    {
        std::lock_guard<std::mutex> lock(m_pList->GetListMutex());
        // The oldest entries are the first rows, the visible ones among them.
        for (uint32_t row = 0; row <= 100; ++row)
            m_pList->GetItemImages()[row].m_tLastUse = row;
    }
    m_pList->UpdateVisibleRange();
    std::lock_guard<std::mutex> lock(m_pList->GetListMutex());
    auto& cache = m_pList->GetItemImages();
    EXPECT_EQ(cache.size(), 50u + (last + 1));
    for (uint32_t row = 0; row <= last; ++row)
        EXPECT_TRUE(cache.count(row)) << row;
    EXPECT_FALSE(cache.count(last + 1));
    EXPECT_TRUE(cache.count(100));
}

TEST_F(ListWidgetTest, PictureInformationTexts)
{
    ItemImages images;
    images.thumbnail = QImage(640, 480, QImage::Format_RGB32);
    EXPECT_EQ(WideToUtf8(CListCtrl4Base::PictureInfoOf(images)), "640x480x16M");
    images.thumbnail = QImage(640, 480, QImage::Format_ARGB32);
    EXPECT_EQ(WideToUtf8(CListCtrl4Base::PictureInfoOf(images)), "640x480x4096M");
    images.thumbnail = QImage();
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::blue);
    images.largeIcon = QIcon(pixmap);
    EXPECT_EQ(WideToUtf8(CListCtrl4Base::PictureInfoOf(images)), "48x48");
    EXPECT_TRUE(CListCtrl4Base::PictureInfoOf(ItemImages()).empty());
}

// The colour at a point of a grabbed widget (grabs may be scaled by the
// device pixel ratio).
QColor At(const QImage& image, const QPoint& p)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(p.x() * ratio), int(p.y() * ratio));
}

TEST_F(ListWidgetTest, ScreenshotDetailsView)
{
    Build(40);
    m_pList->SetSelectedBlocks({{1, 3}, {5, 6}});
    m_pList->SetFocusedItem(8);
    m_pList->GetView()->setFocus();
    QApplication::processEvents();
    const QImage image = m_pList->grab().toImage();
    SaveTestImage(image, "list-details");
    const QPoint origin = Viewport()->mapTo(m_pList, QPoint(0, 0));
    // A point inside the first column past its short text.
    const auto cellPoint = [&](int32_t row)
    {
        const QRect r = m_pList->GetRowRect(row);
        return origin + QPoint(r.left() + 140, r.center().y());
    };
    const QColor selected = ColorFromColorRef(m_pList->GetColors().selected);
    for (int32_t row : {1, 2, 5})
        EXPECT_EQ(At(image, cellPoint(row)), selected) << row;
    for (int32_t row : {0, 3, 4, 6})
        EXPECT_NE(At(image, cellPoint(row)), selected) << row;
    EXPECT_EQ(At(image, cellPoint(8)), ColorFromColorRef(m_pList->GetColors().inFocus));
    // The header band shows its captions and the filter bar.
    const QImage header = m_pList->GetHeader()->grab().toImage();
    EXPECT_TRUE(ImageHasContent(header));
}

TEST_F(ListWidgetTest, ScreenshotThumbnailView)
{
    Build(12);
    m_pList->SetThumbSize(80, 80);
    m_pList->SetViewMode(ListViewKind::Icon);
    m_pList->m_bShowPictureInfo = true;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 40));
    {
        std::lock_guard<std::mutex> lock(m_pList->GetListMutex());
        m_pList->GetItemImages()[0].thumbnail = picture;
        m_pList->GetItemImages()[4].thumbnail = picture;
    }
    m_pList->SetSelectedBlocks({{0, 2}, {4, 5}});
    m_pList->SetFocusedItem(6);
    m_pList->GetView()->setFocus();
    QApplication::processEvents();
    const QImage image = m_pList->grab().toImage();
    SaveTestImage(image, "list-thumbnails");
    const QPoint origin = Viewport()->mapTo(m_pList, QPoint(0, 0));
    const QRect box0 = m_pList->GetThumbPictureRect(m_pList->GetIconRect(0));
    ASSERT_FALSE(box0.isEmpty());
    EXPECT_EQ(At(image, origin + box0.center()), QColor(200, 30, 40));
    // A selected cell without a picture is filled with the selection colour;
    // the focused one with the focus colour; an unselected one with neither.
    const QColor selected = ColorFromColorRef(m_pList->GetColors().selected);
    const QColor focus = ColorFromColorRef(m_pList->GetColors().inFocus);
    const auto boxCentre = [&](int32_t row)
    { return origin + m_pList->GetThumbPictureRect(m_pList->GetIconRect(row)).center(); };
    EXPECT_EQ(At(image, boxCentre(1)), selected);
    EXPECT_EQ(At(image, boxCentre(6)), focus);
    EXPECT_NE(At(image, boxCentre(3)), selected);
    EXPECT_NE(At(image, boxCentre(3)), focus);
    // The selection frame around a selected cell.
    const QRect cell = m_pList->GetRowRect(1);
    EXPECT_EQ(At(image, origin + QPoint(cell.center().x(), cell.top() + 1)),
              ColorFromColorRef(m_pList->GetColors().selectedRect));
}

TEST_F(ListWidgetTest, CellEditingCommitsMovesAndGrows)
{
    Build(5);
    m_pList->m_nCurrentColumn = 0;
    m_pList->SetFocusedItem(2);
    Key(Qt::Key_Return);
    auto* edit = qobject_cast<QLineEdit*>(m_pList->GetInPlaceEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "r2");
    QTest::keyClicks(edit, "renamed");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(m_pList->GetInPlaceEditor(), nullptr);
    EXPECT_EQ(WideToUtf8(m_model->m_names[2]), "renamed");
    EXPECT_EQ(m_pView->Count("1028:0"), 1u);
    // Tab goes on to the next column; the read-only third column is skipped
    // over to no editor, and Escape changes nothing.
    Key(Qt::Key_Return);
    ASSERT_NE(m_pList->GetInPlaceEditor(), nullptr);
    QTest::keyClick(m_pList->GetInPlaceEditor(), Qt::Key_Tab);
    EXPECT_EQ(m_pList->m_nCurrentColumn, 1);
    ASSERT_NE(m_pList->GetInPlaceEditor(), nullptr);
    QTest::keyClick(m_pList->GetInPlaceEditor(), Qt::Key_Tab);
    EXPECT_EQ(m_pList->m_nCurrentColumn, 2);
    EXPECT_EQ(m_pList->GetInPlaceEditor(), nullptr);
    EXPECT_EQ(m_pView->Count("1028:0"), 1u);
    // A combo column asks the parent for its choices.
    m_pList->m_nComboColumn = 1;
    m_pList->m_nCurrentColumn = 1;
    Key(Qt::Key_Return);
    auto* combo = qobject_cast<QComboBox*>(m_pList->GetInPlaceEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(m_pView->Count("33788:1"), 1u);
    EXPECT_EQ(combo->count(), 3);
    // Text in the last row grows the model by a row.
    m_pList->m_nComboColumn = -1;
    m_pList->m_nCurrentColumn = 0;
    Click(4);
    Key(Qt::Key_Return);
    edit = qobject_cast<QLineEdit*>(m_pList->GetInPlaceEditor());
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "x");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(m_pList->GetItemCount(), 6u);
    EXPECT_EQ(m_pList->GetView()->model()->rowCount(), 6);
}

TEST_F(ListWidgetTest, LongCellTextIsDrawn)
{
    Build(0);
    m_model = std::make_unique<RowsModel>(
        std::vector<WString>{WString(1000000, u'x'), u"short"});
    m_pList->SetResultDisplayStructure(m_model.get(), true);
    QApplication::processEvents();
    const QImage image = m_pList->grab().toImage();
    EXPECT_TRUE(ImageHasContent(image));
    EXPECT_EQ(m_pList->GetCellText(0, 0).size(), 1000000u);
}
} // namespace

TEST_F(ListWidgetTest, SmallIconsGoToTheIconColumnsAndPushTheirTextRight)
{
    Build(12);
    QPixmap red(CListCtrl4Base::kSmallIconSide, CListCtrl4Base::kSmallIconSide);
    red.fill(QColor(255, 0, 0));
    m_pList->m_icon = QIcon(red);
    m_pList->SetColumnState(kExtColumn, 1);
    m_pList->SetSelectedBlocks({{2, 3}});
    QApplication::processEvents();
    const QImage image = m_pList->grab().toImage();
    SaveTestImage(image, "list-details-icon-column");
    const QPoint origin = Viewport()->mapTo(m_pList, QPoint(0, 0));
    const auto redIn = [&](const QRect& r)
    {
        int count = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                count += At(image, origin + QPoint(x, y)) == QColor(255, 0, 0);
        return count;
    };
    QAbstractItemView* view = m_pList->GetView();
    const auto cell = [&](int32_t row, int column)
    { return view->visualRect(view->model()->index(row, column)); };
    for (int32_t row : {1, 2, 4})
    {
        SCOPED_TRACE(row);
        const QRect box = m_pList->GetSmallIconRect(row);
        // At the left of the second column, none in the first.
        EXPECT_EQ(box.left(), cell(row, 1).left() + 2);
        EXPECT_EQ(redIn(cell(row, 0)), 0);
        EXPECT_EQ(redIn(box), row % 2 == 0 ? box.width() * box.height() : 0);
        // The extension text starts past the icon's room, with or without an
        // icon, and the selected row keeps its colour around the icon.
        const QRect text(box.right() + 1 + CListCtrl4Base::kSmallIconGap, cell(row, 1).top(),
                         cell(row, 1).right() - box.right(), cell(row, 1).height());
        EXPECT_TRUE(ImageHasContent(image.copy(text.translated(origin))));
        EXPECT_FALSE(ImageHasContent(image.copy(
            QRect(box.right() + 1, box.top(), CListCtrl4Base::kSmallIconGap, box.height())
                .translated(origin))));
        if (row == 2)
        {
            EXPECT_EQ(At(image, origin + QPoint(box.right() + 2, box.center().y())),
                      ColorFromColorRef(m_pList->GetColors().selected));
        }
    }

    // A column narrower than the icon shows only what fits of it.
    m_pList->SetColumns({kNameColumn, kExtColumn, kSizeColumn}, {150, 10, 100});
    QApplication::processEvents();
    const QImage narrow = m_pList->grab().toImage();
    const QRect size = cell(0, 2);
    for (int y = size.top(); y <= size.bottom(); ++y)
        for (int x = size.left(); x <= size.right(); ++x)
            ASSERT_NE(At(narrow, origin + QPoint(x, y)), QColor(255, 0, 0)) << x << "," << y;

    // The list and small-icon views show the icon of the column they show,
    // the first one; without icons there, none.
    m_pList->SetViewMode(ListViewKind::List);
    EXPECT_TRUE(m_pList->GetSmallIconRect(0).isEmpty());
    m_pList->SetColumnState(kNameColumn, 1);
    for (ListViewKind kind : {ListViewKind::List, ListViewKind::Tile})
    {
        m_pList->SetViewMode(kind);
        QApplication::processEvents();
        const QImage items = m_pList->grab().toImage();
        const QRect box = m_pList->GetSmallIconRect(0);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(box.left(), m_pList->GetRowRect(0).left() + 2);
        EXPECT_EQ(At(items, origin + box.center()), QColor(255, 0, 0));
        EXPECT_NE(At(items, origin + m_pList->GetSmallIconRect(1).center()), QColor(255, 0, 0));
    }
    m_pList->SetViewMode(ListViewKind::Icon);
    EXPECT_TRUE(m_pList->GetSmallIconRect(0).isEmpty());
}
