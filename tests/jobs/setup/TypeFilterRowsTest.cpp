// The per-extension filter rows and the grid's filter commands over a real
// extension table: the null and bytes filters with their common
// extensions, the HTML filter on "htm" and "html", and the archive factory
// on "zip".
#include "jobs/setup/TypeFilterRows.h"

#include "jobs/model/ExtensionsCategoriesManager.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/model/ResourceEnum7zFactory.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class TypeRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const WChar* ext : {u"htm", u"html"})
            m_extensions.m_mapExtensions[ext].filters.insert(&m_html);
        m_extensions.m_mapExtensions[u"zip"].enumFactories.insert(GetResourceEnum7zFactory());
        m_filters.AddFilter(GetFilterNone());
        m_filters.AddFilter(GetFilterBits());
        m_filters.AddFilter(&m_html);
        m_filters.RegisterExtension(u"*", GetFilterBits());
        m_filters.RegisterExtension(u"pdf", &m_html);
    }

    const TypeFilterRow* Row(const std::vector<TypeFilterRow>& rows, const WString& extension)
    {
        for (const TypeFilterRow& row : rows)
            if (row.extension == extension)
                return &row;
        return nullptr;
    }

    FilterHtml m_html{true};
    ExtensionsManager m_extensions;
    ExtensionsCategoriesManager m_categories;
    FiltersManager m_filters;
};

TEST_F(TypeRowsTest, ClassificatorParamsConfDlgRowsFollowTheMapAndTheCategories)
{
    ASSERT_TRUE(m_extensions.m_mapExtensions.count(u"pdf"));
    ASSERT_TRUE(m_extensions.m_mapExtensions.count(u"txt"));
    ExtFilterMap map{{u"html", u"Html Filter"}, {u"txt", u"Bytes Filter"}, {u"pdf", u"Bytes Filter"},
                     {u"zip", u"<none>"}, {u"nosuchext", u"whatever"}};
    std::vector<TypeFilterRow> rows =
        BuildTypeFilterRows(m_extensions, m_categories, m_filters, map);
    // Only extensions with an entry of their own; in key order.
    std::vector<WString> names;
    for (const TypeFilterRow& row : rows)
        names.push_back(row.extension);
    EXPECT_EQ(names, (std::vector<WString>{u"html", u"pdf", u"txt", u"zip"}));
    EXPECT_EQ(Row(rows, u"html")->category, u"Text");
    EXPECT_EQ(Row(rows, u"zip")->category, u"Archive");
    EXPECT_EQ(Row(rows, u"html")->pValue, &map[u"html"]);
    // The extension's filters, then its factories.
    auto sorted = [](std::vector<WString> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(Row(rows, u"html")->choices),
              (std::vector<WString>{u"<none>", u"Bytes Filter", u"Html Filter"}));
    const std::vector<WString>& zip = Row(rows, u"zip")->choices;
    ASSERT_EQ(zip.size(), 3u);
    EXPECT_EQ(zip.back(), u"7z Archive Filter");
    EXPECT_EQ(map[u"nosuchext"], u"whatever");

    // With an entry under the empty key every extension has a row, and the
    // rows without an entry of their own share it.
    ExtFilterMap shared{{u"", u"<none>"}, {u"html", u"Html Filter"}};
    rows = BuildTypeFilterRows(m_extensions, m_categories, m_filters, shared);
    EXPECT_EQ(rows.size(), m_extensions.m_mapExtensions.size());
    EXPECT_EQ(Row(rows, u"txt")->pValue, &shared[u""]);
    EXPECT_EQ(Row(rows, u"html")->pValue, &shared[u"html"]);
    EXPECT_EQ(shared.size(), 2u);

    // No category of its own and no "*" category, or a category that is no
    // heading: no row.
    m_categories.m_mapCategories.erase(u"*");
    m_categories.m_mapCategories[u"zip"] = u"Nowhere";
    m_extensions.m_mapExtensions[u"qqq"];
    ExtFilterMap some{{u"zip", u"<none>"}, {u"qqq", u"<none>"}, {u"html", u"Html Filter"}};
    rows = BuildTypeFilterRows(m_extensions, m_categories, m_filters, some);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].extension, u"html");
}

TEST_F(TypeRowsTest, ClassificatorParamsConfDlgRowsShowANameTheRowOffers)
{
    struct Case
    {
        const char16_t* extension;
        const char16_t* stored;
        const char16_t* shown;
    };
    const Case cases[] = {
        {u"html", u"Html Filter", u"Html Filter"},
        // A name no filter of "pdf" has: the filter the manager serves.
        {u"pdf", u"No Such Filter", u"Html Filter"},
        // The archive factory a user chose stays chosen.
        {u"zip", u"7z Archive Filter", u"7z Archive Filter"},
        // Unknown for "txt": the manager's default, the bytes filter.
        {u"txt", u"Gone Filter", u"Bytes Filter"},
        {u"txt", u"<none>", u"<none>"},
    };
    for (const Case& c : cases)
    {
        ExtFilterMap map{{c.extension, c.stored}};
        BuildTypeFilterRows(m_extensions, m_categories, m_filters, map);
        EXPECT_EQ(map[c.extension], c.shown) << WideToUtf8(c.extension);
    }
    // A manager that serves nothing: "<none>".
    FiltersManager empty;
    ExtFilterMap map{{u"txt", u"Gone Filter"}};
    BuildTypeFilterRows(m_extensions, m_categories, empty, map);
    EXPECT_EQ(map[u"txt"], u"<none>");
}

TEST_F(TypeRowsTest, ClassificatorParamsConfDlgRowsOverAHugeMap)
{
    ExtFilterMap map;
    for (int i = 0; i < 10000; ++i)
        map[u"x" + Utf8ToWide(std::to_string(i))] = u"Unknown " + Utf8ToWide(std::to_string(i));
    map[u"html"] = u"Unknown";
    const std::vector<TypeFilterRow> rows =
        BuildTypeFilterRows(m_extensions, m_categories, m_filters, map);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(map[u"html"], u"Bytes Filter");
    EXPECT_EQ(map[u"x9999"], u"Unknown 9999");
    EXPECT_EQ(map.size(), 10001u);
}

// The index dialog's rows: extensions without an entry share "*", and a
// name the extension does not offer shows "<none>", whatever the manager
// serves.
TEST_F(TypeRowsTest, IndexParamsConfDlgRowsShareTheStarEntryAndFallBackToNone)
{
    TypeFilterRowRules index;
    index.sharedKey = u"*";
    index.servedFilterFallback = false;
    struct Case
    {
        const char16_t* extension;
        const char16_t* stored;
        const char16_t* shown;
    };
    const Case cases[] = {
        // The factory of that name claims the extension.
        {u"zip", u"7z Archive Filter", u"7z Archive Filter"},
        // A filter of that name claims it.
        {u"html", u"Html Filter", u"Html Filter"},
        {u"txt", u"Bytes Filter", u"Bytes Filter"},
        // No such name: "<none>", not the filter the manager serves ("pdf"
        // is served by the HTML filter here).
        {u"pdf", u"No Such Filter", u"<none>"},
        // A filter that exists but does not claim the extension.
        {u"txt", u"Html Filter", u"<none>"},
        {u"zip", u"Html Filter", u"<none>"},
    };
    for (const Case& c : cases)
    {
        ExtFilterMap map{{c.extension, c.stored}};
        const std::vector<TypeFilterRow> rows =
            BuildTypeFilterRows(m_extensions, m_categories, m_filters, map, index);
        const TypeFilterRow* row = Row(rows, c.extension);
        ASSERT_NE(row, nullptr) << WideToUtf8(c.extension);
        EXPECT_FALSE(row->shared);
        EXPECT_EQ(row->value, c.shown) << WideToUtf8(c.extension) << " " << WideToUtf8(c.stored);
        // An entry of the extension's own shows and holds the same name.
        EXPECT_EQ(map[c.extension], c.shown) << WideToUtf8(c.extension);
    }

    // Without entries of their own every extension edits "*", the entry of
    // the "*" row itself; the empty key is nobody's here.
    ExtFilterMap shared{{u"*", u"Bytes Filter"}, {u"", u"<none>"}, {u"zip", u"<none>"}};
    const std::vector<TypeFilterRow> rows =
        BuildTypeFilterRows(m_extensions, m_categories, m_filters, shared, index);
    EXPECT_EQ(rows.size(), m_extensions.m_mapExtensions.size());
    for (const TypeFilterRow& row : rows)
    {
        const bool own = row.extension == u"zip" || row.extension == u"*";
        EXPECT_EQ(row.shared, !own) << WideToUtf8(row.extension);
        EXPECT_EQ(row.pValue, &shared[own ? row.extension : u"*"]) << WideToUtf8(row.extension);
    }
    EXPECT_EQ(Row(rows, u"*")->value, u"Bytes Filter");
    EXPECT_EQ(Row(rows, u"txt")->value, u"Bytes Filter");
    EXPECT_EQ(shared.size(), 3u);

    // A shared entry is left as stored when its rows show another name: with
    // no "*" row to claim it, "Html Filter" stays, while "txt" shows
    // "<none>".
    m_extensions.m_mapExtensions.erase(u"*");
    ExtFilterMap stale{{u"*", u"Html Filter"}};
    const std::vector<TypeFilterRow> staleRows =
        BuildTypeFilterRows(m_extensions, m_categories, m_filters, stale, index);
    EXPECT_EQ(Row(staleRows, u"html")->value, u"Html Filter");
    EXPECT_EQ(Row(staleRows, u"txt")->value, u"<none>");
    EXPECT_EQ(stale[u"*"], u"Html Filter");

    // The classificator's rules leave a shared entry as stored too.
    ExtFilterMap classificator{{u"", u"Gone Filter"}};
    const std::vector<TypeFilterRow> classRows =
        BuildTypeFilterRows(m_extensions, m_categories, m_filters, classificator);
    EXPECT_EQ(Row(classRows, u"pdf")->value, u"Html Filter");
    EXPECT_EQ(classificator[u""], u"Gone Filter");
}

TEST_F(TypeRowsTest, ToolsOptionsRowsKeepANameNoHandlerHas)
{
    // The options' grid: a name of a plug-in that did not load this run
    // shows as stored and is not rewritten; known names resolve as the
    // index's rows do.
    TypeFilterRowRules options;
    options.sharedKey = u"*";
    options.servedFilterFallback = false;
    options.keepUnmatchedName = true;
    ExtFilterMap map{{u"pdf", u"Plugin Pdf Filter"},
                     {u"html", u"Html Filter"},
                     {u"zip", u""},
                     {u"*", u"Gone Filter"}};
    const ExtFilterMap before = map;
    const std::vector<TypeFilterRow> rows =
        BuildTypeFilterRows(m_extensions, m_categories, m_filters, map, options);
    EXPECT_EQ(Row(rows, u"pdf")->value, u"Plugin Pdf Filter");
    EXPECT_EQ(Row(rows, u"html")->value, u"Html Filter");
    EXPECT_EQ(Row(rows, u"txt")->value, u"Gone Filter");
    EXPECT_TRUE(Row(rows, u"txt")->shared);
    // An empty name is no mapping at all: it shows, and becomes, "<none>".
    EXPECT_EQ(Row(rows, u"zip")->value, u"<none>");
    ExtFilterMap expected = before;
    expected[u"zip"] = u"<none>";
    EXPECT_EQ(map, expected);

    // 10,000 entries of unknown names: every one kept as it was.
    ExtFilterMap huge;
    for (int i = 0; i < 10000; ++i)
        huge[u"e" + Utf8ToWide(std::to_string(i))] = u"Unknown " + Utf8ToWide(std::to_string(i));
    huge[u"html"] = u"Unknown html";
    const ExtFilterMap hugeBefore = huge;
    BuildTypeFilterRows(m_extensions, m_categories, m_filters, huge, options);
    EXPECT_EQ(huge, hugeBefore);
}

TEST_F(TypeRowsTest, PropertyGridExCommandsNameAFilterPerRow)
{
    struct Case
    {
        UINT command;
        const char16_t* caption;
        const char16_t* value;
    };
    const Case cases[] = {
        {ID_FILTER_NONE_FOR_ALL, u"html", u"<none>"},
        {ID_FILTER_NONE_FOR_ALL, u"Text", u"<none>"},
        {ID_FILTER_BYTES_FOR_ALL, u"zip", u"Bytes Filter"},
        {ID_FILTER_FIRST_FOR_ALL, u"html", u"Html Filter"},
        {ID_FILTER_FIRST_FOR_ALL, u"HTM", u"Html Filter"},
        // Only the null and bytes filters: the bytes filter.
        {ID_FILTER_FIRST_FOR_ALL, u"txt", u"Bytes Filter"},
        // A category heading reads as an unknown extension.
        {ID_FILTER_FIRST_FOR_ALL, u"Text", u"Bytes Filter"},
        {ID_FILTER_FIRST_FOR_ALL, u"zip", u"Bytes Filter"},
        {ID_EDIT_HOT_PATHS, u"html", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterNameForCommand(c.command, c.caption, m_extensions), c.value)
            << c.command << " " << WideToUtf8(c.caption);
}
} // namespace
