// The library's open callback: progress (answered S_OK), the password
// prompt, and the further volumes of a split set.
//
// The password is asked at most once per callback object, so at most once
// per open however many formats are tried; a cancelled prompt answers an
// empty password. Volumes are looked for only beside the first one: a name
// the library asks for that is not a plain file name in that folder is
// refused.
#pragma once

#include "base/Types.h"
#include "sources/archives/ComPtr.h"

class CArchiveOpenCallback final : public z7::IArchiveOpenCallback,
                                   public z7::ICryptoGetTextPassword,
                                   public z7::IArchiveOpenVolumeCallback,
                                   private ComRefCount
{
public:
    // archivePath: the file being opened (its folder holds the volumes).
    explicit CArchiveOpenCallback(const WString& archivePath);
    ~CArchiveOpenCallback() override;

    z7::HRESULT QueryInterface(const z7::GUID& iid, void** object) override;
    VARKEL_COM_REFCOUNT
    z7::HRESULT SetTotal(const uint64_t* files, const uint64_t* bytes) override;
    z7::HRESULT SetCompleted(const uint64_t* files, const uint64_t* bytes) override;
    z7::HRESULT CryptoGetTextPassword(z7::BSTR* password) override;
    z7::HRESULT GetProperty(z7::PROPID propID, z7::PROPVARIANT* value) override;
    z7::HRESULT GetStream(const wchar_t* name, z7::IInStream** inStream) override;

    // While opening what lies inside the archive there are no volumes.
    void SetVolumesAllowed(bool allowed) { m_bVolumes = allowed; }

    bool m_bPasswordIsDefined = false;
    WString m_strPassword;

private:
    WString m_strFolder;
    WString m_strFileName;
    bool m_bVolumes = true;
};
