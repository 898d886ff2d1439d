#include "sources/archives/PropValue.h"

#include "sources/archives/SevenZipLibrary.h"

#include <cstring>

PropValue::PropValue()
{
    std::memset(&m_value, 0, sizeof m_value);
}

PropValue::~PropValue()
{
    Clear();
}

z7::PROPVARIANT* PropValue::Out()
{
    Clear();
    return &m_value;
}

void PropValue::Clear()
{
    if (m_value.vt != z7::VT_EMPTY)
    {
        if (SevenZipLibrary* lib = SevenZipLibrary::Get())
            lib->VariantClear(&m_value);
    }
    std::memset(&m_value, 0, sizeof m_value);
}

bool PropValue::GetText(WString& text) const
{
    if (m_value.vt != z7::VT_BSTR)
        return false;
    text = WideFromLibrary(m_value.bstrVal);
    return true;
}

bool PropValue::GetUInt64(uint64_t& value) const
{
    switch (m_value.vt)
    {
    case z7::VT_I1:
        value = uint64_t(int64_t(m_value.cVal));
        return true;
    case z7::VT_I2:
        value = uint64_t(int64_t(m_value.iVal));
        return true;
    case z7::VT_I4:
    case z7::VT_INT:
        value = uint64_t(int64_t(m_value.lVal));
        return true;
    case z7::VT_UI1:
        value = m_value.bVal;
        return true;
    case z7::VT_UI2:
        value = m_value.uiVal;
        return true;
    case z7::VT_UI4:
    case z7::VT_UINT:
        value = m_value.ulVal;
        return true;
    case z7::VT_I8:
    case z7::VT_UI8:
        value = m_value.uhVal;
        return true;
    default:
        return false;
    }
}

bool PropValue::IsTrue() const
{
    return m_value.vt == z7::VT_BOOL && m_value.boolVal != 0;
}

uint64_t PropValue::GetFileTime() const
{
    if (m_value.vt != z7::VT_FILETIME)
        return 0;
    return (uint64_t(m_value.filetime.dwHighDateTime) << 32) | m_value.filetime.dwLowDateTime;
}

bool PropValue::GetBytes(const uint8_t*& bytes, uint32_t& size) const
{
    SevenZipLibrary* lib = SevenZipLibrary::Get();
    if (m_value.vt != z7::VT_BSTR || !m_value.bstrVal || !lib)
        return false;
    bytes = reinterpret_cast<const uint8_t*>(m_value.bstrVal);
    size = lib->SysStringByteLen(m_value.bstrVal);
    return true;
}
