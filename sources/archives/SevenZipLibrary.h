// The system's 7-Zip library, loaded once for the process.
//
// The library is /usr/lib/p7zip/7z.so, loaded with dlopen on first use. It
// is refused (and every archive operation then finds no library) when it
// cannot be loaded, lacks one of the functions we call, or lays out its
// interfaces differently from our declarations in third_party/sevenzip: the
// interface ids it exports must equal ours, a handler's table must hold
// IInArchive::Open where we call it (a virtual destructor in its IUnknown
// would move it), and its strings must be 4-byte characters. Strings and
// property values that cross into the library are allocated and freed with
// its own functions. A failed load is never tried again.
#pragma once

#include "base/Types.h"
#include "platform/SharedLibrary.h"
#include "third_party/sevenzip/SevenZipTypes.h"

#include <string>

class SevenZipLibrary
{
public:
    // The loaded library, or null (the first call decides, once).
    static SevenZipLibrary* Get();

    z7::Func_CreateObject CreateObject = nullptr;
    z7::Func_GetNumberOfFormats GetNumberOfFormats = nullptr;
    z7::Func_GetHandlerProperty2 GetHandlerProperty2 = nullptr;
    z7::Func_GetIsArc GetIsArc = nullptr; // optional
    z7::Func_SysAllocString SysAllocString = nullptr;
    z7::Func_SysFreeString SysFreeString = nullptr;
    z7::Func_SysStringByteLen SysStringByteLen = nullptr;
    z7::Func_VariantClear VariantClear = nullptr;

private:
    SevenZipLibrary() = default;
    ~SevenZipLibrary();
    SevenZipLibrary(const SevenZipLibrary&) = delete;
    SevenZipLibrary& operator=(const SevenZipLibrary&) = delete;
    bool Load(const std::string& path);
    bool CheckLayout();

    void* m_library = nullptr;
};

// The path the library is loaded from; a test may point it elsewhere before
// the first use (answers false once the library was asked for).
bool SetSevenZipLibraryPath(const std::string& path);

// Text between our UTF-16 strings and the library's 4-byte wide strings
// (code points; lone surrogates pass through as themselves).
WString WideFromLibrary(const wchar_t* text);
std::wstring WideForLibrary(const WString& text);
// A new string of the library's; null when it cannot be made.
z7::BSTR AllocLibraryString(const WString& text);

// Overwrites the characters of a string that held a secret before it goes.
void WipeString(WString& text);
void WipeString(std::wstring& text);
