/*
 * Gives an index build's parameters their starting values, both at construction and on a later
 * reset, when old entries have to go.
 */
#include "mainframe/config/IndexParamsInfo.h"

#include "jobs/model/ExtensionsManager.h"

void CIndexParamsInfo::SetDefaults()
{
    m_vecFolders.clear();
    m_vecObjects.clear();
    m_strIndexType.clear();
    m_strEncoding.clear();
    m_bAddFileNameTo = 0;
    m_bAddPhraseSearch = 0;
    m_strPriorityFields.clear();
    m_nMemoryUse = 0;
    m_strResultFileName = u"Index.idx";
    m_strTempFileName = u"Index.tmp";
    m_strSaveIndexFolder = u"tmp";
    m_mapExtFilter.clear();
    m_fileFilter.Reset();
    m_bCollectMD5Sum = 1;
    m_bCollectCRC32 = 0;
    m_bCollectTimeSize = 1;
    // Follows the clear above, so the map holds these defaults alone.
    ExtensionsManager::GetInstance().FillDefaultFilterNames(m_mapExtFilter);
}
