// The settings the job starters read, taken from the settings model when a
// job starts. Names in the comments are the settings keys.
#pragma once

#include "base/Types.h"
#include "kestrin/walk/CFileFilterInfo.h"
#include "mainframe/config/KestrinConfig.h"

#include <functional>
#include <vector>

struct JobStartSettings
{
    uint64_t nMemoryCache = 0;      // MEMORYCACHE
    uint32_t nReadThreads = 0;      // READ_THREADS (0: every core)
    bool bShowTotalProgress = true; // SHOW_TOTAL_PROGRESS
    // The extension maps bound into the filter registries before a job
    // starts (SEARCH_EXT_FILTER, INDEX_EXT_FILTER); null binds nothing.
    ExtFilterMap* pSearchExtFilter = nullptr;
    ExtFilterMap* pIndexExtFilter = nullptr;

    // Search, duplicate search, folder display.
    WString strSearchQuery; // SEARCH_STRING without its filter part
    // The similar-length tolerance for a query length; null gives 0.
    std::function<int(size_t)> similarLengthDelta;
    WString strSearchEncoding;       // SEARCH_ENCODING
    bool bSearchInResults = false;   // SEARCH_IN_RESULS
    bool bSearchPhrase = false;      // SEARCH_PHRASE_SEARCH
    bool bSearchAddFileName = false; // SEARCH_ADD_FILENAME_TO_SEARCH
    bool bRunTimeFileNames = false;  // the run-time file-name flag (not stored)
    bool bSearchCrc32 = false;       // SEARCH_COLLECT_CRC32
    bool bSearchMd5 = false;         // SEARCH_COLLECT_MD5SUM
    bool bSearchTimeSize = false;    // SEARCH_COLLECT_TIMESIZE
    CFileFilterInfo searchFilter;    // SEARCH_FILTER

    // Index build.
    WString strIndexEncoding;             // INDEX_ENCODING
    bool bIndexPhrase = false;            // INDEX_ADD_POSSIBILITY_SEARCH_PHRASE
    bool bIndexAddFileName = false;       // INDEX_ADD_FILE_NAME_TO
    bool bIndexCrc32 = false;             // INDEX_COLLECT_CRC32
    bool bIndexMd5 = false;               // INDEX_COLLECT_MD5SUM
    bool bIndexTimeSize = false;          // INDEX_COLLECT_TIMESIZE
    WString strIndexType;                 // INDEX_TYPE
    WString strIndexTempFileName;         // INDEX_TEMP_FILE_NAME
    WString strTempFolder;                // TEMPORARY_FOLDER
    WString strIndexResultFileName;       // INDEX_RESULT_FILE_NAME
    WString strIndexSaveFolder;           // INDEX_SAVE_INDEX_FOLDER
    std::vector<WString> vecIndexFolders; // INDEX_VEC_FOLDERS
    std::vector<WString> vecIndexObjects; // INDEX_VEC_OBJECTS
    CFileFilterInfo indexFilter;          // INDEX_FILTER

    // Classification.
    WString strClassEncoding;             // CLASS_ENCODING
    bool bClassAddFileName = false;       // CLASS_ADD_FILE_NAME_TO
    WString strClassType;                 // CLASS_TYPE
    WString strClassResultFileName;       // CLASS_RESULT_FILE_NAME
    WString strClassSaveFolder;           // CLASS_SAVE_INDEX_FOLDER
    std::vector<WString> vecClassFolders; // CLASS_VEC_FOLDERS
    std::vector<WString> vecClassObjects; // CLASS_VEC_OBJECTS
    CFileFilterInfo classFilter;          // CLASS_FILTER
};

// Where the starters take their settings from.
using JobStartSettingsSource = std::function<JobStartSettings()>;

class CProgramOptions;
// The settings model's values; the extension maps point into it. The
// similar-length tolerance asks the model when called.
JobStartSettings ReadJobStartSettings(CProgramOptions& options);
// The threads a walk reads files on for a READ_THREADS value: 0 gives the
// cores, and no more than 256 are made.
uint32_t ResolveReadThreads(uint32_t setting);
// SEARCH_STRING without its filter part ("filter:/text" gives "text"; a
// text without ":/" is all filter part). The settings stay as they are.
WString GetSearchedText(const CProgramOptions& options);
