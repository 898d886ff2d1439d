// The filters registry: which filter turns which resources into text.
//
// Filters are bound to lower-case extensions, "*" binding the default one.
// The process-wide manager is filled at start-up with prototypes it does not
// own; each job copies it into a private manager (CopyFrom) that owns clones
// of them, and sets the job's mode, charset, file-name option and stop
// interface there. The mode can override the extensions: 1 gives every
// resource the "<none>" filter (names and attributes only), 2 the "Bytes
// Filter". Every operation but the read of CopyFrom's source takes the
// manager's lock.
#pragma once

#include "base/HashtableStr.h"
#include "base/Types.h"

#include <mutex>
#include <set>
#include <vector>

class FilterI;
class IStopEnum;

class FiltersManager
{
public:
    enum Mode : int32_t
    {
        ModeByExtension = 0,
        ModeNone = 1,
        ModeBytes = 2,
    };

    FiltersManager();
    ~FiltersManager();
    FiltersManager(const FiltersManager&) = delete;
    FiltersManager& operator=(const FiltersManager&) = delete;

    static FiltersManager* ConstructSingleton();

    void Clear();
    // The filter for an extension under the current mode; may be null.
    FilterI* GetFilter(const WString& extension);
    // True when the extension was not bound before.
    bool RegisterExtension(const WString& extension, FilterI* filter);
    bool AddFilter(FilterI* filter);
    bool Contains(FilterI* filter);
    FilterI* FindFilterByName(const WString& name);
    void SetDefaultCharset(const WString& charset);
    void SetProcessFileNames(bool on);
    void SetStopEnum(IStopEnum* stop);
    bool CopyFrom(const FiltersManager& source);

    // The held "<none>" and "Bytes Filter", found on first use.
    FilterI* GetNoneFilter();
    FilterI* GetBitsFilter();

    bool IsSingleton() const { return m_bSingleton; }
    void GetFilters(std::vector<FilterI*>& filters);

    int32_t m_nMode = ModeByExtension;

private:
    bool AddFilterLocked(FilterI* filter);
    bool ContainsLocked(FilterI* filter) const;
    FilterI* FindByNameLocked(const WString& name) const;
    FilterI* NoneFilterLocked();
    FilterI* BitsFilterLocked();
    // Binds key; true when it was new.
    bool BindLocked(const WString& key, FilterI* filter);

    mutable std::mutex m_cs;
    bool m_bSingleton = false;
    std::set<FilterI*> m_setFilters;
    hashtableStr<elem_str, FilterI*> m_byName;
    // Filter by lower-case extension, "*" for the default; iterates in the
    // order the extensions were first bound.
    hashtableStr<elem_str, FilterI*> m_byExt;
    FilterI* m_pDefault = nullptr;
    FilterI* m_pNone = nullptr;
    FilterI* m_pBits = nullptr;
};

// The process-wide manager, built on first use.
FiltersManager* GetFiltersManager();
