// The parameters of an index build, as the settings keep them and the
// "New Index Parameters" dialog edits them (settings keys in the comments).
#pragma once

#include "kestrin/walk/CFileFilterInfo.h"
#include "mainframe/config/KestrinConfig.h"

#include <vector>

class CIndexParamsInfo
{
public:
    CIndexParamsInfo() { SetDefaults(); }
    CIndexParamsInfo(const CIndexParamsInfo&) = default;
    CIndexParamsInfo& operator=(const CIndexParamsInfo&) = default;
    virtual ~CIndexParamsInfo() = default;

    // Empty lists, the defaults below, the file filter reset, and every
    // extension the extension table knows mapped to "<none>" or "Bytes Filter".
    void SetDefaults();

    std::vector<WString> m_vecFolders; // "INDEX_VEC_FOLDERS"
    std::vector<WString> m_vecObjects; // "INDEX_VEC_OBJECTS"
    WString m_strIndexType;            // "INDEX_TYPE": "Small" or "Big"
    WString m_strEncoding;             // "INDEX_ENCODING"
    int32_t m_bAddFileNameTo = 0;      // "INDEX_ADD_FILE_NAME_TO"
    int32_t m_bAddPhraseSearch = 0;    // "INDEX_ADD_POSSIBILITY_SEARCH_PHRASE"
    WString m_strPriorityFields;       // "INDEX_USE_PRIORITY_FIELDS"
    int32_t m_nMemoryUse = 0;          // "INDEX_MEMORY_USE"
    WString m_strResultFileName;       // "INDEX_RESULT_FILE_NAME"
    WString m_strTempFileName;         // "INDEX_TEMP_FILE_NAME"
    WString m_strSaveIndexFolder;      // "INDEX_SAVE_INDEX_FOLDER"
    ExtFilterMap m_mapExtFilter;       // "INDEX_EXT_FILTER"
    CFileFilterInfo m_fileFilter;      // "INDEX_FILTER"
    int32_t m_bCollectMD5Sum = 1;      // "INDEX_COLLECT_MD5SUM"
    int32_t m_bCollectCRC32 = 0;       // "INDEX_COLLECT_CRC32"
    int32_t m_bCollectTimeSize = 1;    // "INDEX_COLLECT_TIMESIZE"
};
