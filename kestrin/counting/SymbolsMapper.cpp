/*
 * Turns text bytes into small symbol numbers through a 256-entry table, giving both cases of a
 * letter one symbol and everything that is neither letter nor digit the separator 0. DEFAULT::Init
 * lays down the common numbering, and the code page classes call it first and then patch single
 * bytes. The symbol count and the reverse table are derived from the finished table, so they must
 * be made again after an Init changes it. Map then rewrites buffers in place.
 */
#include "kestrin/counting/SymbolsMapper.h"

#include <cstring>
#include <initializer_list>

namespace
{
struct Change
{
    std::initializer_list<unsigned char> bytes;
    unsigned char symbol;
};

void Apply(unsigned char* table, std::initializer_list<Change> changes)
{
    for (const Change& c : changes)
        for (unsigned char b : c.bytes)
            table[b] = c.symbol;
}
} // namespace

DEFAULT::DEFAULT()
{
    std::memset(m_table, 0, sizeof(m_table));
    std::memset(m_reverse, 0, sizeof(m_reverse));
    DEFAULT::Init();
    DEFAULT::CountSymbols();
    DEFAULT::BuildReverse();
}

void DEFAULT::Init()
{
    std::memset(m_table, 0, sizeof(m_table));
    for (unsigned i = 0; i < 26; ++i)
    {
        m_table['A' + i] = static_cast<unsigned char>(1 + i);
        m_table['a' + i] = static_cast<unsigned char>(1 + i);
    }
    // The two rows lie 0x20 apart, as upper and lower case do in several code pages: 0xC9 and 0xE9
    // both become 27 + 9 = 36. Letters end at 58 and digits take 59 to 68, so code pages number
    // their additions from 69.
    for (unsigned i = 0; i < 32; ++i)
    {
        m_table[0xC0 + i] = static_cast<unsigned char>(27 + i);
        m_table[0xE0 + i] = static_cast<unsigned char>(27 + i);
    }
    for (unsigned i = 0; i < 10; ++i)
        m_table['0' + i] = static_cast<unsigned char>(59 + i);
}

void DEFAULT::BuildReverse()
{
    std::memset(m_reverse, 0, sizeof(m_reverse));
    for (unsigned b = 0; b < 256; ++b)
    {
        const unsigned char s = m_table[b];
        // The lowest byte wins, so symbol 1 goes back to 'A', not 'a'. Symbols no byte maps to
        // stay 0.
        if (s != 0 && m_reverse[s] == 0)
            m_reverse[s] = static_cast<unsigned char>(b);
    }
}

void DEFAULT::CountSymbols()
{
    unsigned char highest = 0;
    for (unsigned char s : m_table)
        if (s > highest)
            highest = s;
    // Symbol 0 is included: the basic table's highest symbol, 68, gives 69. A highest symbol of
    // 255 would wrap to 0.
    m_nSymbols = static_cast<unsigned char>(highest + 1);
}

// Keeps one 0 of each separator run, or two when m_nContext is 1. Starting with m_nRun at 0, "a",
// three blanks and "b" become 1 0 2, or 1 0 0 2. Output never overtakes input, so one buffer
// serves both.
void DEFAULT::Map(unsigned char* buffer, uint32_t& length)
{
    const unsigned limit = m_nContext == 1 ? 1 : 0;
    unsigned run = m_nRun;
    unsigned char* out = buffer;
    const unsigned char* end = buffer + length;
    for (const unsigned char* in = buffer; in < end; ++in)
    {
        const unsigned char s = m_table[*in];
        if (s != 0)
        {
            *out++ = s;
            run = 0;
        }
        else if (run <= limit)
        {
            ++run;
            *out++ = 0;
        }
    }
    // Carried to the next call, so a run split between two buffers is still cut as one.
    m_nRun = static_cast<unsigned char>(run);
    length = static_cast<uint32_t>(out - buffer);
}

void ISO_8859_1::Init()
{
    DEFAULT::Init();
    // The multiplication and division signs sit among the letters and become separators. That
    // frees their symbol 50 for 0xFF, which would otherwise share 58 with the unrelated letter
    // 0xDF.
    Apply(m_table, {{{0xD7, 0xF7}, 0}, {{0xFF}, 50}});
}

void WINDOWS_1252::Init()
{
    DEFAULT::Init();
    Apply(m_table, {{{0x8A, 0x9A}, 69},
                    {{0x8C, 0x9C}, 70},
                    {{0x8E, 0x9E}, 71},
                    {{0x9F, 0xFF}, 50},
                    {{0xD7, 0xF7}, 0}});
}

void WINDOWS_1250::Init()
{
    DEFAULT::Init();
    Apply(m_table, {{{0x8A, 0x9A}, 69},
                    {{0x8C, 0x9C}, 70},
                    {{0x8D, 0x9D}, 71},
                    {{0x8E, 0x9E}, 72},
                    {{0x8F, 0x9F}, 73},
                    {{0xA3, 0xB3}, 74},
                    {{0xA5, 0xB9}, 75},
                    {{0xAA, 0xBA}, 76},
                    {{0xAF, 0xBF}, 77},
                    {{0xBC, 0xBE}, 50},
                    {{0xD7, 0xF7, 0xFF}, 0}});
}

void WINDOWS_1251::Init()
{
    DEFAULT::Init();
    // Cyrillic letters fill both basic rows, so nothing there is removed. The last three pairs
    // look like Latin I, J and S and take those letters' symbols 9, 10 and 19.
    Apply(m_table, {{{0x80, 0x90}, 69},
                    {{0x81, 0x83}, 70},
                    {{0x8A, 0x9A}, 71},
                    {{0x8C, 0x9C}, 72},
                    {{0x8D, 0x9D}, 73},
                    {{0x8E, 0x9E}, 74},
                    {{0x8F, 0x9F}, 75},
                    {{0xA1, 0xA2}, 76},
                    {{0xA8, 0xB8}, 77},
                    {{0xAA, 0xBA}, 78},
                    {{0xAF, 0xBF}, 79},
                    {{0xA5, 0xB4}, 80},
                    {{0xB2, 0xB3}, 9},
                    {{0xA3, 0xBC}, 10},
                    {{0xBD, 0xBE}, 19}});
}

void WINDOWS_1253::Init()
{
    DEFAULT::Init();
    // 0xE0 gets 72 because in this code page it is not the lower case of 0xC0, with which the
    // basic table pairs it.
    Apply(m_table, {{{0xA2}, 54},
                    {{0xB8}, 55},
                    {{0xB9}, 56},
                    {{0xBA}, 27},
                    {{0xBC, 0xFC}, 69},
                    {{0xBE, 0xFD}, 70},
                    {{0xBF, 0xFE}, 71},
                    {{0xE0}, 72},
                    {{0xD2, 0xFF}, 0}});
}
