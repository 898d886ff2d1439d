// The mask dialog's rules over real settings: the named filters the combo
// offers and keeps, the toolbar's enables, and the preset a mask field
// gives the dialog.
#include "jobs/setup/DefineMaskRules.h"

#include "app/core/ProgramOptions.h"
#include "platform/Ids.h"
#include "tests/jobs/setup/SetupTestData.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Handed to the rules as the text of the combo's last item. A stored filter may bear the same
// name, so the text alone can't identify the clear item; its place in the list has to.
const WString kClear = u"Clear history...";

// A user's steps in the dialog: choose a combo item by its index, edit the
// mask in the grid, press a toolbar button, or OK with the combo's text.
struct Step
{
    // The kind decides which other field counts: index for Choose, id for Command, text for the
    // rest. The helpers below fill the fields by position, so their order in the struct matters.
    enum Kind
    {
        Choose,
        ChooseStale,
        EditMask,
        Command,
        Ok
    } kind;
    int index = 0;
    WString text;
    UINT id = 0;
};
Step Choose(int index) { return {Step::Choose, index, {}, 0}; }
// An item the combo still shows but no stored filter has any more.
Step ChooseStale(const WString& text) { return {Step::ChooseStale, 0, text, 0}; }
Step EditMask(const WString& mask) { return {Step::EditMask, 0, mask, 0}; }
Step Command(UINT id) { return {Step::Command, 0, {}, id}; }
Step Ok(const WString& name) { return {Step::Ok, 0, name, 0}; }

// Each case starts from fresh settings, whose search filter has no name and the mask "*". That is
// why the clear case, which never presses OK, still expects "=*".
TEST(DefineMaskRules, NamedFiltersAsTheUserChoosesTypesAndConfirms)
{
    struct Case
    {
        const char* what;
        std::vector<CFileFilterInfo> named;
        std::vector<Step> steps;
        std::vector<std::string> stored;
        std::string search; // the search filter afterwards, "name=mask"
    };
    // In the first case "  DOCS " is trimmed, matches "Docs" without regard to case and overwrites
    // that entry in place, so "Pics" stays second. In the fourth, Choose loads "*.doc", the
    // command resets the mask to "*", and OK appends "All=*" without touching "Docs".
    const Case cases[] = {
        {"an existing name in other case is replaced and takes the new case",
         {Named(u"Docs", u"*.doc"), Named(u"Pics", u"*.png")},
         {EditMask(u"*.odt"), Ok(u"  DOCS ")},
         {"DOCS=*.odt", "Pics=*.png"},
         "DOCS=*.odt"},
        {"a loaded filter under a new name is a further entry",
         {Named(u"Docs", u"*.doc")},
         {Choose(0), Ok(u"Docs2")},
         {"Docs=*.doc", "Docs2=*.doc"},
         "Docs2=*.doc"},
        {"choosing an entry drops unsaved changes",
         {Named(u"Docs", u"*.doc")},
         {EditMask(u"*.zzz"), Choose(0), Ok(u"Docs")},
         {"Docs=*.doc"},
         "Docs=*.doc"},
        {"the default filter stored under a new name",
         {Named(u"Docs", u"*.doc")},
         {Choose(0), Command(ID_LOAD_DEFAULT_FILTER), Ok(u"All")},
         {"Docs=*.doc", "All=*"},
         "All=*"},
        {"the clear item removes every entry",
         {Named(u"Docs", u"*.doc"), Named(u"Pics", u"*.png")},
         {Choose(2)},
         {},
         "=*"},
        {"a filter called like the clear item is loaded, not a clear",
         {Named(kClear, u"*.log"), Named(u"Pics", u"*.png")},
         {Choose(0), Ok(u"Logs")},
         {"Clear history...=*.log", "Pics=*.png", "Logs=*.log"},
         "Logs=*.log"},
        {"a name no longer stored changes nothing",
         {Named(u"Docs", u"*.doc")},
         {EditMask(u"*.txt"), ChooseStale(u"Gone"), Ok(u"")},
         {"Docs=*.doc"},
         "=*.txt"},
        {"OK without a name: the search filter, stored under no name",
         {Named(u"Docs", u"*.doc")},
         {EditMask(u"*.md"), Ok(u"   ")},
         {"Docs=*.doc"},
         "=*.md"},
    };
    for (const Case& c : cases)
    {
        CProgramOptions options;
        options.m_vecFilters = c.named;
        CFileFilterInfo edited;
        // The rules work on the caller's own objects: a later change to edited is what OnOK
        // stores, and OnOK writes into options. Both must outlive the rules.
        CDefineMaskRules rules(options, edited, kClear);
        // A copy, like the items a combo shows: it does not follow the settings by itself and is
        // replaced by hand after a clear.
        std::vector<WString> items = rules.GetNameItems();
        for (const Step& step : c.steps)
            switch (step.kind)
            {
            case Step::Choose:
                // Guards the items[step.index] below, so a wrong index in a case ends the test
                // instead of reading past the list.
                ASSERT_LT(size_t(step.index), items.size()) << c.what;
                // The item count goes along with the index because the clear item is the last one:
                // with two filters there are three items, and index 2 clears.
                if (rules.OnNameSelected(step.index, items.size(), items[step.index]) ==
                    CDefineMaskRules::Selection::Cleared)
                    items = {kClear};
                break;
            case Step::ChooseStale:
                // One more than the real count keeps index 0 from being the last place even if
                // only the clear item is left, so the text is looked up as a filter name and not
                // found.
                EXPECT_EQ(rules.OnNameSelected(0, items.size() + 1, step.text),
                          CDefineMaskRules::Selection::Nothing);
                break;
            case Step::EditMask:
                edited.m_strMask = step.text;
                break;
            case Step::Command:
                rules.OnCommand(step.id);
                break;
            case Step::Ok:
                rules.OnOK(step.text);
                break;
            }
        EXPECT_EQ(Stored(options), c.stored) << c.what;
        EXPECT_EQ(NameAndMask(options.m_searchFilter),
                  c.search)
            << c.what;
    }
}

TEST(DefineMaskRules, ComboOffersNamedFiltersThenTheClearItem)
{
    CProgramOptions options;
    CFileFilterInfo edited;
    CDefineMaskRules rules(options, edited, kClear);
    EXPECT_EQ(rules.GetNameItems(), std::vector<WString>{kClear});
    // Filled after the rules were built, which shows that the items are read from the settings on
    // every call. The nameless filter is left out, and "b" before "a" shows the stored order, not
    // a sorted one.
    options.m_vecFilters = {Named(u"b", u"*"), Named(u"", u"*.x"), Named(u"a", u"*")};
    EXPECT_EQ(rules.GetNameItems(), (std::vector<WString>{u"b", u"a", kClear}));
    for (const auto& [text, enabled] : std::vector<std::pair<WString, bool>>{
             {u"", false}, {u" \t ", false}, {u"x", true}, {u"  name  ", true}})
        EXPECT_EQ(CDefineMaskRules::IsOkEnabled(text), enabled) << WideToUtf8(text);
}

TEST(DefineMaskRules, ToolbarEnablesFollowEachCommand)
{
    // Enabled state of the seven buttons, left to right.
    const UINT buttons[] = {ID_LOAD_DEFAULT_FILTER, ID_LOAD_SEARCH_FILTER, ID_LOAD_INDEX_FILTER,
                            ID_LOAD_CLASS_FILTER,   ID_USE_FOR_SEARCH,     ID_USE_FOR_INDEX,
                            ID_USE_FOR_CLASS};
    CProgramOptions options;
    // The three stored filters differ from each other and from the default in one field each:
    // mask, minimum size, flag. A comparison that overlooked one of these fields would show up as
    // a wrong digit.
    options.m_searchFilter.m_strMask = u"*.txt";
    options.GetIndexParams().m_fileFilter.m_nMinSize = 10;
    options.GetClassificatorParams().m_fileFilter.m_flags[CFileFilterInfo::ExcludeHidden] = 1;
    CFileFilterInfo edited;
    CDefineMaskRules rules(options, edited, kClear);
    // One digit per button. A button is off when its command would change nothing, that is, when
    // the edited filter already equals the one it would load or overwrite.
    auto enables = [&]
    {
        std::string bits;
        for (UINT id : buttons)
            bits += rules.IsCommandEnabled(id) ? '1' : '0';
        return bits;
    };
    struct Case
    {
        UINT command; // 0: the grid changes the mask to "*.new"
        const char* enables;
    };
    // The rows run in order on one state, so moving a row changes what the later ones expect.
    // After the default is loaded and used for search, default and search are equal: both of their
    // load buttons and "use for search" go off, which gives "0011011". Loading the search filter
    // later gives the same digits, because it still holds the default.
    const Case cases[] = {
        {0, "1111111"},
        {ID_LOAD_DEFAULT_FILTER, "0111111"},
        {ID_USE_FOR_SEARCH, "0011011"},
        {0, "1111111"},
        {ID_USE_FOR_INDEX, "1101101"},
        {ID_LOAD_CLASS_FILTER, "1110110"},
        {ID_LOAD_SEARCH_FILTER, "0011011"},
        {ID_USE_FOR_CLASS, "0010010"},
        {ID_MASK_IGNORED, "0010010"},
    };
    EXPECT_EQ(enables(), "0111111");
    for (const Case& c : cases)
    {
        if (c.command == 0)
            edited.m_strMask = u"*.new";
        else
            rules.OnCommand(c.command);
        EXPECT_EQ(enables(), c.enables) << c.command;
    }
}

TEST(DefineMaskRules, MaskFieldPresetsTheDialogAndTakesItsName)
{
    CProgramOptions options;
    options.m_searchFilter = Named(u"", u"*.search");
    options.m_vecFilters = {Named(u"Reports", u"*.rep"), Named(u"Pics", u"*.png")};
    struct Case
    {
        const char* field;
        std::string preset; // "name=mask"
    };
    // A ">" that comes first after trimming marks a filter name. A match ignores case and returns
    // the stored spelling; an unknown name is kept with the default mask. Any other text, "a>b"
    // included, gives the search filter.
    const Case cases[] = {
        {">reports", "Reports=*.rep"},
        {"  >PICS  ", "Pics=*.png"},
        {">Missing", "Missing=*"},
        {"*.txt", "=*.search"},
        {"", "=*.search"},
        {"a>b", "=*.search"},
    };
    for (const Case& c : cases)
    {
        const CFileFilterInfo preset = PresetFilterForMaskField(options, Utf8ToWide(c.field));
        EXPECT_EQ(NameAndMask(preset), c.preset)
            << c.field;
    }
    // Only a name goes back into the field, behind its ">". A filter without a name leaves the
    // field empty, and its mask "*.x" is not written there.
    EXPECT_EQ(MaskFieldAfterOK(Named(u"Reports", u"*")), u">Reports");
    EXPECT_EQ(MaskFieldAfterOK(Named(u"", u"*.x")), u"");
}

TEST(DefineMaskRules, ManyAndLongNamesStayWhole)
{
    CProgramOptions options;
    for (int i = 0; i < 10000; ++i)
        options.m_vecFilters.push_back(Named(u"f" + Utf8ToWide(std::to_string(i)), u"*"));
    CFileFilterInfo edited;
    CDefineMaskRules rules(options, edited, kClear);
    // The 10000 filters and the clear item.
    EXPECT_EQ(rules.GetNameItems().size(), 10001u);
    const WString longName(1000, u'n');
    edited.m_strMask = u"*.long";
    rules.OnOK(longName);
    ASSERT_EQ(options.m_vecFilters.size(), 10001u);
    EXPECT_EQ(options.m_vecFilters.back().m_strName, longName);
    // Now there are 10001 filters, so the combo has 10002 items. Index 9999 is "f9999", the last
    // one before the long name, and loading it replaces the mask "*.long".
    EXPECT_EQ(rules.OnNameSelected(9999, 10002, u"f9999"), CDefineMaskRules::Selection::Loaded);
    EXPECT_EQ(edited.m_strMask, u"*");
}
} // namespace
