// Our own declarations of the interfaces a text-filter plug-in (a ".so"
// exporting DllGetClassObject) speaks, laid out as a g++-built plug-in sees
// them: HRESULT and ULONG are 32-bit, a wide character is char16_t, the
// interfaces have no destructor, and 64-bit integers passed by value are
// 8-byte unions (passed in one register). Everything lives in namespace ifl
// so that it never meets the Windows-shaped names of platform/WinTypes.h.
#pragma once

#include <cstdint>

namespace ifl
{
using HRESULT = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using BOOL = int32_t;
using WCHAR = char16_t;
using LCID = uint32_t;
using PROPID = uint32_t;

// The fields add up to 4 + 2 + 2 + 8 = 16 bytes with no padding, so the struct can be shared with
// a plug-in as it is.
struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using CLSID = GUID;
using IID = GUID;

constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

// Both views share the same 8 bytes. On a little-endian machine LowPart overlays the low half of
// QuadPart: a QuadPart of -1 reads as LowPart 0xFFFFFFFF and HighPart -1.
union LARGE_INTEGER
{
    struct
    {
        uint32_t LowPart;
        int32_t HighPart;
    } u;
    int64_t QuadPart;
};

// As above but with an unsigned high half: QuadPart 0x100000002 reads as LowPart 2 and HighPart 1.
union ULARGE_INTEGER
{
    struct
    {
        uint32_t LowPart;
        uint32_t HighPart;
    } u;
    uint64_t QuadPart;
};

// Two 32-bit halves need only 4-byte alignment, where a single uint64_t would need 8; the full
// value is the high half shifted left by 32, plus the low half.
struct FILETIME
{
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

// Field order and widths are binary layout. With 8-byte pointers, type ends at 12, padding puts
// cbSize at 16, the three times follow at 24, 32 and 40, clsid sits at 56 and the whole is 80
// bytes.
struct STATSTG
{
    WCHAR* pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

// ulKind tells which union member is valid, so it must be read first. With 8-byte pointers the
// union starts at offset 8, because lpwstr needs that alignment.
struct PROPSPEC
{
    ULONG ulKind;
    union
    {
        PROPID propid;
        WCHAR* lpwstr;
    };
};

struct FULLPROPSPEC
{
    GUID guidPropSet;
    PROPSPEC psProperty;
};

// Chunk kinds (STAT_CHUNK::flags).
constexpr int32_t CHUNK_TEXT = 0x1;
constexpr int32_t CHUNK_VALUE = 0x2;

// With 8-byte pointers, attribute takes bytes 16 to 47 and the last three fields end at 60, which
// alignment rounds up to 64. A plug-in writes through a pointer to this struct, so a smaller
// layout would let it write past the end.
struct STAT_CHUNK
{
    ULONG idChunk;
    int32_t breakType;
    int32_t flags;
    LCID locale;
    FULLPROPSPEC attribute;
    ULONG idChunkSource;
    ULONG cwcStartSource;
    ULONG cwcLenSource;
};

struct FILTERREGION
{
    ULONG idChunk;
    ULONG cwcStart;
    ULONG cwcExtent;
};

// Left incomplete because GetValue only passes pointers to it; code that reads a value needs a
// full definition first.
struct PROPVARIANT;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// The cast turns a code with the top bit set into a negative int32_t, so failure can be tested as
// "less than zero". S_FALSE is positive and passes that test as a success.
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111u);
constexpr HRESULT STG_E_INVALIDFUNCTION = HRESULT(0x80030001u);

constexpr HRESULT FILTER_E_END_OF_CHUNKS = HRESULT(0x80041700u);
constexpr HRESULT FILTER_E_NO_MORE_TEXT = HRESULT(0x80041701u);
constexpr HRESULT FILTER_E_NO_TEXT = HRESULT(0x80041705u);
constexpr HRESULT FILTER_E_EMBEDDING_UNAVAILABLE = HRESULT(0x80041707u);
constexpr HRESULT FILTER_E_LINK_UNAVAILABLE = HRESULT(0x80041708u);
// The top bit is clear, so this is a success code: the call that returns it has delivered text,
// unlike FILTER_E_NO_MORE_TEXT.
constexpr HRESULT FILTER_S_LAST_TEXT = HRESULT(0x00041709u);

// IFilter::Init flags: every IFILTER_INIT_* bit.
constexpr ULONG IFILTER_INIT_ALL = 0x1FFF;

constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IPersistStream = {0x00000109, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
constexpr GUID IID_IFilter = {
    0x89BCB740, 0x6119, 0x101A, {0xBC, 0xB7, 0x00, 0xDD, 0x01, 0x06, 0x55, 0xAF}};

// The plug-in interfaces have no destructor on purpose (see above).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

struct IUnknown
{
    // Declaration order fixes the virtual table slots: these three take 0 to 2, and derived
    // interfaces continue from 3. Reordering or inserting a method makes calls land on the wrong
    // function.
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown
{
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

struct ISequentialStream : IUnknown
{
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
};

// Continues after Read and Write in slots 3 and 4, so Seek is slot 5 and Clone is slot 13.
struct IStream : ISequentialStream
{
    virtual HRESULT Seek(LARGE_INTEGER dlibMove, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                           ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** copy) = 0;
};

struct IPersist : IUnknown
{
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

// Load is slot 5 here and in IPersistFile too, but takes a stream instead of a file name. A
// pointer obtained for one interface must therefore not be used as the other.
struct IPersistStream : IPersist
{
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
};

struct IPersistFile : IPersist
{
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(const WCHAR* fileName, DWORD mode) = 0;
    virtual HRESULT Save(const WCHAR* fileName, BOOL remember) = 0;
    virtual HRESULT SaveCompleted(const WCHAR* fileName) = 0;
    virtual HRESULT GetCurFile(WCHAR** fileName) = 0;
};

// Init is slot 3 and comes first in use; GetChunk then moves to a chunk, and GetText or GetValue
// reads from the chunk it described.
struct IFilter : IUnknown
{
    virtual HRESULT Init(ULONG flags, ULONG attributeCount, const FULLPROPSPEC* attributes,
                         ULONG* resultFlags) = 0;
    virtual HRESULT GetChunk(STAT_CHUNK* stat) = 0;
    // count goes both ways: the buffer's capacity in characters on entry, the number of characters
    // delivered on return.
    virtual HRESULT GetText(ULONG* count, WCHAR* buffer) = 0;
    virtual HRESULT GetValue(PROPVARIANT** value) = 0;
    virtual HRESULT BindRegion(FILTERREGION region, const IID& iid, void** object) = 0;
};

#pragma GCC diagnostic pop

// The one entry point a plug-in exports.
using Func_DllGetClassObject = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);
} // namespace ifl
