/*
 * Answers what the library asks while it opens an archive: the password, the file's name and the
 * streams of further volumes. The constructor splits the path into folder and name; GetProperty
 * reports the name, and GetStream joins a requested volume name to the folder. QueryInterface
 * decides which of these the library can reach.
 */
#include "sources/archives/ArchiveOpenCallback.h"

#include "base/PathNames.h"
#include "sources/archives/InFileStream.h"
#include "sources/archives/PasswordManager.h"
#include "sources/archives/SevenZipLibrary.h"

CArchiveOpenCallback::CArchiveOpenCallback(const WString& archivePath)
{
    m_strFileName = ExtractFileName(archivePath);
    // The folder keeps its final separator, so a volume name can be appended as it is: "/a/b.001"
    // gives "/a/" and "b.001".
    m_strFolder = archivePath.substr(0, archivePath.size() - m_strFileName.size());
}

CArchiveOpenCallback::~CArchiveOpenCallback()
{
    WipeString(m_strPassword);
}

z7::HRESULT CArchiveOpenCallback::QueryInterface(const z7::GUID& iid, void** object)
{
    if (iid == z7::IID_IUnknown || iid == z7::IID_IArchiveOpenCallback)
        return ComAnswer(static_cast<z7::IArchiveOpenCallback*>(this), object);
    if (iid == z7::IID_ICryptoGetTextPassword)
        return ComAnswer(static_cast<z7::ICryptoGetTextPassword*>(this), object);
    // With volumes switched off the interface itself is denied, so GetStream cannot be reached
    // this way.
    if (iid == z7::IID_IArchiveOpenVolumeCallback && m_bVolumes)
        return ComAnswer(static_cast<z7::IArchiveOpenVolumeCallback*>(this), object);
    return ComAnswer(nullptr, object);
}

z7::HRESULT CArchiveOpenCallback::SetTotal(const uint64_t*, const uint64_t*)
{
    return z7::S_OK;
}

z7::HRESULT CArchiveOpenCallback::SetCompleted(const uint64_t*, const uint64_t*)
{
    return z7::S_OK;
}

z7::HRESULT CArchiveOpenCallback::CryptoGetTextPassword(z7::BSTR* password)
{
    return AnswerArchivePassword(m_bPasswordIsDefined, m_strPassword, password);
}

z7::HRESULT CArchiveOpenCallback::GetProperty(z7::PROPID propID, z7::PROPVARIANT* value)
{
    if (!value)
        return z7::E_INVALIDARG;
    // Properties other than the name are answered as empty with success. The type becomes VT_BSTR
    // only once the string exists.
    value->vt = z7::VT_EMPTY;
    if (propID == z7::kpidName)
    {
        value->bstrVal = AllocLibraryString(m_strFileName);
        if (!value->bstrVal)
            return z7::E_OUTOFMEMORY;
        value->vt = z7::VT_BSTR;
    }
    return z7::S_OK;
}

z7::HRESULT CArchiveOpenCallback::GetStream(const wchar_t* name, z7::IInStream** inStream)
{
    if (!inStream)
        return z7::E_INVALIDARG;
    *inStream = nullptr;
    const WString volume = WideFromLibrary(name);
    if (volume.empty() || volume == u"." || volume == u".." || volume.find(u'/') != WString::npos)
        return z7::S_FALSE;
    CInFileStream* stream = CInFileStream::Open(m_strFolder + volume);
    // A volume that cannot be opened is reported as absent, not as an error.
    if (!stream)
        return z7::S_FALSE;
    *inStream = stream;
    return z7::S_OK;
}
