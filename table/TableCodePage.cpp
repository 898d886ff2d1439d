#include "table/TableCodePage.h"

#include "base/AnsiCodePage.h"
#include "base/CodePageConverter.h"
#include "base/CodePages.h"
#include "platform/Utf8.h"

#include <map>
#include <memory>
#include <mutex>

namespace
{
LosslessPage* BuildLosslessPage(uint32_t codePage)
{
    const SingleByteTables* tables = GetSingleByteTables(codePage);
    if (!tables)
        return nullptr;
    auto page = std::make_unique<LosslessPage>();
    page->codePage = codePage;
    page->fromWide = tables->fromWide.data();
    for (unsigned b = 0; b < 256; ++b)
    {
        WChar c = tables->toWide[b];
        // A cell is a text ended by a 0: a NUL byte of the file is kept as a
        // character of its own, written back as the byte.
        if (b == 0)
        {
            c = WChar(0xF700);
            page->privateByte[0] = true;
        }
        else if (c == 0xFFFD)
        {
            // An undefined byte keeps a character of its own: its C1 or
            // Latin-1 value when the page does not use that one, else a
            // private-use character.
            if (tables->fromWide[b] == 0 && b >= 0x80)
                c = WChar(b);
            else
            {
                c = WChar(0xF700 + b);
                page->privateByte[b] = true;
            }
        }
        page->toWide[b] = c;
    }
    return page.release();
}

// Pages of the process, built once and kept for its whole life: a worker may
// still read one while another thread asks for a second.
const LosslessPage* FindLosslessPage(uint32_t codePage)
{
    static std::mutex lock;
    static auto* pages = new std::map<uint32_t, std::unique_ptr<LosslessPage>>();
    std::lock_guard<std::mutex> guard(lock);
    auto it = pages->find(codePage);
    if (it == pages->end())
        it = pages->emplace(codePage, std::unique_ptr<LosslessPage>(BuildLosslessPage(codePage)))
                 .first;
    return it->second.get();
}

// Pages that are neither 8-bit nor UTF (Japanese, Chinese, Korean) go
// through a converter of their own per thread, kept for the next call.
CodePageConverter* ThreadConverter(uint32_t codePage)
{
    thread_local CodePageConverter converter;
    if (converter.IsOpen() && converter.GetCodePage() == codePage)
        return &converter;
    return converter.Open(codePage) ? &converter : nullptr;
}

// UTF-16 in either byte order; an odd last byte is a unit of its own.
void AppendUtf16(std::string_view bytes, bool bigEndian, WString& out)
{
    const size_t start = out.size();
    out.resize(start + (bytes.size() + 1) / 2);
    for (size_t i = 0, k = start; i < bytes.size(); i += 2, ++k)
    {
        const auto first = static_cast<unsigned char>(bytes[i]);
        if (i + 1 >= bytes.size())
        {
            out[k] = WChar(first);
            break;
        }
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        out[k] = bigEndian ? WChar((first << 8) | second) : WChar(first | (second << 8));
    }
}
} // namespace

bool IsTableUtf16Family(uint32_t codePage)
{
    return codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001;
}

bool IsTableCodePageSupported(uint32_t codePage)
{
    return IsTableUtf16Family(codePage) || codePage == kCodePageUtf8 ||
           IsCodePageSupported(codePage);
}

const LosslessPage* GetLosslessPage(uint32_t codePage)
{
    thread_local const LosslessPage* last = nullptr;
    if (last && last->codePage == codePage)
        return last;
    const LosslessPage* page = FindLosslessPage(codePage);
    if (page)
        last = page;
    return page;
}

const LosslessPage& GetAnsiLosslessPage()
{
    // The ANSI page is always an 8-bit page (the setting refuses others).
    return *GetLosslessPage(GetAnsiCodePage());
}

void AppendDecoded(std::string_view bytes, uint32_t codePage, WString& out)
{
    if (codePage == 1200 || codePage == 1201)
    {
        AppendUtf16(bytes, codePage == 1201, out);
        return;
    }
    if (codePage == kCodePageUtf8)
    {
        thread_local WString decoded;
        Utf8ToWide(bytes, decoded);
        out += decoded;
        return;
    }
    if (const LosslessPage* page = GetLosslessPage(codePage))
    {
        const size_t start = out.size();
        out.resize(start + bytes.size());
        WChar* to = out.data() + start;
        for (const char b : bytes)
            *to++ = page->toWide[static_cast<unsigned char>(b)];
        return;
    }
    if (CodePageConverter* converter = ThreadConverter(codePage))
    {
        thread_local WString decoded;
        converter->ToWide(bytes, decoded);
        out += decoded;
    }
}

void AppendEncoded(WStringView text, uint32_t codePage, std::string& out, char missing)
{
    if (IsTableUtf16Family(codePage))
    {
        const bool bigEndian = codePage == kCodePageUtf16Be;
        const size_t start = out.size();
        out.resize(start + text.size() * 2);
        char* to = out.data() + start;
        for (const WChar c : text)
        {
            to[bigEndian ? 1 : 0] = static_cast<char>(c & 0xFF);
            to[bigEndian ? 0 : 1] = static_cast<char>(c >> 8);
            to += 2;
        }
        return;
    }
    if (codePage == kCodePageUtf8)
    {
        out += WideToUtf8(text);
        return;
    }
    if (const LosslessPage* page = GetLosslessPage(codePage))
    {
        const size_t start = out.size();
        out.resize(start + text.size());
        char* to = out.data() + start;
        const auto fallback = static_cast<unsigned char>(missing);
        for (const WChar c : text)
            *to++ = static_cast<char>(page->Encode(c, fallback));
        return;
    }
    if (CodePageConverter* converter = ThreadConverter(codePage))
    {
        thread_local std::string encoded;
        converter->FromWide(text, encoded, WChar(static_cast<unsigned char>(missing)));
        out += encoded;
    }
}

void RecodeText(WStringView text, uint32_t codePage, WString& out)
{
    out.clear();
    const LosslessPage& ansi = GetAnsiLosslessPage();
    if (codePage == 0 || codePage == 1200 || codePage == 1201 || codePage == ansi.codePage)
    {
        // Reading the ANSI bytes in the ANSI page gives the same characters.
        out.assign(text.data(), text.size());
        return;
    }
    thread_local std::string bytes;
    bytes.clear();
    AppendEncoded(text, ansi.codePage, bytes, '?');
    AppendDecoded(bytes, codePage, out);
}

WString RecodeText(WStringView text, uint32_t codePage)
{
    WString out;
    RecodeText(text, codePage, out);
    return out;
}

WString UnrecodeText(WStringView text, uint32_t codePage)
{
    const LosslessPage& ansi = GetAnsiLosslessPage();
    if (codePage == 0 || codePage == 1200 || codePage == 1201 || codePage == ansi.codePage)
        return WString(text);
    std::string bytes;
    AppendEncoded(text, codePage, bytes, '?');
    WString out;
    AppendDecoded(bytes, ansi.codePage, out);
    return out;
}
