// A property value that the 7-Zip library filled, freed with the library's
// own VariantClear, and the readings of it the archive code needs.
#pragma once

#include "base/Types.h"
#include "third_party/sevenzip/SevenZipTypes.h"

#include <cstdint>

class PropValue
{
public:
    PropValue();
    ~PropValue();
    PropValue(const PropValue&) = delete;
    PropValue& operator=(const PropValue&) = delete;

    // Empties the value (frees a string) and answers it for the library to fill.
    z7::PROPVARIANT* Out();
    void Clear();
    const z7::PROPVARIANT& Get() const { return m_value; }
    z7::VARTYPE Type() const { return m_value.vt; }
    bool IsEmpty() const { return m_value.vt == z7::VT_EMPTY; }

    // The text up to its first NUL; false when the value is not text.
    bool GetText(WString& text) const;
    // Integers of 8, 16 and 32 bits (signed ones sign-extended, unsigned
    // ones zero-extended) and of 64 bits; false for any other type.
    bool GetUInt64(uint64_t& value) const;
    // true only for a non-zero boolean.
    bool IsTrue() const;
    // A file time, else 0.
    uint64_t GetFileTime() const;
    // The raw bytes of a string value (signatures, class ids).
    bool GetBytes(const uint8_t*& bytes, uint32_t& size) const;

private:
    z7::PROPVARIANT m_value;
};
