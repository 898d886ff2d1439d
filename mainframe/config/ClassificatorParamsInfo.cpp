/*
 * Puts every parameter of a classification job back to its default, for the constructor as well as
 * for an object in use.
 */
#include "mainframe/config/ClassificatorParamsInfo.h"

#include "jobs/model/ExtensionsManager.h"

void CClassificatorParamsInfo::SetDefaults()
{
    m_vecFolders.clear();
    m_vecObjects.clear();
    m_strClassType.clear();
    m_strEncoding.clear();
    m_bAddFileNameTo = 0;
    m_nMemoryUse = 0;
    m_strResultFileName = u"cl.cls";
    m_strTempFileName = u"cl.tmp";
    m_strSaveIndexFolder.clear();
    // Emptied before the refill so that entries of an earlier use cannot survive it.
    m_mapExtFilter.clear();
    ExtensionsManager::GetInstance().FillDefaultFilterNames(m_mapExtFilter);
    m_fileFilter.Reset();
}
