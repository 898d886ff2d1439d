// Our own declarations of the plain types, codes and ids of the system's
// 7-Zip library (/usr/lib/p7zip/7z.so), as its Linux build lays them out:
// HRESULT and ULONG are 32-bit, a string (BSTR) is a pointer to 4-byte
// wchar_t characters allocated by the library, PROPVARIANT is 16 bytes with
// its value at offset 8. Everything lives in namespace z7 so that it never
// meets the Windows-shaped names of platform/WinTypes.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace z7
{
using HRESULT = int32_t;
using ULONG = uint32_t;
using PROPID = uint32_t;
using VARTYPE = uint16_t;
using OLECHAR = wchar_t;
using BSTR = OLECHAR*;

struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

// 100-nanosecond intervals since 1601, as two 32-bit halves.
struct FILETIME
{
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

struct PROPVARIANT
{
    VARTYPE vt;
    uint16_t wReserved1;
    uint16_t wReserved2;
    uint16_t wReserved3;
    union
    {
        int8_t cVal;
        uint8_t bVal;
        int16_t iVal;
        uint16_t uiVal;
        int32_t lVal;
        uint32_t ulVal;
        int32_t intVal;
        uint32_t uintVal;
        int64_t hVal;
        uint64_t uhVal;
        int16_t boolVal; // VARIANT_TRUE is -1
        BSTR bstrVal;
        FILETIME filetime;
    };
};
static_assert(sizeof(PROPVARIANT) == 16, "the library's PROPVARIANT is 16 bytes");
static_assert(offsetof(PROPVARIANT, bstrVal) == 8, "values start at offset 8");
static_assert(sizeof(wchar_t) == 4, "the library's Linux build uses 4-byte wchar_t");

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_ABORT = HRESULT(0x80004004u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT STG_E_INVALIDFUNCTION = HRESULT(0x80030001u);

enum : VARTYPE
{
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_FILETIME = 64,
};

// Item and archive property ids.
enum : PROPID
{
    kpidNoProperty = 0,
    kpidMainSubfile = 1,
    kpidPath = 3,
    kpidName = 4,
    kpidExtension = 5,
    kpidIsDir = 6,
    kpidSize = 7,
    kpidPackSize = 8,
    kpidAttrib = 9,
    kpidCTime = 10,
    kpidATime = 11,
    kpidMTime = 12,
    kpidSolid = 13,
    kpidEncrypted = 15,
    kpidIsAnti = 21,
    kpidPhySize = 44,
    kpidPosixAttrib = 53,
};

// Properties of a format handler (GetHandlerProperty2).
namespace NHandlerPropID
{
enum : PROPID
{
    kName = 0,
    kClassID = 1,
    kExtension = 2,
    kAddExtension = 3,
    kUpdate = 4,
    kKeepName = 5,
    kSignature = 6,
    kMultiSignature = 7,
    kSignatureOffset = 8,
    kAltStreams = 9,
    kNtSecure = 10,
    kFlags = 11,
};
}

// Bits of the kFlags handler property.
namespace NArcInfoFlags
{
// The archive holds one stream named after the archive (a compressor).
constexpr uint32_t kKeepName = 1u << 0;
} // namespace NArcInfoFlags

// Ask modes of IArchiveExtractCallback::GetStream.
namespace NAskMode
{
constexpr int32_t kExtract = 0;
constexpr int32_t kTest = 1;
constexpr int32_t kSkip = 2;
} // namespace NAskMode

// Results of IArchiveExtractCallback::SetOperationResult.
namespace NOperationResult
{
constexpr int32_t kOK = 0;
}

// Unix archives keep an item's mode in the high word of its attributes and
// flag it with this bit.
constexpr uint32_t kUnixExtension = 0x8000;

// Seek origins of the stream interfaces.
constexpr uint32_t STREAM_SEEK_SET = 0;
constexpr uint32_t STREAM_SEEK_CUR = 1;
constexpr uint32_t STREAM_SEEK_END = 2;

// Answers of a format's signature test function.
constexpr uint32_t k_IsArc_Res_NO = 0;
constexpr uint32_t k_IsArc_Res_YES = 1;
constexpr uint32_t k_IsArc_Res_NEED_MORE = 2;

// The library's exported functions.
using Func_CreateObject = HRESULT (*)(const GUID* clsid, const GUID* iid, void** outObject);
using Func_GetNumberOfFormats = HRESULT (*)(uint32_t* numFormats);
using Func_GetHandlerProperty2 = HRESULT (*)(uint32_t formatIndex, PROPID propID,
                                             PROPVARIANT* value);
using Func_IsArc = uint32_t (*)(const uint8_t* p, size_t size);
using Func_GetIsArc = HRESULT (*)(uint32_t formatIndex, Func_IsArc* isArc);
using Func_SysAllocString = BSTR (*)(const OLECHAR* text);
using Func_SysFreeString = void (*)(BSTR text);
using Func_SysStringByteLen = uint32_t (*)(BSTR text);
using Func_VariantClear = HRESULT (*)(PROPVARIANT* value);
} // namespace z7
