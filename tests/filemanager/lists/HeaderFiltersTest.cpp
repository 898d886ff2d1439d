/*
 * Checks the logic behind a list's column headers without opening a window: filter texts kept per
 * column, width limits and Tab order, extension lists for menu commands, and the column menu. The
 * filter tests run one CHeaderFilters through a sequence in which each result depends on the calls
 * before it. The remaining tests compare results computed from the arguments alone.
 */
#include "filemanager/lists/HeaderFilters.h"

#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int32_t kExt = CHeaderFilters::kExtensionColumnId;
constexpr int32_t kName = 304;

TEST(HeaderFilters, OnlyRealChangesAreAnnounced)
{
    CHeaderFilters filters;
    struct Step
    {
        int32_t column;
        const char16_t* text;
        bool changed;
        size_t entries;
    };
    // All steps share one object, so their order matters. An empty text removes the column's entry
    // instead of storing an empty one, which is why the count falls from 2 to 1.
    const Step steps[] = {
        {kExt, u"", false, 0},   // nothing typed, nothing there
        {kExt, u"t", true, 1},   // typed
        {kExt, u"tx", true, 1},  // typed on
        {kExt, u"tx", false, 1}, // the same text again (a mouse move)
        {kName, u"a*", true, 2}, // another column
        {kExt, u"", true, 1},    // deleted: the entry goes
        {kExt, u"", false, 1},   // deleted again: nothing
        {kName, u"A*", true, 1}, // case counts
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(WideToUtf8(s.text));
        EXPECT_EQ(filters.ApplyFilterText(s.column, s.text), s.changed);
        EXPECT_EQ(filters.GetFilters().size(), s.entries);
    }
    EXPECT_EQ(filters.GetFilterText(kExt), u"");
    EXPECT_EQ(filters.GetFilterText(kName), u"A*");
    // Starts with a foreign entry to show that CopyFilters replaces the target map and does not
    // merge into it.
    FilterMap copy{{1, u"stale"}};
    filters.CopyFilters(copy);
    EXPECT_EQ(copy, (FilterMap{{kName, u"A*"}}));

    // The first call has one entry to clear and the second has none. With true as argument, the
    // call reports a change even when nothing was there.
    EXPECT_TRUE(filters.ClearAllFilters(false));
    EXPECT_FALSE(filters.ClearAllFilters(false));
    EXPECT_TRUE(filters.ClearAllFilters(true));
}

TEST(HeaderFilters, LongFilterTextIsKept)
{
    CHeaderFilters filters;
    const WString text(1 << 20, u'x');
    EXPECT_TRUE(filters.ApplyFilterText(kName, text));
    // A text cut short when stored would differ from the same text applied again, and this would
    // report a change.
    EXPECT_FALSE(filters.ApplyFilterText(kName, text));
    EXPECT_EQ(filters.GetFilterText(kName).size(), size_t{1} << 20);
}

TEST(HeaderFilters, WidthClampAndTabWrap)
{
    struct Width
    {
        int32_t in, out;
    };
    for (const Width& w : {Width{10, 30}, Width{-5, 30}, Width{30, 30}, Width{150, 150},
                           Width{2000, 2000}, Width{3000, 2000}})
        EXPECT_EQ(CHeaderFilters::ClampColumnWidth(w.in), w.out) << w.in;

    // The arguments are the current item, the item count and whether to go backwards. Both ends
    // wrap, a single item leads to itself, and no items give -1.
    EXPECT_EQ(CHeaderFilters::NextFilterItem(0, 4, true), 3);
    EXPECT_EQ(CHeaderFilters::NextFilterItem(3, 4, false), 0);
    EXPECT_EQ(CHeaderFilters::NextFilterItem(1, 4, false), 2);
    EXPECT_EQ(CHeaderFilters::NextFilterItem(1, 4, true), 0);
    EXPECT_EQ(CHeaderFilters::NextFilterItem(0, 1, true), 0);
    EXPECT_EQ(CHeaderFilters::NextFilterItem(0, 0, false), -1);
}

TEST(HeaderFilters, MenuExtensionLists)
{
    EXPECT_EQ(FilterMenuExtensions(33752), u"bmp;cda;emf;gif;jfif;jpe;jpeg;jpg;pic;png;psd");
    const WString video = FilterMenuExtensions(33753);
    // Fourteen characters end inside the fourth extension, so the cut "3g" is intended.
    EXPECT_EQ(video.substr(0, 14), u"3g2;3ga;3gp;3g");
    EXPECT_EQ(video.substr(video.size() - 10), u"wmz;wpl;wv");
    // The semicolons on both sides make sure mkv is a whole entry and not part of another.
    EXPECT_NE(video.find(u";mkv;"), WString::npos);
    EXPECT_EQ(FilterMenuExtensions(33754).substr(0, 8), u"adt;adts");
    EXPECT_EQ(FilterMenuExtensions(33507), u"");
}

ColumnInfo Column(int32_t id, int32_t command, int32_t defaultPosition, const char16_t* title)
{
    ColumnInfo info;
    info.m_nId = id;
    info.m_nCommand = command;
    info.m_nDefaultPosition = defaultPosition;
    // Reverses the order of the defaults, so a menu built from this field would come out
    // backwards.
    info.m_nPosition = 99 - defaultPosition; // moved by the user: not read
    info.m_strTitle = title;
    return info;
}

TEST(HeaderFilters, ColumnMenuKeepsTheCatalogueOrder)
{
    ColumnMap columns;
    columns[304] = Column(304, 32814, 0, u"Name");
    columns[157] = Column(157, 32816, 2, u"Ext");
    columns[163] = Column(163, 32900, 1, u"Size & Date");
    columns[158] = Column(158, 32817, 1, u"second at 1"); // position taken
    columns[500] = Column(500, 32999, 100, u"out of range");
    // Five columns give three entries: 163 loses position 1 to 158, and position 100 is out of
    // range. The listed ids 304 and 157 are the checked ones.
    const auto menu = BuildColumnMenu(columns, {304, 157}, false);
    ASSERT_EQ(menu.size(), 3u);
    // Position 1 goes to the first descriptor there, by id.
    EXPECT_EQ(menu[0].strText, u"Name");
    EXPECT_EQ(menu[1].strText, u"second at 1");
    EXPECT_EQ(menu[1].nCommand, 32817u);
    EXPECT_EQ(menu[2].strText, u"Ext");
    EXPECT_TRUE(menu[0].bChecked);
    EXPECT_FALSE(menu[1].bChecked);
    EXPECT_TRUE(menu[2].bChecked);

    columns.erase(158);
    const auto withAdd = BuildColumnMenu(columns, {}, true);
    ASSERT_EQ(withAdd.size(), 5u);
    // With 158 gone, 163 takes position 1. Its ampersand is doubled because a single one in a menu
    // text marks the shortcut letter.
    EXPECT_EQ(withAdd[1].strText, u"Size && Date");
    EXPECT_TRUE(withAdd[3].bSeparator);
    EXPECT_EQ(withAdd[4].strText, u"Add Column");
    EXPECT_EQ(withAdd[4].nCommand, 33666u);
}
} // namespace
