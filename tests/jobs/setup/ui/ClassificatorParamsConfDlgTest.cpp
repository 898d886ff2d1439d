// The classificator parameters dialog over a real extension table and real
// settings: its page tree, the per-extension filter rows, the lists read
// back on OK, the create flag, and the dialog made by its class name.
#include "app/core/ProgramOptions.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/model/ResourceEnum7zFactory.h"
#include "jobs/setup/ui/ClassificatorParamsConfDlg.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "jobs/setup/ui/PropertyGridEx.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "mainframe/ui/ExtentionIconManager.h"
#include "tests/jobs/setup/ui/SetupUiSupport.h"
#include "tests/kestrin/AssertCatcher.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

namespace
{
// Tests share one set of process-wide tables, filled once per suite, while the options and the
// record are set up afresh for each test by SetUp. MakeDialog joins the two into a dialog, the
// test body drives it from a callback run while the dialog is up, and results are read from the
// dialog's own record.
class ClassificatorDialogTest : public ::testing::Test
{
protected:
    // The process-wide tables as start-up fills them: the HTML filter on
    // "htm", "html" and (served by the manager) "pdf", the archive factory
    // on "zip".
    static void SetUpTestSuite()
    {
        // Static because the tables below keep its address after this function returns; a plain
        // local would leave them pointing at a dead object.
        static FilterHtml html(true);
        ExtensionsManager& extensions = ExtensionsManager::GetInstance();
        // "pdf" is left out here on purpose of the test data: its link to the HTML filter comes
        // from RegisterExtension below, so a "pdf" row shows that the manager's table is read too.
        for (const WChar* ext : {u"htm", u"html"})
            extensions.m_mapExtensions[ext].filters.insert(&html);
        extensions.m_mapExtensions[u"zip"].enumFactories.insert(GetResourceEnum7zFactory());
        FiltersManager& filters = *GetFiltersManager();
        filters.AddFilter(GetFilterNone());
        filters.AddFilter(GetFilterBits());
        filters.AddFilter(&html);
        filters.RegisterExtension(u"*", GetFilterBits());
        filters.RegisterExtension(u"pdf", &html);
    }

    void SetUp() override
    {
        // Zero brings in the "Filter for Types" page that the type tests click on. The page tree
        // test overrides it for its own cases.
        m_options.m_bSearchUseCommonExtFilter = 0;
        // The blank and the padded folder exercise trimming on OK: three entries go in and three
        // come out, the second as an empty string, the third as "/home/me".
        m_record.m_vecFolders = {u"/srv/docs", u"   ", u"  /home/me  "};
        m_record.m_vecObjects = {u"/srv/one.txt"};
        // Four situations: "html" names a filter it really has, "pdf" names one that does not
        // exist, "zip" names an archive factory instead of a filter, and "txt" has none. "htm" is
        // missing although the tables know it, so that a row made from the tables alone would be
        // noticed.
        m_record.m_mapExtFilter = {{u"html", u"Html Filter"},
                                   {u"pdf", u"No Such Filter"},
                                   {u"zip", u"7z Archive Filter"},
                                   {u"txt", u"<none>"}};
        // The General page test steps one entry down from this value and expects "Big", so
        // changing it changes that result.
        m_record.m_strClassType = u"Small";
    }

    std::unique_ptr<CClassificatorParamsConfDlg> MakeDialog()
    {
        // The assignment copies m_record into the dialog. Edits therefore land in
        // dialog->GetParams() and leave the fixture's record alone; changes to m_record must be
        // made before this call.
        auto dialog = std::make_unique<CClassificatorParamsConfDlg>();
        dialog->SetOptions(&m_options);
        dialog->GetParams() = m_record;
        return dialog;
    }

    // Looks at direct children and compares column 0 exactly. A caption that is not there gives
    // null, which a caller has to check before clicking.
    static QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& text)
    {
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->text(0) == text)
                return item->child(i);
        return nullptr;
    }
    // visualItemRect is in viewport coordinates, which is why the click goes to the viewport and
    // not to the tree itself. An item below a collapsed parent has no such rectangle, so its root
    // must be expanded first.
    static void Click(CPropertyTree* tree, QTreeWidgetItem* item)
    {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }
    // Captions come back in tree order, so comparing the vectors checks the order of the pages as
    // well as their names.
    static std::vector<std::string> Children(QTreeWidgetItem* item)
    {
        std::vector<std::string> out;
        for (int i = 0; i < item->childCount(); ++i)
            out.push_back(U8(item->child(i)->text(0)));
        return out;
    }

    CProgramOptions m_options;
    CClassificatorParamsInfo m_record;
};

// With the common filter on, the per-type page disappears from the second root; the first root and
// the page shown at the start are the same in both cases.
TEST_F(ClassificatorDialogTest, PageTreeFollowsTheCommonExtensionFilterSetting)
{
    struct Case
    {
        int32_t common;
        std::vector<std::string> children;
    };
    const Case cases[] = {
        {1, {"General", "Filter for Files"}},
        {0, {"General", "Filter for Types", "Filter for Files"}},
    };
    for (const Case& c : cases)
    {
        // Set before the dialog is made, replacing the 0 from SetUp, so that the tree is built
        // from this case's value.
        m_options.m_bSearchUseCommonExtFilter = c.common;
        auto dialog = MakeDialog();
        RunDialog(*dialog,
                  [&]
                  {
                      CPropertyTree* tree = dialog->GetPageTree();
                      // A failed ASSERT returns from the lambda, not from the test. It protects
                      // the topLevelItem calls below from a null item, and the loop still goes on
                      // to the next case.
                      ASSERT_EQ(tree->topLevelItemCount(), 2);
                      EXPECT_EQ(U8(tree->topLevelItem(0)->text(0)), "Collection Configuration");
                      EXPECT_EQ(Children(tree->topLevelItem(0)),
                                (std::vector<std::string>{"Folders", "Files"}));
                      EXPECT_EQ(U8(tree->topLevelItem(1)->text(0)), "Common Properties");
                      EXPECT_EQ(Children(tree->topLevelItem(1)), c.children);
                      EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
                      // The folders are the first page shown.
                      EXPECT_EQ(tree->GetShownPage(), dialog->GetFoldersHolder());
                      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("New Classificator Parameters"));
                      EXPECT_EQ(dialog->GetCreateButton()->text(), QStringLiteral("Create new class"));
                  });
    }
}

// The record is opened and confirmed with no edit in between, so whatever differs afterwards was
// done by the dialog: the unknown filter name is replaced and the folders are trimmed.
TEST_F(ClassificatorDialogTest, TypeRowsShowNamesTheyOfferAndOkStoresThem)
{
    auto dialog = MakeDialog();
    int result = RunDialog(*dialog,
                           [&]
                           {
                               CPropertyGridEx* types = dialog->GetTypesGrid();
                               ASSERT_NE(types, nullptr);
                               EXPECT_TRUE(types->IsToolBarVisible());
                               std::vector<WString> rows;
                               // The visible rows include the category headings, which have
                               // captions too and would otherwise be counted as extensions.
                               for (CPropertyGridItem* row : types->GetVisibleRows())
                                   if (!row->IsCategory())
                                       rows.push_back(row->GetCaption());
                               // Rows are grouped by category, so they are sorted here to make the
                               // check independent of the grid's order.
                               std::sort(rows.begin(), rows.end());
                               // No row for extensions the record's map lacks.
                               EXPECT_EQ(rows, (std::vector<WString>{u"html", u"pdf", u"txt", u"zip"}));
                               // The record said "No Such Filter" for "pdf". The row shows the
                               // filter registered for the extension instead.
                               EXPECT_EQ(types->FindItem(u"pdf")->GetValue(), u"Html Filter");
                               EXPECT_EQ(types->FindItem(u"zip")->GetValue(), u"7z Archive Filter");
                               // The rows sit under their category headings.
                               EXPECT_EQ(types->FindItem(u"zip")->GetParentItem()->GetCaption(), u"Archive");
                               QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
                           });
    ASSERT_EQ(result, IDOK);
    const CClassificatorParamsInfo& record = dialog->GetParams();
    // OK stores what the row showed, so the unknown name is gone from the record even though
    // nobody touched the row.
    EXPECT_EQ(record.m_mapExtFilter.at(u"pdf"), u"Html Filter");
    EXPECT_EQ(record.m_mapExtFilter.at(u"zip"), u"7z Archive Filter");
    EXPECT_EQ(record.m_mapExtFilter.at(u"html"), u"Html Filter");
    EXPECT_EQ(record.m_mapExtFilter.size(), 4u);
    // A folder of spaces is an empty entry; the others are trimmed.
    EXPECT_EQ(record.m_vecFolders, (std::vector<WString>{u"/srv/docs", u"", u"/home/me"}));
    EXPECT_EQ(record.m_vecObjects, std::vector<WString>{u"/srv/one.txt"});
    // A plain OK leaves the flag down. It takes the create button to raise it, as the test by
    // class name shows.
    EXPECT_FALSE(dialog->GetCreateFlag());
}

// A root has no page of its own. Clicking one brings back the page last chosen among its children,
// remembered separately for the two roots.
TEST_F(ClassificatorDialogTest, ARootShowsThePageLastShownBelowIt)
{
    auto dialog = MakeDialog();
    RunDialog(*dialog,
              [&]
              {
                  CPropertyTree* tree = dialog->GetPageTree();
                  QTreeWidgetItem* collection = tree->topLevelItem(0);
                  QTreeWidgetItem* common = tree->topLevelItem(1);
                  struct Case
                  {
                      QTreeWidgetItem* item;
                      QWidget* page;
                  };
                  // The steps build on each other and cannot be reordered. Files and Types are
                  // visited first, so the two roots then give Files and Types; after General is
                  // visited, the common root gives General, even though Folders was shown in
                  // between.
                  const Case cases[] = {
                      {Child(collection, QStringLiteral("Files")), dialog->GetFilesHolder()},
                      {Child(common, QStringLiteral("Filter for Types")), dialog->GetTypesGrid()},
                      {collection, dialog->GetFilesHolder()},
                      {common, dialog->GetTypesGrid()},
                      {Child(common, QStringLiteral("General")), dialog->GetGeneralGrid()},
                      {Child(collection, QStringLiteral("Folders")), dialog->GetFoldersHolder()},
                      {common, dialog->GetGeneralGrid()},
                  };
                  for (const Case& c : cases)
                  {
                      // Child gives null for a caption it does not find, and Click would use it
                      // unchecked.
                      ASSERT_NE(c.item, nullptr);
                      Click(tree, c.item);
                      EXPECT_EQ(tree->GetShownPage(), c.page) << U8(c.item->text(0));
                      EXPECT_TRUE(c.page->isVisible()) << U8(c.item->text(0));
                      int shown = 0;
                      // The casts give the braced list a single element type, without which it
                      // would not compile. Adding up isVisible counts the pages on screen, so a
                      // page left showing behind the new one makes the sum 2. The files grid is
                      // counted although no step selects it.
                      for (QWidget* page : {static_cast<QWidget*>(dialog->GetFoldersHolder()),
                                            static_cast<QWidget*>(dialog->GetFilesHolder()),
                                            static_cast<QWidget*>(dialog->GetGeneralGrid()),
                                            static_cast<QWidget*>(dialog->GetTypesGrid()),
                                            static_cast<QWidget*>(dialog->GetFilesGrid())})
                          shown += page->isVisible();
                      EXPECT_EQ(shown, 1);
                  }
              });
}

TEST_F(ClassificatorDialogTest, ByClassNameCreateFlagAndCancel)
{
    struct Case
    {
        const char* button; // object name of the button pressed
        int result;
        bool create;
    };
    // The first two buttons both end with IDOK; the create flag alone tells them apart.
    const Case cases[] = {
        {"1020", IDOK, true},
        {"1", IDOK, false},
        {"2", IDCANCEL, false},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case, because the call writes into the record when it ends with
        // IDOK.
        CClassificatorParamsInfo record = m_record;
        record.m_strResultFileName = u"before.cls";
        bool create = false;
        // Has to be queued before RunJobParamsDialog, which does not return until the dialog
        // closes. The timer fires once the modal loop is running.
        QTimer::singleShot(0,
                           [&]
                           {
                               // The cast also checks that the class name led to the right dialog
                               // class.
                               auto* dialog = dynamic_cast<CClassificatorParamsConfDlg*>(
                                   QApplication::activeModalWidget());
                               if (!dialog)
                               {
                                   ADD_FAILURE() << "no dialog";
                                   return;
                               }
                               // Written straight into the dialog's record, so the caller's copy
                               // shows whether that record was handed back.
                               dialog->GetParams().m_strResultFileName = u"after.cls";
                               QTest::mouseClick(
                                   dialog->findChild<QPushButton*>(QString::fromLatin1(c.button)),
                                   Qt::LeftButton);
                           });
        const int result = RunJobParamsDialog("CClassificatorParamsConfDlg", nullptr, record, create);
        EXPECT_EQ(result, c.result) << c.button;
        EXPECT_EQ(create, c.create) << c.button;
        // Cancel hands nothing back.
        EXPECT_EQ(record.m_strResultFileName, c.result == IDOK ? u"after.cls" : u"before.cls")
            << c.button;
    }
}

TEST_F(ClassificatorDialogTest, GeneralPageEditsTheRecord)
{
    auto dialog = MakeDialog();
    RunDialog(*dialog,
              [&]
              {
                  // The dialog opens on the folders page, and a cell must be on screen before it
                  // can be clicked.
                  Click(dialog->GetPageTree(),
                        Child(dialog->GetPageTree()->topLevelItem(1), QStringLiteral("General")));
                  CPropertyGridEx* grid = dialog->GetGeneralGrid();
                  CPropertyGridItem* type = grid->FindItem(u"Classificator Type");
                  ASSERT_NE(type, nullptr);
                  // Column 1 is the value cell. Clicking it opens the editor in place, which takes
                  // the focus and is fetched from there.
                  QTest::mouseClick(grid->GetView()->viewport(), Qt::LeftButton, {},
                                    grid->GetItemRect(type, 1).center());
                  auto* combo = qobject_cast<QComboBox*>(FocusWidget());
                  ASSERT_NE(combo, nullptr);
                  EXPECT_FALSE(combo->isEditable());
                  // Down moves from "Small" to "Big" and Return commits. The record is checked
                  // right away, before OK, so an edit on this page reaches it at once.
                  QTest::keyClick(combo, Qt::Key_Down);
                  QTest::keyClick(combo, Qt::Key_Return);
                  EXPECT_EQ(dialog->GetParams().m_strClassType, u"Big");
                  EXPECT_TRUE(grid->FindItem(u"Temp File Name")->GetReadOnly());
                  EXPECT_EQ(grid->FindItem(u"Save Class Folder")->GetFlags(), PGI_HAS_BROWSE_BUTTON);

                  const QImage picture = dialog->grab().toImage();
                  SaveTestImage(picture, QStringLiteral("classificator-params"));
                  EXPECT_TRUE(RegionHasContent(picture, dialog.get(), dialog->GetPageTree()));
                  EXPECT_TRUE(RegionHasContent(picture, dialog.get(), grid));
              });
}

TEST_F(ClassificatorDialogTest, HostileRecordsAndNoPictures)
{
    // Ten thousand distinct extensions, "q0" to "q9999", with a filter name that nothing
    // registers. Together with the four from SetUp they give the 10004 entries expected at the
    // end.
    for (int i = 0; i < 10000; ++i)
        m_record.m_mapExtFilter[u"q" + Utf8ToWide(std::to_string(i))] = u"Unknown";
    // 2000 equal paths of 1001 characters; the count at the end shows that duplicates are not
    // merged.
    m_record.m_vecFolders.assign(2000, u"/" + WString(1000, u'x'));
    // A static hook shared by the whole process, so it must be set before the dialog is made and
    // put back afterwards.
    CClassificatorParamsConfDlg::s_imageManagerSource = [] { return nullptr; };
    // In place before the dialog exists, so that an assertion raised while it is built or opened
    // is caught.
    AssertCatcher asserts;
    auto dialog = MakeDialog();
    RunDialog(*dialog,
              [&]
              {
                  EXPECT_TRUE(asserts.Saw("pImageManager != 0"));
                  // Without pictures the grid still edits.
                  CPropertyGridEx* types = dialog->GetTypesGrid();
                  Click(dialog->GetPageTree(),
                        Child(dialog->GetPageTree()->topLevelItem(1), QStringLiteral("Filter for Types")));
                  CPropertyGridItem* txt = types->FindItem(u"txt");
                  ASSERT_NE(txt, nullptr);
                  QTest::mouseClick(types->GetView()->viewport(), Qt::LeftButton, {},
                                    types->GetItemRect(txt, 1).center());
                  auto* combo = qobject_cast<QComboBox*>(FocusWidget());
                  ASSERT_NE(combo, nullptr);
                  // findText gives -1 when the entry is missing, which the check below turns into
                  // a failure instead of a cleared selection.
                  const int bytes = combo->findText(QStringLiteral("Bytes Filter"));
                  ASSERT_GE(bytes, 0);
                  combo->setCurrentIndex(bytes);
                  // Changing the index selects the entry in the editor; Return commits it to the
                  // record.
                  QTest::keyClick(combo, Qt::Key_Return);
                  EXPECT_EQ(dialog->GetParams().m_mapExtFilter.at(u"txt"), u"Bytes Filter");
                  QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
              });
    // Reached even when an ASSERT in the callback fails, since that leaves just the lambda.
    // Without it later tests would run without pictures.
    CClassificatorParamsConfDlg::s_imageManagerSource = nullptr;
    EXPECT_EQ(dialog->GetParams().m_vecFolders.size(), 2000u);
    EXPECT_EQ(dialog->GetParams().m_mapExtFilter.size(), 10004u);
}
} // namespace
