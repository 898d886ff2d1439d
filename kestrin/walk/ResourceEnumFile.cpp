/*
 * Lists the streams of one file and prepares the current one for reading. What First lists depends
 * on the setup: a record given by SetFindData before SetPath limits it to named streams, while
 * SetPath alone looks the file up and adds its own content. First gathers the streams, and Settle,
 * shared with Next, moves m_index to the next stream that passes the file filter and builds its
 * record. OpenCurrent uses that record, so it must follow a First or Next that returned true.
 */
#include "kestrin/walk/ResourceEnumFile.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "kestrin/core/ResourceFilterI.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/streams/DataStreamPlain.h"
#include "platform/Utf8.h"

namespace
{
// The last component of a local path; a backslash is part of a name.
WString LastComponent(const WString& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == WString::npos ? path : path.substr(slash + 1);
}
} // namespace

// "a:b:c" gives "c"; a text that ends in a colon gives an empty string.
WString GetTextAfterLastColon(const WString& name)
{
    const size_t colon = name.rfind(u':');
    return colon == WString::npos ? name : name.substr(colon + 1);
}

// "a:b:c" gives "a:b", as only the last colon splits.
WString GetTextBeforeLastColon(const WString& name)
{
    const size_t colon = name.rfind(u':');
    return colon == WString::npos ? name : name.substr(0, colon);
}

void ResourceEnumFile::SetFindData(const WIN32_FIND_DATAW& data)
{
    m_fileData = data;
    m_bFindDataKnown = true;
    m_bIncludeUnnamed = false;
}

void ResourceEnumFile::SetPath(const WString& path)
{
    m_strPath = path;
    // A native path belongs to one path, so SetNativePath has to come after SetPath; otherwise
    // First converts the path again.
    m_nativePath.clear();
    if (!m_bFindDataKnown)
    {
        if (!::GetFindData(path, m_fileData))
            m_fileData = WIN32_FIND_DATAW();
        m_bFindDataKnown = true;
        m_bIncludeUnnamed = true;
    }
}

DataStreamI* ResourceEnumFile::GetDataStream()
{
    if (!m_pDataStream)
        m_pDataStream = new DataStreamPlain;
    return m_pDataStream;
}

void ResourceEnumFile::MakeStreamRecord()
{
    const StreamInfo& s = m_streams[m_index];
    if (!m_streamData)
        m_streamData = std::make_unique<WIN32_FIND_DATAW>();
    WIN32_FIND_DATAW& record = *m_streamData;
    // The whole record is copied anew for each stream, which clears the name and the stream mark
    // left by the one before.
    record = m_fileData;
    SetFindDataSize(record, s.size);
    if (m_index > 0)
    {
        record.dwFileAttributes |= FILE_ATTRIBUTE_STREAM_ITEM;
        const WString name = Utf8ToWide(s.name);
        // A longer name is cut to leave room for the terminating zero.
        const size_t n = std::min(name.size(), MAX_PATH - 1);
        name.copy(record.cFileName, n);
        record.cFileName[n] = 0;
    }
}

bool ResourceEnumFile::First()
{
    m_streams.clear();
    m_index = 0;
    // Set before the early returns, so that after an empty listing getObjectName gives an empty
    // name and not the file's.
    m_bListed = true;
    const DWORD attributes = m_fileData.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    std::vector<StreamInfo> named;
    // Links, FIFOs and devices carry no streams of their own; files of SMB
    // shares are not asked for theirs.
    if (!(attributes & kNoContentAttributes) && !IsSmbPath(m_strPath))
    {
        if (m_nativePath.empty())
            m_nativePath = NativePath(m_strPath);
        if (m_bStreamsListed)
        {
            // The list handed over is used up here: a second First finds m_bStreamsListed still
            // set and no named streams.
            if (m_listedStreams)
                named = std::move(*m_listedStreams);
            m_listedStreams.reset();
        }
        else if (!m_streamSupport || m_streamSupport->Possible(m_nDevice))
        {
            bool unsupported = false;
            ListStreams(m_nativePath, named, &unsupported);
            // Noted for the whole walk, so other files on this device are no longer asked.
            if (unsupported && m_streamSupport)
                m_streamSupport->NoteUnsupported(m_nDevice);
        }
    }
    // The common case, a file of a folder without streams, ends here.
    if (named.empty() && !m_bIncludeUnnamed)
        return false;
    m_streams.reserve(named.size() + 1);
    // Slot 0 is filled even when the unnamed stream is not wanted. Settle, MakeStreamRecord and
    // OpenCurrent all tell the unnamed stream by index 0, so named ones must start at 1.
    m_streams.push_back(StreamInfo{std::string(), FindDataSize(m_fileData)});
    m_streams.insert(m_streams.end(), named.begin(), named.end());
    return Settle();
}

bool ResourceEnumFile::Settle()
{
    for (; m_index < m_streams.size(); ++m_index)
    {
        if (m_index == 0 && !m_bIncludeUnnamed)
            continue;
        MakeStreamRecord();
        if (m_pFileFilter && !m_pFileFilter->Match(*m_streamData))
            continue;
        return true;
    }
    return false;
}

bool ResourceEnumFile::Next()
{
    // The index stops at the list's size, so calling Next again after the end keeps returning
    // false.
    if (m_index < m_streams.size())
        ++m_index;
    return Settle();
}

bool ResourceEnumFile::Close()
{
    ReleaseDataStream();
    m_streams.clear();
    // Reports whether First had run since the last Close, even if it found nothing.
    const bool was = m_bListed;
    m_bListed = false;
    return was;
}

void ResourceEnumFile::getObjectName(WString& name)
{
    // Until it is listed the enumerator stands for its file.
    if (!m_bListed)
        name.assign(m_fileData.cFileName);
    else if (m_index < m_streams.size())
        name = Utf8ToWide(m_streams[m_index].name);
    else
        name.clear();
}

// Never yields a nested enumerator, so the result is false even on success; the caller learns of
// content from m_bHasContent and GetFilter.
bool ResourceEnumFile::OpenCurrent(ResourceEnumI*& nested)
{
    nested = nullptr;
    m_pCurrentFilter = nullptr;
    m_bHasContent = false;
    if (!m_pResourceEnumAbstractFactory)
        ReportAssertion(u"m_pResourceEnumAbstractFactory != 0", u"ResourceEnumFile", __LINE__);
    if (m_index >= m_streams.size())
        return false;
    const bool unnamed = m_index == 0;
    const WString streamName = Utf8ToWide(m_streams[m_index].name);
    // The file's own content is filtered by the file's extension.
    const WString fileName = LastComponent(m_strPath);
    const WString extension = GetFileExtension(unnamed ? fileName : streamName);
    const bool special = (m_fileData.dwFileAttributes & kNoContentAttributes) != 0;
    m_pCurrentFilter = ChooseFilter(extension, special, u"ResourceEnumFile");
    if (!m_pCurrentFilter)
        return false;
    // For the stream "note" of "/d/a.txt" the name is "note" and the path "/d/a.txt:note"; the
    // unnamed stream goes by "a.txt" and the plain path.
    PrepareStream(unnamed ? fileName : streamName,
                  unnamed ? m_strPath : m_strPath + u':' + streamName, m_streams[m_index].size,
                  *m_streamData);
    m_bHasContent = true;
    return false;
}

const WString& ResourceEnumFileFactory::GetDefaultKey()
{
    static const WString key = u"*?file";
    return key;
}

ResourceEnumI* ResourceEnumFileFactory::Create()
{
    auto* e = new ResourceEnumFile;
    // Taken over at creation: a filter set on the factory later does not reach enumerators already
    // made.
    e->m_pFileFilter = m_pFileFilter;
    e->m_pProgress = m_pProgress;
    return e;
}
