/*
 * Walks a given list of paths as if they were the items of one container. First and Next both end
 * in Settle, which looks entries up one at a time, so an entry is checked only when its turn
 * comes. The record found by Resolve stays in m_current, where the file filter, GetFindData and
 * OpenCurrent read it. m_vecPaths has to be filled before First and left alone during the walk,
 * since the position is a plain index.
 */
#include "kestrin/walk/ResourceEnumFileList.h"

#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "kestrin/core/ResourceFilterI.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/streams/DataStreamPlain.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"

DataStreamI* ResourceEnumFileList::GetDataStream()
{
    if (!m_pDataStream)
        m_pDataStream = new DataStreamPlain;
    return m_pDataStream;
}

bool ResourceEnumFileList::Resolve()
{
    const WString& entry = m_vecPaths[m_nIndex];
    // Cleared first, so a failed lookup leaves nothing of the previous entry behind.
    m_current = WIN32_FIND_DATAW();
    if (!::GetFindData(entry, m_current))
        return false;
    if (m_current.dwFileAttributes & FILE_ATTRIBUTE_STREAM_ITEM)
    {
        // The entry "/d/a.txt:note" gets the item name "note", cut if it would not fit with its
        // terminating zero.
        const WString stream = GetTextAfterLastColon(entry);
        const size_t n = std::min(stream.size(), MAX_PATH - 1);
        stream.copy(m_current.cFileName, n);
        m_current.cFileName[n] = 0;
    }
    return true;
}

bool ResourceEnumFileList::Settle()
{
    for (; m_nIndex < m_vecPaths.size(); ++m_nIndex)
        if (Resolve() && (!m_pFileFilter || m_pFileFilter->Match(m_current)))
            return true;
    return false;
}

bool ResourceEnumFileList::First()
{
    m_nIndex = 0;
    return Settle();
}

bool ResourceEnumFileList::Next()
{
    if (m_nIndex >= m_vecPaths.size())
        return false;
    ++m_nIndex;
    return Settle();
}

bool ResourceEnumFileList::Close()
{
    ReleaseDataStream();
    ++m_nIndex;
    return true;
}

void ResourceEnumFileList::getObjectName(WString& name)
{
    if (m_nIndex < m_vecPaths.size())
        name = m_vecPaths[m_nIndex];
    else
        name.clear();
}

bool ResourceEnumFileList::OpenCurrent(ResourceEnumI*& nested)
{
    nested = nullptr;
    m_pCurrentFilter = nullptr;
    m_bHasContent = true;
    if (m_nIndex >= m_vecPaths.size())
        return false;
    const WString& entry = m_vecPaths[m_nIndex];
    const WString extension = GetFileExtension(entry);
    const DWORD attributes = m_current.dwFileAttributes;
    const bool special = (attributes & kNoContentAttributes) != 0;
    bool content = false;
    // A folder that is no link gets neither a nested enumerator nor a filter here.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && !special && m_pResourceEnumAbstractFactory)
    {
        nested = m_pResourceEnumAbstractFactory->CreateEnumerator(RegistryKeyOf(extension));
        if (!nested && m_bUseDefaultKey)
        {
            nested = m_pResourceEnumAbstractFactory->CreateEnumerator(
                ResourceEnumFileFactory::GetDefaultKey());
            // The default enumerator covers the file's streams, so the entry's own content is read
            // beside it. An entry whose extension has its own enumerator is read through that
            // alone.
            content = true;
        }
    }
    else if (special)
        content = true;
    if (nested)
        HandOn(nested, m_current, m_strPath + entry);
    if (content)
    {
        m_pCurrentFilter = ChooseFilter(extension, special, u"ResourceEnumFileList");
        if (m_pCurrentFilter)
            PrepareStream(WString(m_current.cFileName), entry, FindDataSize(m_current), m_current);
    }
    // Tells only of a nested enumerator: a link returns false even when a filter was chosen.
    return nested != nullptr;
}

ResourceEnumFileListFactory& ResourceEnumFileListFactory::GetInstance()
{
    static ResourceEnumFileListFactory factory;
    return factory;
}

ResourceEnumI* ResourceEnumFileListFactory::Create()
{
    auto* e = new ResourceEnumFileList;
    e->m_pFileFilter = m_pFileFilter;
    e->m_pProgress = m_pProgress;
    return e;
}
