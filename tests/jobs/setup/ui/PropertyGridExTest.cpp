// The extension grid's three filter buttons over a real extension table
// (the null and bytes filters with their extensions, the HTML filter on
// "htm" and "html"), and the page tree's keys and pictures.
#include "jobs/model/ExtensionsManager.h"
#include "jobs/setup/ui/PropertyGridEx.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "kestrin/filters/FilterHtml.h"
#include "tests/jobs/setup/ui/SetupUiSupport.h"
#include "tests/kestrin/AssertCatcher.h"

#include <QToolBar>
#include <QTreeWidget>

#include <map>

namespace
{
// Each press is judged twice over: by the strings in the map, which the items write through their
// pointers, and by the values the two headings report.
TEST(PropertyGridEx, FilterButtonsSetEveryListedRowAndLeaveFoldedOnesAlone)
{
    FilterHtml html(true);
    ExtensionsManager extensions;
    // The HTML filter is entered under both extensions, but just "html" gets a row. "txt" has no
    // entry of its own here, so the first-filter button is expected to fall back to the bytes
    // filter for it.
    for (const WChar* ext : {u"htm", u"html"})
        extensions.m_mapExtensions[ext].filters.insert(&html);
    // The items keep pointers to these values. A std::map never moves its elements, and being
    // declared before the host it outlives the grid created there.
    std::map<WString, WString> map{{u"html", u"<none>"}, {u"txt", u"<none>"}, {u"zip", u"<none>"}};
    WString textHeading, archiveHeading;

    RecordingHost host;
    auto* grid = new CPropertyGridEx(&host);
    grid->resize(host.size());
    grid->SetExtensionsManager(&extensions);
    grid->ShowToolBar();
    grid->SetToolbarImages();
    CPropertyGridItem* text = grid->AddCategory(u"Text");
    for (const WChar* ext : {u"html", u"txt"})
        text->AddChildItem(new CPropertyGridItem(ext, map[ext], &map[ext]));
    CPropertyGridItem* archive = grid->AddCategory(u"Archive");
    archive->AddChildItem(new CPropertyGridItem(u"zip", map[u"zip"], &map[u"zip"]));
    // Archive is left folded on purpose: its heading is a listed row, its "zip" item is not.
    text->Expand();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // Finds the button by the command id stored in the action's data and clicks its widget, so the
    // press takes the same route as a user's. A missing button is reported, and the checks after
    // it still run.
    auto press = [&](UINT id)
    {
        for (QAction* action : grid->GetToolBar()->actions())
            if (action->data().toUInt() == id)
            {
                QTest::mouseClick(grid->GetToolBar()->widgetForAction(action), Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << id;
    };
    struct Case
    {
        UINT command;
        const char16_t* html;
        const char16_t* txt;
        const char16_t* heading;
    };
    const Case cases[] = {
        {ID_FILTER_FIRST_FOR_ALL, u"Html Filter", u"Bytes Filter", u"Bytes Filter"},
        {ID_FILTER_NONE_FOR_ALL, u"<none>", u"<none>", u"<none>"},
        {ID_FILTER_BYTES_FOR_ALL, u"Bytes Filter", u"Bytes Filter", u"Bytes Filter"},
    };
    for (const Case& c : cases)
    {
        press(c.command);
        EXPECT_EQ(map[u"html"], c.html) << c.command;
        EXPECT_EQ(map[u"txt"], c.txt) << c.command;
        // Headings are listed rows too; their value means nothing.
        EXPECT_EQ(text->GetValue(), c.heading) << c.command;
        EXPECT_EQ(archive->GetValue(), c.heading) << c.command;
        // The folded heading's item is not listed and keeps its value.
        EXPECT_EQ(map[u"zip"], u"<none>") << c.command;
    }
    // The view shows what the fields hold.
    ASSERT_NE(text->GetChilds()[0]->GetValue(), WString());
    // Top-level item 0 is Text, its child 0 is "html" and column 1 holds the value, which the last
    // press set to the bytes filter.
    EXPECT_EQ(grid->GetView()->topLevelItem(0)->child(0)->text(1), QStringLiteral("Bytes Filter"));
}

// The picture numbers follow from the checks: 0 is a leaf whose page is shown, 1 another leaf, 2 a
// folded heading and 3 an open one.
TEST(PropertyTree, SpaceFoldsAndPicturesFollowTheState)
{
    RecordingHost host;
    auto* tree = new CPropertyTree(&host);
    tree->resize(200, 300);
    QWidget pageA, pageB, pageC;
    QTreeWidgetItem* root = tree->InsertItem(u"Root", nullptr, &pageA);
    QTreeWidgetItem* a = tree->InsertItem(u"A", root, &pageA);
    QTreeWidgetItem* b = tree->InsertItem(u"B", root, &pageB);
    QTreeWidgetItem* other = tree->InsertItem(u"Other", nullptr, &pageC);
    std::vector<QWidget*> shown;
    // The handler is set before the first ShowPage, so that &pageA is the first entry recorded.
    tree->SetPageShownHandler([&](QWidget* page) { shown.push_back(page); });
    tree->ShowPage(&pageA);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    tree->setFocus();
    tree->setCurrentItem(root);
    EXPECT_EQ(tree->GetItemImage(root), 2);
    EXPECT_EQ(tree->GetItemImage(other), 1);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(tree->GetItemImage(root), 3);
    EXPECT_EQ(tree->GetItemImage(a), 0);
    EXPECT_EQ(tree->GetItemImage(b), 1);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_FALSE(root->isExpanded());
    EXPECT_EQ(tree->GetItemImage(root), 2);
    // The third Space leaves Root open; B would have no rectangle to click while its parent is
    // folded.
    QTest::keyClick(tree, Qt::Key_Space);

    // Choosing B shows its page; the heading then opens B again.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(b).center());
    EXPECT_EQ(tree->GetShownPage(), &pageB);
    EXPECT_TRUE(pageB.isVisibleTo(&host) || !pageB.isHidden());
    EXPECT_TRUE(pageA.isHidden());
    EXPECT_EQ(tree->GetItemImage(b), 0);
    EXPECT_EQ(tree->GetItemImage(a), 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(other).center());
    EXPECT_EQ(tree->GetShownPage(), &pageC);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
    // Root was inserted with pageA, yet a click on it returns to pageB, the page last shown
    // beneath it, even though pageC was shown in between.
    EXPECT_EQ(tree->GetShownPage(), &pageB);
    // Four entries for four page changes: folding with Space and making Root the current item told
    // the handler nothing.
    EXPECT_EQ(shown, (std::vector<QWidget*>{&pageA, &pageB, &pageC, &pageB}));
    // Space on a leaf opens nothing.
    tree->setCurrentItem(a);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(a->childCount(), 0);

    const QImage picture = tree->grab().toImage();
    SaveTestImage(picture, QStringLiteral("property-tree"));
    EXPECT_TRUE(ImageHasContent(picture));
}

TEST(PropertyTree, PicturesBeforeAnyPageIsShownAreReported)
{
    CPropertyTree tree;
    QTreeWidgetItem* leaf = tree.InsertItem(u"Leaf");
    // The catcher has to exist before GetItemImage is called, or it could not record the
    // assertion. The call still answers 1, the picture of a leaf that is not shown.
    AssertCatcher asserts;
    EXPECT_EQ(tree.GetItemImage(leaf), 1);
    EXPECT_TRUE(asserts.Saw("m_pShownPage != nullptr"));
}
} // namespace
