/*
 * Makes the FTP result spider through the source table, lets folders and shared libraries through
 * the plug-in walk, and keeps the one spider factory list of the process.
 */
#include "mainframe/config/KestrinFactories.h"

#include "base/PathNames.h"
#include "base/Strings.h"
#include "mainframe/config/KestrinSourceSlots.h"

SpiderProcessor* SearchInFtpResultsFactory::Create(ParamsHolder* params)
{
    const auto make = GetKestrinSourceSlots().makeSearchInFtpResults;
    return make ? make(params) : nullptr;
}

bool SearchInFtpResultsFactory::Accepts(const WString& path) const
{
    return CompareNoCase(path, kStartPath) == 0;
}

SpiderProcessorFactory* SearchInFtpResultsFactory::Clone() const
{
    auto* copy = new SearchInFtpResultsFactory;
    // The constructor sets 10 again, so a priority changed since then has to be carried over.
    copy->m_nPriority = m_nPriority;
    return copy;
}

bool DllFilter::Match(const WIN32_FIND_DATAW& item) const
{
    // Folders must pass, or the walk would not reach libraries in subfolders.
    if (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return true;
    WString extension = GetFileExtension(item.cFileName);
    MakeLower(extension);
    return extension == u"so";
}

SpiderProcessorAbstractFactory& GetSpiderProcessorAbstractFactory()
{
    static SpiderProcessorAbstractFactory factories;
    return factories;
}
