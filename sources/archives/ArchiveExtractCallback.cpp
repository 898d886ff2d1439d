/*
 * Receives the items of an archive from the 7-Zip library and writes them below one destination
 * folder. For each item the library calls GetStream, which reads the properties, opens the folders
 * and offers a temporary file, then PrepareOperation, and after the data SetOperationResult, which
 * gives the file its final name or drops it. The state between these calls sits in members that
 * DiscardOutput resets, so one object handles one item at a time. Folders are opened step by step
 * from the open destination handle, so an item path is never resolved as a whole.
 */
#include "sources/archives/ArchiveExtractCallback.h"

#include "base/FileOperations.h"
#include "base/FileQueries.h"
#include "base/Strings.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileStatus.h"
#include "platform/Utf8.h"
#include "platform/WinFileConstants.h"
#include "sources/archives/PasswordManager.h"
#include "sources/archives/PropValue.h"
#include "sources/archives/SevenZipLibrary.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// True when a text value of the library holds a NUL before its end (a name
// the text up to the NUL would silently shorten).
bool HasInnerNul(const z7::PROPVARIANT& value)
{
    SevenZipLibrary* lib = SevenZipLibrary::Get();
    if (value.vt != z7::VT_BSTR || !value.bstrVal || !lib || !lib->SysStringByteLen)
        return false;
    // The stored length is in bytes. "a.txt", a NUL and ".exe" make 10 characters, but wcslen
    // stops at 5, so the text is reported as cut.
    const size_t length = lib->SysStringByteLen(value.bstrVal) / sizeof(wchar_t);
    return std::wcslen(value.bstrVal) < length;
}

// Opens (making it when missing) one folder below an open folder, never
// through a link: a link, a file or a device in its place fails.
FileHandle OpenOrMakeFolder(int parent, const std::string& name)
{
    FileHandle fd(OpenFolder(PathRef(parent, name), false));
    // EEXIST means that something appeared at the name since the first try. It is then opened
    // under the same rule as any other, and fails if it is not a folder.
    if (!fd.IsValid() && errno == ENOENT && (MakeFolder(PathRef(parent, name)) || errno == EEXIST))
        fd.Reset(OpenFolder(PathRef(parent, name), false));
    return fd;
}

// True when nothing is at the name, or a regular file that may be replaced.
bool PlaceIsFree(int folder, const std::string& name)
{
    FileStatus status;
    // Only a name that is known to be missing counts as free; when the status cannot be read for
    // another reason, the place counts as taken.
    if (!GetFileStatus(PathRef(folder, name), status, false))
        return errno == ENOENT;
    return status.IsRegular();
}

} // namespace

// Empty parts and "." are dropped: "docs/./a//b.txt" gives docs, a and b.txt. Absolute paths, an
// inner NUL and any ".." part are refused, even where "a/../b" would stay inside. A path with
// nothing left, such as "./", is refused too. After a refusal the list may hold the parts before
// the "..", so the answer must be checked first.
bool SplitItemPathForDisk(const WString& itemPath, std::vector<std::string>& components)
{
    components.clear();
    if (itemPath.empty() || itemPath[0] == u'/' || itemPath.find(u'\0') != WString::npos)
        return false;
    size_t start = 0;
    while (start <= itemPath.size())
    {
        size_t end = itemPath.find(u'/', start);
        if (end == WString::npos)
            end = itemPath.size();
        const WString part = itemPath.substr(start, end - start);
        if (part == u"..")
            return false;
        if (!part.empty() && part != u".")
            components.push_back(WideToUtf8(part));
        // Steps past the slash. At the last part end is the size, so start becomes size + 1 and
        // the loop ends; after a trailing slash one more, empty part is read and dropped.
        start = end + 1;
    }
    return !components.empty();
}

CArchiveExtractCallback::CArchiveExtractCallback(z7::IInArchive* archive,
                                                 const WString& destination)
    : m_archive(archive), m_strDestination(destination)
{
    if (m_strDestination.empty() || m_strDestination.back() != u'/')
        m_strDestination += u'/';
    // The destination is the caller's choice: a link to it is followed once,
    // here, and nothing below it is. A missing one is made.
    m_destination.Reset(OpenFolder(NativePath(m_strDestination), true));
    if (!m_destination.IsValid() && errno == ENOENT && CreateFolderPath(m_strDestination))
        m_destination.Reset(OpenFolder(NativePath(m_strDestination), true));
}

CArchiveExtractCallback::~CArchiveExtractCallback()
{
    DiscardOutput();
    WipeString(m_strPassword);
}

void CArchiveExtractCallback::SetPassword(const WString& password)
{
    m_strPassword = password;
    // An empty password counts as none given.
    m_bPasswordIsDefined = !password.empty();
}

z7::HRESULT CArchiveExtractCallback::QueryInterface(const z7::GUID& iid, void** object)
{
    // Each interface has its own base inside the object, so the cast must name the one asked for.
    // IUnknown is answered through the same base each time, as COM requires for comparing objects.
    if (iid == z7::IID_IUnknown || iid == z7::IID_IProgress ||
        iid == z7::IID_IArchiveExtractCallback)
        return ComAnswer(static_cast<z7::IArchiveExtractCallback*>(this), object);
    if (iid == z7::IID_ICryptoGetTextPassword)
        return ComAnswer(static_cast<z7::ICryptoGetTextPassword*>(this), object);
    return ComAnswer(nullptr, object);
}

z7::HRESULT CArchiveExtractCallback::SetTotal(uint64_t)
{
    return z7::S_OK;
}

z7::HRESULT CArchiveExtractCallback::SetCompleted(const uint64_t*)
{
    return z7::S_OK;
}

void CArchiveExtractCallback::DiscardOutput()
{
    // Closes the file before removing it. A nonempty m_tempName means that a temporary file is
    // still on disk; SetOperationResult clears the name after a successful rename, so a finished
    // item is not touched here.
    if (m_outFileStream)
    {
        m_outFileStream->Close();
        m_outFileStream.Reset();
    }
    if (!m_tempName.empty() && m_itemFolder.IsValid())
        RemoveFile(PathRef(m_itemFolder.Get(), m_tempName));
    m_tempName.clear();
    m_finalName.clear();
    m_itemFolder.Reset();
    m_bFolderMade = false;
}

z7::HRESULT CArchiveExtractCallback::Refuse()
{
    // Counts the item as an error and answers E_ABORT, so that the library does not take it for
    // one skipped on purpose.
    ++m_nErrorCount;
    return z7::E_ABORT;
}

z7::HRESULT CArchiveExtractCallback::GetStream(uint32_t index, z7::ISequentialOutStream** outStream,
                                               int32_t askExtractMode)
{
    if (!outStream)
        return z7::E_INVALIDARG;
    *outStream = nullptr;
    // Drops what the previous item left if its SetOperationResult never came.
    DiscardOutput();

    PropValue value;
    if (m_archive->GetProperty(index, z7::kpidPath, value.Out()) != z7::S_OK)
        return z7::E_FAIL;
    if (value.IsEmpty())
        m_strCurrentItemPath = u"[Content]";
    else if (!value.GetText(m_strCurrentItemPath) || HasInnerNul(value.Get()))
        return z7::E_FAIL;
    // Done before the path is split, so "..\x" is seen as a ".." part and refused. A backslash in
    // a name therefore always acts as a separator.
    ReplaceChar(m_strCurrentItemPath, u'\\', u'/');
    // Testing and skipping need no output: S_OK with a null stream tells the library so, and
    // nothing on disk is touched.
    if (askExtractMode != z7::NAskMode::kExtract)
        return z7::S_OK;

    if (m_archive->GetProperty(index, z7::kpidAttrib, value.Out()) != z7::S_OK)
        return z7::E_FAIL;
    m_bAttributesKnown = false;
    m_dwAttributes = 0;
    if (value.Type() == z7::VT_UI4)
    {
        m_bAttributesKnown = true;
        m_dwAttributes = value.Get().ulVal;
    }
    else if (!value.IsEmpty())
        return z7::E_FAIL;

    // Formats that keep the Unix mode apart (tar) give it as its own value.
    if (!(m_dwAttributes & z7::kUnixExtension) &&
        m_archive->GetProperty(index, z7::kpidPosixAttrib, value.Out()) == z7::S_OK &&
        value.Type() == z7::VT_UI4)
    {
        m_bAttributesKnown = true;
        // The mode goes into the high 16 bits, where archives with Unix attributes already keep
        // it: 0100644 is 0x81A4 and becomes 0x81A40000. SetOperationResult then reads both kinds
        // the same way.
        m_dwAttributes |= z7::kUnixExtension | (value.Get().ulVal << 16);
    }

    if (m_archive->GetProperty(index, z7::kpidIsDir, value.Out()) != z7::S_OK)
        return z7::E_FAIL;
    m_bIsFolder = value.IsTrue();

    if (m_archive->GetProperty(index, z7::kpidMTime, value.Out()) != z7::S_OK)
        return z7::E_FAIL;
    m_bTimeKnown = false;
    m_nLastWriteTime = 0;
    if (value.Type() == z7::VT_FILETIME)
    {
        m_bTimeKnown = true;
        m_nLastWriteTime = value.GetFileTime();
    }
    else if (!value.IsEmpty())
        return z7::E_FAIL;

    m_strDiskPath = m_strDestination + m_strCurrentItemPath;
    std::vector<std::string> components;
    if (!m_destination.IsValid() || !SplitItemPathForDisk(m_strCurrentItemPath, components))
        return Refuse();

    // The folder chain, one component at a time below the destination.
    const size_t folders = m_bIsFolder ? components.size() : components.size() - 1;
    // A duplicate, because the loop replaces its handle at every level while m_destination must
    // stay open for the next items. For the file "a/b/c.txt" the loop opens a and b; for a folder
    // of that path it opens all three.
    FileHandle folder(::fcntl(m_destination.Get(), F_DUPFD_CLOEXEC, 0));
    for (size_t i = 0; i < folders && folder.IsValid(); ++i)
        folder = OpenOrMakeFolder(folder.Get(), components[i]);
    if (!folder.IsValid())
        return Refuse();
    m_itemFolder = std::move(folder);
    if (m_bIsFolder)
    {
        // A folder has no stream, so this flag is what lets SetOperationResult count it.
        m_bFolderMade = true;
        return z7::S_OK;
    }

    const std::string& name = components.back();
    if (!PlaceIsFree(m_itemFolder.Get(), name))
        return Refuse();
    // The temporary file lies in the item's own folder, so the later rename stays within one file
    // system and the final name never shows a half-written file.
    FileHandle fd(CreateTempFileInFolder(m_itemFolder.Get(), name, 0666, m_tempName));
    if (!fd.IsValid())
    {
        // No file was made, so DiscardOutput must find no name to remove.
        m_tempName.clear();
        return Refuse();
    }
    m_finalName = name;
    // The member keeps its own reference beside the one added for the library, so
    // SetOperationResult can still check and close the file after the library has let go of it.
    m_outFileStream = ComPtr<COutFileStream>(new COutFileStream(std::move(fd)));
    *outStream = m_outFileStream.Get();
    (*outStream)->AddRef();
    return z7::S_OK;
}

z7::HRESULT CArchiveExtractCallback::PrepareOperation(int32_t askExtractMode)
{
    m_bExtractMode = askExtractMode == z7::NAskMode::kExtract;
    return z7::S_OK;
}

z7::HRESULT CArchiveExtractCallback::SetOperationResult(int32_t opRes)
{
    bool ok = opRes == z7::NOperationResult::kOK;
    // A failure told by the library is counted here; the later branch counts only those found on
    // this side, so an item adds one error at most.
    if (!ok)
        ++m_nErrorCount;
    z7::HRESULT result = z7::S_OK;
    if (m_outFileStream)
    {
        const int folder = m_itemFolder.Get();
        // Set while the file still has its temporary name, so it appears under the final one with
        // its time in place.
        if (m_bTimeKnown)
            SetItemTimes(PathRef(folder, m_tempName), 0, m_nLastWriteTime);
        // The library can report success although a write to the disk failed; the stream remembers
        // that.
        ok = ok && m_outFileStream->WriteError() == 0;
        if (!m_outFileStream->Close())
        {
            // Closing may be the first moment a write failure shows. This is the one case that
            // answers the library with an error; a failed rename is only counted.
            result = HResultFromErrno(errno);
            ok = false;
        }
        m_outFileStream.Reset();
        // The place is looked at again: something may have been put there
        // while the item was being written.
        ok = ok && PlaceIsFree(folder, m_finalName) &&
             RenameInFolder(folder, m_tempName, m_finalName, true);
        if (ok)
        {
            m_tempName.clear();
            if (m_bExtractMode && m_bAttributesKnown)
            {
                // The low 16 bits are the Windows attributes. A Unix mode without the owner's
                // write bit adds read-only: 0100444 does, 0100644 does not.
                DWORD attributes = m_dwAttributes & 0xFFFF;
                if ((m_dwAttributes & z7::kUnixExtension) &&
                    ((m_dwAttributes >> 16) & S_IWUSR) == 0)
                    attributes |= FILE_ATTRIBUTE_READONLY;
                ApplyWindowsAttributes(PathRef(folder, m_finalName), attributes);
            }
            ++m_nExtracted;
        }
        else if (opRes == z7::NOperationResult::kOK)
            ++m_nErrorCount;
    }
    else if (m_bFolderMade && ok)
    {
        // A folder keeps its write bit: a read-only folder would refuse the
        // items that follow it.
        ++m_nExtracted;
    }
    // Removes the temporary file of a failed item and closes the folder, leaving the object ready
    // for the next GetStream.
    DiscardOutput();
    return result;
}

z7::HRESULT CArchiveExtractCallback::CryptoGetTextPassword(z7::BSTR* password)
{
    return AnswerArchivePassword(m_bPasswordIsDefined, m_strPassword, password);
}
