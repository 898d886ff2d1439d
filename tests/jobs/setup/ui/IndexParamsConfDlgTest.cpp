// The index parameters dialog over the real extension table and settings:
// its page tree and pictures, the general options, the per-extension rows
// that share the "*" entry, the lists read back without empty lines, the
// create flag through the dialog made by its class name, and hostile
// records.
#include "app/core/ProgramOptions.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/model/ResourceEnum7zFactory.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "jobs/setup/ui/IndexParamsConfDlg.h"
#include "jobs/setup/ui/PropertyGridEx.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "tests/jobs/setup/ui/SetupUiSupport.h"
#include "tests/kestrin/AssertCatcher.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

namespace
{
// Filters are compared by name and not by address, so an HTML filter that another suite registered
// from its own object is found too.
bool HasFilterNamed(const std::set<FilterI*>& filters, const WString& name)
{
    for (FilterI* filter : filters)
    {
        WString own;
        filter->GetName(own);
        if (own == name)
            return true;
    }
    return false;
}

// Tests adjust m_options and m_record first and then call MakeDialog. The extension and filter
// tables, by contrast, belong to the whole process and are filled once for the suite.
class IndexDialogTest : public ::testing::Test
{
protected:
    // The process-wide tables as start-up fills them: the HTML filter on
    // "htm" and "html", the archive factory on "zip" (other suites of this
    // program may have done it already).
    static void SetUpTestSuite()
    {
        // The tables keep the address of this filter, so it has to outlive the suite. A plain
        // local would leave them pointing at a destroyed object.
        static FilterHtml html(true);
        ExtensionsManager& extensions = ExtensionsManager::GetInstance();
        for (const WChar* ext : {u"htm", u"html"})
            if (!HasFilterNamed(extensions.m_mapExtensions[ext].filters, u"Html Filter"))
                extensions.m_mapExtensions[ext].filters.insert(&html);
        extensions.m_mapExtensions[u"zip"].enumFactories.insert(GetResourceEnum7zFactory());
        FiltersManager& filters = *GetFiltersManager();
        // The name check avoids registering a second HTML filter when another suite has already
        // added one.
        if (!filters.FindFilterByName(u"Html Filter"))
            filters.AddFilter(&html);
        filters.AddFilter(GetFilterNone());
        filters.AddFilter(GetFilterBits());
    }

    void SetUp() override
    {
        // With the common setting off the dialog has its per-type page, which most tests here use.
        m_options.m_bSearchUseCommonExtFilter = 0;
        // Blank and padded lines are mixed in on purpose. After OK only "/srv/docs" and "/home/me"
        // may be left of the folders, and only "/srv/one.txt" of the objects.
        m_record.m_vecFolders = {u"/srv/docs", u"   ", u"", u"  /home/me  "};
        m_record.m_vecObjects = {u"", u"/srv/one.txt", u" "};
        // "txt", "pdf" and the rest have no entry of their own: they edit "*".
        m_record.m_mapExtFilter = {{u"*", u"<none>"},
                                   {u"html", u"Html Filter"},
                                   {u"zip", u"7z Archive Filter"}};
        m_record.m_strIndexType = u"Small";
    }

    // The dialog is given the address of the fixture's options but a copy of the record, so its
    // edits do not touch m_record. Changes to m_record made after this call do not reach the
    // dialog.
    std::unique_ptr<CIndexParamsConfDlg> MakeDialog()
    {
        auto dialog = std::make_unique<CIndexParamsConfDlg>();
        dialog->SetOptions(&m_options);
        dialog->GetParams() = m_record;
        return dialog;
    }

    // Opens the row's drop-down and chooses the text, as a user would.
    static void Choose(CPropertyGridEx* grid, CPropertyGridItem* item, const QString& text)
    {
        ASSERT_NE(item, nullptr);
        // Column 1 is the value cell. Clicking it opens the in-place editor, which takes the focus
        // and is found that way, so the page with the grid has to be showing already.
        QTest::mouseClick(grid->GetView()->viewport(), Qt::LeftButton, {},
                          grid->GetItemRect(item, 1).center());
        auto* combo = qobject_cast<QComboBox*>(FocusWidget());
        ASSERT_NE(combo, nullptr) << U8(QString::fromStdU16String(item->GetCaption()));
        const int index = combo->findText(text);
        // findText gives -1 when the text is not offered, and setting that index would merely
        // clear the combo box.
        ASSERT_GE(index, 0) << U8(text);
        combo->setCurrentIndex(index);
        // Return commits the choice to the row; setting the index changes the combo box alone.
        QTest::keyClick(combo, Qt::Key_Return);
    }

    CProgramOptions m_options;
    CIndexParamsInfo m_record;
};

TEST_F(IndexDialogTest, PageTreeFollowsTheCommonExtensionFilterSetting)
{
    struct Case
    {
        int32_t common;
        std::vector<std::string> children;
    };
    // With the common setting on, the types page is missing from the tree and its grid is null.
    // With it off, the page sits between the other two.
    const Case cases[] = {
        {1, {"General", "Filter for Files"}},
        {0, {"General", "Filter for Types", "Filter for Files"}},
    };
    for (const Case& c : cases)
    {
        // The setting is changed before the dialog is made, and each case builds a dialog of its
        // own.
        m_options.m_bSearchUseCommonExtFilter = c.common;
        auto dialog = MakeDialog();
        RunDialog(*dialog,
                  [&]
                  {
                      CPropertyTree* tree = dialog->GetPageTree();
                      // This check is fatal because topLevelItem returns null for a missing index,
                      // and the lines below use the result directly.
                      ASSERT_EQ(tree->topLevelItemCount(), 2);
                      EXPECT_EQ(U8(tree->topLevelItem(0)->text(0)), "Collection Configuration");
                      EXPECT_EQ(Children(tree->topLevelItem(0)),
                                (std::vector<std::string>{"Folders", "Files"}));
                      EXPECT_EQ(U8(tree->topLevelItem(1)->text(0)), "Common Properties");
                      EXPECT_EQ(Children(tree->topLevelItem(1)), c.children);
                      EXPECT_EQ(dialog->GetTypesGrid() != nullptr, c.common == 0);
                      EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
                      EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
                      EXPECT_EQ(tree->GetShownPage(), dialog->GetFoldersHolder());
                      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("New Index Parameters"));
                      EXPECT_EQ(dialog->GetCreateButton()->text(), QStringLiteral("Create new index"));
                      EXPECT_EQ(dialog->GetOkButton()->text(), QStringLiteral("OK"));
                  });
    }
}

// Clicking a root does not show a page of its own: it brings back the page last shown beneath it.
TEST_F(IndexDialogTest, PicturesFollowExpansionAndTheShownPageARootOpensItsLastPage)
{
    auto dialog = MakeDialog();
    RunDialog(*dialog,
              [&]
              {
                  CPropertyTree* tree = dialog->GetPageTree();
                  QTreeWidgetItem* collection = tree->topLevelItem(0);
                  QTreeWidgetItem* common = tree->topLevelItem(1);
                  QTreeWidgetItem* folders = Child(collection, QStringLiteral("Folders"));
                  QTreeWidgetItem* files = Child(collection, QStringLiteral("Files"));
                  QTreeWidgetItem* general = Child(common, QStringLiteral("General"));
                  QTreeWidgetItem* types = Child(common, QStringLiteral("Filter for Types"));
                  // The items are looked up by caption, so a renamed page ends the test here
                  // instead of passing a null item to the clicks.
                  ASSERT_TRUE(folders && files && general && types);
                  // Open roots show 3; the shown page's item 0, the others 1.
                  EXPECT_EQ(tree->GetItemImage(collection), 3);
                  EXPECT_EQ(tree->GetItemImage(folders), 0);
                  EXPECT_EQ(tree->GetItemImage(files), 1);

                  struct Case
                  {
                      QTreeWidgetItem* item;
                      QWidget* page;
                  };
                  // The order carries the meaning. Files and then types are opened, so clicking
                  // the first root returns to files and clicking the second to types. After
                  // general is opened, the second root leads to general instead.
                  const Case cases[] = {
                      {files, dialog->GetFilesHolder()},
                      {types, dialog->GetTypesGrid()},
                      {collection, dialog->GetFilesHolder()},
                      {common, dialog->GetTypesGrid()},
                      {general, dialog->GetGeneralGrid()},
                      {common, dialog->GetGeneralGrid()},
                  };
                  for (const Case& c : cases)
                  {
                      Click(tree, c.item);
                      EXPECT_EQ(tree->GetShownPage(), c.page) << U8(c.item->text(0));
                      EXPECT_TRUE(c.page->isVisible()) << U8(c.item->text(0));
                      // Adding up the visibility of all five pages catches a page left showing
                      // behind the new one, which checking the wanted page alone would miss.
                      int shown = 0;
                      for (QWidget* page : {static_cast<QWidget*>(dialog->GetFoldersHolder()),
                                            static_cast<QWidget*>(dialog->GetFilesHolder()),
                                            static_cast<QWidget*>(dialog->GetGeneralGrid()),
                                            static_cast<QWidget*>(dialog->GetTypesGrid()),
                                            static_cast<QWidget*>(dialog->GetFilesGrid())})
                          shown += page->isVisible();
                      EXPECT_EQ(shown, 1);
                  }
                  // The last case ended on the general page, so its item has picture 0, while the
                  // types and files items are back at 1.
                  EXPECT_EQ(tree->GetItemImage(general), 0);
                  EXPECT_EQ(tree->GetItemImage(types), 1);
                  EXPECT_EQ(tree->GetItemImage(files), 1);
                  // Space folds the chosen root: its picture follows.
                  tree->setCurrentItem(collection);
                  QTest::keyClick(tree, Qt::Key_Space);
                  EXPECT_FALSE(collection->isExpanded());
                  // A folded root shows picture 2 and an open one 3, so the second Space must
                  // bring 3 back.
                  EXPECT_EQ(tree->GetItemImage(collection), 2);
                  QTest::keyClick(tree, Qt::Key_Space);
                  EXPECT_EQ(tree->GetItemImage(collection), 3);
              });
}

TEST_F(IndexDialogTest, GeneralPageEditsTheRecord)
{
    auto dialog = MakeDialog();
    // The steps run while the dialog is open. The record is read after it has closed, which works
    // because the unique_ptr still holds the dialog.
    int result = RunDialog(
        *dialog,
        [&]
        {
            Click(dialog->GetPageTree(),
                  Child(dialog->GetPageTree()->topLevelItem(1), QStringLiteral("General")));
            CPropertyGridEx* grid = dialog->GetGeneralGrid();
            // The five charsets, as the index job knows them.
            CPropertyGridItem* charset = grid->FindItem(u"Default charset");
            ASSERT_NE(charset, nullptr);
            // Comparing whole vectors fixes the order of the charsets as well as their names.
            EXPECT_EQ(charset->GetConstraints(),
                      (std::vector<WString>{u"iso-8859-1", u"windows-1250", u"windows-1251",
                                            u"windows-1252", u"windows-1253"}));
            // The record starts as "Small", so finding "Big" after OK shows that the choice was
            // really stored.
            Choose(grid, grid->FindItem(u"Index Type"), QStringLiteral("Big"));
            Choose(grid, charset, QStringLiteral("windows-1251"));
            // A click flips a check.
            for (const WChar* check : {u"Collect CRC32", u"Collect MD5Sum", u"Add file name to index"})
            {
                CPropertyGridItem* item = grid->FindItem(check);
                ASSERT_NE(item, nullptr);
                QTest::mouseClick(grid->GetView()->viewport(), Qt::LeftButton, {},
                                  grid->GetItemRect(item, 1).center());
            }
            CPropertyGridItem* name = grid->FindItem(u"Index File Name");
            QTest::mouseClick(grid->GetView()->viewport(), Qt::LeftButton, {},
                              grid->GetItemRect(name, 1).center());
            // The row already holds a name, "Index.idx" by default, so it is selected first and
            // the typing replaces it.
            QTest::keyClick(FocusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(FocusWidget(), QStringLiteral("docs.idx"));
            QTest::keyClick(FocusWidget(), Qt::Key_Return);
            // This row cannot be edited, which is why the record still has its default "Index.tmp"
            // at the end.
            EXPECT_TRUE(grid->FindItem(u"Temp File Name")->GetReadOnly());
            EXPECT_EQ(grid->FindItem(u"Save Index Folder")->GetFlags(), PGI_HAS_BROWSE_BUTTON);
            EXPECT_NE(grid->FindItem(u"Add possibility to search phrase"), nullptr);
            EXPECT_NE(grid->FindItem(u"Collect TimeSize Info"), nullptr);

            // The picture is taken before OK, while the page is still laid out and visible.
            const QImage picture = dialog->grab().toImage();
            SaveTestImage(picture, QStringLiteral("index-parameters"));
            EXPECT_TRUE(RegionHasContent(picture, dialog.get(), dialog->GetPageTree()));
            EXPECT_TRUE(RegionHasContent(picture, dialog.get(), grid));
            EXPECT_TRUE(RegionHasContent(picture, dialog.get(), dialog->GetCreateButton()));
            QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
        });
    ASSERT_EQ(result, IDOK);
    const CIndexParamsInfo& record = dialog->GetParams();
    EXPECT_EQ(record.m_strIndexType, u"Big");
    EXPECT_EQ(record.m_strEncoding, u"windows-1251");
    // Each check was clicked once, so the values are the defaults turned round: 0, 1 and 0 become
    // 1, 0 and 1. The time and size option was not clicked and keeps its 1.
    EXPECT_EQ(record.m_bCollectCRC32, 1);
    EXPECT_EQ(record.m_bCollectMD5Sum, 0);
    EXPECT_EQ(record.m_bAddFileNameTo, 1);
    EXPECT_EQ(record.m_bCollectTimeSize, 1);
    EXPECT_EQ(record.m_strResultFileName, u"docs.idx");
    EXPECT_EQ(record.m_strTempFileName, u"Index.tmp");
}

TEST_F(IndexDialogTest, RowsWithoutAnEntryOfTheirOwnEditTheStarEntryTogether)
{
    auto dialog = MakeDialog();
    int result = RunDialog(
        *dialog,
        [&]
        {
            Click(dialog->GetPageTree(),
                  Child(dialog->GetPageTree()->topLevelItem(1), QStringLiteral("Filter for Types")));
            CPropertyGridEx* types = dialog->GetTypesGrid();
            ASSERT_NE(types, nullptr);
            // "txt" and "pdf" have rows although the record has no entry for them. Until something
            // is chosen they show the value of "*".
            for (const WChar* row : {u"*", u"txt", u"pdf", u"html", u"zip"})
                ASSERT_NE(types->FindItem(row), nullptr) << U8(QString::fromStdU16String(row));
            EXPECT_EQ(types->FindItem(u"zip")->GetValue(), u"7z Archive Filter");
            EXPECT_EQ(types->FindItem(u"txt")->GetValue(), u"<none>");
            // "txt" shares "*": choosing for it chooses for every such row.
            Choose(types, types->FindItem(u"txt"), QStringLiteral("Bytes Filter"));
            // The record inside the dialog changes as soon as the choice is committed, without
            // waiting for OK.
            EXPECT_EQ(dialog->GetParams().m_mapExtFilter.at(u"*"), u"Bytes Filter");
            for (const WChar* row : {u"*", u"txt", u"pdf"})
                EXPECT_EQ(types->FindItem(row)->GetValue(), u"Bytes Filter")
                    << U8(QString::fromStdU16String(row));
            // A row of its own changes itself alone.
            Choose(types, types->FindItem(u"html"), QStringLiteral("<none>"));
            // "html" has its own entry in the record, so the choice goes there and the rows
            // sharing "*" keep "Bytes Filter".
            EXPECT_EQ(types->FindItem(u"txt")->GetValue(), u"Bytes Filter");
            QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
        });
    ASSERT_EQ(result, IDOK);
    const ExtFilterMap& map = dialog->GetParams().m_mapExtFilter;
    // The whole map is compared to show that no key was added: choosing for "txt" changed "*" and
    // did not create an entry for "txt".
    EXPECT_EQ(map, (ExtFilterMap{{u"*", u"Bytes Filter"},
                                 {u"html", u"<none>"},
                                 {u"zip", u"7z Archive Filter"}}));
}

TEST_F(IndexDialogTest, ByClassNameOkAndCreateHandTheListsBackWithoutEmptyLines)
{
    struct Case
    {
        const char* button; // object name of the button pressed
        int result;
        bool create;
    };
    // OK and the create button both return IDOK, and only the create flag tells them apart. Cancel
    // must leave the flag false.
    const Case cases[] = {
        {"1020", IDOK, true},
        {"1", IDOK, false},
        {"2", IDCANCEL, false},
    };
    for (const Case& c : cases)
    {
        // The call writes its result into this record, so each case starts from a new copy and
        // m_record stays as the reference for the cancel case.
        CIndexParamsInfo record = m_record;
        bool create = false;
        // The call further down blocks until the dialog closes, so the steps are queued first. The
        // dialog is made inside that call, which leaves the active modal widget as the way to
        // reach it.
        QTimer::singleShot(0,
                           [&]
                           {
                               auto* dialog = dynamic_cast<CIndexParamsConfDlg*>(
                                   QApplication::activeModalWidget());
                               if (!dialog)
                               {
                                   ADD_FAILURE() << "no dialog";
                                   return;
                               }
                               // The name is changed in the dialog's own record. It must come back
                               // with OK and create and be lost on cancel, where the caller still
                               // sees "Index.idx".
                               dialog->GetParams().m_strResultFileName = u"after.idx";
                               QTest::mouseClick(
                                   dialog->findChild<QPushButton*>(QString::fromLatin1(c.button)),
                                   Qt::LeftButton);
                           });
        const int result = RunJobParamsDialog("CIndexParamsConfDlg", nullptr, record, create);
        EXPECT_EQ(result, c.result) << c.button;
        EXPECT_EQ(create, c.create) << c.button;
        if (c.result == IDOK)
        {
            EXPECT_EQ(record.m_strResultFileName, u"after.idx");
            // Four folder lines become two: the blank and the empty one are dropped, and "
            // /home/me  " loses its spaces.
            EXPECT_EQ(record.m_vecFolders, (std::vector<WString>{u"/srv/docs", u"/home/me"}));
            EXPECT_EQ(record.m_vecObjects, std::vector<WString>{u"/srv/one.txt"});
        }
        else
        {
            // Cancel hands nothing back.
            EXPECT_EQ(record.m_strResultFileName, u"Index.idx");
            // After cancel the caller's list still has its blank and padded lines, so the clean-up
            // belongs to accepting the dialog.
            EXPECT_EQ(record.m_vecFolders, m_record.m_vecFolders);
        }
    }
}

TEST_F(IndexDialogTest, HugeRecordsAndNoPictures)
{
    m_record.m_vecFolders.clear();
    for (int i = 0; i < 100000; ++i)
        m_record.m_vecFolders.push_back(u"/data/" + Utf8ToWide(std::to_string(i)));
    // Neither these extensions nor the filter name "Unknown" appear in the tables filled above.
    // The entries must still survive the dialog unchanged.
    for (int i = 0; i < 10000; ++i)
        m_record.m_mapExtFilter[u"q" + Utf8ToWide(std::to_string(i))] = u"Unknown";
    // This source is static and outlives the dialog, so it is reset once the dialog has closed.
    // Otherwise later tests would run without pictures too.
    CIndexParamsConfDlg::s_imageManagerSource = [] { return nullptr; };
    // The catcher has to exist before the dialog is made, or the assertion about the missing image
    // manager would not be recorded.
    AssertCatcher asserts;
    auto dialog = MakeDialog();
    const int result = RunDialog(*dialog,
                                 [&]
                                 {
                                     EXPECT_TRUE(asserts.Saw("pImageManager != 0"));
                                     EXPECT_NE(dialog->GetTypesGrid()->FindItem(u"txt"), nullptr);
                                     QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
                                 });
    CIndexParamsConfDlg::s_imageManagerSource = nullptr;
    ASSERT_EQ(result, IDOK);
    const CIndexParamsInfo& record = dialog->GetParams();
    // The size is a fatal check because back() on an empty vector is undefined.
    ASSERT_EQ(record.m_vecFolders.size(), 100000u);
    EXPECT_EQ(record.m_vecFolders.back(), u"/data/99999");
    // The 10000 added extensions and the three entries from SetUp make 10003, so opening the types
    // page added no keys and lost none.
    EXPECT_EQ(record.m_mapExtFilter.size(), 10003u);
    EXPECT_EQ(record.m_mapExtFilter.at(u"q9999"), u"Unknown");
}
} // namespace
