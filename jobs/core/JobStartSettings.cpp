/*
 * Gathers what the job starters need from the settings model into one record. Plain values, texts,
 * lists and filters are copied, while the extension maps are kept as pointers and the length
 * tolerance as a call back into the model. The options object must therefore outlive the returned
 * record and its copies.
 */
#include "jobs/core/JobStartSettings.h"

#include "app/core/ProgramOptions.h"
#include "app/core/SettingsRecords.h"

#include <algorithm>
#include <thread>

uint32_t ResolveReadThreads(uint32_t setting)
{
    constexpr uint32_t kMostThreads = 256;
    // The core count may be reported as 0 when it is unknown, hence the floor of 1. The cap holds
    // for both sources: 0 on 8 cores gives 8, and 1000 gives 256.
    if (setting == 0)
        setting = std::max(1u, std::thread::hardware_concurrency());
    return std::min(setting, kMostThreads);
}

WString GetSearchedText(const CProgramOptions& options)
{
    // The find dialog applies the filter part; the starter only wants the
    // text, so the split works on copies.
    WString text = options.m_strSearchString;
    CFileFilterInfo filter = options.m_searchFilter;
    std::vector<CFileFilterInfo> namedFilters = options.m_vecFilters;
    SplitSearchString(text, filter, namedFilters);
    return text;
}

JobStartSettings ReadJobStartSettings(CProgramOptions& options)
{
    JobStartSettings s;
    s.nMemoryCache = options.GetMemoryCache();
    // Kept as stored, 0 included; ResolveReadThreads turns it into a number of threads.
    s.nReadThreads = options.m_nReadThreads;
    s.bShowTotalProgress = options.m_bShowTotalProgress != 0;
    s.pSearchExtFilter = &options.m_mapSearchExtFilter;

    s.strSearchQuery = GetSearchedText(options);
    // Captures the model by reference, so a call sees the tolerance in force at that moment, not
    // the one at job start. The delta starts at 0, which is the answer if the model leaves it
    // untouched.
    s.similarLengthDelta = [&options](size_t length)
    {
        int32_t delta = 0;
        options.GetSimilarLengthDelta(delta, length);
        return static_cast<int>(delta);
    };
    s.strSearchEncoding = options.GetSearchEncoding();
    s.bSearchInResults = options.m_bSearchInResults != 0;
    s.bSearchPhrase = options.m_bSearchPhraseSearch != 0;
    s.bSearchAddFileName = options.m_bSearchAddFileNameToSearch != 0;
    s.bRunTimeFileNames = options.m_bFileNameSearchRequest != 0;
    s.bSearchCrc32 = options.m_bSearchCollectCRC32 != 0;
    s.bSearchMd5 = options.m_bSearchCollectMD5Sum != 0;
    s.bSearchTimeSize = options.m_bSearchCollectTimeSize != 0;
    // The stored filter as it stands: a filter part that GetSearchedText split off the query is
    // not merged in.
    s.searchFilter = options.m_searchFilter;

    // Must stay a reference: pIndexExtFilter takes the address of a map inside it, which would
    // dangle after the return if this were a local copy.
    CIndexParamsInfo& index = options.GetIndexParams();
    s.pIndexExtFilter = &index.m_mapExtFilter;
    s.strIndexEncoding = index.m_strEncoding;
    s.bIndexPhrase = index.m_bAddPhraseSearch != 0;
    s.bIndexAddFileName = index.m_bAddFileNameTo != 0;
    s.bIndexCrc32 = index.m_bCollectCRC32 != 0;
    s.bIndexMd5 = index.m_bCollectMD5Sum != 0;
    s.bIndexTimeSize = index.m_bCollectTimeSize != 0;
    s.strIndexType = index.m_strIndexType;
    s.strIndexTempFileName = index.m_strTempFileName;
    s.strTempFolder = options.GetTemporaryFolder();
    s.strIndexResultFileName = index.m_strResultFileName;
    s.strIndexSaveFolder = index.m_strSaveIndexFolder;
    s.vecIndexFolders = index.m_vecFolders;
    s.vecIndexObjects = index.m_vecObjects;
    s.indexFilter = index.m_fileFilter;

    CClassificatorParamsInfo& classes = options.GetClassificatorParams();
    s.strClassEncoding = classes.m_strEncoding;
    s.bClassAddFileName = classes.m_bAddFileNameTo != 0;
    s.strClassType = classes.m_strClassType;
    s.strClassResultFileName = classes.m_strResultFileName;
    s.strClassSaveFolder = classes.m_strSaveIndexFolder;
    s.vecClassFolders = classes.m_vecFolders;
    s.vecClassObjects = classes.m_vecObjects;
    s.classFilter = classes.m_fileFilter;
    return s;
}
