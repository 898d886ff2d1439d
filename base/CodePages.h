// The table of Windows code pages the program knows: number, identifier (a
// MIME charset name where there is one), description and a second
// description, plus a grouping of the entries by keyword (region, script or
// family) for the encoding selection dialog. The e-mail reader turns a
// charset name into a code page with FindByName.
//
// Each page also has an entry in the number -> converter table; a page no
// converter supports answers "not supported" (GetCodePageConverterName is
// null) and cannot be used for conversion.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <map>
#include <vector>

class Descr4CP
{
public:
    Descr4CP(uint32_t codePage, const WString& name, const WString& title);
    Descr4CP(uint32_t codePage, const WString& name, const WString& title, const WString& alias);
    virtual ~Descr4CP() = default;

    uint32_t m_nCodePage;
    WString m_strName;  // identifier such as "windows-1251"; may be empty
    WString m_strTitle; // the description the dialog shows
    WString m_strAlias; // a second description; may be empty
};

class CodePages
{
public:
    CodePages();
    virtual ~CodePages() = default;

    // The code page of the first entry whose identifier, description or alias
    // contains the name, all compared in lower case; 0 when the name is empty
    // or nothing contains it.
    uint32_t FindByName(const WString& name) const;

    const std::vector<Descr4CP>& GetEntries() const { return m_entries; }
    // Keyword -> ascending indexes of the entries that contain it.
    const std::map<WString, std::vector<uint32_t>>& GetGroups() const { return m_groups; }

private:
    std::vector<Descr4CP> m_entries;
    std::map<WString, std::vector<uint32_t>> m_groups;
};

// The converter that serves a code page, or null when none does (the page is
// "not supported"). Knows the pages of the table only.
const char* GetCodePageConverterName(uint32_t codePage);
inline bool IsCodePageSupported(uint32_t codePage)
{
    return GetCodePageConverterName(codePage) != nullptr;
}
