#include "base/FtpUrl.h"

#include "base/Strings.h"

namespace
{
bool TakeActiveMark(WString& text)
{
    if (text.empty() || text.back() != u'!')
        return false;
    text.pop_back();
    return true;
}
} // namespace

bool SplitUrl(const WString& address, WString& scheme, WString& user, WString& password,
              WString& host, WString& port, WString& path, bool& active)
{
    if (address.empty())
    {
        user.clear();
        password.clear();
        host.clear();
        port.clear();
        path.clear();
        return true;
    }
    WString lower = address.substr(0, 7);
    MakeLower(lower);
    WString found;
    if (lower.compare(0, 6, u"ftp://") == 0)
        found = u"ftp://";
    else if (lower == u"http://")
        found = u"http://";
    else
        return false;

    scheme = found;
    WString rest = address.substr(found.size());
    while (!rest.empty() && rest.back() == u'/')
        rest.pop_back();
    user.clear();
    password.clear();
    host.clear();
    port.clear();
    path.clear();

    // Credentials end at the last '@' before the first '/'.
    const size_t slash = rest.find(u'/');
    const size_t at = rest.rfind(u'@', slash == WString::npos ? WString::npos : slash);
    if (at != WString::npos && (slash == WString::npos || at < slash))
    {
        const WString credentials = rest.substr(0, at);
        const size_t colon = credentials.find(u':');
        user = credentials.substr(0, colon);
        if (colon != WString::npos)
            password = credentials.substr(colon + 1);
        rest.erase(0, at + 1);
    }

    // The host part runs to the first '/'; a port ':' is looked for only
    // there, and not inside a bracketed address.
    size_t hostEnd = rest.find(u'/');
    if (hostEnd == WString::npos)
        hostEnd = rest.size();
    size_t searchFrom = 0;
    if (!rest.empty() && rest[0] == u'[')
    {
        const size_t close = rest.find(u']');
        if (close != WString::npos && close < hostEnd)
            searchFrom = close + 1;
    }
    const size_t colon = rest.find(u':', searchFrom);
    if (colon != WString::npos && colon < hostEnd)
    {
        host = rest.substr(0, colon);
        if (colon + 1 == rest.size())
            return true;
        port = rest.substr(colon + 1, hostEnd - colon - 1);
        if (hostEnd < rest.size())
            path = rest.substr(hostEnd + 1);
        if (TakeActiveMark(port))
            active = true;
    }
    else
    {
        host = rest.substr(0, hostEnd);
        if (hostEnd < rest.size())
            path = rest.substr(hostEnd + 1);
        if (TakeActiveMark(host))
            active = true;
    }
    return true;
}

WString BuildUrl(const WString& scheme, const WString& user, const WString& password,
                 const WString& host, const WString& port, const WString& path, bool active)
{
    WString url = scheme;
    if (!user.empty() || !password.empty())
        url += user + u":" + password + u"@";
    url += host;
    if (!port.empty())
        url += u":" + port;
    if (active)
        url += u"!";
    if (!path.empty())
        url += u"/" + path;
    return url;
}

namespace
{
// The start of the "scheme://" that ends just before `authority`, or npos.
size_t SchemeStartBefore(const WString& text, size_t authority)
{
    const auto schemeChar = [](WChar c, bool first)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
               (!first && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
    };
    size_t start = authority - 3;
    while (start > 0 && schemeChar(text[start - 1], false))
        --start;
    // The scheme begins with a letter; digits and signs before it belong
    // to the text around.
    while (start < authority - 3 && !schemeChar(text[start], true))
        ++start;
    return start < authority - 3 ? start : WString::npos;
}

// Where the ":password" of the address whose credentials start at `from`
// lies: from its ':' to the '@' that ends the credentials, both before the
// first '/' after it. False when the address holds no password part.
bool FindPasswordSpan(const WString& text, size_t from, size_t& colon, size_t& at)
{
    const size_t slash = text.find(u'/', from);
    const size_t end = slash == WString::npos ? text.size() : slash;
    if (end == from)
        return false;
    at = text.rfind(u'@', end - 1);
    if (at == WString::npos || at < from)
        return false;
    colon = text.find(u':', from);
    return colon != WString::npos && colon < at;
}

// The text with the password of every address in it replaced.
WString ReplacePasswords(const WString& text, WStringView replacement)
{
    WString out;
    size_t copied = 0;
    for (size_t sep = text.find(u"://"); sep != WString::npos; sep = text.find(u"://", sep + 3))
    {
        const size_t from = sep + 3;
        size_t colon = 0, at = 0;
        if (SchemeStartBefore(text, from) == WString::npos ||
            !FindPasswordSpan(text, from, colon, at))
            continue;
        out.append(text, copied, colon - copied);
        out.append(replacement);
        copied = at;
        // The next address is looked for after this one's credentials.
        sep = at - 2;
    }
    if (copied == 0)
        return text;
    out.append(text, copied, WString::npos);
    return out;
}
} // namespace

WString RedactUrlPassword(const WString& text)
{
    return ReplacePasswords(text, u":***");
}

WString StripUrlPassword(const WString& text)
{
    return ReplacePasswords(text, u"");
}

bool FtpLoginInfo::ParseUrl(const WString& address)
{
    m_strAddress.clear();
    m_strUser.clear();
    m_strPassword.clear();
    m_bActiveMode = false;
    WString scheme, user, password, host, port, path;
    if (!SplitUrl(address, scheme, user, password, host, port, path, m_bActiveMode))
        return false;
    m_strAddress = BuildUrl(scheme, user, password, host, port, path, m_bActiveMode);
    m_strUser = user;
    m_strPassword = password;
    return true;
}

WString FtpLoginInfo::ApplyToUrl(bool useUser, bool usePassword, bool useMode) const
{
    WString scheme, user, password, host, port, path;
    bool active = false;
    if (!SplitUrl(m_strAddress, scheme, user, password, host, port, path, active))
        return m_strAddress;
    if (useUser)
        user = m_strUser;
    if (usePassword)
        password = m_strPassword;
    if (useMode)
        active = m_bActiveMode;
    return BuildUrl(scheme, user, password, host, port, path, active);
}

WString FtpLoginInfo::GetDisplayAddress() const
{
    return RedactUrlPassword(m_strAddress);
}
