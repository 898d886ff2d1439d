#include "sources/filters/GuardedFilters.h"

#include "sources/filters/FilterDoc.h"
#include "sources/filters/FilterPpt.h"
#include "sources/filters/FilterXls.h"
#include "sources/filters/GuardedFilter.h"

#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
// The static_assert below addresses the first two rows by index, so they must stay in front.
// InProcess has nothing for them, and an unguarded row there would make GetDocumentFilter return
// null.
constexpr GuardedFilterRow kTable[] = {
    {u"Pdf Filter", true, false},
    {u"Djvu Filter", true, true},
    {u"Doc Filter", false, false},
    {u"Xls Filter", false, false},
    {u"Ppt Filter", false, false},
};
// The program links neither library: these two exist only in the host.
static_assert(kTable[0].guarded && kTable[1].guarded);

// The in-process filters of the rows that have one.
FilterI* InProcess(WStringView name)
{
    if (name == u"Doc Filter")
        return GetFilterDoc();
    if (name == u"Xls Filter")
        return GetFilterXls();
    if (name == u"Ppt Filter")
        return GetFilterPpt();
    return nullptr;
}

// The extensions of the host-only filters.
std::vector<const WChar*> HostOnlyExtensions(WStringView name)
{
    if (name == u"Pdf Filter")
        return {u"pdf"};
    if (name == u"Djvu Filter")
        return {u"djvu", u"djv"};
    return {};
}
} // namespace

const GuardedFilterRow* GetGuardedFilterTable(size_t& count)
{
    count = std::size(kTable);
    return kTable;
}

const GuardedFilterRow* FindGuardedFilterRow(WStringView name)
{
    for (const GuardedFilterRow& row : kTable)
        if (name == row.name)
            return &row;
    return nullptr;
}

FilterI* GetDocumentFilter(WStringView name)
{
    const GuardedFilterRow* row = FindGuardedFilterRow(name);
    if (!row)
        return nullptr;
    FilterI* inProcess = InProcess(name);
    if (!row->guarded)
        return inProcess;
    static std::mutex lock;
    static std::map<WString, std::unique_ptr<GuardedFilter>, std::less<>> prototypes;
    // Held over lookup and insertion, so two threads asking first for the same name get one
    // prototype. The map keeps ownership and drops no entry before exit; callers only borrow the
    // pointer.
    std::lock_guard hold(lock);
    auto it = prototypes.find(name);
    if (it != prototypes.end())
        return it->second.get();
    auto guarded = std::make_unique<GuardedFilter>(WString(name), row->readsBeside, true);
    if (inProcess)
        for (const WString& extension : inProcess->GetExtensions())
            guarded->AddExtension(extension);
    for (const WChar* extension : HostOnlyExtensions(name))
        guarded->AddExtension(extension);
    return prototypes.emplace(WString(name), std::move(guarded)).first->second.get();
}
