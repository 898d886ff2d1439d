/*
 * Checks what KestrinConfig puts into the process-wide registries of filters, enumerator factories
 * and spider factories, and how it completes the user's map from extension to filter name. The
 * classes here play the content sources: SourceSlots puts them in a table, SetKestrinSourceSlots
 * installs it, and Initialize registers what the slots hand out. The tests read the result through
 * helpers that turn a registry's answer into a name. Tests that fill the process-wide registries
 * run their body in a forked child; the last one has registries of its own and needs no fork.
 */
#include "mainframe/config/KestrinConfig.h"

#include "base/FilePaths.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/model/ResourceEnum7zFactory.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/SearchInResults.h"
#include "kestrin/walk/SpiderProcessor.h"
#include "mainframe/config/KestrinFactories.h"
#include "mainframe/config/KestrinSourceSlots.h"
#include "platform/Utf8.h"
#include "tests/mainframe/config/PluginTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The registries are process-wide and only grow: each case configures a
// fresh process. The child's failures are printed by it and fail the test.
void InFreshProcess(const std::function<void()>& body)
{
    // Output still waiting in stdio's buffers would be copied by the fork and printed by both
    // processes.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // An ASSERT that fails in the body only returns from the body, so the flush and the exit
        // code below are still reached.
        body();
        // _exit runs no static destructors and does not flush stdio, so the output is flushed by
        // hand. It also keeps the child from returning into GoogleTest and running the remaining
        // tests a second time.
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WEXITSTATUS has a meaning only after a normal exit. A child killed by a signal has no exit
    // code and counts as failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child process failed";
}

// A document filter of a content source, under its real name and claiming
// its real extensions.
class SourceFilter : public FilterI
{
public:
    SourceFilter(const char16_t* name, std::initializer_list<const char16_t*> extensions)
        : FilterI(true), m_name(name)
    {
        for (const char16_t* extension : extensions)
            AddExtension(extension);
    }
    void GetName(WString& name) const override { name = m_name; }
    // The clone keeps the name but claims no extensions.
    FilterI* Clone() const override { return new SourceFilter(m_name.c_str(), {}); }
    // The length goes back unchanged and the bytes are not touched: the tests ask which filter is
    // bound, not what it extracts.
    uint32_t Convert(BYTE*, uint32_t length) override { return length; }

private:
    WString m_name;
};

// A spider that tells which factory made it.
class SourceSpider : public SpiderProcessor
{
public:
    SourceSpider(ParamsHolder* params, const char16_t* maker)
        : SpiderProcessor(params), m_maker(maker)
    {
    }
    // SpiderFor reads this after a dynamic_cast to learn which slot supplied the spider.
    WString m_maker;
};

class SourceSpiderFactory : public SpiderProcessorFactory
{
public:
    SourceSpiderFactory(const char16_t* name, std::function<bool(const WString&)> accepts)
        : m_name(name), m_accepts(std::move(accepts))
    {
    }
    SpiderProcessor* Create(ParamsHolder* params) override
    {
        return new SourceSpider(params, m_name.c_str());
    }
    void GetName(WString& name) const override { name = m_name; }
    bool Accepts(const WString& path) const override { return m_accepts(path); }
    SpiderProcessorFactory* Clone() const override
    {
        auto* copy = new SourceSpiderFactory(m_name.c_str(), m_accepts);
        // The priority is no constructor argument and has to be copied separately. Without this
        // line a clone would fall back to the default priority and could win or lose a path
        // differently from its original.
        copy->m_nPriority = m_nPriority;
        return copy;
    }

private:
    WString m_name;
    std::function<bool(const WString&)> m_accepts;
};

// An enumerator with no entries: First and Next say false, so a walk over it ends at once.
// GetFindData hands out the address of the object's own member, valid only as long as the object
// lives.
class SourceScaner : public ResourceEnumI
{
public:
    bool First() override { return false; }
    bool Close() override { return false; }
    void getObjectName(WString& name) override { name.clear(); }
    bool OpenCurrent(ResourceEnumI*& nested) override
    {
        nested = nullptr;
        return false;
    }
    bool Next() override { return false; }
    FilterI* GetFilter() override { return nullptr; }
    WIN32_FIND_DATAW* GetFindData() override { return &m_data; }
    void SetFindData(const WIN32_FIND_DATAW& data) override { m_data = data; }

private:
    WIN32_FIND_DATAW m_data{};
};

class SourceScanFactory : public ResourceEnumFactoryI
{
public:
    ResourceEnumI* Create() override { return new SourceScaner; }
    // The mask is the key under which the tests look the factory up in the registry; the name is
    // what FactoryOf then reports.
    void GetMask(WString& mask) const override { mask = u"*?network"; }
    void GetName(WString& name) const override { name = u"network"; }
};

// Every slot filled as the content sources will fill them. The NTFS
// factory's volume list includes "Net" so that two priority-10 factories
// accept one path.
KestrinSourceSlots SourceSlots()
{
    // Ownership differs between the slots. Those starting with get hand out addresses of function
    // statics, the same object on each call, which nobody may delete. Those starting with make
    // return a new object each time.
    KestrinSourceSlots slots;
    slots.getFilterPdf = []() -> FilterI*
    {
        static SourceFilter filter(u"Pdf Filter", {u"pdf"});
        return &filter;
    };
    slots.getFilterDjvu = []() -> FilterI*
    {
        static SourceFilter filter(u"Djvu Filter", {u"djvu", u"djv"});
        return &filter;
    };
    slots.getFilterDoc = []() -> FilterI*
    {
        static SourceFilter filter(u"Doc Filter", {u"doc", u"rtf"});
        return &filter;
    };
    slots.getFilterXls = []() -> FilterI*
    {
        static SourceFilter filter(u"Xls Filter", {u"xls"});
        return &filter;
    };
    slots.getFilterPpt = []() -> FilterI*
    {
        static SourceFilter filter(u"Ppt Filter", {u"ppt"});
        return &filter;
    };
    slots.getExternalIFilters = [](std::vector<FilterI*>& filters)
    {
        // It claims txt besides odt, so a run with every source shows which filter gets an
        // extension that falls to Bytes Filter when there are no sources.
        static SourceFilter office(u"OpenDocument Text Filter *", {u"odt", u"txt"});
        filters = {&office};
    };
    slots.makeNtfsVolumeFactory = []() -> SpiderProcessorFactory*
    {
        return new SourceSpiderFactory(u"NtfsVolumeFactory", [](const WString& path)
                                       { return path == u"/dev/sdb1" || path == u"Net"; });
    };
    slots.makeNetworkFactory = []() -> SpiderProcessorFactory*
    {
        // Neither this factory nor the NTFS one sets m_nPriority, so both keep the inherited value
        // and only their order can decide who gets "Net".
        return new SourceSpiderFactory(u"NetworkFactory", [](const WString& path)
                                       { return path == u"Network" || path == u"Net"; });
    };
    slots.makeFtpFactory = []() -> SpiderProcessorFactory* {
        return new SourceSpiderFactory(u"FtpFactory",
                                       [](const WString& p) { return IsFtpPath(p); });
    };
    slots.makeSearchInFtpResults = [](ParamsHolder* params) -> SpiderProcessor*
    { return new SourceSpider(params, u"SearchInFtpResults"); };
    slots.getNetworkScanFactory = []() -> ResourceEnumFactoryI*
    {
        static SourceScanFactory factory;
        return &factory;
    };
    return slots;
}

std::string FilterOf(const char16_t* extension)
{
    FilterI* filter = GetFiltersManager()->GetFilter(extension);
    WString name;
    // With no filter for the extension the name stays empty, which is how a table row writes
    // "none".
    if (filter)
        filter->GetName(name);
    return WideToUtf8(name);
}

// The name of the factory bound to the key; "" when none is.
std::string FactoryOf(const char16_t* key)
{
    ResourceEnumFactoryI* factory = GetResourceEnumAbstractFactory()->FindFactory(key);
    WString name;
    if (factory)
        factory->GetName(name);
    return WideToUtf8(name);
}

std::string SpiderFor(const char16_t* path)
{
    // The spider belongs to the caller, and the unique_ptr deletes it once its type has been read.
    // A path that no factory takes gives null, reported as an empty string.
    std::unique_ptr<SpiderProcessor> spider(
        GetSpiderProcessorAbstractFactory().CreateSpiderProcessor(path, nullptr));
    if (!spider)
        return "";
    if (auto* source = dynamic_cast<SourceSpider*>(spider.get()))
        return WideToUtf8(source->m_maker);
    // The last word covers any other type, so "SpiderProcessor" means neither a slot's spider nor
    // a SearchInResults.
    return dynamic_cast<SearchInResults*>(spider.get()) ? "SearchInResults" : "SpiderProcessor";
}

struct Pair
{
    const char16_t* key;
    const char* value; // "" for none
};

std::string MapValue(const ExtFilterMap& map, const char16_t* key)
{
    // find is used because the index operator would insert the key it is asked for. A missing key
    // and an empty name look the same to the caller.
    const auto it = map.find(key);
    return it == map.end() ? "" : WideToUtf8(it->second);
}
} // namespace

// One start-up per row, with an empty source table or with every slot
// filled; `then` re-applies a changed map as a job start would.
TEST(KestrinConfig, InitializeSeedsTheMapAndFillsTheRegistries)
{
    struct Case
    {
        const char* what;
        bool sources;
        ExtFilterMap map;
        std::vector<Pair> mapAfter;
        std::vector<Pair> filters;     // extension -> filter bound
        std::vector<Pair> enumerators; // registry key -> factory bound
        ExtFilterMap then;
        std::vector<Pair> afterThen; // registry key -> factory bound
    };
    // With every source in place pdf is seeded with its own filter, while doc, rtf, xls, ppt, djvu
    // and djv are seeded with Bytes Filter although a slot claims them. A known name already in
    // the map is kept, like html in the third row; htm, absent from that map, is still seeded.
    const Case cases[] = {
        {"an empty map, no content sources",
         false,
         {},
         {{u"pdf", "Bytes Filter"},
          {u"txt", "Bytes Filter"},
          {u"html", "Bytes Filter"},
          {u"doc", "Bytes Filter"},
          {u"ps", "Bytes Filter"},
          {u"djvu", "Bytes Filter"},
          {u"zip", "Bytes Filter"},
          {u"odt", ""}},
         {{u"html", "Bytes Filter"}, {u"pdf", "Bytes Filter"}, {u"avi", "Bytes Filter"}},
         {{u"*?folder", "folder"},
          {u"*?file", "file"},
          {u"*?network", ""},
          {u"zip", ""},
          {u"7z", ""}},
         {},
         {}},
        {"an empty map, every source",
         true,
         {},
         {{u"pdf", "Pdf Filter"},
          {u"ps", "Bytes Filter"},
          {u"txt", "OpenDocument Text Filter *"},
          {u"odt", "OpenDocument Text Filter *"},
          {u"html", "Bytes Filter"},
          {u"htm", "Bytes Filter"},
          {u"doc", "Bytes Filter"},
          {u"rtf", "Bytes Filter"},
          {u"xls", "Bytes Filter"},
          {u"ppt", "Bytes Filter"},
          {u"djvu", "Bytes Filter"},
          {u"djv", "Bytes Filter"}},
         {{u"pdf", "Pdf Filter"}, {u"txt", "OpenDocument Text Filter *"}, {u"ps", "Bytes Filter"}},
         {{u"*?network", "network"}, {u"*?folder", "folder"}},
         {},
         {}},
        {"the user's html choice stays",
         true,
         {{u"html", u"Html Filter"}, {u"ps", u"Pdf Filter"}},
         {{u"html", "Html Filter"}, {u"htm", "Bytes Filter"}, {u"ps", "Pdf Filter"}},
         {{u"html", "Html Filter"}, {u"htm", "Bytes Filter"}, {u"ps", "Pdf Filter"}},
         {},
         {},
         {}},
        {"an archive extension opened as a container, then read as bytes",
         false,
         {{u"zip", u"7z Archive Filter"}},
         {{u"zip", "7z Archive Filter"}},
         {{u"zip", "<none>"}},
         {{u"zip", "7z Archive Filter"}},
         {{u"zip", u"Bytes Filter"}},
         {{u"zip", ""}}},
        {"a name of nothing becomes <none>",
         false,
         {{u"foo", u"No Such Filter"}},
         {{u"foo", "<none>"}},
         {{u"foo", "<none>"}},
         {},
         {},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The child works on its own copy of everything captured, so what it changes is lost to
        // the parent; only the exit code comes back.
        InFreshProcess(
            [&]
            {
                // The slots go in before Initialize, which fills the registries from them.
                SetKestrinSourceSlots(c.sources ? SourceSlots() : KestrinSourceSlots{});
                KestrinConfig config;
                // A folder that does not exist keeps plugins out, so the registries hold only
                // built-in handlers and what the slots supply.
                config.SetPluginFolder(u"/nonexistent/");
                ExtFilterMap map = c.map;
                config.Initialize(map);
                for (const Pair& p : c.mapAfter)
                    EXPECT_EQ(MapValue(map, p.key), p.value) << WideToUtf8(p.key);
                for (const Pair& p : c.filters)
                    EXPECT_EQ(FilterOf(p.key), p.value) << WideToUtf8(p.key);
                for (const Pair& p : c.enumerators)
                    EXPECT_EQ(FactoryOf(p.key), p.value) << WideToUtf8(p.key);
                // Leaves the child's body only; InFreshProcess still flushes and ends the child.
                if (c.then.empty())
                    return;
                // The changes are laid over the map that Initialize completed, so the other
                // extensions keep their entries. In the archive row zip moves to Bytes Filter, and
                // applying the map must then unbind the archive factory.
                for (const auto& [key, name] : c.then)
                    map[key] = name;
                ApplyExtFilterMap(map);
                for (const Pair& p : c.afterThen)
                    EXPECT_EQ(FactoryOf(p.key), p.value) << WideToUtf8(p.key);
            });
    }
}

TEST(KestrinConfig, SpiderChoiceByPriorityThenOrder)
{
    struct Case
    {
        const char16_t* path;
        const char* withSources;
        const char* withoutSources;
    };
    // The rows mix upper and lower case to show that case does not matter for these paths. With no
    // sources "Network" and "Net" fall to the ordinary spider, but an ftp path gets none, so the
    // general factory refuses ftp. An http path is refused in both runs.
    const Case cases[] = {
        {u"SEARCHRESULTS", "SearchInResults", "SearchInResults"},
        {u"searchftpresults", "SearchInFtpResults", "SpiderProcessor"},
        {u"FTP://h/x", "FtpFactory", ""},
        {u"Http://h", "", ""},
        {u"/home/user", "SpiderProcessor", "SpiderProcessor"},
        {u"Network", "NetworkFactory", "SpiderProcessor"},
        // Two factories of priority 10 accept it: the earlier in the list.
        {u"Net", "NtfsVolumeFactory", "SpiderProcessor"},
    };
    for (const bool sources : {false, true})
    {
        SCOPED_TRACE(sources ? "every source" : "no content sources");
        InFreshProcess(
            [&]
            {
                SetKestrinSourceSlots(sources ? SourceSlots() : KestrinSourceSlots{});
                KestrinConfig config;
                config.SetPluginFolder(u"/nonexistent/");
                ExtFilterMap map;
                config.Initialize(map);
                // Filling the slots adds four spider factories to the two that are there without
                // any source.
                EXPECT_EQ(GetSpiderProcessorAbstractFactory().GetFactoryCount(), sources ? 6u : 2u);
                for (const Case& c : cases)
                    EXPECT_EQ(SpiderFor(c.path), sources ? c.withSources : c.withoutSources)
                        << WideToUtf8(c.path);
            });
    }
}

TEST(KestrinConfig, InitializeAgainReplacesWhatItRegistered)
{
    // Made before the fork, so it belongs to the parent. The child ends with _exit, and its copy's
    // destructor does not run there.
    PluginTree tree;
    tree.Copy("filter", "Plugins/one.so");
    InFreshProcess(
        [&]
        {
            SetKestrinSourceSlots(SourceSlots());
            KestrinConfig config;
            config.SetPluginFolder(Utf8ToWide(tree.PluginFolder()));
            struct Counts
            {
                size_t spiders, filters, factories, extensions, plugins;
                ExtFilterMap map;
                // The defaulted comparison covers all members, the map included. A second run that
                // seeds one more entry is noticed just like one that doubles a registration.
                bool operator==(const Counts&) const = default;
            };
            auto counts = [&](const ExtFilterMap& map)
            {
                std::vector<FilterI*> filters;
                GetFiltersManager()->GetFilters(filters);
                std::vector<ResourceEnumFactoryI*> factories;
                GetResourceEnumAbstractFactory()->GetFactories(factories);
                return Counts{GetSpiderProcessorAbstractFactory().GetFactoryCount(),
                              filters.size(),
                              factories.size(),
                              ExtensionsManager::GetInstance().m_mapExtensions.size(),
                              config.GetPlugins().size(),
                              map};
            };
            // The settings' map, seeded by the first run, is handed in again.
            ExtFilterMap map;
            config.Initialize(map);
            const Counts once = counts(map);
            // This run has to withdraw what the first one registered, or the counts would grow.
            // The map now holds the seeded names, which must be taken as they are.
            config.Initialize(map);
            EXPECT_TRUE(counts(map) == once);
            EXPECT_EQ(once.plugins, 1u);
            // One call for each Initialize: the plugin was asked for its filter twice, while the
            // number of plugins held stays at one.
            EXPECT_EQ(tree.Calls(), (std::vector<std::string>{"filter GetPluginFilter",
                                                              "filter GetPluginFilter"}))
                << "unloaded and loaded again";
        });
}

TEST(KestrinConfig, ExtensionsManagerLearnsEveryRegisteredHandler)
{
    InFreshProcess(
        [&]
        {
            SetKestrinSourceSlots(SourceSlots());
            KestrinConfig config;
            config.SetPluginFolder(u"/nonexistent/");
            ExtFilterMap map;
            config.Initialize(map);
            auto& table = ExtensionsManager::GetInstance().m_mapExtensions;
            // Gathers the names of the filters and of the enumerator factories listed for one
            // extension. The set makes the check independent of the order of registration and of
            // repeated names.
            auto names = [&](const char16_t* extension)
            {
                std::set<std::string> all;
                WString name;
                for (FilterI* filter : table[extension].filters)
                {
                    filter->GetName(name);
                    all.insert(WideToUtf8(name));
                }
                for (ResourceEnumFactoryI* factory : table[extension].enumFactories)
                {
                    factory->GetName(name);
                    all.insert(WideToUtf8(name));
                }
                return all;
            };
            using Names = std::set<std::string>;
            EXPECT_EQ(names(u"pdf"), (Names{"<none>", "Bytes Filter", "Pdf Filter"}));
            EXPECT_EQ(names(u"odt"),
                      (Names{"<none>", "Bytes Filter", "OpenDocument Text Filter *"}));
            EXPECT_EQ(names(u"zip"), (Names{"<none>", "Bytes Filter", "7z Archive Filter"}));
            EXPECT_EQ(names(u"html"), (Names{"<none>", "Bytes Filter", "Html Filter"}));
        });
}

// The viewer applies its own map to registries of its own.
TEST(KestrinConfig, ApplyToPrivateRegistries)
{
    FiltersManager filters;
    ResourceEnumAbstractFactory registry;
    // Only the archive factory is registered, so "7z Archive Filter" can be found by its name and
    // "Gone Filter" cannot.
    registry.RegisterFactory(ResourceEnum7zFactory::DefaultKey(), GetResourceEnum7zFactory());
    ExtFilterMap map = {{u"ZIP", u"7z Archive Filter"}, {u"txt", u"Gone Filter"}};
    ApplyExtFilterMapTo(map, filters, registry);
    EXPECT_EQ(registry.FindFactory(u"zip"), GetResourceEnum7zFactory())
        << "keys are lower case as walks ask for them";
    // The name that nothing answers to is overwritten in the caller's map, so the map agrees with
    // what is really bound.
    EXPECT_EQ(map[u"txt"], FilterNone::Name());
    WString name;
    filters.GetFilter(u"txt")->GetName(name);
    EXPECT_EQ(name, FilterNone::Name());

    // Choosing none must also remove the factory bound by the first call; otherwise zip files
    // would still be opened as archives.
    map[u"ZIP"] = FilterNone::Name();
    ApplyExtFilterMapTo(map, filters, registry);
    EXPECT_EQ(registry.FindFactory(u"zip"), nullptr);
    EXPECT_EQ(map[u"ZIP"], FilterNone::Name());
}
