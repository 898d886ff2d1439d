/*
 * Turns free text into pairs of display name and address, and such a pair back into text for a
 * header. ParseMultiple cuts a list at its separators and hands each piece to Parse, which cleans
 * it and then tries the angle bracket form, the parenthesis form and the bare address, in that
 * order. The syntax of the address itself is not checked: whatever is left and not blank counts as
 * one. GetRegularFormat escapes a name in the way Unquote undoes.
 */
#include "email/XvrSMTPAddress.h"

#include "base/Strings.h"

namespace
{
// Control characters go: a line break inside a name or an address would
// end the header or the command it is written into.
WString Clean(const WString& text)
{
    WString out;
    out.reserve(text.size());
    for (const WChar c : text)
        out.push_back(c < 0x20 || c == 0x7F ? u' ' : c);
    TrimBlanks(out);
    return out;
}

WString Unquote(WString text)
{
    TrimBlanks(text);
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
    {
        WString inner;
        for (size_t i = 1; i + 1 < text.size(); ++i)
        {
            // A backslash right before the closing quote has nothing to escape and stays in the
            // name; skipping it would pull the closing quote in.
            if (text[i] == u'\\' && i + 2 < text.size())
                ++i;
            inner.push_back(text[i]);
        }
        return inner;
    }
    return text;
}
} // namespace

CXvrSMTPAddress::CXvrSMTPAddress(const WString& address) : m_sEmailAddress(Clean(address)) {}

CXvrSMTPAddress::CXvrSMTPAddress(const WString& friendlyName, const WString& address)
    : m_sFriendlyName(Clean(friendlyName)), m_sEmailAddress(Clean(address))
{
}

CXvrSMTPAddress CXvrSMTPAddress::Parse(const WString& input)
{
    const WString text = Clean(input);
    CXvrSMTPAddress result;
    // The last "<" opens the address, so one inside a quoted name does no harm: "a<b" <c@d> gives
    // c@d.
    const size_t open = text.rfind(u'<');
    const size_t close = open == WString::npos ? WString::npos : text.find(u'>', open);
    if (close != WString::npos)
    {
        result.m_sEmailAddress = text.substr(open + 1, close - open - 1);
        result.m_sFriendlyName = Unquote(text.substr(0, open));
    }
    else
    {
        // Runs from the first "(" to the last ")", so "a@x (Ann (home))" yields the name "Ann
        // (home)".
        const size_t paren = text.find(u'(');
        const size_t end = paren == WString::npos ? WString::npos : text.rfind(u')');
        if (end != WString::npos && end > paren)
        {
            result.m_sEmailAddress = text.substr(0, paren);
            result.m_sFriendlyName = text.substr(paren + 1, end - paren - 1);
        }
        else
            result.m_sEmailAddress = text;
    }
    TrimBlanks(result.m_sEmailAddress);
    TrimBlanks(result.m_sFriendlyName);
    // A name without an address is no address.
    if (result.m_sEmailAddress.empty())
        result.m_sFriendlyName.clear();
    return result;
}

std::vector<CXvrSMTPAddress> CXvrSMTPAddress::ParseMultiple(const WString& text)
{
    std::vector<CXvrSMTPAddress> list;
    bool quoted = false;
    int angle = 0;
    size_t start = 0;
    // One step past the end acts as a comma, which flushes the last piece even when a quote or
    // bracket was never closed.
    for (size_t i = 0; i <= text.size(); ++i)
    {
        const WChar c = i < text.size() ? text[i] : u',';
        if (c == u'"' && (i == 0 || text[i - 1] != u'\\'))
            quoted = !quoted;
        else if (!quoted && c == u'<')
            ++angle;
        else if (!quoted && c == u'>' && angle > 0)
            --angle;
        else if ((c == u',' || c == u';') && ((!quoted && angle == 0) || i == text.size()))
        {
            CXvrSMTPAddress address = Parse(text.substr(start, i - start));
            if (!address.IsEmpty())
                list.push_back(std::move(address));
            start = i + 1;
            quoted = false;
            angle = 0;
        }
    }
    return list;
}

WString CXvrSMTPAddress::GetRegularFormat() const
{
    if (m_sFriendlyName.empty())
        return m_sEmailAddress;
    // Left bare, a comma or semicolon in the name would make ParseMultiple cut the address in two.
    bool special = false;
    for (const WChar c : m_sFriendlyName)
        if (c == u',' || c == u';' || c == u'"' || c == u'<' || c == u'>' || c == u'(' ||
            c == u')' || c == u'@' || c == u':' || c == u'\\' || c == u'[' || c == u']')
            special = true;
    if (!special)
        return m_sFriendlyName + u" <" + m_sEmailAddress + u">";
    WString quoted = u"\"";
    for (const WChar c : m_sFriendlyName)
    {
        if (c == u'"' || c == u'\\')
            quoted.push_back(u'\\');
        quoted.push_back(c);
    }
    return quoted + u"\" <" + m_sEmailAddress + u">";
}
