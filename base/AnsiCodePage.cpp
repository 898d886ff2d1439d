#include "base/AnsiCodePage.h"

#include "base/CodePages.h"
#include "base/Strings.h"
#include "base/UnicodeLibrary.h"
#include "base/UnicodeTables.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using AnsiTables = SingleByteTables;

// The byte to character table of a single-byte page through ICU; false when
// ICU has no such page (or is not there) or the page is not single-byte.
bool ReadPage(uint32_t codePage, std::array<WChar, 256>& toWide)
{
    const IcuApi* icu = LoadIcuApi();
    if (!icu)
        return false;
    // The code-page table's converter first; pages it does not list may
    // still be known to ICU under one of the usual names.
    const char* listed = GetCodePageConverterName(codePage);
    const std::string names[] = {listed ? listed : "", "windows-" + std::to_string(codePage),
                                 "cp" + std::to_string(codePage),
                                 "ibm-" + std::to_string(codePage)};
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = nullptr;
    for (const auto& name : names)
    {
        if (name.empty())
            continue;
        status = U_ZERO_ERROR;
        conv = icu->ucnv_open(name.c_str(), &status);
        if (U_SUCCESS(status) && conv)
            break;
        conv = nullptr;
    }
    if (!conv)
        return false;
    if (icu->ucnv_getMaxCharSize(conv) != 1)
    {
        icu->ucnv_close(conv);
        return false;
    }
    for (unsigned b = 0; b < 256; ++b)
    {
        const char in = static_cast<char>(b);
        UChar out[4] = {};
        status = U_ZERO_ERROR;
        icu->ucnv_reset(conv);
        const int32_t n = icu->ucnv_toUChars(conv, out, 4, &in, 1, &status);
        WChar w = (U_SUCCESS(status) && n == 1) ? static_cast<WChar>(out[0]) : WChar(0xFFFD);
        if (w == 0x1A && b != 0x1A)
            w = 0xFFFD; // ICU's substitution character for an undefined byte
        toWide[b] = w;
    }
    icu->ucnv_close(conv);
    return true;
}

// Builds the tables of a single-byte page; null when it cannot be read.
// windows-1252, the page every process starts with, comes built in (made
// from ICU at build time), so the start needs no ICU.
AnsiTables* BuildTables(uint32_t codePage)
{
    auto tables = std::make_unique<AnsiTables>();
    tables->codePage = codePage;
    if (codePage == 1252)
        std::copy(std::begin(kWindows1252ToWide), std::end(kWindows1252ToWide),
                  tables->toWide.begin());
    else if (!ReadPage(codePage, tables->toWide))
        return nullptr;
    for (unsigned b = 0; b < 256; ++b)
    {
        const WChar w = tables->toWide[b];
        if (w != 0xFFFD && tables->fromWide[w] == 0)
            tables->fromWide[w] = static_cast<uint16_t>(b + 1);
    }
    for (unsigned b = 0; b < 256; ++b)
    {
        const WChar w = tables->toWide[b];
        unsigned char folded = static_cast<unsigned char>(b);
        if (w != 0xFFFD)
        {
            const uint16_t to = tables->fromWide[ToLowerChar(w)];
            if (to != 0)
                folded = static_cast<unsigned char>(to - 1);
        }
        tables->lower[b] = folded;
    }
    return tables.release();
}

std::atomic<AnsiTables*> g_tables{nullptr};
std::mutex g_buildLock;
// Every table built stays alive to the end: a thread may still be reading
// one after the page changed.
std::map<uint32_t, std::unique_ptr<AnsiTables>>& Built()
{
    static auto* built = new std::map<uint32_t, std::unique_ptr<AnsiTables>>();
    return *built;
}

AnsiTables* FindOrBuild(uint32_t codePage)
{
    auto& built = Built();
    auto it = built.find(codePage);
    if (it != built.end())
        return it->second.get();
    AnsiTables* t = BuildTables(codePage);
    if (t)
        built.emplace(codePage, std::unique_ptr<AnsiTables>(t));
    return t;
}

const AnsiTables& Tables()
{
    AnsiTables* t = g_tables.load(std::memory_order_acquire);
    if (t)
        return *t;
    std::lock_guard<std::mutex> guard(g_buildLock);
    t = g_tables.load(std::memory_order_acquire);
    if (!t)
    {
        t = FindOrBuild(1252);
        g_tables.store(t, std::memory_order_release);
    }
    return *t;
}
} // namespace

const SingleByteTables* GetSingleByteTables(uint32_t codePage)
{
    std::lock_guard<std::mutex> guard(g_buildLock);
    return FindOrBuild(codePage);
}

bool SetAnsiCodePage(uint32_t codePage)
{
    std::lock_guard<std::mutex> guard(g_buildLock);
    AnsiTables* t = FindOrBuild(codePage);
    if (!t)
        return false;
    g_tables.store(t, std::memory_order_release);
    return true;
}

uint32_t GetAnsiCodePage()
{
    return Tables().codePage;
}

WChar AnsiByteToWide(unsigned char b)
{
    return Tables().toWide[b];
}

unsigned char WideToAnsiByte(WChar c, unsigned char defaultByte)
{
    const uint16_t to = Tables().fromWide[c];
    return to == 0 ? defaultByte : static_cast<unsigned char>(to - 1);
}

bool AnsiHasChar(WChar c)
{
    return Tables().fromWide[c] != 0;
}

std::string WideToAnsi(WStringView text, unsigned char defaultByte)
{
    // ASCII text while the page is still the starting windows-1252 (which
    // keeps ASCII as it is) needs no tables: a command-line query then
    // builds none.
    if (!g_tables.load(std::memory_order_acquire) &&
        std::all_of(text.begin(), text.end(), [](WChar c) { return c < 0x80; }))
        return std::string(text.begin(), text.end());
    const auto& t = Tables();
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
    {
        const uint16_t to = t.fromWide[text[i]];
        out[i] = static_cast<char>(to == 0 ? defaultByte : to - 1);
    }
    return out;
}

WString AnsiToWide(std::string_view bytes)
{
    const auto& t = Tables();
    WString out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = t.toWide[static_cast<unsigned char>(bytes[i])];
    return out;
}

bool GetSingleBytePageTable(uint32_t codePage, std::array<WChar, 256>& table)
{
    const SingleByteTables* tables = GetSingleByteTables(codePage);
    if (!tables)
        return false;
    table = tables->toWide;
    return true;
}

const unsigned char* GetAnsiLowerTable()
{
    return Tables().lower.data();
}

void MakeLowerBufferA(char* p, size_t len)
{
    const unsigned char* lower = GetAnsiLowerTable();
    for (size_t i = 0; i < len; ++i)
        p[i] = static_cast<char>(lower[static_cast<unsigned char>(p[i])]);
}

void MakeLowerA(std::string& s)
{
    MakeLowerBufferA(s.data(), s.size());
}
