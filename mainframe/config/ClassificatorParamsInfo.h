// The parameters of a classification job, as the settings keep them and the
// classificator dialog edits them (settings keys in the comments).
#pragma once

#include "kestrin/walk/CFileFilterInfo.h"
#include "mainframe/config/KestrinConfig.h"

#include <vector>

class CClassificatorParamsInfo
{
public:
    CClassificatorParamsInfo() { SetDefaults(); }
    CClassificatorParamsInfo(const CClassificatorParamsInfo&) = default;
    CClassificatorParamsInfo& operator=(const CClassificatorParamsInfo&) = default;
    virtual ~CClassificatorParamsInfo() = default;

    // Empty lists and texts, "cl.cls" and "cl.tmp", the file filter reset and
    // the default extension map.
    void SetDefaults();

    std::vector<WString> m_vecFolders; // "CLASS_VEC_FOLDERS"
    std::vector<WString> m_vecObjects; // "CLASS_VEC_OBJECTS"
    WString m_strClassType;            // "CLASS_TYPE": "Small" or "Big"
    WString m_strEncoding;             // "CLASS_ENCODING"
    int32_t m_bAddFileNameTo = 0;      // "CLASS_ADD_FILE_NAME_TO"
    int32_t m_nMemoryUse = 0;          // "CLASS_MEMORY_USE"
    WString m_strResultFileName;       // "CLASS_RESULT_FILE_NAME"
    WString m_strTempFileName;         // "CLASS_TEMP_FILE_NAME"
    WString m_strSaveIndexFolder;      // "CLASS_SAVE_INDEX_FOLDER"
    ExtFilterMap m_mapExtFilter;       // "CLASS_EXT_FILTER"
    CFileFilterInfo m_fileFilter;      // "CLASS_FILTER"
};
