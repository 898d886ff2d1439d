/*
 * Tests the interface's translation, the two menus filled at run time and the choice of language.
 * Texts are looked up in the shared CAppStringTable, either loaded from a file or left at its
 * defaults, and a lookup that finds no text records the present one under its key. Menu keys are
 * built from positions in the tree, so the order of the items matters. The fill functions work on
 * a tree from BuildMainMenu and find their popups by position.
 */
#include "mainframe/commands/InterfaceTranslation.h"

#include "app/core/AppStringTable.h"
#include "base/LogManager.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace
{
// A translation file as translators save it: UTF-16 with a byte-order mark.
void WriteTranslation(const std::string& path, const WString& text)
{
    std::ofstream out(path, std::ios::binary);
    // The mark FF FE announces little-endian order, so the low byte of each character is written
    // first below.
    out.put(char(0xFF));
    out.put(char(0xFE));
    for (WChar c : text)
    {
        out.put(char(c & 0xFF));
        out.put(char(c >> 8));
    }
}

// Gives the items below entry i. Nested calls walk down the tree, and at() throws on a missing
// position, which fails the test instead of reading past the end.
const MenuTree& Popup(const MenuTree& menu, size_t i)
{
    return menu.at(i).items;
}

// The string table is one shared instance. It is reset before a test, so that earlier texts cannot
// leak in, and after it, so that none are left behind.
class InterfaceTranslationTest : public ::testing::Test
{
protected:
    void SetUp() override { CAppStringTable::GetInstance().ResetToDefaults(); }
    void TearDown() override { CAppStringTable::GetInstance().ResetToDefaults(); }
    TempTree m_tree;
};
} // namespace

TEST_F(InterfaceTranslationTest, MenuKeysCountSeparatorsAndTranslateNestedPopups)
{
    const std::string file = m_tree.Path("de.lng");
    // The numbers in a key are zero-based positions from the menu bar downwards: MENU_0_0_1 is the
    // second item of the first popup inside the first menu.
    WriteTranslation(file, u"LOCALE_LANG=7\r\nMENU_0=&Datei\r\nMENU_0_4=Speichern\r\n"
                           u"MENU_0_0_1=Or&dner\r\nMENU_1_0=R\u00fcckg\u00e4ngig\r\n");
    ASSERT_TRUE(CAppStringTable::GetInstance().LoadFromFile(Utf8ToWide(file)));

    MenuTree menu = BuildMainMenu();
    // Kept from before the translation, because the file has no MENU_0_5.
    const WString before = Popup(menu, 0).at(5).text;
    TranslateMenu(menu, u"MENU");
    EXPECT_EQ(menu[0].text, u"&Datei");
    // Position 3 is a separator; position 4 still gets its own key.
    EXPECT_EQ(Popup(menu, 0).at(3).kind, MenuItem::Separator);
    EXPECT_EQ(Popup(menu, 0).at(4).text, u"Speichern");
    // Only the text is replaced; the command id has to stay for the item to work.
    EXPECT_EQ(Popup(menu, 0).at(4).nID, 57603u);
    EXPECT_EQ(Popup(Popup(menu, 0), 0).at(1).text, u"Or&dner");
    EXPECT_EQ(Popup(menu, 1).at(0).text, u"R\u00fcckg\u00e4ngig");
    // A key the file lacks keeps the text and is recorded under its key.
    EXPECT_EQ(Popup(menu, 0).at(5).text, before);
    EXPECT_EQ(CAppStringTable::GetInstance().GetStoredString(u"MENU_0_5"), before);
}

TEST_F(InterfaceTranslationTest, WithoutAFileNothingChangesButEveryKeyIsRecorded)
{
    MenuTree menu = BuildMainMenu();
    const MenuTree original = menu;
    RegisterInterfaceStringKeys();
    TranslateMenu(menu, u"MENU");
    // The titles returned are ignored here; what counts is what the lookups leave in the string
    // table.
    for (const InterfaceTitle& title : GetBarTitles())
        GetBarTitle(title.nBarOrPaneId);
    for (const InterfaceTitle& title : GetPaneTitles())
        GetPaneTitle(title.nBarOrPaneId);
    ASSERT_EQ(menu.size(), original.size());
    for (size_t i = 0; i < menu.size(); ++i)
        EXPECT_EQ(menu[i].text, original[i].text);

    const std::string saved = m_tree.Path("all.lng");
    ASSERT_TRUE(CAppStringTable::GetInstance().SaveToFile(Utf8ToWide(saved)));
    // Read after a successful save. The checks look at the table in memory, not at the saved file.
    const auto texts = CAppStringTable::GetInstance().GetTexts();
    for (const InterfaceStringKey& key : GetInterfaceStringKeys())
        EXPECT_TRUE(texts.count(key.key)) << WideToUtf8(key.key);
    for (const WChar* key : {u"MENU_0", u"MENU_1_0", u"MENU_2_12", u"IDS_QUICK_LAUNCH",
                             u"IDS_FUNCTION_KEYS", u"ID_WINDOWS_OUTPUT", u"ID_WINDOWS_CONSOLE"})
        EXPECT_TRUE(texts.count(key)) << WideToUtf8(key);
    EXPECT_EQ(GetInterfaceStringKeys().size(), 158u);
    EXPECT_EQ(GetBarTitle(328), u"Quick Launch");
    // An id that belongs to no bar gives an empty title.
    EXPECT_EQ(GetBarTitle(999), u"");
}

TEST_F(InterfaceTranslationTest, LanguageMenuHoldsTheTwoLanguagesAndAtMostTheIdBlock)
{
    struct Case
    {
        size_t files;
        size_t items;
    };
    // The file ids 35000 to 35050 leave room for 51 files, so with the two built-in languages the
    // menu stops at 2 + 51 = 53 items, for 60 files as for 10000.
    for (const Case c : {Case{0, 2}, Case{1, 3}, Case{60, 53}, Case{10000, 53}})
    {
        std::vector<WString> files;
        for (size_t i = 0; i < c.files; ++i)
            files.push_back(u"/tmp/lang" + Utf8ToWide(std::to_string(i)) + u".lng");
        MenuTree menu = BuildMainMenu();
        ASSERT_TRUE(FillLanguageMenu(menu, files));
        // Popup 2 is View and its item 12 is Language, a position that MenuResourceTest.cpp pins
        // down as well.
        const MenuTree& language = Popup(Popup(menu, 2), 12);
        ASSERT_EQ(language.size(), c.items) << c.files;
        EXPECT_EQ(language[0].nID, 32826u);
        EXPECT_EQ(language[0].text, u"Russian *");
        EXPECT_EQ(language[1].nID, 32827u);
        if (c.files)
        {
            EXPECT_EQ(language[2].nID, 35000u);
            EXPECT_EQ(language[2].text, files[0]);
            EXPECT_LE(language.back().nID, 35050u);
        }
    }
}

TEST_F(InterfaceTranslationTest, StartExternalKeepsItsLastTwoItemsThroughRebuilds)
{
    MenuTree menu = BuildMainMenu();
    const std::vector<LaunchEntry> entries = {{33241, u"Editor", u"/usr/bin/kate", -1},
                                              {35053, u"Run & see", u"/bin/sh", 2}};
    // Several rounds show that a refill replaces the earlier entries. If it added to them, the
    // popup would grow by two items a round instead of staying at 2 + 2 = 4.
    for (int round = 0; round < 5; ++round)
        ASSERT_TRUE(FillExternalProgramsMenu(menu, entries));
    const MenuTree& external = Popup(Popup(menu, 3), 2);
    ASSERT_EQ(external.size(), 4u);
    EXPECT_EQ(external[0].nID, 33241u);
    EXPECT_EQ(external[1].nID, 35053u);
    EXPECT_EQ(external[2].kind, MenuItem::Separator);
    EXPECT_EQ(external[3].nID, 33631u);
    ASSERT_TRUE(FillExternalProgramsMenu(menu, {}));
    // With no programs, only the separator and the item for adding one remain.
    EXPECT_EQ(Popup(Popup(menu, 3), 2).size(), 2u);

    // The menu texts come from the string table, the bar's are fixed.
    const auto candidates = MakeMenuLaunchCandidates(u"a", u"b", u"c", {});
    EXPECT_EQ(candidates[2].text, u"Comparator");
    EXPECT_EQ(candidates[2].nID, 33242u);
}

TEST_F(InterfaceTranslationTest, AMissingPopupIsReportedAndLeftAlone)
{
    // Keeps the log lines in memory, so the test can check that a failed fill is reported and not
    // just refused.
    struct Recorder : ILogPublisher
    {
        void Publish(const WString& line, int) override { lines.push_back(line); }
        std::vector<WString> lines;
    } log;
    // The log manager is given a pointer to a local object, so the recorder has to be removed
    // before the test ends.
    LogManager::GetInstance().AddPublisher(u"Test", &log);
    MenuTree menu = {MenuPopup(u"&File", {})};
    EXPECT_FALSE(FillLanguageMenu(menu, {u"x"}));
    EXPECT_FALSE(FillExternalProgramsMenu(menu, {}));
    LogManager::GetInstance().RemovePublisher(u"Test");
    // One line for each of the two failed fills. The menu has a single popup, so neither the
    // language position nor the external-programs position exists.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find(u"pMenu"), WString::npos);
    EXPECT_NE(log.lines[0].find(u"MainFrm"), WString::npos);
    EXPECT_EQ(menu.size(), 1u);
}

TEST_F(InterfaceTranslationTest, LanguageChoiceFollowsTheSetting)
{
    EXPECT_TRUE(IsInterfaceRussian(u"russian *"));
    // Case is ignored for Cyrillic letters too, and both the English and the Russian name of a
    // language are accepted.
    EXPECT_TRUE(IsInterfaceRussian(u"РУССКИЙ *"));
    EXPECT_TRUE(IsInterfaceEnglish(u"English *"));
    EXPECT_TRUE(IsInterfaceEnglish(u"английский *"));
    // The star is part of the name: without it the text is not taken for the built-in language.
    EXPECT_FALSE(IsInterfaceEnglish(u"English"));
    struct Case
    {
        WString setting;
        bool reload, isFile;
        InterfaceLanguageKind kind;
        uint32_t langId;
    };
    // A file that is gone leads to English on a reload, but otherwise leaves the language
    // unchanged. An empty setting on a reload gives English too. A language file has no id of its
    // own, hence 0.
    const Case cases[] = {
        {u"/x/de.lng", true, true, InterfaceLanguageKind::File, 0},
        {u"/x/deleted.lng", true, false, InterfaceLanguageKind::English, 1033},
        {u"/x/deleted.lng", false, false, InterfaceLanguageKind::Unchanged, 0},
        {u"Russian *", false, false, InterfaceLanguageKind::Russian, 1049},
        {u"English *", false, false, InterfaceLanguageKind::English, 1033},
        {u"", true, false, InterfaceLanguageKind::English, 1033},
    };
    for (const Case& c : cases)
    {
        const InterfaceLanguageChoice choice = ChooseInterfaceLanguage(c.setting, c.reload, c.isFile);
        EXPECT_EQ(choice.kind, c.kind) << WideToUtf8(c.setting);
        EXPECT_EQ(choice.nLangId, c.langId) << WideToUtf8(c.setting);
    }
    EXPECT_EQ(ChooseInterfaceLanguage(u"Russian *", true, false).localeName, u"Russian");
    // The sublanguage goes above the lower ten bits: 1 * 1024 + 0x19 = 0x0419, which is 1049, the
    // Russian id expected above.
    EXPECT_EQ(MakeLangId(0x19, 1), 0x0419u);
}
