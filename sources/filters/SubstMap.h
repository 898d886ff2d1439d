// SubstMap: narrow replacement texts for Unicode characters, for the
// characters that the readers' target character set lacks ("A" for an
// accented A, "(c)" for the copyright sign, a Latin transliteration for a
// Cyrillic letter).
//
// 256 pages, one per high byte of a code, each of 256 texts, one per low
// byte; a page exists only once one of its codes has a text, and an empty
// text counts as none. Lookups use the low 16 bits of a code. The texts are
// borrowed: the built-in table's are literals, others must outlive the map.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class SubstMap
{
public:
    SubstMap() = default;
    virtual ~SubstMap() = default;
    SubstMap(const SubstMap&) = delete;
    SubstMap& operator=(const SubstMap&) = delete;

    void Add(uint32_t code, const char* text);
    // The text of the code, or null.
    const char* Find(uint32_t code) const
    {
        const Page* page = m_map[(code >> 8) & 0xFF].get();
        if (!page)
            return nullptr;
        const char* text = (*page)[code & 0xFF];
        return text && text[0] ? text : nullptr;
    }
    // Adds the built-in replacement table.
    void AddReplacements();
    void Clear();
    // Codes that have a text.
    size_t GetCount() const;

private:
    using Page = std::array<const char*, 256>;
    std::array<std::unique_ptr<Page>, 256> m_map;
};
