#include "sources/ftp/FtpScaner.h"

#include "base/OperationProgress.h"
#include "base/PathNames.h"
#include "kestrin/core/ResourceFilterI.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "sources/ftp/DataStreamFtp.h"

namespace
{
constexpr DWORD kNoContent = FILE_ATTRIBUTE_REPARSE_POINT;

bool IsFolder(const WIN32_FIND_DATAW& data)
{
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder listing of a server path: "pub/dir/*", or "*" for the login
// folder.
WString FolderLookup(const WString& serverPath)
{
    return serverPath.empty() ? WString(u"*") : serverPath + u"/*";
}
} // namespace

FtpScaner::~FtpScaner()
{
    Close();
}

DataStreamI* FtpScaner::GetDataStream()
{
    if (!m_pDataStream)
        m_pDataStream = new DataStreamFtp(m_connection, m_pStopEnum);
    return m_pDataStream;
}

WIN32_FIND_DATAW* FtpScaner::GetFindData()
{
    if (m_pFileFind)
        return const_cast<WIN32_FIND_DATAW*>(&m_pFileFind->GetFindData());
    return &m_findData;
}

bool FtpScaner::Accepted() const
{
    if (m_pFileFind->IsDirectory() || !m_pFileFilter)
        return true;
    return m_pFileFilter->Match(m_pFileFind->GetFindData());
}

bool FtpScaner::First()
{
    WString serverPath;
    if (!ConnectFtpAddress(m_connection, m_strPath, m_pAskLoginPassword, nullptr, m_pStopEnum,
                           serverPath))
        return false;
    m_pFileFind.reset();
    if (m_strPath.empty() || m_strPath.back() != u'/')
        m_strPath += u'/';
    m_pFileFind = std::make_unique<CFtpFileFindExt>(m_connection.GetConnection());
    if (!m_pFileFind->FindFile(FolderLookup(serverPath), m_pStopEnum))
        return false;
    // A stream that outlived a connection change reads over the old one.
    if (m_pDataStream &&
        static_cast<DataStreamFtp*>(m_pDataStream)->GetConnection().GetConnection() !=
            m_connection.GetConnection())
        ReleaseDataStream();
    GetDataStream();
    return Accepted() ? true : Next();
}

bool FtpScaner::Next()
{
    if (!m_pFileFind)
        return false;
    while (m_pFileFind->FindNextFile())
        if (Accepted())
            return true;
    return false;
}

void FtpScaner::getObjectName(WString& name)
{
    name = m_pFileFind ? m_pFileFind->GetFileName() : WString(m_findData.cFileName);
}

bool FtpScaner::OpenCurrent(ResourceEnumI*& nested)
{
    nested = nullptr;
    m_pCurFilter = nullptr;
    m_bHasContent = false;
    if (!m_pFileFind)
        return false;
    const WIN32_FIND_DATAW& entry = m_pFileFind->GetFindData();
    const WString name = m_pFileFind->GetFileName();
    if (IsFolder(entry))
    {
        if (m_pFileFind->IsDots())
            return false;
        auto* folder = new FtpScaner(m_connection);
        folder->m_pFileFilter = m_pFileFilter;
        folder->m_pProgress = m_pProgress;
        HandOn(folder, entry, m_strPath + name + u'/');
        nested = folder;
        return true;
    }
    m_pCurFilter = ChooseFilter(GetFileExtension(name), (entry.dwFileAttributes & kNoContent) != 0,
                                u"FtpScaner");
    if (!m_pCurFilter)
        return false;
    PrepareStream(name, m_strPath + name, FindDataSize(entry), entry);
    m_bHasContent = true;
    return false;
}

bool FtpScaner::Close()
{
    ReleaseDataStream();
    m_pFileFind.reset();
    return true;
}

ResourceEnumFtpFileList::~ResourceEnumFtpFileList()
{
    Close();
}

DataStreamI* ResourceEnumFtpFileList::GetDataStream()
{
    if (!m_pDataStream)
        m_pDataStream = new DataStreamFtp(m_connection, m_pStopEnum);
    return m_pDataStream;
}

bool ResourceEnumFtpFileList::Accepted() const
{
    return IsFolder(m_findData) || !m_pFileFilter || m_pFileFilter->Match(m_findData);
}

bool ResourceEnumFtpFileList::LookUpCurrent()
{
    m_pFileFind.reset();
    if (m_nCurrent >= m_vecAddresses.size())
        return false;
    FtpConnection* before = m_connection.GetConnection();
    WString serverPath;
    if (!ConnectFtpAddress(m_connection, m_vecAddresses[m_nCurrent], m_pAskLoginPassword,
                           &m_declined, m_pStopEnum, serverPath))
        return false;
    if (m_connection.GetConnection() != before)
        ReleaseDataStream();
    m_pFileFind = std::make_unique<CFtpFileFindExt>(m_connection.GetConnection());
    if (serverPath.empty() || !m_pFileFind->FindFile(serverPath, m_pStopEnum))
        return false;
    m_findData = m_pFileFind->GetFindData();
    return true;
}

bool ResourceEnumFtpFileList::First()
{
    if (m_vecAddresses.empty())
        return false;
    m_nCurrent = 0;
    if (!LookUpCurrent())
        return false;
    return Accepted() ? true : Next();
}

bool ResourceEnumFtpFileList::Next()
{
    for (;;)
    {
        m_pFileFind.reset();
        if (m_nCurrent >= m_vecAddresses.size() || ++m_nCurrent >= m_vecAddresses.size())
            return false;
        if (IsStopRequested(m_pStopEnum))
            return false;
        if (LookUpCurrent() && Accepted())
            return true;
    }
}

void ResourceEnumFtpFileList::getObjectName(WString& name)
{
    if (m_nCurrent < m_vecAddresses.size())
        name = m_vecAddresses[m_nCurrent];
    else
        name.clear();
}

bool ResourceEnumFtpFileList::OpenCurrent(ResourceEnumI*& nested)
{
    nested = nullptr;
    m_pCurFilter = nullptr;
    m_bHasContent = false;
    if (IsFolder(m_findData) || m_nCurrent >= m_vecAddresses.size())
        return false;
    const WString& address = m_vecAddresses[m_nCurrent];
    m_pCurFilter =
        ChooseFilter(GetFileExtension(address), (m_findData.dwFileAttributes & kNoContent) != 0,
                     u"ResourceEnumFtpFileList");
    if (!m_pCurFilter)
        return false;
    PrepareStream(GetTextAfterLastColon(ExtractFileName(address)), address,
                  FindDataSize(m_findData), m_findData);
    m_bHasContent = true;
    return false;
}

bool ResourceEnumFtpFileList::Close()
{
    ReleaseDataStream();
    m_pFileFind.reset();
    ++m_nCurrent;
    return true;
}

ResourceEnumI* ResourceEnumFtpScanFactory::Create()
{
    auto* e = new FtpScaner;
    e->m_pFileFilter = m_pFileFilter;
    e->m_pProgress = m_pProgress;
    return e;
}

ResourceEnumI* ResourceEnumFtpFileListFactory::Create()
{
    auto* e = new ResourceEnumFtpFileList;
    e->m_pFileFilter = m_pFileFilter;
    e->m_pProgress = m_pProgress;
    return e;
}
