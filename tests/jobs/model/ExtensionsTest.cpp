/*
 * Checks how a file extension leads to a category, to the filters that serve it and to an archive
 * factory. The early tests compare the built-in categories and what system filter handlers add to
 * them; later ones cover default filter names, lookup of a filter by name, the 7z factory and a
 * folder walk with that factory registered. The handler tables, the null and bytes filters and the
 * factory are reached through global getters, so state is shared between tests. Tests that fill
 * the handler tables therefore use the SystemFilters fixture, which empties them afterwards.
 */
#include "jobs/model/ExtensionsCategoriesManager.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/model/FilterList.h"
#include "jobs/model/ResourceEnum7zFactory.h"
#include "jobs/model/TextFilterImplementations.h"

#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "platform/Utf8.h"
#include "tests/kestrin/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
struct CategoryCase
{
    const char16_t* extension;
    const char16_t* category;
};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a count to
// keep in step. A mismatch is reported with its extension and the loop goes on to the next case.
template <size_t N>
void ExpectCategories(const ExtensionsCategoriesManager& categories, const CategoryCase (&cases)[N])
{
    for (const auto& c : cases)
        EXPECT_EQ(categories.GetCategory(c.extension), c.category) << WideToUtf8(c.extension);
}

// Fills the system's filter-handler tables for one test and empties them after.
class SystemFilters : public ::testing::Test
{
protected:
    // Assigning a fresh object drops both maps at once. GoogleTest runs this even after a failed
    // ASSERT has ended the test body, so no entry reaches the next test's tables.
    void TearDown() override { *GetTextFilterImplementations() = TextFilterImplementations(); }

    // A null name registers the extension but no handler for its class id, while an empty name
    // does register a handler that has no name. The tests need both forms.
    static void Add(const char16_t* extension, const char16_t* classId, const char16_t* name)
    {
        auto& tables = *GetTextFilterImplementations();
        tables.m_mapExtensions[extension] = classId;
        if (name)
            tables.m_mapHandlers[classId] = {name, u"/opt/filters/lib.so"};
    }
};
} // namespace

TEST(ExtensionsCategoriesManager, BuiltInCategories)
{
    ExtensionsCategoriesManager categories;
    const CategoryCase cases[] = {
        // Listed by the archive factory, yet text first.
        {u"doc", u"Text"},
        {u"xls", u"Text"},
        {u"ppt", u"Text"},
        {u"chm", u"Text"},
        // Archives the factory does not list.
        {u"dll", u"Archive"},
        {u"exe", u"Archive"},
        {u"com", u"Archive"},
        // Only the factory lists them.
        {u"xpi", u"Archive"},
        {u"cab", u"Archive"},
        {u"iso", u"Archive"},
        {u"001", u"Archive"},
        {u"mp3", u"Multimedia"},
        {u"bat", u"Text"},
        {u"ini", u"Text"},
        {u"*", u"Other"},
        // Absent: the "*" category. Keys are exact.
        {u"qqq", u"Other"},
        {u"DOC", u"Other"},
    };
    ExpectCategories(categories, cases);
    EXPECT_EQ(categories.m_setCategories,
              (std::set<WString>{u"Archive", u"Multimedia", u"Other", u"Other (simple)", u"Text"}));
    // A std::set iterates in sorted order, so the copy gives each category a place to check:
    // Archive 0, Multimedia 1, Other 2, Other (simple) 3, Text 4.
    const std::vector<WString> order(categories.m_setCategories.begin(),
                                     categories.m_setCategories.end());
    EXPECT_EQ(order[2], u"Other");
    EXPECT_EQ(order[3], u"Other (simple)") << "sorts after \"Other\"";
    EXPECT_EQ(&ExtensionsCategoriesManager::GetInstance(),
              &ExtensionsCategoriesManager::GetInstance());
}

TEST_F(SystemFilters, SystemExtensionsGetTheirHandlersCategory)
{
    Add(u"pdf", u"{PDF}", u"Other Reader");
    // The name contains both "Null Filter" and "PDF IFilter", so it shows which rule is tried
    // first. The key keeps its capital letter and is looked up in the same spelling below.
    Add(u"Xyz", u"{MIXED}", u"The Null Filter with a PDF IFilter");
    // Three ways to end up without a handler name: an empty class id, an id no handler is
    // registered for, and a handler whose name is empty. All three are expected under "Other
    // (simple)".
    Add(u"nohandler", u"", nullptr);
    Add(u"unreg", u"{UNREGISTERED}", nullptr);
    Add(u"noname", u"{EMPTY}", u"");
    Add(u"htmx", u"{HTML}", u"Microsoft HTML Filter");
    Add(u"vsdx", u"{VISIO}", u"Office Open XML Format Excel Filter");
    Add(u"foo", u"{FOO}", u"Foo Decoder");
    ExtensionsCategoriesManager categories;
    // The tables must be filled before this call, since it takes the extensions from them as they
    // are now.
    categories.AddSystemIFilters();
    const CategoryCase cases[] = {
        {u"pdf", u"Text"},  // a built-in extension keeps its category
        {u"Xyz", u"Other"}, // "null filter" wins over "pdf ifilter"
        {u"nohandler", u"Other (simple)"},
        {u"unreg", u"Other (simple)"},
        {u"noname", u"Other (simple)"},
        {u"htmx", u"Text"},
        {u"vsdx", u"Text"},
        {u"foo", u"Other"},
    };
    ExpectCategories(categories, cases);
    // Handlers only sort extensions under the five built-in headings; none of the names above
    // creates a sixth.
    EXPECT_EQ(categories.m_setCategories.size(), 5u);
}

TEST_F(SystemFilters, HandlersAndDefaultFilterNames)
{
    Add(u"zzsystem", u"{ZZ}", u"Zz Filter");
    // Carries the extensions of the handler tables over to the null and bytes filters. The manager
    // below is built after it and finds "zzsystem" under both.
    RegisterIFilterExtensions();
    EXPECT_EQ(GetFilterNone()->GetExtensions().count(u"zzsystem"), 1u);
    EXPECT_EQ(GetFilterBits()->GetExtensions().count(u"zzsystem"), 1u);

    ExtensionsManager manager;
    const std::set<FilterI*> bitsOnly = {GetFilterBits()};
    const std::set<FilterI*> both = {GetFilterNone(), GetFilterBits()};
    struct Case
    {
        const char16_t* extension;
        const std::set<FilterI*>* filters;
    };
    // Unknown and empty extensions get the set of the "*" entry, the bytes filter alone. "PDF"
    // finds the entry of "pdf", so this lookup ignores case, unlike GetCategory, where "DOC" is
    // not found.
    const Case cases[] = {
        {u"", &bitsOnly}, {u"qqq", &bitsOnly},  {u"pdf", &both},
        {u"PDF", &both},  {u"zzsystem", &both},
    };
    for (const auto& c : cases)
    {
        const std::set<FilterI*>* found = manager.FindByExtension(c.extension);
        // Has to be an ASSERT: the pointer is dereferenced on the next line, and null is a
        // possible answer, as the end of this test shows.
        ASSERT_NE(found, nullptr) << WideToUtf8(c.extension);
        EXPECT_EQ(*found, *c.filters) << WideToUtf8(c.extension);
    }

    // Served only by another filter: no default name.
    manager.m_mapExtensions[u"htmlonly"].filters.insert(GetFilterHtml());
    // The entry put in beforehand must be gone after the call, which shows that the map is rebuilt
    // rather than added to.
    std::map<WString, WString> names = {{u"stale", u"x"}};
    manager.FillDefaultFilterNames(names);
    EXPECT_EQ(names.count(u"stale"), 0u);
    EXPECT_EQ(names.count(u"htmlonly"), 0u);
    EXPECT_EQ(names[u"*"], u"Bytes Filter");
    EXPECT_EQ(names[u"zzsystem"], u"<none>");
    // Where both filters serve an extension, the null filter's name is the default; "*" is the
    // exception and gets the bytes filter. A missing extension would fail here too, because
    // operator[] would create an empty name for it.
    for (const WString& extension : GetFilterNone()->GetExtensions())
    {
        if (extension != u"*")
        {
            EXPECT_EQ(names[extension], u"<none>") << WideToUtf8(extension);
        }
    }

    // The fallback is an ordinary map entry. Without it an unknown extension gives null, so a
    // caller can't count on getting a set.
    manager.m_mapExtensions.erase(u"*");
    EXPECT_EQ(manager.FindByExtension(u"qqq"), nullptr);
}

TEST(FilterList, FindByNameIsExactAndInOrder)
{
    // The clone has the same name as the original but another address, so the search has two
    // matches and the result tells which one it took. The null at the front of the list must be
    // skipped, not dereferenced.
    std::unique_ptr<FilterI> second(GetFilterNone()->Clone());
    const std::vector<FilterI*> list = {nullptr, GetFilterBits(), GetFilterNone(), second.get()};
    EXPECT_EQ(FilterList::FindByName(list, u"<none>"), GetFilterNone()) << "the first of two";
    EXPECT_EQ(FilterList::FindByName(list, u"Bytes Filter"), GetFilterBits());
    EXPECT_EQ(FilterList::FindByName(list, u"bytes filter"), nullptr) << "case counts";
    EXPECT_EQ(FilterList::FindByName(list, u""), nullptr);
    const std::set<FilterI*> set = {GetFilterBits()};
    EXPECT_EQ(FilterList::FindByName(set, u"Bytes Filter"), GetFilterBits());
}

TEST(ResourceEnum7zFactory, KeyNameAndExtensions)
{
    ResourceEnum7zFactory* factory = GetResourceEnum7zFactory();
    EXPECT_EQ(GetResourceEnum7zFactory(), factory);
    // One string serves both calls: each getter replaces what the string held, so "7z" does not
    // linger in front of the name.
    WString text;
    factory->GetMask(text);
    EXPECT_EQ(text, u"7z");
    factory->GetName(text);
    EXPECT_EQ(text, u"7z Archive Filter");
    // The set keeps a repeated extension once, so 49 counts distinct ones. A change to the
    // factory's list has to change this number as well.
    EXPECT_EQ(factory->m_setExtensions.size(), 49u) << "\"iso\" is listed twice";
    for (const char16_t* extension : {u"zip", u"lzma86", u"iso", u"doc", u"001", u"tpz"})
        EXPECT_EQ(factory->m_setExtensions.count(extension), 1u) << WideToUtf8(extension);
    EXPECT_EQ(factory->Create(), nullptr) << "no archive enumerator yet";
}

// Until archives are read, a walk reads an archive as a plain file.
TEST(ResourceEnum7zFactory, WalkReadsArchivesAsFiles)
{
    TempFolder folder("ext7z_");
    // The space after \x04 ends the hex escape; a hex digit in its place would be read as part of
    // the character.
    folder.Put("a.zip", "PK\x03\x04 not really");
    // Declared before the registry, which is given its address, so it is destroyed after the
    // registry.
    ResourceEnumFileFactory files;
    ResourceEnumAbstractFactory registry;
    // This factory's Create returns null, so the enumerator opened for "a.zip" below can't come
    // from it.
    registry.RegisterFactory(u"zip", GetResourceEnum7zFactory());
    registry.RegisterFactory(u"*?file", &files);
    FiltersManager filters;
    filters.RegisterExtension(u"*", GetFilterBits());

    ResourceEnumFolder walk;
    walk.SetPath(Utf8ToWide(folder.Root()));
    walk.SetContext(nullptr, &filters, &registry, nullptr, nullptr, nullptr);
    ASSERT_TRUE(walk.First());
    WString name;
    walk.getObjectName(name);
    ASSERT_EQ(name, u"a.zip");
    ResourceEnumI* nested = nullptr;
    EXPECT_TRUE(walk.OpenCurrent(nested));
    // The caller owns what OpenCurrent hands out. Wrapping it at once frees it even if the ASSERT
    // below leaves the test early.
    std::unique_ptr<ResourceEnumI> owned(nested);
    EXPECT_NE(dynamic_cast<ResourceEnumFile*>(nested), nullptr);
    EXPECT_TRUE(walk.HasContent());
    ASSERT_NE(walk.GetFilter(), nullptr);
    walk.GetFilter()->GetName(name);
    EXPECT_EQ(name, u"Bytes Filter") << "its content is read as bytes";
    walk.Close();
}
