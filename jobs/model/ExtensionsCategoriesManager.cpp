/*
 * Sorts file extensions into named categories through one table from extension to category. The
 * constructor fills the table from fixed lists and the 7z factory's extensions, and
 * AddSystemIFilters adds the system's extensions, judged by the name of their handler. Entries are
 * only ever added where the extension is still absent, so the earliest source wins and the order
 * of the steps is the precedence. GetCategory reads the result and falls back to the "*" entry.
 */
#include "jobs/model/ExtensionsCategoriesManager.h"

#include "base/Strings.h"
#include "jobs/model/ResourceEnum7zFactory.h"
#include "jobs/model/TextFilterImplementations.h"

#include <initializer_list>

namespace
{
// Plain arrays: the tables may be built while other statics still are.
const char16_t kText[] = u"Text";
const char16_t kMultimedia[] = u"Multimedia";
const char16_t kArchive[] = u"Archive";
const char16_t kOther[] = u"Other";
const char16_t kOtherSimple[] = u"Other (simple)";

// Handler names (lower-case parts) whose extensions hold text.
const char16_t* const kTextHandlers[] = {
    u"html filter",
    u"plain text filter",
    u"microsoft office filter",
    u"office open xml format word filter",
    u"office outlook msg ifilter",
    u"pdf ifilter",
    u"office open xml format powerpoint filter",
    u"ifiltershop postscript ifilter",
    u"office open xml format excel filter",
    u"ms.internal.io.packaging.xpsfilter",
};

void Insert(std::map<WString, WString>& table, const char16_t* category,
            std::initializer_list<const char16_t*> extensions)
{
    for (const char16_t* extension : extensions)
        table.emplace(extension, category);
}

// The category of a system extension by the name of its handler.
const char16_t* CategoryOfHandler(const WString& name)
{
    // An extension whose handler has no name ends up in the same category as one whose handler is
    // not registered at all.
    if (name.empty())
        return kOtherSimple;
    WString lower = name;
    MakeLower(lower);
    // Tested before the text handlers, so a name that holds both parts counts as Other.
    if (lower.find(u"null filter") != WString::npos)
        return kOther;
    // A part may stand anywhere in the name: "Microsoft Office Filter 2" is lowered, contains
    // "microsoft office filter" and gives Text.
    for (const char16_t* text : kTextHandlers)
        if (lower.find(text) != WString::npos)
            return kText;
    return kOther;
}
} // namespace

ExtensionsCategoriesManager& ExtensionsCategoriesManager::GetInstance()
{
    static ExtensionsCategoriesManager manager;
    return manager;
}

ExtensionsCategoriesManager::ExtensionsCategoriesManager()
{
    auto& t = m_mapCategories;
    Insert(t, kText, {u"pdf",  u"txt", u"html", u"htm", u"djvu", u"djv", u"doc",
                      u"docx", u"rtf", u"xls",  u"ppt", u"ps",   u"mht", u"chm",
                      u"cpp",  u"c",   u"hpp",  u"h",   u"java", u"php", u"nfo"});
    Insert(t, kMultimedia,
           {u"mp2", u"mp2v", u"mp3",  u"mpa",  u"mpe", u"mpv2", u"wav",  u"avi", u"asf", u"asx",
            u"au",  u"aif",  u"aifc", u"aiff", u"cda", u"emf",  u"jfif", u"m3u", u"pic", u"psd",
            u"wax", u"wmv",  u"wma",  u"wm",   u"wmx", u"wmz",  u"wvx",  u"mpg", u"m1v", u"mpeg",
            u"mp4", u"mid",  u"midi", u"mov",  u"jpg", u"jpeg", u"jpe",  u"png", u"gif", u"bmp"});
    Insert(t, kArchive,
           {u"rar", u"zip", u"7z", u"jar", u"war", u"dll", u"exe", u"com", u"gz", u"ear", u"tar",
            u"tgz", u"z"});
    // An extension listed above keeps its category: should the factory also name "chm", it stays
    // Text.
    for (const WString& extension : GetResourceEnum7zFactory()->m_setExtensions)
        t.emplace(extension, kArchive);
    Insert(t, kText, {u"bat", u"ini"});
    Insert(t, kOther, {u"*"});

    for (const auto& entry : t)
        m_setCategories.insert(entry.second);
    // No table entry has this category yet; only AddSystemIFilters assigns it. Adding it here
    // keeps the set complete without a later update.
    m_setCategories.insert(kOtherSimple);
}

void ExtensionsCategoriesManager::AddSystemIFilters()
{
    const TextFilterImplementations& system = *GetTextFilterImplementations();
    for (const auto& [extension, classId] : system.m_mapExtensions)
    {
        const auto handler = system.m_mapHandlers.find(classId);
        // "pdf" stays Text whatever its handler is called, since emplace leaves an existing key
        // alone.
        m_mapCategories.emplace(extension, handler == system.m_mapHandlers.end()
                                               ? kOtherSimple
                                               : CategoryOfHandler(handler->second.m_strName));
    }
}

// The extension is looked up as given, without a dot and in lower case like the fixed keys.
const WString& ExtensionsCategoriesManager::GetCategory(const WString& extension) const
{
    auto it = m_mapCategories.find(extension);
    if (it == m_mapCategories.end())
        it = m_mapCategories.find(u"*");
    static const WString other = kOther;
    return it != m_mapCategories.end() ? it->second : other;
}
