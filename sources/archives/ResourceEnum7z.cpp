#include "sources/archives/ResourceEnum7z.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "kestrin/filters/FiltersManager.h"
#include "platform/FileTimes.h"
#include "sources/archives/CArchive7z.h"
#include "sources/archives/DataStream7z.h"
#include "sources/archives/ResourceEnumEmpty.h"

#include <algorithm>

namespace
{
constexpr const WChar* kSource = u"ResourceEnum7z";
// A remaining depth above this counts as unlimited.
constexpr uint32_t kUnlimitedDepth = 32536;

// The record's name field holds MAX_PATH characters with the terminator;
// a longer name is cut there, never inside a surrogate pair.
void SetRecordName(WIN32_FIND_DATAW& record, const WString& name)
{
    size_t n = std::min(name.size(), MAX_PATH - 1);
    if (n < name.size() && n > 0 && name[n - 1] >= 0xD800 && name[n - 1] < 0xDC00)
        --n;
    std::fill(std::begin(record.cFileName), std::end(record.cFileName), WChar(0));
    name.copy(record.cFileName, n);
}

// Whether an item path lies at or below the (lower-case) prefix, and its
// path relative to it. An item matches when it equals the prefix or
// continues it with '/': "subway/x.txt" is not below "sub".
bool IsBelowPrefix(const WString& path, const WString& prefix, WString& relative)
{
    if (prefix.empty())
    {
        relative = path;
        return true;
    }
    if (path.size() < prefix.size())
        return false;
    WString head = path.substr(0, prefix.size());
    MakeLower(head);
    if (CompareCollate(head, prefix) != 0)
        return false;
    if (path.size() == prefix.size())
    {
        relative.clear();
        return true;
    }
    if (path[prefix.size()] != u'/')
        return false;
    relative = path.substr(prefix.size() + 1);
    return true;
}
} // namespace

ResourceEnum7z::ResourceEnum7z()
    : m_pArchive(std::make_unique<CArchive7z>()), m_folderCursor(m_mapFolderSizes.end())
{
}

ResourceEnum7z::~ResourceEnum7z()
{
    // The stream's extraction thread uses the archive: it goes first.
    ReleaseDataStream();
}

void ResourceEnum7z::SetPath(const WString& path)
{
    m_strPath = path;
    m_strCurrentName = ExtractFileName(path);
}

void ResourceEnum7z::getObjectName(WString& name)
{
    name = m_strCurrentName;
}

WString ResourceEnum7z::EntryBase() const
{
    WString base = m_strArchivePath + u'/';
    if (!m_strInnerPath.empty())
        base += m_strInnerPath + u'/';
    return base;
}

bool ResourceEnum7z::First()
{
    if (m_pDataStream)
        ReportAssertion(u"m_dataStream == 0", kSource, __LINE__);
    m_mapFolderSizes.clear();
    m_folderCursor = m_mapFolderSizes.end();
    m_bFilesStarted = false;

    WString path = m_strPath;
    RemoveTrailingSeparators(path);
    if (!m_pArchive || !FindContainerFile(path, m_strArchivePath))
        return false;
    m_strInnerPath = path.size() > m_strArchivePath.size()
                         ? path.substr(m_strArchivePath.size() + 1)
                         : WString();
    m_nInnerDepth =
        m_strInnerPath.empty()
            ? 0
            : 1 + uint32_t(std::count(m_strInnerPath.begin(), m_strInnerPath.end(), u'/'));
    m_strPrefix = m_strInnerPath;
    MakeLower(m_strPrefix);

    if (m_pArchive->Open(m_strArchivePath) != 0)
        return false;
    m_pArchive->GetFolderSizes(uint32_t(m_nRemainingDepth), m_mapFolderSizes, m_strPrefix);
    if (!m_mapFolderSizes.empty())
    {
        m_folderCursor = m_mapFolderSizes.begin();
        MakeFolderEntry();
        return true;
    }
    m_bFilesStarted = true;
    return FindFileEntry();
}

bool ResourceEnum7z::Next()
{
    if (!m_pArchive)
        return false;
    if (m_folderCursor != m_mapFolderSizes.end())
    {
        if (++m_folderCursor != m_mapFolderSizes.end())
        {
            MakeFolderEntry();
            return true;
        }
    }
    if (m_bFilesStarted)
    {
        if (m_pArchive->m_nCurrentItem >= m_pArchive->m_nItemCount)
            return false;
        ++m_pArchive->m_nCurrentItem;
    }
    m_bFilesStarted = true;
    return FindFileEntry();
}

bool ResourceEnum7z::FindFileEntry()
{
    CArchive7z& archive = *m_pArchive;
    for (; archive.m_nCurrentItem < archive.m_nItemCount; ++archive.m_nCurrentItem)
    {
        if (archive.IsDir())
            continue;
        if (IsBelowPrefix(archive.GetItemPath(), m_strPrefix, m_strCurrentName))
        {
            MakeFileEntry();
            return true;
        }
    }
    return false;
}

void ResourceEnum7z::MakeFolderEntry()
{
    m_strCurrentName = m_folderCursor->first;
    m_findData = WIN32_FIND_DATAW();
    m_findData.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    SetFindDataSize(m_findData, m_folderCursor->second);
    m_findData.ftLastWriteTime = U64ToFileTime(GetSystemTimeAsFileTime());
    SetRecordName(m_findData, ExtractFileName(m_strCurrentName));
}

void ResourceEnum7z::MakeFileEntry()
{
    m_findData = WIN32_FIND_DATAW();
    m_findData.dwFileAttributes = m_pArchive->GetAttributes();
    SetFindDataSize(m_findData, m_pArchive->GetSize());
    m_findData.ftCreationTime = m_pArchive->GetCreationTime();
    m_findData.ftLastAccessTime = m_pArchive->GetLastAccessTime();
    m_findData.ftLastWriteTime = m_pArchive->GetLastWriteTime();
    SetRecordName(m_findData, ExtractFileName(m_strCurrentName));
}

bool ResourceEnum7z::OpenCurrent(ResourceEnumI*& nested)
{
    nested = nullptr;
    m_pCurrentFilter = nullptr;
    m_bHasContent = false;

    if (m_folderCursor != m_mapFolderSizes.end())
    {
        auto* folder = new ResourceEnumEmpty;
        folder->SetFindData(m_findData);
        folder->SetContext(m_pFileFilter, m_pFiltersManager, m_pResourceEnumAbstractFactory,
                           m_pProgress, m_pStopEnum, m_pAskLoginPassword);
        folder->SetPath(EntryBase() + m_strCurrentName + u'/');
        folder->SetRemainingDepth(NestedDepth());
        folder->SetObjectName(m_strCurrentName);
        nested = folder;
        return true;
    }

    if (!m_pArchive || m_pArchive->m_nCurrentItem >= m_pArchive->m_nItemCount)
        return false;
    const WString path = m_pArchive->GetItemPath();
    const uint32_t slashes = uint32_t(std::count(path.begin(), path.end(), u'/'));
    const uint32_t depth = uint32_t(m_nRemainingDepth);
    if (slashes >= m_nInnerDepth + depth && depth <= kUnlimitedDepth)
        return false;
    WString relative;
    if (!IsBelowPrefix(path, m_strPrefix, relative))
        return false;

    m_pCurrentFilter = ChooseFilter(GetFileExtension(path), false, kSource);
    if (!m_pCurrentFilter)
        return false;
    PrepareStream(m_strCurrentName, EntryBase() + m_strCurrentName, FindDataSize(m_findData),
                  m_findData);
    m_bHasContent = true;
    return false;
}

bool ResourceEnum7z::Close()
{
    m_mapFolderSizes.clear();
    m_folderCursor = m_mapFolderSizes.end();
    // A running extraction is stopped and joined before its archive closes.
    ReleaseDataStream();
    m_pArchive->Close();
    return true;
}

DataStreamI* ResourceEnum7z::GetDataStream()
{
    if (!m_pDataStream)
    {
        WString source = m_strPath;
        RemoveTrailingSeparators(source);
        m_pDataStream = new DataStream7z(m_pArchive.get(), m_strInnerPath, source);
    }
    return m_pDataStream;
}
