// Conversion between the bytes of one code page and UTF-16, through the
// converter that the code-page table names for the page.
//
// Bytes the page does not define, or sequences that are not valid in it,
// become U+FFFD and the conversion goes on. Characters the page cannot hold
// become the default character; a base character followed by a combining
// mark is first joined into its precomposed form when the page has that form.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UConverter;
struct USet;

class CodePageConverter
{
public:
    CodePageConverter() = default;
    ~CodePageConverter();
    CodePageConverter(const CodePageConverter&) = delete;
    CodePageConverter& operator=(const CodePageConverter&) = delete;

    // False when no converter supports the page (the converter is then closed).
    bool Open(uint32_t codePage);
    // A converter ICU knows by that name or alias (a charset label of a
    // message); its code page reads 0.
    bool OpenByName(const char* name);
    void Close();
    bool IsOpen() const { return m_pConverter != nullptr; }
    uint32_t GetCodePage() const { return m_nCodePage; }
    // The fewest bytes one character takes (1 for every 8-bit and multi-byte
    // page, 2 for UTF-16, 4 for UTF-32).
    int GetMinCharSize() const;

    // False only when no page is open.
    bool ToWide(std::string_view bytes, WString& out);
    bool FromWide(WStringView text, std::string& out, WChar defaultChar = u'?');
    // Decodes the bytes and answers how many were consumed. Without flush, a
    // character cut by the end is left unconsumed for the next call; with
    // it, that character becomes U+FFFD too. offsets[i] is the index of the
    // byte at which the character of out[i] begins.
    size_t ToWidePartial(std::string_view bytes, bool flush, WString& out,
                         std::vector<int32_t>& offsets);

private:
    WStringView ComposeForPage(WStringView text);

    UConverter* m_pConverter = nullptr;
    uint32_t m_nCodePage = 0;
    USet* m_pRoundTrip = nullptr; // built on first need
    WChar m_substitute = 0;
    WString m_composed;
};
