/*
 * Keeps a set of filters with two lookup tables, by name and by extension, and picks the filter
 * for an item from the mode, then the extension, then the default. The singleton holds prototypes
 * owned elsewhere, while a private manager owns the clones it makes, either one at a time on
 * registration or all at once in CopyFrom. A filter's name is its identity across managers, which
 * is how a prototype is matched to its clone. Public methods take m_cs; the Locked helpers expect
 * it to be held.
 */
#include "kestrin/filters/FiltersManager.h"

#include "base/LogManager.h"
#include "base/Strings.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/filters/FilterNone.h"

namespace
{
// Dereferences the filter, so callers rule out null first.
WString NameOf(const FilterI* filter)
{
    WString name;
    filter->GetName(name);
    return name;
}
} // namespace

namespace
{
constexpr uint32_t kTableSize = 5000;
} // namespace

FiltersManager::FiltersManager()
{
    m_byName.Init(kTableSize);
    m_byExt.Init(kTableSize);
}

FiltersManager::~FiltersManager()
{
    Clear();
}

FiltersManager* FiltersManager::ConstructSingleton()
{
    static FiltersManager* instance = []
    {
        static FiltersManager manager;
        // Set inside the one-time initialization, so no caller sees the manager without the flag,
        // which decides whether filters are cloned and deleted.
        manager.m_bSingleton = true;
        return &manager;
    }();
    return instance;
}

FiltersManager* GetFiltersManager()
{
    return FiltersManager::ConstructSingleton();
}

// Tables and remembered pointers are emptied before the filters are deleted, so no lookup can
// return a dead one. The singleton does not dereference its filters here: at process exit the
// static prototypes may already be destroyed.
void FiltersManager::Clear()
{
    std::lock_guard lock(m_cs);
    m_byExt.Clear();
    m_pDefault = m_pNone = m_pBits = nullptr;
    m_byName.Clear();
    // A private manager owns its clones; a prototype added to it directly
    // stays with its own owner.
    if (!m_bSingleton)
        for (FilterI* filter : m_setFilters)
            if (!filter->IsPrototype())
                delete filter;
    m_setFilters.clear();
}

// The extension is lower-cased but not trimmed, so "TXT" finds "txt". The result is null when the
// mode's filter is not held, or when nothing matches and no filter was registered for "*".
FilterI* FiltersManager::GetFilter(const WString& extension)
{
    std::lock_guard lock(m_cs);
    if (m_nMode == ModeNone)
        return NoneFilterLocked();
    if (m_nMode == ModeBytes)
        return BitsFilterLocked();
    WString key = extension;
    MakeLower(key);
    auto* e = m_byExt.Find(key);
    // An entry may hold null, since CopyFrom also binds keys whose source entry has no filter;
    // such a key falls through to the default.
    if (e && e->value)
        return e->value;
    return m_pDefault;
}

bool FiltersManager::ContainsLocked(FilterI* filter) const
{
    if (!filter)
        return false;
    // A different object with the same name counts as held, so a prototype is "contained" once its
    // clone is.
    return m_setFilters.count(filter) || m_byName.Find(NameOf(filter));
}

bool FiltersManager::Contains(FilterI* filter)
{
    std::lock_guard lock(m_cs);
    return ContainsLocked(filter);
}

bool FiltersManager::AddFilterLocked(FilterI* filter)
{
    if (!filter || ContainsLocked(filter))
        return false;
    m_setFilters.insert(filter);
    m_byName.Insert(NameOf(filter), filter, true);
    return true;
}

// Stores the object itself, not a clone. On true, a private manager will delete it in Clear unless
// it is a prototype; on false it stays with the caller.
bool FiltersManager::AddFilter(FilterI* filter)
{
    std::lock_guard lock(m_cs);
    return AddFilterLocked(filter);
}

FilterI* FiltersManager::FindByNameLocked(const WString& name) const
{
    auto* e = m_byName.Find(name);
    return e ? e->value : nullptr;
}

FilterI* FiltersManager::FindFilterByName(const WString& name)
{
    std::lock_guard lock(m_cs);
    return FindByNameLocked(name);
}

// True only for a new key; an existing key is rebound to the filter and gives false.
bool FiltersManager::BindLocked(const WString& key, FilterI* filter)
{
    if (auto* e = m_byExt.Find(key))
    {
        e->value = filter;
        return false;
    }
    m_byExt.Insert(key, filter, true);
    return true;
}

// False can also mean that the extension was already known and now has this filter. A private
// manager stores a clone, so the argument stays with the caller.
bool FiltersManager::RegisterExtension(const WString& extension, FilterI* filter)
{
    if (!filter)
        return false;
    std::lock_guard lock(m_cs);
    FilterI* use = nullptr;
    if (m_bSingleton)
    {
        if (AddFilterLocked(filter))
            use = filter;
    }
    else if (!ContainsLocked(filter))
    {
        FilterI* clone = filter->Clone();
        if (AddFilterLocked(clone))
            use = clone;
        else
        {
            ReportAssertion(u"false", u"FiltersManager", __LINE__);
            delete clone;
        }
    }
    if (!use)
    {
        // Reached when a filter of that name is already held. Registering the Html Filter for
        // "htm" after "html" in a private manager makes no second clone: the first one gets both
        // extensions.
        use = FindByNameLocked(NameOf(filter));
        if (!use)
        {
            ReportAssertion(u"pFilterI_Old != 0", u"FiltersManager", __LINE__);
            return false;
        }
    }
    WString key = extension;
    Trim(key);
    MakeLower(key);
    if (key == u"*")
        m_pDefault = use;
    const bool added = BindLocked(key, use);
    use->AddExtension(key);
    return added;
}

// Reaches only the filters held now, so call it after registering them; m_strCharset follows at
// the next ResetCharset.
void FiltersManager::SetDefaultCharset(const WString& charset)
{
    std::lock_guard lock(m_cs);
    for (FilterI* filter : m_setFilters)
        filter->SetDefaultCharset(charset);
}

void FiltersManager::SetProcessFileNames(bool on)
{
    std::lock_guard lock(m_cs);
    for (FilterI* filter : m_setFilters)
        filter->SetProcessFileNames(on);
}

// The filters keep the bare pointer, so the object must outlive their work or be replaced by null,
// which means no stop is ever requested.
void FiltersManager::SetStopEnum(IStopEnum* stop)
{
    std::lock_guard lock(m_cs);
    for (FilterI* filter : m_setFilters)
        filter->SetStopEnum(stop);
}

// The pointers stay owned as before; those to a private manager's clones die with its next Clear
// or CopyFrom.
void FiltersManager::GetFilters(std::vector<FilterI*>& filters)
{
    std::lock_guard lock(m_cs);
    filters.assign(m_setFilters.begin(), m_setFilters.end());
}

bool FiltersManager::CopyFrom(const FiltersManager& source)
{
    if (m_bSingleton)
    {
        ReportAssertion(u"!m_bSingleton", u"FiltersManager", __LINE__);
        return false;
    }
    // Clear would otherwise delete the filters about to be copied.
    if (&source == this)
        return true;
    // Clear locks m_cs itself, so it comes before the lock taken here.
    Clear();
    std::lock_guard lock(m_cs);
    m_nMode = source.m_nMode;
    for (FilterI* filter : source.m_setFilters)
    {
        if (FindByNameLocked(NameOf(filter)))
            continue;
        FilterI* clone = filter->Clone();
        if (!AddFilterLocked(clone))
            delete clone;
    }
    bool result = true;
    // Translates a source pointer into this manager's own clone by way of the name, so that no
    // table entry or remembered pointer leads back to the source's filters.
    auto cloneOf = [&](const FilterI* original) -> FilterI*
    {
        if (!original)
            return nullptr;
        FilterI* clone = FindByNameLocked(NameOf(original));
        if (!clone)
            ReportAssertion(u"pFilterI != 0", u"FiltersManager", __LINE__);
        return clone;
    };
    // Cleared above: a table of the source's size is used as it is rather
    // than made again.
    if (m_byExt.GetBucketCount() != source.m_byExt.GetBucketCount())
        m_byExt.Init(source.m_byExt.GetBucketCount());
    for (auto* e = source.m_byExt.GetHead(); e; e = e->listNext)
    {
        const WString key(e->key, e->keyLength);
        FilterI* filter = e->value;
        FilterI* clone = cloneOf(filter);
        // A check only: the clone came from the name table, so adding it again must be refused.
        if (filter && clone && AddFilterLocked(clone))
            ReportAssertion(u"bCheck == false", u"FiltersManager", __LINE__);
        if (!BindLocked(key, clone))
        {
            ReportAssertion(u"false", u"FiltersManager", __LINE__);
            result = false;
        }
    }
    m_pDefault = cloneOf(source.m_pDefault);
    m_pNone = cloneOf(source.m_pNone);
    m_pBits = cloneOf(source.m_pBits);
    return result;
}

namespace
{
// The held filter of that name when it is of class T; remembered in cache.
template <class T> FilterI* FindBuiltIn(FilterI*& cache, FilterI* held)
{
    // The name alone is not enough: a held filter of another class gives null and is not
    // remembered, so the next call looks again.
    if (!cache && dynamic_cast<T*>(held))
        cache = held;
    return cache;
}
} // namespace

// The walk's threads ask for these together; the first to ask remembers
// the filter for the others.
FilterI* FiltersManager::GetNoneFilter()
{
    std::lock_guard lock(m_cs);
    return NoneFilterLocked();
}

FilterI* FiltersManager::GetBitsFilter()
{
    std::lock_guard lock(m_cs);
    return BitsFilterLocked();
}

// Writes m_pNone on first success, hence the lock. Until then each call searches by name, so a
// filter registered later is still found.
FilterI* FiltersManager::NoneFilterLocked()
{
    return FindBuiltIn<FilterNone>(m_pNone,
                                   m_pNone ? m_pNone : FindByNameLocked(FilterNone::Name()));
}

FilterI* FiltersManager::BitsFilterLocked()
{
    return FindBuiltIn<FilterBits>(m_pBits,
                                   m_pBits ? m_pBits : FindByNameLocked(FilterBits::Name()));
}
