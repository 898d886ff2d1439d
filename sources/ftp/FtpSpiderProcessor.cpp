#include "sources/ftp/FtpSpiderProcessor.h"

#include "base/FilePaths.h"
#include "base/FtpUrl.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/streams/CopyHookI.h"
#include "kestrin/tree/Index2FileBase.h"
#include "sources/ftp/FtpLogins.h"
#include "sources/ftp/FtpScaner.h"

namespace
{
ResourceEnumFtpScanFactory& ScanFactory()
{
    static ResourceEnumFtpScanFactory factory;
    return factory;
}

ResourceEnumFtpFileListFactory& FileListFactory()
{
    static ResourceEnumFtpFileListFactory factory;
    return factory;
}
} // namespace

WString KeepableFtpAddress(const WString& address, bool folder)
{
    WString text = address;
    ReplaceChar(text, u'\\', u'/');
    FtpServerKey key;
    WString path;
    FtpKeyFromAddress(text, key, path); // keeps the password in memory
    text = StripUrlPassword(text);
    if (folder && (text.empty() || text.back() != u'/'))
        text += u'/';
    return text;
}

bool FtpSpiderProcessor::Run(int32_t depth)
{
    if (m_vecStartPaths.empty())
    {
        ReportAssertion(u"0 != m_vecFolderNames.size()", u"FtpSpiderProcessor", __LINE__);
        return true;
    }
    bool result = true;
    for (const WString& start : m_vecStartPaths)
    {
        const WString path = KeepableFtpAddress(start, true);
        ResourceEnumI* e = ScanFactory().Create();
        e->SetContext(m_pFileFilter, m_pFiltersManager, m_pResourceEnumAbstractFactory, m_pProgress,
                      m_pStopEnum, m_pAskLoginPassword);
        e->SetRemainingDepth(depth);
        e->SetPath(path);
        e->SetDirIndex(m_pIndex2File ? m_pIndex2File->AddResource(path, cUIMax) : cUIMax);
        // A copy makes the start folder too, so that an empty one arrives.
        if (m_pCopyData)
            m_pCopyData->BeginFolder(path);
        result = WalkIterative(e) && result;
        if (StopRequested())
            return false;
    }
    return result;
}

bool SearchInFtpResults::Run(int32_t depth)
{
    ResultStructure* earlier = GetResultStructure();
    std::vector<WString> names;
    for (const WString& name : m_vecStartPaths)
        // The name that chose this spider names no address.
        if (CompareNoCase(name, u"SearchFtpResults") != 0)
            names.push_back(name);
    if (earlier && !names.empty())
        ReportAssertion(u"0 == m_vecFolderNames.size()", u"SearchInFtpResults", __LINE__);
    if (!earlier && names.empty())
    {
        ReportAssertion(u"0 != m_vecFolderNames.size()", u"SearchInFtpResults", __LINE__);
        return true;
    }
    auto* list = static_cast<ResourceEnumFtpFileList*>(FileListFactory().Create());
    list->SetContext(m_pFileFilter, m_pFiltersManager, m_pResourceEnumAbstractFactory, m_pProgress,
                     m_pStopEnum, m_pAskLoginPassword);
    list->SetPath(WString());
    list->SetRemainingDepth(depth);
    list->m_vecAddresses.clear();
    if (earlier)
    {
        // Row 0 is the sentinel and names nothing.
        WString path;
        for (uint32_t r = 1; r < earlier->GetResult(); ++r)
        {
            earlier->GetResourcePath(path, r);
            list->m_vecAddresses.push_back(path);
        }
    }
    else
        for (const WString& name : names)
            list->m_vecAddresses.push_back(KeepableFtpAddress(name, false));
    list->SetDirIndex(cUIMax);
    const bool result = WalkIterative(list);
    return StopRequested() ? false : result;
}

SpiderProcessor* FtpFactory::Create(ParamsHolder* params)
{
    return new FtpSpiderProcessor(params);
}

bool FtpFactory::Accepts(const WString& path) const
{
    return path == u"Ftp" || path == u"ftp" || IsFtpPath(path);
}

SpiderProcessorFactory* FtpFactory::Clone() const
{
    auto* copy = new FtpFactory;
    copy->m_nPriority = m_nPriority;
    return copy;
}

SpiderProcessor* MakeSearchInFtpResults(ParamsHolder* params)
{
    return new SearchInFtpResults(params);
}

SpiderProcessorFactory* MakeFtpFactory()
{
    return new FtpFactory;
}
