// A stand-in for the 7-Zip library whose IUnknown has a virtual destructor:
// everything else about it is right (its functions, its interface ids, its
// strings), but its handlers' tables hold two destructor slots in front of
// IInArchive::Open. The library binding must refuse it.
#include "third_party/sevenzip/SevenZipInterfaces.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

// The names the binding looks the layout up by.
struct IInStream;
struct IArchiveOpenCallback;

struct IUnknownWithDestructor
{
    virtual int QueryInterface(const z7::GUID&, void**) = 0;
    virtual unsigned AddRef() = 0;
    virtual unsigned Release() = 0;
    virtual ~IUnknownWithDestructor() = default;
};

namespace NArchive::NZip
{
class CHandler : public IUnknownWithDestructor
{
public:
    int QueryInterface(const z7::GUID&, void**) override { return z7::E_NOINTERFACE; }
    unsigned AddRef() override { return 1; }
    unsigned Release() override { return 1; }
    virtual int Open(IInStream*, const unsigned long*, IArchiveOpenCallback*);
};

int CHandler::Open(IInStream*, const unsigned long*, IArchiveOpenCallback*)
{
    return z7::E_FAIL;
}
} // namespace NArchive::NZip

// Keeps the handler's table in the library.
NArchive::NZip::CHandler g_handler;

extern "C"
{
#define FAKE_IID(name) extern const z7::GUID IID_##name = z7::IID_##name;
    FAKE_IID(IProgress)
    FAKE_IID(ISequentialInStream)
    FAKE_IID(ISequentialOutStream)
    FAKE_IID(IInStream)
    FAKE_IID(IStreamGetSize)
    FAKE_IID(ICryptoGetTextPassword)
    FAKE_IID(IArchiveOpenCallback)
    FAKE_IID(IArchiveExtractCallback)
    FAKE_IID(IArchiveOpenVolumeCallback)
    FAKE_IID(IInArchiveGetStream)
    FAKE_IID(IInArchive)
    FAKE_IID(IOutStream)
    FAKE_IID(ICryptoGetTextPassword2)
    FAKE_IID(ISetProperties)
    FAKE_IID(IArchiveUpdateCallback)
    FAKE_IID(IArchiveUpdateCallback2)
    FAKE_IID(IOutArchive)

    z7::HRESULT CreateObject(const z7::GUID*, const z7::GUID*, void**)
    {
        return z7::E_NOINTERFACE;
    }
    z7::HRESULT GetNumberOfFormats(uint32_t* n)
    {
        *n = 0;
        return z7::S_OK;
    }
    z7::HRESULT GetHandlerProperty2(uint32_t, z7::PROPID, z7::PROPVARIANT*)
    {
        return z7::E_INVALIDARG;
    }
    z7::BSTR SysAllocString(const wchar_t* text)
    {
        const size_t n = std::wcslen(text);
        auto* block =
            static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + (n + 1) * sizeof(wchar_t)));
        block[0] = uint32_t(n * sizeof(wchar_t));
        std::memcpy(block + 1, text, (n + 1) * sizeof(wchar_t));
        return reinterpret_cast<z7::BSTR>(block + 1);
    }
    void SysFreeString(z7::BSTR text)
    {
        if (text)
            std::free(reinterpret_cast<uint32_t*>(text) - 1);
    }
    uint32_t SysStringByteLen(z7::BSTR text)
    {
        return text ? reinterpret_cast<uint32_t*>(text)[-1] : 0;
    }
    z7::HRESULT VariantClear(z7::PROPVARIANT* value)
    {
        value->vt = z7::VT_EMPTY;
        return z7::S_OK;
    }
}
