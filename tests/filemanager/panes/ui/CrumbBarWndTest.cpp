// The breadcrumb bar on screen: an overflowing path drawn behind its marker
// over the grey gradient, clicks reported, and a path typed into its edit.
#include "filemanager/panes/ui/CrumbBarWnd.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/support/TempTree.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
void SetUpAsNavigationBar(CQBCrumbBar& bar)
{
    CrumbBarModel& model = bar.Model();
    model.separator = u"/";
    model.separatorMode = 2;
    model.flags = crumbs::NavigationBarFlags;
    // The tests below measure their x positions from this margin.
    model.margin = 4;
    model.markerText = u"../";
    bar.SetGradient(QColor(200, 200, 200), QColor(100, 100, 100));
}
}  // namespace

TEST(CrumbBarWnd, AnOverflowingPathShowsTheMarkerAndTheLastParts)
{
    CQBCrumbBar bar;
    SetUpAsNavigationBar(bar);
    // Forty parts cannot fit into 300 pixels, so the leading ones have to go behind the marker.
    bar.resize(300, bar.GetBarHeight());
    QString path;
    for (int i = 0; i < 40; ++i)
        path += QStringLiteral("/folder%1").arg(i);
    bar.SetPath(path);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    // Grabbing paints the bar and so lays its parts out; the marker and the widths are asked for
    // only after this.
    const QImage shot = bar.grab().toImage();
    SaveTestImage(shot, QStringLiteral("navbar-crumbs"));
    ASSERT_TRUE(bar.Model().ShowsMarker());
    const int markerEnd = 4 + bar.Model().MarkerWidth();
    // Text in the marker and in the parts; grey from lighter to darker.
    EXPECT_GE(ColoursIn(shot, QRect(4, 0, markerEnd - 4, shot.height())).size(), 2u);
    EXPECT_GE(ColoursIn(shot, QRect(markerEnd, 0, 150, shot.height())).size(), 2u);
    EXPECT_GT(qGray(shot.pixel(1, 1)), qGray(shot.pixel(shot.width() - 1, 1)));

    std::vector<CrumbClick> clicks;
    bar.onNotify = [&](const CrumbClick& c) { clicks.push_back(c); };
    // The marker starts at the margin, x 4, so x 6 is two pixels inside it.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(6, shot.height() / 2));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].code, crumbs::CodeLeftClick);
    // The marker stands for the nearest hidden part: if part 35 is the first one visible, the
    // click reports part 34 and its path.
    EXPECT_EQ(clicks[0].crumb, bar.Model().FirstVisible() - 1);
    EXPECT_EQ(clicks[0].path, bar.Model().GetCrumbPath(bar.Model().FirstVisible() - 1));
}

TEST(CrumbBarWnd, TheLastPartEditsOnADoubleClickAndReportsATypedPath)
{
    TempTree tree;
    tree.Folder("alpha");
    CQBCrumbBar bar;
    SetUpAsNavigationBar(bar);
    bar.resize(600, bar.GetBarHeight());
    bar.SetPath(QString::fromStdString(tree.Root()));
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    std::vector<CrumbClick> clicks;
    bar.onNotify = [&](const CrumbClick& c) { clicks.push_back(c); };

    bar.grab();  // lays the parts out
    const auto& parts = bar.Model().GetCrumbs();
    int x = 4;
    // Adds up the widths of all parts but the last, which gives the last part's left edge. This
    // holds only while the whole path fits and no marker is shown. Writing i + 1 < size() avoids
    // the wrap-around that size() - 1 has on an empty list.
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        x += parts[i].width;
    const QPoint last(x + 2, bar.height() / 2);

    // A single click on the last part reports nothing; only the double click does, and it opens
    // the edit too.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, last);
    EXPECT_TRUE(clicks.empty());
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, last);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].code, crumbs::CodeLeftDoubleClick);
    ASSERT_NE(bar.InplaceEdit(), nullptr);
    EXPECT_EQ(bar.InplaceEdit()->objectName(), QStringLiteral("VrkBreadCrumbEdit"));

    // The same path and Enter: nothing. Esc: nothing.
    QTest::keyClick(bar.InplaceEdit(), Qt::Key_Return);
    // Still the one report from the double click, so Enter on an unchanged path added none.
    EXPECT_EQ(clicks.size(), 1u);
    // This double click is itself the second report, so a count of 2 after Esc means that Esc
    // reported nothing.
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, last);
    ASSERT_NE(bar.InplaceEdit(), nullptr);
    // The text differs from the bar's path, so an Esc that took it over would show in GetPath.
    bar.InplaceEdit()->setText(QStringLiteral("/elsewhere"));
    QTest::keyClick(bar.InplaceEdit(), Qt::Key_Escape);
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_EQ(bar.GetPath(), QString::fromStdString(tree.Root()));

    // A typed path is reported once, as typed.
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, last);
    // The edit is fetched anew after each double click, because the bar drops it when editing ends
    // and a kept pointer could dangle.
    ASSERT_NE(bar.InplaceEdit(), nullptr);
    bar.InplaceEdit()->setText(QString::fromStdString(tree.Path("alpha")));
    QTest::keyClick(bar.InplaceEdit(), Qt::Key_Return);
    // Three double clicks and one typed path make four; a path reported twice, for instance on
    // Enter and again on losing focus, would make five.
    ASSERT_EQ(clicks.size(), 4u);
    EXPECT_EQ(clicks[3].code, crumbs::CodePathTyped);
    // The bar takes the typed path over by itself; the test's handler only records the click.
    EXPECT_EQ(bar.GetPath(), QString::fromStdString(tree.Path("alpha")));
    EXPECT_EQ(bar.InplaceEdit(), nullptr);
}
