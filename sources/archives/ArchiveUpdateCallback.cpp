/*
 * Answers the 7-Zip library's questions while it writes a new archive from a borrowed list of disk
 * items. The library drives the work: for an item index it asks for the item's state and
 * properties, pulls its data through GetStream and reports back through SetOperationResult.
 * Volumes and the password are supplied on request in the same way. The caller sets the password,
 * volume settings and hooks before the update starts and reads the list of failed files after it.
 */
#include "sources/archives/ArchiveUpdateCallback.h"

#include "base/FileQueries.h"
#include "base/Strings.h"
#include "platform/FileAccess.h"
#include "platform/WinFileConstants.h"
#include "sources/archives/InFileStream.h"
#include "sources/archives/OutFileStream.h"
#include "sources/archives/SevenZipLibrary.h"

#include <algorithm>
#include <cerrno>

namespace
{
// Splits the 64-bit time into its 32-bit halves: 0x0000000100000002 gives low 2 and high 1.
void SetFileTimeValue(z7::PROPVARIANT* value, uint64_t time)
{
    value->vt = z7::VT_FILETIME;
    value->filetime.dwLowDateTime = uint32_t(time);
    value->filetime.dwHighDateTime = uint32_t(time >> 32);
}
} // namespace

// The item list is borrowed, not copied: it must outlive this object and keep its order, since the
// library's item indexes are positions in it. Progress and stop may be null.
CArchiveUpdateCallback2::CArchiveUpdateCallback2(const std::vector<ArchiveSourceItem>* items,
                                                 IOperationProgress* progress, IStopEnum* stop)
    : m_pProgress(progress), m_pStop(stop), m_pItems(items)
{
}

CArchiveUpdateCallback2::~CArchiveUpdateCallback2()
{
    WipeString(m_strPassword);
}

void CArchiveUpdateCallback2::SetPassword(const WString& password)
{
    m_strPassword = password;
    // An empty password counts as none, and the library is then told that no password is defined.
    m_bPasswordIsDefined = !password.empty();
}

z7::HRESULT CArchiveUpdateCallback2::QueryInterface(const z7::GUID& iid, void** object)
{
    // Each interface base has its own pointer into this object, so the cast must match the
    // interface asked for. IUnknown gets the same pointer on every call, as COM requires.
    if (iid == z7::IID_IUnknown || iid == z7::IID_IProgress ||
        iid == z7::IID_IArchiveUpdateCallback || iid == z7::IID_IArchiveUpdateCallback2)
        return ComAnswer(static_cast<z7::IArchiveUpdateCallback2*>(this), object);
    if (iid == z7::IID_ICryptoGetTextPassword2)
        return ComAnswer(static_cast<z7::ICryptoGetTextPassword2*>(this), object);
    return ComAnswer(nullptr, object);
}

z7::HRESULT CArchiveUpdateCallback2::SetTotal(uint64_t)
{
    return z7::S_OK;
}

z7::HRESULT CArchiveUpdateCallback2::SetCompleted(const uint64_t* completeValue)
{
    if (m_pProgress && completeValue)
        m_pProgress->SetDone(*completeValue);
    // Does not depend on completeValue, so a report without a byte count can still end the update.
    if (m_pStop && m_pStop->IsStopRequested())
        return z7::E_ABORT;
    return z7::S_OK;
}

// New data, new properties and index -1 (no counterpart in an older archive) make the library
// fetch everything through GetProperty and GetStream instead of copying it from an existing
// archive.
z7::HRESULT CArchiveUpdateCallback2::GetUpdateItemInfo(uint32_t, int32_t* newData,
                                                       int32_t* newProps, uint32_t* indexInArchive)
{
    if (newData)
        *newData = 1;
    if (newProps)
        *newProps = 1;
    if (indexInArchive)
        *indexInArchive = uint32_t(-1);
    return z7::S_OK;
}

z7::HRESULT CArchiveUpdateCallback2::GetProperty(uint32_t index, z7::PROPID propID,
                                                 z7::PROPVARIANT* value)
{
    if (!value)
        return z7::E_INVALIDARG;
    // A property not handled below stays empty and still succeeds.
    value->vt = z7::VT_EMPTY;
    if (propID == z7::kpidIsAnti)
    {
        value->vt = z7::VT_BOOL;
        value->boolVal = 0;
        return z7::S_OK;
    }
    if (index >= m_pItems->size())
        return z7::E_INVALIDARG;
    const ArchiveSourceItem& item = (*m_pItems)[index];
    switch (propID)
    {
    case z7::kpidPath:
        value->bstrVal = AllocLibraryString(item.Name);
        if (!value->bstrVal)
            return z7::E_OUTOFMEMORY;
        // Set only once the string exists, so a failed allocation leaves an empty value rather
        // than a string type with a null pointer.
        value->vt = z7::VT_BSTR;
        break;
    case z7::kpidIsDir:
        value->vt = z7::VT_BOOL;
        // True is -1 in a COM boolean, not 1.
        value->boolVal = (item.Attributes & FILE_ATTRIBUTE_DIRECTORY) ? -1 : 0;
        break;
    case z7::kpidSize:
        value->vt = z7::VT_UI8;
        value->uhVal = item.Size;
        break;
    case z7::kpidAttrib:
        value->vt = z7::VT_UI4;
        value->ulVal = item.Attributes;
        break;
    case z7::kpidCTime:
        SetFileTimeValue(value, item.CreationTime);
        break;
    case z7::kpidATime:
        SetFileTimeValue(value, item.LastAccessTime);
        break;
    case z7::kpidMTime:
        SetFileTimeValue(value, item.LastWriteTime);
        break;
    default:
        break;
    }
    return z7::S_OK;
}

z7::HRESULT CArchiveUpdateCallback2::GetStream(uint32_t index, z7::ISequentialInStream** inStream)
{
    if (!inStream)
        return z7::E_INVALIDARG;
    *inStream = nullptr;
    if (index >= m_pItems->size())
        return z7::E_INVALIDARG;
    const ArchiveSourceItem& item = (*m_pItems)[index];
    // Plain joining: any separator needed between the two must already be in one of them.
    const WString path = DirPrefix + item.FullPath;
    if (m_pProgress)
        m_pProgress->SetText(path);
    if (OnItemStarted)
        OnItemStarted(path);
    // A folder has no data, so it succeeds with a null stream; it has already been announced as
    // started.
    if (item.Attributes & FILE_ATTRIBUTE_DIRECTORY)
        return z7::S_OK;
    // Cleared so that an open that fails without setting errno does not record the error of some
    // earlier call.
    errno = 0;
    CInFileStream* stream = CInFileStream::Open(path);
    if (!stream)
    {
        // Both lists grow together, so an index names a file and its error. S_FALSE then tells the
        // library to skip the item and go on.
        FailedFiles.push_back(path);
        FailedCodes.push_back(uint32_t(errno));
        return z7::S_FALSE;
    }
    *inStream = static_cast<z7::IInStream*>(stream);
    return z7::S_OK;
}

z7::HRESULT CArchiveUpdateCallback2::SetOperationResult(int32_t)
{
    m_bItemFinished = true;
    ++m_nFinishedItems;
    if (OnItemFinished)
        OnItemFinished(m_nFinishedItems);
    return z7::S_OK;
}

z7::HRESULT CArchiveUpdateCallback2::GetVolumeSize(uint32_t index, uint64_t* size)
{
    if (VolumesSizes.empty())
        return z7::S_FALSE;
    // The last size repeats: with sizes 100 and 200, volume 0 gets 100 and volumes 1, 2 and later
    // get 200. The list must not be empty here, or size() - 1 would wrap.
    if (size)
        *size = VolumesSizes[std::min<size_t>(index, VolumesSizes.size() - 1)];
    return z7::S_OK;
}

z7::HRESULT CArchiveUpdateCallback2::GetVolumeStream(uint32_t index,
                                                     z7::ISequentialOutStream** volumeStream)
{
    if (!volumeStream)
        return z7::E_INVALIDARG;
    *volumeStream = nullptr;
    // Volumes count from 1 with at least two digits: index 0 gives "01", 9 gives "10" and 99 gives
    // "100". With VolName "a" and VolExt ".7z" the first is "a.01.7z".
    WString number = UInt64ToStr(uint64_t(index) + 1);
    if (number.size() < 2)
        number.insert(0, 2 - number.size(), u'0');
    const WString name = VolName + u"." + number + VolExt;
    // CreateNew refuses a file that is already there, so an existing volume is not overwritten;
    // the system error goes back to the library.
    FileHandle fd(OpenFileForWrite(NativePath(name), OpenMode::CreateNew, 0666));
    if (!fd.IsValid())
        return HResultFromErrno(errno);
    auto* stream = new COutFileStream(std::move(fd));
    // This reference passes to the library with the pointer, and the library releases it.
    stream->AddRef();
    *volumeStream = stream;
    return z7::S_OK;
}

z7::HRESULT CArchiveUpdateCallback2::CryptoGetTextPassword2(int32_t* passwordIsDefined,
                                                            z7::BSTR* password)
{
    // There is no prompt here: when a password is demanded but none was set, the update is aborted
    // instead of writing the archive unencrypted.
    if (!m_bPasswordIsDefined && AskPassword)
        return z7::E_ABORT;
    if (passwordIsDefined)
        *passwordIsDefined = m_bPasswordIsDefined ? 1 : 0;
    if (!password)
        return z7::E_INVALIDARG;
    *password = AllocLibraryString(m_strPassword);
    return *password ? z7::S_OK : z7::E_OUTOFMEMORY;
}
