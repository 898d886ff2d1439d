// The options dialog over a working copy of real settings and the real
// extension tables: its page tree in both modes, the pages' bindings, what
// OK reads back and what Cancel leaves.
#include "app/core/ProgramOptions.h"
#include "app/dialogs/ToolsOptions.h"
#include "jobs/find/ui/EditExternalCmds.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/model/ResourceEnum7zFactory.h"
#include "jobs/model/TextFilterImplementations.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "jobs/setup/ui/PropertyGridEx.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "platform/ui/UiHelpers.h"
#include "tests/jobs/setup/ui/SetupUiSupport.h"
#include "tests/support/TempTree.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>
#include <sstream>

namespace
{
// Goes by the name a filter reports, not by its address, so a filter of the same name that was
// registered elsewhere counts as present.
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

// The settings file's own lines, up to the window sections after it. The
// sealed values are left out: each save seals them afresh.
std::vector<std::string> SettingsLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string raw = bytes.str();
    std::string text;
    // Takes the bytes in pairs after the first two, low byte first. A pair whose high byte is 0 is
    // kept as one character, so 41 00 gives 'A'; any other, such as 14 04, becomes '?'. The bound
    // i + 1 leaves out a lone last byte and copes with an empty file.
    for (size_t i = 2; i + 1 < raw.size(); i += 2)
        text += raw[i + 1] == 0 ? raw[i] : '?';
    std::vector<std::string> lines;
    std::stringstream split(text);
    for (std::string line; std::getline(split, line);)
    {
        if (!line.empty() && line[0] == '[')
            break;
        if (line.find("_USERNAME=") == std::string::npos &&
            line.find("_PASSWORD=") == std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

// m_live plays the settings of the running program. Make copies it into the dialog's working
// options, so a test finds the edits in GetWorkingOptions() and can check that m_live itself did
// not change.
class ToolsOptionsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Static because the shared extension table and the filters manager keep its address after
        // this function, and even after the suite, has ended.
        static FilterHtml html(true);
        ExtensionsManager& extensions = ExtensionsManager::GetInstance();
        // Inserted only where no filter of this name is present, so that an extension does not end
        // up with two of them when something else has filled the table before.
        for (const WChar* ext : {u"htm", u"html", u"pdf"})
            if (!HasFilterNamed(extensions.m_mapExtensions[ext].filters, u"Html Filter"))
                extensions.m_mapExtensions[ext].filters.insert(&html);
        extensions.m_mapExtensions[u"zip"].enumFactories.insert(GetResourceEnum7zFactory());
        FiltersManager& filters = *GetFiltersManager();
        if (!filters.FindFilterByName(u"Html Filter"))
            filters.AddFilter(&html);
        filters.AddFilter(GetFilterNone());
        filters.AddFilter(GetFilterBits());
    }

    void SetUp() override
    {
        m_live.m_vecInterfaceTranslation = {u"/lang/de.txt", u"/lang/fr.txt"};
        m_live.m_vecLang = {u"/lang/en.lng"};
        m_live.m_strInterfaceLanguage = u"English *";
        // "txt" and the rest have no entry of their own: they edit "*". The
        // pdf entry names a plug-in that did not load this run.
        m_live.m_mapSearchExtFilter = {{u"*", u"Bytes Filter"},
                                       {u"html", u"Html Filter"},
                                       {u"pdf", u"Plugin Pdf Filter"}};
        // The program-wide options get the same translation list as m_live. They outlive the test,
        // so the old list is kept here and put back in TearDown.
        m_savedTranslations = CProgramOptions::GetInstance().m_vecInterfaceTranslation;
        CProgramOptions::GetInstance().m_vecInterfaceTranslation = m_live.m_vecInterfaceTranslation;
    }

    void TearDown() override
    {
        CProgramOptions::GetInstance().m_vecInterfaceTranslation = m_savedTranslations;
    }

    // The dialog as the main window makes it: by name, then the mode and the
    // working copy.
    std::unique_ptr<CToolsOptions> Make(bool searchOnly)
    {
        std::unique_ptr<CToolsOptions> dialog(
            CreateObjectAs<CToolsOptions>(CRuntimeClass::FromName("CToolsOptions")));
        // An ASSERT cannot be used in a function that returns a value, hence the EXPECT followed
        // by a return of the null pointer.
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return dialog;
        auto* options = dynamic_cast<IToolsOptionsDialog*>(dialog.get());
        // Mode and settings have to be in place before RunDialog shows the dialog, since they
        // decide which pages there are and what these contain.
        options->SetSearchOnly(searchOnly);
        options->GetWorkingOptions().CopyFrom(m_live);
        return dialog;
    }

    // Sets a row the way a user does: select it, click the middle of its value cell, which is
    // column 1, and work on the combo box that then has the focus. With typed set, the text is
    // keyed into the box and need not be one of its choices; otherwise it must be on offer. Return
    // hands the value over to the grid.
    static void Choose(CPropertyGridEx* grid, CPropertyGridItem* item, const QString& text,
                       bool typed = false)
    {
        ASSERT_NE(item, nullptr);
        grid->SelectItem(item);
        QTest::mouseClick(grid->GetView()->viewport(), Qt::LeftButton, {},
                          grid->GetItemRect(item, 1).center());
        auto* combo = qobject_cast<QComboBox*>(FocusWidget());
        ASSERT_NE(combo, nullptr) << U8(QString::fromStdU16String(item->GetCaption()));
        if (typed)
        {
            ASSERT_TRUE(combo->isEditable());
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), text);
        }
        else
        {
            const int index = combo->findText(text);
            // findText returns -1 for a text that is not in the list, so a missing choice fails
            // here instead of clearing the selection.
            ASSERT_GE(index, 0) << U8(text);
            combo->setCurrentIndex(index);
        }
        QTest::keyClick(combo, Qt::Key_Return);
    }

    CProgramOptions m_live;
    std::vector<WString> m_savedTranslations;
    TempTree m_tree;
};

TEST_F(ToolsOptionsTest, TreeOfFourRootsFullAndOneInSearchOnlyMode)
{
    struct Case
    {
        bool searchOnly;
        std::vector<std::pair<std::string, std::vector<std::string>>> roots;
    };
    // The full tree has four roots. Search-only mode keeps just the search root, and under it the
    // "Language descriptors" page is gone as well.
    const Case cases[] = {
        {false,
         {{"General Settings",
           {"General", "Pictures View", "Filter for Types", "Translations", "External commands"}},
          {"Search Settings", {"General", "Language descriptors"}},
          {"Display Columns", {"Display Columns"}},
          {"View system settings", {"All extensions - plug-in filters (*) view"}}}},
        {true, {{"Search Settings", {"General"}}}},
    };
    for (const Case& c : cases)
    {
        auto dialog = Make(c.searchOnly);
        RunDialog(
            *dialog,
            [&]
            {
                CPropertyTree* tree = dialog->GetPageTree();
                ASSERT_EQ(size_t(tree->topLevelItemCount()), c.roots.size());
                for (size_t i = 0; i < c.roots.size(); ++i)
                {
                    QTreeWidgetItem* root = tree->topLevelItem(int(i));
                    EXPECT_EQ(U8(root->text(0)), c.roots[i].first);
                    EXPECT_EQ(Children(root), c.roots[i].second);
                    EXPECT_TRUE(root->isExpanded());
                }
                EXPECT_EQ(dialog->windowTitle(), "Program Options");
                EXPECT_FALSE(dialog->GetCreateButton()->isVisible());
                // The page shown at the start depends on the mode: the general grid in the full
                // dialog, the search grid when that is the only root.
                QWidget* shown = c.searchOnly ? static_cast<QWidget*>(dialog->GetSearchGrid())
                                              : static_cast<QWidget*>(dialog->GetGeneralGrid());
                EXPECT_EQ(tree->GetShownPage(), shown);
                ASSERT_TRUE(shown->isVisible());
                // The pages for the two lists exist in full mode only; in search-only mode their
                // getters return null. A caller has to know the mode before it uses them.
                EXPECT_EQ(dialog->GetTranslationsList() != nullptr, !c.searchOnly);
                EXPECT_EQ(dialog->GetLanguagesList() != nullptr, !c.searchOnly);
                // The rest looks at the general page, which belongs to the full dialog.
                if (c.searchOnly)
                    return;
                CPropertyGridEx* general = dialog->GetGeneralGrid();
                for (const WChar* caption :
                     {u"General Options", u"Start at login", u"Minimize in tray",
                      u"Memory cache", u"Hot key", u"Temporary Folder", u"GUI Language",
                      u"Edit program path", u"Console program path", u"Diff program path"})
                    EXPECT_NE(general->FindItem(caption), nullptr) << U8(QString::fromStdU16String(caption));
                const QImage picture = dialog->grab().toImage();
                SaveTestImage(picture, "options-dialog");
                EXPECT_TRUE(RegionHasContent(picture, dialog.get(), tree));
                EXPECT_TRUE(RegionHasContent(picture, dialog.get(), general));
                // The captions are drawn: the grid's caption column is not
                // one colour from top to bottom.
                const QRect captions = general->GetItemRect(general->FindItem(u"Memory cache"), 0);
                // GetItemRect gives coordinates of the grid's viewport, so the viewport has to be
                // grabbed and not the grid itself.
                EXPECT_TRUE(ImageHasContent(
                    general->GetView()->viewport()->grab(captions).toImage()));
            });
    }
}

TEST_F(ToolsOptionsTest, ARootOpensThePageLastShownUnderIt)
{
    auto dialog = Make(false);
    RunDialog(*dialog,
              [&]
              {
                  CPropertyTree* tree = dialog->GetPageTree();
                  QTreeWidgetItem* general = tree->topLevelItem(0);
                  QTreeWidgetItem* search = tree->topLevelItem(1);
                  Click(tree, general);
                  // No other page has been opened under this root yet, so it shows its first one.
                  EXPECT_EQ(tree->GetShownPage(), dialog->GetGeneralGrid());
                  Click(tree, Child(general, QStringLiteral("Pictures View")));
                  EXPECT_EQ(tree->GetShownPage(), dialog->GetPicturesGrid());
                  Click(tree, search);
                  EXPECT_EQ(tree->GetShownPage(), dialog->GetSearchGrid());
                  Click(tree, general);
                  // Pictures View was the last page open under this root before the search page,
                  // so a click on the root returns there and not to the general grid.
                  EXPECT_EQ(tree->GetShownPage(), dialog->GetPicturesGrid());
                  EXPECT_TRUE(dialog->GetPicturesGrid()->isVisible());
                  Click(tree, Child(general, QStringLiteral("External commands")));
                  EXPECT_EQ(tree->GetShownPage(), dialog->GetExternalCommands());
                  // The fourth root has a single page and none was opened under it before, so the
                  // click brings up that one.
                  Click(tree, tree->topLevelItem(3));
                  EXPECT_EQ(tree->GetShownPage(), dialog->GetFilterViewGrid());
              });
}

TEST_F(ToolsOptionsTest, OkTrimsListLinesAndSearchOnlyLeavesTheListsAlone)
{
    struct Case
    {
        bool searchOnly;
        // The two lists the working options must hold after OK.
        std::vector<WString> translations, languages;
    };
    // In full mode blanks and tabs at both ends are cut, and a line of blanks becomes empty. Empty
    // lines are kept, so the entries "" and "    " give the two empty strings at the end.
    // Search-only mode expects exactly the lists from SetUp.
    const Case cases[] = {
        {false,
         {u"/lang/de.txt", u"/lang/fr.txt", u"/x/padded.txt", u"", u""},
         {u"/lang/en.lng", u"/l/tab.lng"}},
        {true, {u"/lang/de.txt", u"/lang/fr.txt"}, {u"/lang/en.lng"}},
    };
    for (const Case& c : cases)
    {
        auto dialog = Make(c.searchOnly);
        const int result = RunDialog(
            *dialog,
            [&]
            {
                // In search-only mode both list getters return null, so they may be used in the
                // full case only.
                if (!c.searchOnly)
                {
                    CEditListBoxEx& translations = dialog->GetTranslationsList()->GetEditListBox();
                    translations.AddString(u"   /x/padded.txt  ");
                    translations.AddString(u"");
                    translations.AddString(u"    ");
                    dialog->GetLanguagesList()->GetEditListBox().AddString(u"\t/l/tab.lng ");
                }
                // A search value edited in either mode.
                CPropertyGridItem* md5 = dialog->GetSearchGrid()->FindItem(u"Collect MD5Sum");
                ASSERT_NE(md5, nullptr);
                // Sets the value on the item directly, without an editor. The working options are
                // compared after OK, where the text "True" has to arrive as the number 1.
                md5->SetValue(u"True");
                QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
            });
        EXPECT_EQ(result, IDOK);
        const CProgramOptions& working = dialog->GetWorkingOptions();
        EXPECT_EQ(working.m_vecInterfaceTranslation, c.translations);
        EXPECT_EQ(working.m_vecLang, c.languages);
        EXPECT_EQ(working.m_bSearchCollectMD5Sum, 1);
    }
}

TEST_F(ToolsOptionsTest, CancelLeavesTheLiveSettingsAsSaved)
{
    // m_live is saved once before the dialog and once after it, so any setting that the cancelled
    // edits had reached would show up as a difference between the two files.
    const WString before = Utf8ToWide(m_tree.Path("before.ini"));
    const WString after = Utf8ToWide(m_tree.Path("after.ini"));
    ASSERT_TRUE(m_live.SaveIniFile(before));
    auto dialog = Make(false);
    const int result = RunDialog(*dialog,
                                 [&]
                                 {
                                     // Three kinds of edit are made before Cancel: a grid value, a
                                     // new list line and a choice from a drop-down.
                                     dialog->GetGeneralGrid()->FindItem(u"Minimize in tray")->SetValue(u"True");
                                     dialog->GetTranslationsList()->GetEditListBox().AddString(u"/new.txt");
                                     Choose(dialog->GetTypesGrid(),
                                            dialog->GetTypesGrid()->FindItem(u"html"),
                                            QStringLiteral("<none>"));
                                     QTest::mouseClick(dialog->GetCancelButton(), Qt::LeftButton);
                                 });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_TRUE(m_live.SaveIniFile(after));
    const std::vector<std::string> saved = SettingsLines(WideToUtf8(before));
    // Guards the comparison below: if the files could not be read, both lists would be empty and
    // therefore equal.
    EXPECT_GT(saved.size(), 100u);
    // Compared inside EXPECT_TRUE, so a difference is reported as a plain false and not with over
    // a hundred lines from each file.
    EXPECT_TRUE(saved == SettingsLines(WideToUtf8(after)));
}

TEST_F(ToolsOptionsTest, TypeRowsEditTheStarEntryAndKeepAnUnloadedPluginName)
{
    auto dialog = Make(false);
    RunDialog(*dialog,
              [&]
              {
                  Click(dialog->GetPageTree(), Child(dialog->GetPageTree()->topLevelItem(0),
                                                     QStringLiteral("Filter for Types")));
                  CPropertyGridEx* grid = dialog->GetTypesGrid();
                  CPropertyGridItem* pdf = grid->FindItem(u"pdf");
                  CPropertyGridItem* txt = grid->FindItem(u"txt");
                  CPropertyGridItem* zip = grid->FindItem(u"zip");
                  ASSERT_TRUE(pdf && txt && zip);
                  // The pdf row shows the name stored in its own entry, although SetUpTestSuite
                  // adds no filter of that name. The txt row has no entry and shows the value of
                  // "*".
                  EXPECT_EQ(pdf->GetValue(), u"Plugin Pdf Filter");
                  EXPECT_EQ(txt->GetValue(), u"Bytes Filter");
                  // The choices are sorted.
                  std::vector<WString> choices = grid->FindItem(u"html")->GetConstraints();
                  EXPECT_TRUE(std::is_sorted(choices.begin(), choices.end()));
                  // "txt" has no entry of its own: choosing edits "*", and
                  // every row of it shows the new name.
                  Choose(grid, txt, QStringLiteral("<none>"));
                  EXPECT_EQ(zip->GetValue(), u"<none>");
                  QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
              });
    // Working options of a dialog that has been closed but still exists; the reference is good
    // only as long as that object.
    ExtFilterMap& map = dialog->GetWorkingOptions().m_mapSearchExtFilter;
    EXPECT_EQ(map[u"*"], u"<none>");
    EXPECT_EQ(map[u"pdf"], u"Plugin Pdf Filter");
    EXPECT_EQ(map[u"html"], u"Html Filter");
    // Asked with count, because operator[] would insert the very key whose absence is being
    // checked.
    EXPECT_EQ(map.count(u"txt"), 0u);

    // Opened again over that copy, the shared default shows in every row.
    m_live.m_mapSearchExtFilter = map;
    auto again = Make(false);
    RunDialog(*again,
              [&] { EXPECT_EQ(again->GetTypesGrid()->FindItem(u"txt")->GetValue(), u"<none>"); });
}

TEST_F(ToolsOptionsTest, GuiLanguageOffersTheBuiltInsThenTheTranslationFiles)
{
    auto dialog = Make(false);
    RunDialog(*dialog,
              [&]
              {
                  CPropertyGridEx* grid = dialog->GetGeneralGrid();
                  CPropertyGridItem* language = grid->FindItem(u"GUI Language");
                  ASSERT_NE(language, nullptr);
                  EXPECT_EQ(language->GetConstraints(),
                            (std::vector<WString>{u"English *", u"Russian *", u"/lang/de.txt",
                                                  u"/lang/fr.txt"}));
                  // This row takes free text: the path is not among the four choices above and has
                  // to be stored as typed.
                  Choose(grid, language, QStringLiteral("/own/typed.txt"), true);
                  // The key is named as Linux desktops name it; the setting
                  // keeps its stored form.
                  CPropertyGridItem* shortcut = grid->FindItem(u"Hot key");
                  EXPECT_EQ(shortcut->GetValue(), u"Super+F");
                  EXPECT_EQ(shortcut->GetConstraints(),
                            (std::vector<WString>{u"Super+F", u"Super+S"}));
                  // Picks the other of the two choices. The working options below must then hold
                  // it as "Win + S".
                  Choose(grid, shortcut, QStringLiteral("Super+S"));
                  // 2^64 does not fit: the number stays what it was.
                  CPropertyGridItem* memory = grid->FindItem(u"Memory cache");
                  // A number that fits comes first, so that the oversized one after it has a valid
                  // value to leave in place.
                  memory->SetValue(u"4096");
                  memory->SetValue(u"18446744073709551616");
                  QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
              });
    const CProgramOptions& working = dialog->GetWorkingOptions();
    EXPECT_EQ(working.m_strInterfaceLanguage, u"/own/typed.txt");
    EXPECT_EQ(working.m_strWinShortcut, u"Win + S");
    // Cut to 64 bits, 18446744073709551616 would be 0. A cache size other than 0 therefore shows
    // that the number was not wrapped.
    EXPECT_NE(working.GetMemoryCache(), 0u);
}

TEST_F(ToolsOptionsTest, AColumnCheckTogglesTheWorkingCopysVisibleFlag)
{
    auto dialog = Make(false);
    // Refers into the dialog's working copy, so the checks after the run see the toggled flag
    // without fetching the map again.
    ColumnMap& columns = dialog->GetWorkingOptions().m_mapColumns;
    ASSERT_FALSE(columns.empty());
    // The first id in this map is expected to belong to the first row of the grid. The comparison
    // of the titles at the end confirms that both mean the same column.
    const int32_t firstId = dialog->GetWorkingOptions().m_mapColId2StrId.begin()->second;
    // Read before the dialog runs, because columns shows the new state afterwards.
    const uint32_t before = columns[firstId].m_bVisible;
    WString title;
    RunDialog(*dialog,
              [&]
              {
                  CPropertyGridEx* grid = dialog->GetColumnsGrid();
                  ASSERT_NE(grid, nullptr);
                  ASSERT_EQ(grid->GetCategories().size(), 1u);
                  const auto& items = grid->GetCategories()[0]->GetChilds();
                  // The grid has one row for each column of the working copy, hidden columns
                  // included; the check for size also makes sure that items[0] exists.
                  ASSERT_EQ(items.size(), columns.size());
                  CPropertyGridItem* first = items[0].get();
                  // Copied while the dialog is up; the item belongs to the grid and is not touched
                  // after the run.
                  title = first->GetCaption();
                  Click(dialog->GetPageTree(), dialog->GetPageTree()->topLevelItem(2));
                  grid->SelectItem(first);
                  // Space acts on the selected row, so the row has to be selected first.
                  QTest::keyClick(grid->GetView(), Qt::Key_Space);
                  QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
              });
    EXPECT_FALSE(title.empty());
    EXPECT_EQ(columns[firstId].m_strTitle, title);
    // A shown column must now be hidden and a hidden one shown, so the test does not depend on the
    // default state of the first column.
    EXPECT_EQ(columns[firstId].m_bVisible, before ? 0u : 1u);
}
} // namespace

namespace
{
TEST_F(ToolsOptionsTest, FilterViewListsThePluginRegistryReadOnly)
{
    TextFilterImplementations* registry = GetTextFilterImplementations();
    ASSERT_NE(registry, nullptr);
    // The registry is shared by the process, so a full copy is kept and put back at the end. An
    // ASSERT that fails inside the function passed to RunDialog leaves only that function, so the
    // copy is still restored.
    const TextFilterImplementations saved = *registry;
    // One extension whose handler is known, one with an empty handler id, and one whose id has no
    // entry in m_mapHandlers.
    registry->m_mapExtensions = {{u"odt", u"{11111111-2222-3333-4444-555555555555}"},
                                 {u"xyz", u""},
                                 {u"abc", u"{99999999-0000-0000-0000-000000000000}"}};
    registry->m_mapHandlers = {
        {u"{11111111-2222-3333-4444-555555555555}", {u"Odt Plugin", u"/opt/odt.so"}}};
    // Made only after the registry has been filled, so that the filter page finds the three
    // entries.
    auto dialog = Make(false);
    RunDialog(*dialog,
              [&]
              {
                  CPropertyGridEx* grid = dialog->GetFilterViewGrid();
                  ASSERT_NE(grid, nullptr);
                  ASSERT_NE(grid->FindItem(u"None"), nullptr);
                  EXPECT_FALSE(grid->IsHelpVisible());
                  struct Case
                  {
                      const char16_t* extension;
                      const char16_t* shown;
                  } cases[] = {{u"odt", u"Odt Plugin *"},
                               {u"xyz", u""},
                               {u"abc", u"{99999999-0000-0000-0000-000000000000} *"}};
                  // A known handler is shown by its name and an unknown one by its bare id, both
                  // followed by " *". An empty id leaves the value empty, without the star.
                  for (const Case& c : cases)
                  {
                      CPropertyGridItem* item = grid->FindItem(c.extension);
                      ASSERT_NE(item, nullptr);
                      EXPECT_EQ(item->GetValue(), c.shown);
                      EXPECT_TRUE(item->GetReadOnly());
                  }
              });
    *registry = saved;
}
} // namespace
