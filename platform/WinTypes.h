// The Windows data shapes the engine's records and file formats keep: UTF-16
// strings, 32-bit DWORDs, FILETIME, the find-data record and the attribute bits.
// They are plain declarations of our own; nothing here touches the system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using WChar = char16_t;
using WString = std::u16string;
using WStringView = std::u16string_view;

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using ULONGLONG = uint64_t;
using LONGLONG = int64_t;
using LONG = int32_t;

// An opaque window handle; code below the user interface only passes it
// through. The window layer hands out values that are never reused in a run.
using HWND = void*;

// Points and rectangles in pixels; a rectangle's right and bottom edges lie
// just outside it (width = right - left).
struct POINT
{
    LONG x = 0;
    LONG y = 0;
};

struct RECT
{
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

// A Windows file time: 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME
{
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

inline uint64_t FileTimeToU64(const FILETIME& ft)
{
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

inline FILETIME U64ToFileTime(uint64_t v)
{
    return FILETIME{DWORD(v & 0xFFFFFFFFu), DWORD(v >> 32)};
}

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
constexpr DWORD FILE_ATTRIBUTE_SPARSE_FILE = 0x00000200;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
constexpr DWORD FILE_ATTRIBUTE_COMPRESSED = 0x00000800;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x00001000;
constexpr DWORD FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x00002000;
constexpr DWORD FILE_ATTRIBUTE_ENCRYPTED = 0x00004000;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
// Not a Windows bit: marks an alternate data stream listed as an item of its file.
constexpr DWORD FILE_ATTRIBUTE_STREAM_ITEM = 0x00020000;

constexpr size_t MAX_PATH = 260;

// The find-data record of a directory listing, in the shape the engine's
// records expect. cFileName holds the UTF-16 form of the item's name
// (zero-terminated); a Linux name is at most 255 bytes, so it always fits.
struct WIN32_FIND_DATAW
{
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD dwReserved0 = 0;
    DWORD dwReserved1 = 0;
    WChar cFileName[MAX_PATH] = {};
    WChar cAlternateFileName[14] = {};
};

inline uint64_t FindDataSize(const WIN32_FIND_DATAW& fd)
{
    return (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
}

inline void SetFindDataSize(WIN32_FIND_DATAW& fd, uint64_t size)
{
    fd.nFileSizeHigh = DWORD(size >> 32);
    fd.nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
}

// "None" in every unsigned 32-bit index, position or count field.
constexpr uint32_t cUIMax = 0xFFFFFFFFu;
