#include "kestrin/filters/FilterHtml.h"

#include "base/AnsiCodePage.h"
#include "base/LogManager.h"
#include "base/Strings.h"

#include <cstring>

namespace
{
bool IsValueEnd(BYTE c)
{
    return c == '"' || c == '\'' || c == ';' || c == '/' || c == ' ' || c == '\t' || c == '\r' ||
           c == '\n' || c == '\f';
}
} // namespace

FilterHtml::FilterHtml(bool prototype) : FilterI(prototype), m_tag(m_nTagMax)
{
    if (prototype)
    {
        m_setExtensions.insert(u"html");
        m_setExtensions.insert(u"htm");
    }
}

const WString& FilterHtml::Name()
{
    static const WString name = u"Html Filter";
    return name;
}

void FilterHtml::GetName(WString& name) const
{
    name = Name();
}

FilterI* FilterHtml::Clone() const
{
    auto* copy = new FilterHtml(false);
    copy->CopyFrom(*this);
    return copy;
}

void FilterHtml::Begin()
{
    m_bInText = true;
    m_nTag = 0;
    m_nTagLimit = kTagLimit;
    m_carry.clear();
    m_nCarryRead = 0;
}

void FilterHtml::AppendToTag(BYTE b)
{
    if (m_nTag >= m_nTagMax)
    {
        const uint32_t grown = m_nTagMax + 1024;
        VARKEL_ASSERT(m_nTagMax < grown);
        m_tag.resize(grown);
        m_nTagMax = grown;
    }
    VARKEL_ASSERT(m_nTag <= m_nTagMax);
    m_tag[m_nTag++] = b;
}

uint32_t FilterHtml::Convert(BYTE* bytes, uint32_t n)
{
    uint32_t j = 0;
    // Writes one byte of output: straight into the block while nothing is
    // held back, else behind what is held back.
    auto emit = [&](BYTE b)
    {
        if (m_nCarryRead < m_carry.size())
            m_carry.push_back(b);
        else
            bytes[j++] = b;
    };
    for (uint32_t i = 0; i < n; ++i)
    {
        const BYTE c = bytes[i];
        if (c == '<')
        {
            m_nTag = 0;
            m_bInText = false;
        }
        else if (c == '>')
        {
            m_bInText = true;
            ExamineTag();
        }
        else if (m_bInText)
            emit(c);
        else if (m_nTag >= m_nTagLimit)
        {
            // No tag after all: its bytes are text again. They may have come
            // from earlier blocks, so they go behind any held-back output and
            // are written only where input has already been read.
            if (m_nCarryRead >= m_carry.size())
            {
                m_carry.clear();
                m_nCarryRead = 0;
            }
            m_carry.push_back('<');
            m_carry.insert(m_carry.end(), m_tag.begin(), m_tag.begin() + m_nTag);
            m_carry.push_back(c);
            m_nTag = 0;
            m_bInText = true;
        }
        else
            AppendToTag(c);

        if (m_nCarryRead < m_carry.size())
        {
            const size_t room = size_t(i) + 1 - j;
            const size_t take = std::min(room, m_carry.size() - m_nCarryRead);
            std::memcpy(bytes + j, m_carry.data() + m_nCarryRead, take);
            j += uint32_t(take);
            m_nCarryRead += take;
        }
        VARKEL_ASSERT(j <= i + 1);
    }
    // Keep the held-back output compact between blocks.
    if (m_nCarryRead > 0 && m_nCarryRead * 2 >= m_carry.size())
    {
        m_carry.erase(m_carry.begin(), m_carry.begin() + ptrdiff_t(m_nCarryRead));
        m_nCarryRead = 0;
    }
    return j;
}

uint32_t FilterHtml::ConvertTail(BYTE*& data)
{
    if (m_nCarryRead >= m_carry.size())
        return 0;
    data = m_carry.data() + m_nCarryRead;
    const uint32_t n = uint32_t(m_carry.size() - m_nCarryRead);
    m_nCarryRead = m_carry.size();
    return n;
}

void FilterHtml::ExamineTag()
{
    if (m_nTag < 8)
        return;
    const BYTE* tag = m_tag.data();
    static const char meta[] = "meta";
    for (int k = 0; k < 4; ++k)
        if ((tag[k] | 0x20) != meta[k])
            return;
    static const char key[] = "charset=";
    const uint32_t keyLen = 8;
    uint32_t found = cUIMax;
    for (uint32_t k = 0; k + keyLen <= m_nTag; ++k)
        if (std::memcmp(tag + k, key, keyLen) == 0)
            found = k;
    if (found == cUIMax)
        return;
    uint32_t start = found + keyLen;
    // A quoted value (charset="utf-8") starts after its quote; the value
    // ends at the closing quote or where a charset name cannot go on.
    if (start < m_nTag && (tag[start] == '"' || tag[start] == '\''))
        ++start;
    uint32_t end = start;
    while (end < m_nTag && !IsValueEnd(tag[end]))
        ++end;
    if (end == start)
        return;
    WString charset =
        AnsiToWide(std::string_view(reinterpret_cast<const char*>(tag + start), end - start));
    MakeLower(charset);
    m_strCharset = charset;
}

FilterHtml* GetFilterHtml()
{
    static FilterHtml prototype(true);
    return &prototype;
}
