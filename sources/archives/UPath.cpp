/*
 * Turns a path that may lead through archives into one that can be opened on disk. SetPath stores
 * and classifies the path; GetPathOnDisc looks for the file that contains the item, extracts from
 * it into a fresh folder, and repeats on the result while that still lies inside an archive.
 * m_vecExtracted lists the folders made and also marks the work as done, with m_strPath2OnDisc as
 * the remembered answer. DeleteTempItems resets both, and runs on a path change and on
 * destruction.
 */
#include "sources/archives/UPath.h"

#include "base/FileOperations.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "platform/FileAccess.h"
#include "platform/FileStatus.h"
#include "platform/Utf8.h"
#include "sources/archives/ArchiveOperations.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
bool StartsWith(const WString& text, const WString& prefix)
{
    // compare cuts the count to the text's length, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Opens the temporary folder, making it (private) when it is missing; null
// unless it is a folder of this user, which is then made private.
FileHandle OpenPrivateFolder(const WString& folder)
{
    const std::string native = NativePath(folder);
    FileHandle fd(OpenFolder(native, false));
    if (!fd.IsValid() && errno == ENOENT)
    {
        CreateFolderPath(GetPathFolder(folder));
        // EEXIST means that someone else made the folder in between; it is opened all the same and
        // has to pass the owner check below.
        if (MakeFolder(native, 0700) || errno == EEXIST)
            fd.Reset(OpenFolder(native, false));
    }
    FileStatus status;
    // The status comes from the open descriptor, not the name, so the folder checked is the one
    // the caller goes on to use.
    if (!fd.IsValid() || !GetOpenFileStatus(fd.Get(), status) || status.uid != ::geteuid())
        return FileHandle();
    // Mode 0755 has the bits 055 for group and others, so it is reduced to 0700; a mode without
    // such bits is left alone.
    if ((status.mode & 077) != 0 && ::fchmod(fd.Get(), status.mode & 0700) != 0)
        return FileHandle();
    return fd;
}
} // namespace

UPath::UPath(const WString& tempFolder) : m_strTempFolder(tempFolder) {}

UPath::UPath(const WString& path, const WString& tempFolder) : m_strTempFolder(tempFolder)
{
    SetPath(path);
}

UPath::~UPath()
{
    DeleteTempItems();
}

void UPath::SetPath(const WString& path)
{
    // Comes first, because folders left from the old path would make GetPathOnDisc return the old
    // answer.
    DeleteTempItems();
    m_dwAttributes = 0;
    m_strPath = path;
    m_strSeparator = u"/";
    m_strPrefix.clear();
    for (const WChar* prefix : {u"ftp://", u"http://"})
        if (StartsWith(m_strPath, prefix))
        {
            // Addresses take '/' only; a typed '\' means one.
            m_strPrefix = prefix;
            ReplaceChar(m_strPath, u'\\', u'/');
        }
    if (m_strPrefix.empty() && StartsWith(m_strPath, u"smb://"))
        m_strPrefix = u"smb://";
    m_strNormalPath = m_strPath;
}

WString UPath::MakeTimeNamedFolder()
{
    WString temp = m_strTempFolder;
    RemoveTrailingSeparators(temp);
    // An empty or relative temporary folder is refused, so nothing is made relative to the working
    // directory.
    if (temp.empty() || temp[0] != u'/')
        return WString();
    FileHandle folder = OpenPrivateFolder(temp);
    if (!folder.IsValid())
        return WString();
    AddBackslashIfMissing(temp);
    for (;;)
    {
        const time_t now = std::time(nullptr);
        const WString name = UInt64ToHexStr(uint64_t(now));
        // The folder is made relative to the checked descriptor, and creation itself detects a
        // name already taken, with no separate test beforehand.
        if (MakeFolder(PathRef(folder.Get(), WideToUtf8(name)), 0700))
            return temp + name;
        if (errno != EEXIST)
            return WString();
        // Another extraction made this second's folder: wait for the next.
        while (std::time(nullptr) == now)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

WString UPath::ItemToExtract(const WString& archive, const WString& inner)
{
    WString list;
    // If the archive cannot be listed, the inner path is tried as it stands.
    if (!ListArchiveItems(archive, list, WString()))
        return inner;
    WString best;
    size_t from = 0;
    // Each item in the list is closed by a star. With "a.txt*b/c.zip*" and the inner path
    // "b/c.zip/d.txt" the answer is "b/c.zip"; the slash required after the item keeps one named
    // "b/c" from matching.
    for (size_t star = list.find(u'*'); star != WString::npos; star = list.find(u'*', from))
    {
        const WString item = list.substr(from, star - from);
        from = star + 1;
        if (item == inner)
            return inner;
        if (item.size() > best.size() && inner.size() > item.size() && StartsWith(inner, item) &&
            inner[item.size()] == u'/')
            best = item;
    }
    return best.empty() ? inner : best;
}

WString UPath::GetPathOnDisc()
{
    if (!m_vecExtracted.empty())
    {
        if (m_strPath2OnDisc.empty())
            ReportAssertion(u"m_strPath2OnDisc.size() > 0", u"UPath", __LINE__);
        return m_strPath2OnDisc;
    }
    WString path = m_strPath;
    WString container;
    if (!FindContainerFile(path, container) || container.size() >= path.size())
        return m_strPath;
    for (;;)
    {
        // For "/d/a.zip/b.zip/c.txt" the container is "/d/a.zip" and the inner path "b.zip/c.txt".
        // The first pass extracts b.zip, and the second finds it as the container and extracts
        // c.txt.
        WString inner = path.substr(container.size());
        TrimLeadingSeparators(inner);
        const WString folder = MakeTimeNamedFolder();
        // An archive inside the archive is extracted whole first; the next
        // pass takes the item out of it.
        if (folder.empty() ||
            !ExtractArchiveItems({container + u"/" + ItemToExtract(container, inner)}, folder))
            break;
        WString longFolder = folder;
        ToLongPath(longFolder);
        m_vecExtracted.push_back(longFolder);
        const WString result = longFolder + u"/" + inner;
        m_strPath2OnDisc = result;
        path = result;
        if (!FindContainerFile(path, container) || container.size() >= path.size())
            return result;
    }

    // Not an archive item: perhaps a stream, "file/stream", opened as
    // "file:stream".
    WString result = m_strPath;
    WString plain = result;
    StripLongPathPrefix(plain);
    if (!PathExists(plain) && !IsNetworkPath(plain) && !IsUrlPath(plain))
    {
        const size_t slash = result.rfind(u'/');
        // A slash at index 0 is the root, with no file name before it.
        if (slash != WString::npos && slash > 0)
        {
            WString stream = result;
            stream[slash] = u':';
            if (PathExists(stream))
            {
                m_dwAttributes = FILE_ATTRIBUTE_STREAM_ITEM;
                result = stream;
            }
        }
    }
    return result;
}

void UPath::DeleteTempItems()
{
    while (!m_vecExtracted.empty())
    {
        const WString folder = m_vecExtracted.back();
        // Removed from the list before the deletion, so a folder that cannot be deleted is not
        // tried again and the loop ends.
        m_vecExtracted.pop_back();
        DeleteItem(folder, GetFileAttributesLong(folder), nullptr, nullptr, nullptr);
    }
    m_strPath2OnDisc.clear();
}
