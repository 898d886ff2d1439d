/*
 * Holds the plumbing that enumerators share: the walk's context, the current item's stream and the
 * choice of a filter. SetContext fills one enumerator, and HandOn passes part of that context to a
 * nested one. The context pointers are only borrowed, while the data stream is owned and deleted
 * here.
 */
#include "kestrin/walk/ResourceEnumI.h"

#include "base/LogManager.h"
#include "base/Strings.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/streams/DataStreamI.h"

ResourceEnumI::~ResourceEnumI()
{
    ReleaseDataStream();
}

DataStreamI* ResourceEnumI::GetDataStream()
{
    return m_pDataStream;
}

void ResourceEnumI::SetPath(const WString& path)
{
    m_strPath = path;
}

void ResourceEnumI::ReleaseDataStream()
{
    // Nulling the pointer lets the destructor call this again after an earlier release, as
    // deleting null does nothing.
    delete m_pDataStream;
    m_pDataStream = nullptr;
}

void ResourceEnumI::SetContext(ResourceFilterI* fileFilter, FiltersManager* filters,
                               ResourceEnumAbstractFactory* registry, IOperationProgress* progress,
                               IStopEnum* stop, AskLoginPasswordI* login)
{
    m_pFileFilter = fileFilter;
    m_pFiltersManager = filters;
    m_pResourceEnumAbstractFactory = registry;
    m_pProgress = progress;
    m_pStopEnum = stop;
    m_pAskLoginPassword = login;
}

// The file filter and progress are not passed on here. SetPath is virtual, so a nested folder can
// adjust the path it gets.
void ResourceEnumI::HandOn(ResourceEnumI* nested, const WIN32_FIND_DATAW& item,
                           const WString& path) const
{
    nested->SetFindData(item);
    nested->m_pFiltersManager = m_pFiltersManager;
    nested->m_pResourceEnumAbstractFactory = m_pResourceEnumAbstractFactory;
    nested->m_pStopEnum = m_pStopEnum;
    nested->m_pAskLoginPassword = m_pAskLoginPassword;
    nested->SetPath(path);
    nested->SetRemainingDepth(NestedDepth());
}

FilterI* ResourceEnumI::ChooseFilter(const WString& extension, bool neverOpen,
                                     const char16_t* source) const
{
    if (!m_pFiltersManager)
    {
        ReportAssertion(u"m_pFiltersManager != 0", source, __LINE__);
        return nullptr;
    }
    // With neverOpen the extension is not looked up; that case and an extension without a filter
    // both end at the none filter.
    FilterI* filter = neverOpen ? nullptr : m_pFiltersManager->GetFilter(extension);
    return filter ? filter : m_pFiltersManager->GetNoneFilter();
}

void ResourceEnumI::PrepareStream(const WString& name, const WString& fullName, uint64_t size,
                                  const WIN32_FIND_DATAW& findData)
{
    // Goes through the virtual getter, so a derived class can supply its own stream; it must not
    // return null here.
    DataStreamI* stream = GetDataStream();
    stream->SetName(name);
    stream->SetFullName(fullName);
    stream->SetSize(size);
    stream->SetFindData(findData);
}

WString ResourceEnumI::RegistryKeyOf(const WString& extension)
{
    WString key = extension;
    // Lowercased so that "ZIP" and "zip" give one key.
    MakeLower(key);
    return key;
}
