// Our own declarations of the 7-Zip library's archive and stream interfaces,
// in the slot order of its Linux build, and their interface ids.
//
// The library's IUnknown has no virtual destructor: QueryInterface, AddRef
// and Release are slots 0 to 2 and every interface's own operations follow.
// None of these classes may declare a destructor of its own (that would add
// two slots and shift every call); implementations release themselves in
// Release. Ids have the form {23170F69-40C1-278A-0000-000yy00xx0000}.
#pragma once

#include "third_party/sevenzip/SevenZipTypes.h"

namespace z7
{
// group lands in Data4[3] and id in Data4[5], with the other bytes of Data4 zero. MakeIID(0x06,
// 0x60), for example, gives an id ending in 0000-000600600000.
constexpr GUID MakeIID(uint8_t group, uint8_t id)
{
    return GUID{0x23170F69u, 0x40C1, 0x278A, {0, 0, 0, group, 0, id, 0, 0}};
}

// This id lies outside the library's own numbering, so MakeIID cannot build it.
constexpr GUID IID_IUnknown{0x00000000u, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IProgress = MakeIID(0x00, 0x05);
constexpr GUID IID_ISequentialInStream = MakeIID(0x03, 0x01);
constexpr GUID IID_ISequentialOutStream = MakeIID(0x03, 0x02);
constexpr GUID IID_IInStream = MakeIID(0x03, 0x03);
constexpr GUID IID_IOutStream = MakeIID(0x03, 0x04);
constexpr GUID IID_IStreamGetSize = MakeIID(0x03, 0x06);
constexpr GUID IID_ICryptoGetTextPassword = MakeIID(0x05, 0x10);
constexpr GUID IID_ICryptoGetTextPassword2 = MakeIID(0x05, 0x11);
constexpr GUID IID_ISetProperties = MakeIID(0x06, 0x03);
constexpr GUID IID_IArchiveOpenCallback = MakeIID(0x06, 0x10);
constexpr GUID IID_IArchiveExtractCallback = MakeIID(0x06, 0x20);
constexpr GUID IID_IArchiveOpenVolumeCallback = MakeIID(0x06, 0x30);
constexpr GUID IID_IInArchiveGetStream = MakeIID(0x06, 0x40);
constexpr GUID IID_IInArchive = MakeIID(0x06, 0x60);
constexpr GUID IID_IArchiveUpdateCallback = MakeIID(0x06, 0x80);
constexpr GUID IID_IArchiveUpdateCallback2 = MakeIID(0x06, 0x82);
constexpr GUID IID_IOutArchive = MakeIID(0x06, 0xA0);

// The pure-virtual classes below are the library's interfaces. They have
// no destructor on purpose (see above); -Wnon-virtual-dtor does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

struct IUnknown
{
    // The reference travels as a pointer to the 16-byte id, so the binary call matches one
    // declared with a GUID pointer.
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct ISequentialInStream : IUnknown
{
    // A read may deliver fewer bytes than asked without failing, so callers must go by
    // processedSize and loop when they need an exact amount.
    virtual HRESULT Read(void* data, uint32_t size, uint32_t* processedSize) = 0;
};

struct ISequentialOutStream : IUnknown
{
    virtual HRESULT Write(const void* data, uint32_t size, uint32_t* processedSize) = 0;
};

// Seek takes slot 4, after the inherited Read in slot 3. The offset is signed because moves from
// the current position or the end can go backwards, while the resulting position is unsigned.
struct IInStream : ISequentialInStream
{
    virtual HRESULT Seek(int64_t offset, uint32_t seekOrigin, uint64_t* newPosition) = 0;
};

struct IOutStream : ISequentialOutStream
{
    virtual HRESULT Seek(int64_t offset, uint32_t seekOrigin, uint64_t* newPosition) = 0;
    virtual HRESULT SetSize(uint64_t newSize) = 0;
};

struct IStreamGetSize : IUnknown
{
    virtual HRESULT GetSize(uint64_t* size) = 0;
};

// SetTotal takes its number by value but SetCompleted takes a pointer; mixing the two up in an
// implementation would read an address as a count.
struct IProgress : IUnknown
{
    virtual HRESULT SetTotal(uint64_t total) = 0;
    virtual HRESULT SetCompleted(const uint64_t* completeValue) = 0;
};

struct ICryptoGetTextPassword : IUnknown
{
    // The string is a BSTR, so it has to come from the library's SysAllocString; a plain wchar_t
    // array lacks the length prefix a BSTR carries.
    virtual HRESULT CryptoGetTextPassword(BSTR* password) = 0;
};

struct ICryptoGetTextPassword2 : IUnknown
{
    virtual HRESULT CryptoGetTextPassword2(int32_t* passwordIsDefined, BSTR* password) = 0;
};

// Its methods share names and slots 3 and 4 with IProgress, but both take two pointers here. That
// is why it derives from IUnknown, and one object serving both interfaces needs both sets of
// overrides.
struct IArchiveOpenCallback : IUnknown
{
    virtual HRESULT SetTotal(const uint64_t* files, const uint64_t* bytes) = 0;
    virtual HRESULT SetCompleted(const uint64_t* files, const uint64_t* bytes) = 0;
};

struct IArchiveOpenVolumeCallback : IUnknown
{
    virtual HRESULT GetProperty(PROPID propID, PROPVARIANT* value) = 0;
    virtual HRESULT GetStream(const wchar_t* name, IInStream** inStream) = 0;
};

// The inherited progress calls hold slots 3 and 4, so GetStream is slot 5. For an item, the
// library asks for a stream, announces the operation, then reports its result.
struct IArchiveExtractCallback : IProgress
{
    virtual HRESULT GetStream(uint32_t index, ISequentialOutStream** outStream,
                              int32_t askExtractMode) = 0;
    virtual HRESULT PrepareOperation(int32_t askExtractMode) = 0;
    virtual HRESULT SetOperationResult(int32_t opRes) = 0;
};

// The methods fill slots 3 to 12 in this order. Unused ones must stay declared, since dropping
// GetArchiveProperty, say, would shift the later calls down by one slot.
struct IInArchive : IUnknown
{
    virtual HRESULT Open(IInStream* stream, const uint64_t* maxCheckStartPosition,
                         IArchiveOpenCallback* openCallback) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT GetNumberOfItems(uint32_t* numItems) = 0;
    virtual HRESULT GetProperty(uint32_t index, PROPID propID, PROPVARIANT* value) = 0;
    // indices points to numItems item numbers, and testMode is an int32_t rather than a bool to
    // keep the 32-bit argument the library expects.
    virtual HRESULT Extract(const uint32_t* indices, uint32_t numItems, int32_t testMode,
                            IArchiveExtractCallback* extractCallback) = 0;
    virtual HRESULT GetArchiveProperty(PROPID propID, PROPVARIANT* value) = 0;
    virtual HRESULT GetNumberOfProperties(uint32_t* numProps) = 0;
    // The name comes back as a BSTR, which the receiver frees with the library's SysFreeString,
    // not with free or delete.
    virtual HRESULT GetPropertyInfo(uint32_t index, BSTR* name, PROPID* propID,
                                    VARTYPE* varType) = 0;
    virtual HRESULT GetNumberOfArchiveProperties(uint32_t* numProps) = 0;
    virtual HRESULT GetArchivePropertyInfo(uint32_t index, BSTR* name, PROPID* propID,
                                           VARTYPE* varType) = 0;
};

struct IInArchiveGetStream : IUnknown
{
    virtual HRESULT GetStream(uint32_t index, ISequentialInStream** stream) = 0;
};

struct IArchiveUpdateCallback : IProgress
{
    virtual HRESULT GetUpdateItemInfo(uint32_t index, int32_t* newData, int32_t* newProps,
                                      uint32_t* indexInArchive) = 0;
    virtual HRESULT GetProperty(uint32_t index, PROPID propID, PROPVARIANT* value) = 0;
    virtual HRESULT GetStream(uint32_t index, ISequentialInStream** inStream) = 0;
    virtual HRESULT SetOperationResult(int32_t operationResult) = 0;
};

// Adds slots 9 and 10 after the base's last slot, 8, so an object of this type also works where
// the plain update callback is expected.
struct IArchiveUpdateCallback2 : IArchiveUpdateCallback
{
    virtual HRESULT GetVolumeSize(uint32_t index, uint64_t* size) = 0;
    virtual HRESULT GetVolumeStream(uint32_t index, ISequentialOutStream** volumeStream) = 0;
};

struct IOutArchive : IUnknown
{
    virtual HRESULT UpdateItems(ISequentialOutStream* outStream, uint32_t numItems,
                                IArchiveUpdateCallback* updateCallback) = 0;
    virtual HRESULT GetFileTimeType(uint32_t* type) = 0;
};

struct ISetProperties : IUnknown
{
    // names and values are parallel arrays of numProps entries: names[i] belongs to values[i],
    // which lies 16 * i bytes into its array.
    virtual HRESULT SetProperties(const wchar_t* const* names, const PROPVARIANT* values,
                                  uint32_t numProps) = 0;
};

#pragma GCC diagnostic pop

// The slot of IInArchive::Open in a handler's table, counted from the first
// slot: what the library's layout check compares.
constexpr size_t kInArchiveOpenSlot = 3;
} // namespace z7
