#include "base/FtpUrl.h"

#include "base/Strings.h"
#include "platform/SecretText.h"

#include <map>
#include <vector>
#include <mutex>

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
bool IsSchemeChar(WChar c, bool first)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           (!first && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
}

// The start of the "scheme://" that ends just before `authority`, or npos.
size_t SchemeStartBefore(const WString& text, size_t authority)
{
    size_t start = authority - 3;
    while (start > 0 && IsSchemeChar(text[start - 1], false))
        --start;
    // The scheme begins with a letter; digits and signs before it belong
    // to the text around.
    while (start < authority - 3 && !IsSchemeChar(text[start], true))
        ++start;
    return start < authority - 3 ? start : WString::npos;
}

// Where the authority of the next address after `from` begins (just after
// its "://"), or npos.
size_t NextAuthority(const WString& text, size_t from)
{
    for (size_t sep = text.find(u"://", from); sep != WString::npos; sep = text.find(u"://", sep + 1))
        if (SchemeStartBefore(text, sep + 3) != WString::npos)
            return sep + 3;
    return WString::npos;
}

bool IsHostChar(WChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'.' || c == u'_' || c == u'~' || c == u'%' || c >= 0x80;
}

// "host[:port][!]" as an authority ends: a name (or a bracketed IPv6
// address) and a port of digits, as nothing a user or password holds
// looks; empty counts too.
bool IsHostPort(WStringView text)
{
    if (!text.empty() && text.back() == u'!')
        text.remove_suffix(1);
    size_t i = 0;
    if (!text.empty() && text[0] == u'[')
    {
        const size_t close = text.find(u']');
        if (close == WStringView::npos)
            return false;
        for (size_t k = 1; k < close; ++k)
            if (!(IsHostChar(text[k]) || text[k] == u':'))
                return false;
        i = close + 1;
    }
    else
    {
        while (i < text.size() && IsHostChar(text[i]))
            ++i;
    }
    if (i == text.size())
        return true;
    if (text[i] != u':')
        return false;
    for (++i; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

// The '@' that ends the credentials of the address whose authority starts
// at `from` and which runs at most to `end` (the next address), or npos
// when it has none. The authority normally ends at the first '/', its
// credentials at the last '@' before it; when what follows that '@' (or
// the whole first part) is no host, a '/' was part of the password
// ("carol:pa/ss@host") and the authority runs on to the next part that
// ends in a host. Failing that, the last '@' is taken: more is hidden
// rather than a password shown.
size_t FindCredentialsEnd(const WString& text, size_t from, size_t end)
{
    const WStringView view(text);
    const auto partEnd = [&](size_t start)
    {
        const size_t slash = view.substr(start, end - start).find(u'/');
        return slash == WStringView::npos ? end : start + slash;
    };
    // Looked for inside the part only: a long text of many parts stays
    // one pass.
    const auto lastAt = [&](size_t start, size_t stop) -> size_t
    {
        const size_t at = view.substr(start, stop - start).rfind(u'@');
        return at == WStringView::npos ? WString::npos : start + at;
    };
    size_t stop = partEnd(from);
    const size_t first = lastAt(from, stop);
    if (first != WString::npos ? IsHostPort(view.substr(first + 1, stop - first - 1))
                               : IsHostPort(view.substr(from, stop - from)))
        return first;
    size_t last = first;
    while (stop < end)
    {
        const size_t start = stop + 1;
        stop = partEnd(start);
        const size_t at = lastAt(start, stop);
        if (at == WString::npos)
            continue;
        if (IsHostPort(view.substr(at + 1, stop - at - 1)))
            return at;
        last = at;
    }
    return first != WString::npos ? first : last;
}
} // namespace

void ForEachUrlAuthority(const WString& text, const std::function<void(const UrlAuthority&)>& visit)
{
    for (size_t from = NextAuthority(text, 0); from != WString::npos;)
    {
        const size_t nextAuthority = NextAuthority(text, from);
        const size_t end = nextAuthority == WString::npos
                               ? text.size()
                               : SchemeStartBefore(text, nextAuthority);
        UrlAuthority authority;
        authority.scheme = SchemeStartBefore(text, from);
        authority.begin = from;
        authority.at = FindCredentialsEnd(text, from, end);
        if (authority.at != WString::npos)
        {
            const WStringView view(text);
            const size_t colon = view.substr(from, authority.at - from).find(u':');
            authority.colon = colon == WStringView::npos ? WString::npos : from + colon;
            const size_t slash = view.substr(authority.at, end - authority.at).find(u'/');
            authority.hostEnd = slash == WStringView::npos ? end : authority.at + slash;
        }
        visit(authority);
        // An address after this one starts past its credentials.
        from = authority.at == WString::npos ? nextAuthority : NextAuthority(text, authority.at);
    }
}

std::vector<size_t> FindListSeparators(const WString& list)
{
    std::vector<size_t> separators;
    size_t from = 0;
    const auto take = [&](size_t end)
    {
        for (size_t pos = list.find(u';', from); pos < end; pos = list.find(u';', pos + 1))
            separators.push_back(pos);
    };
    ForEachUrlAuthority(list,
                        [&](const UrlAuthority& authority)
                        {
                            if (authority.at == WString::npos)
                                return;
                            take(authority.begin);
                            from = authority.at;
                        });
    take(WString::npos);
    return separators;
}

namespace
{
// The text with the password of every address in it replaced.
WString ReplacePasswords(const WString& text, WStringView replacement)
{
    WString out;
    size_t copied = 0;
    ForEachUrlAuthority(text,
                        [&](const UrlAuthority& authority)
                        {
                            if (authority.at == WString::npos || authority.colon == WString::npos)
                                return;
                            out.append(text, copied, authority.colon - copied);
                            out.append(replacement);
                            copied = authority.at;
                        });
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

namespace
{
// The passwords typed this run, by "scheme://user@host:port" (scheme and
// host in lower case); wiped when forgotten and when the program ends.
struct KeptPasswords
{
    std::mutex lock;
    std::map<WString, WString> passwords;

    void Clear()
    {
        for (auto& [key, password] : passwords)
            WipeSecret(password);
        passwords.clear();
    }
    ~KeptPasswords() { Clear(); }
};

KeptPasswords& Kept()
{
    static KeptPasswords kept;
    return kept;
}

WString KeyOf(const WString& text, const UrlAuthority& authority)
{
    WString scheme = text.substr(authority.scheme, authority.begin - authority.scheme);
    MakeLower(scheme);
    const size_t userEnd = authority.colon != WString::npos ? authority.colon : authority.at;
    WString host = text.substr(authority.at + 1, authority.hostEnd - authority.at - 1);
    if (!host.empty() && host.back() == u'!')
        host.pop_back();
    MakeLower(host);
    return scheme + text.substr(authority.begin, userEnd - authority.begin) + u"@" + host;
}
} // namespace

WString RecallUrlPasswords(const WString& text)
{
    KeptPasswords& kept = Kept();
    std::lock_guard lock(kept.lock);
    WString out;
    size_t copied = 0;
    ForEachUrlAuthority(
        text,
        [&](const UrlAuthority& authority)
        {
            if (authority.at == WString::npos)
                return;
            const WString key = KeyOf(text, authority);
            if (authority.colon != WString::npos)
            {
                WString& password = kept.passwords[key];
                WipeSecret(password);
                password = text.substr(authority.colon + 1, authority.at - authority.colon - 1);
                return;
            }
            const auto it = kept.passwords.find(key);
            if (it == kept.passwords.end())
                return;
            out.append(text, copied, authority.at - copied);
            out += u':';
            out += it->second;
            copied = authority.at;
        });
    if (copied == 0)
        return text;
    out.append(text, copied, WString::npos);
    return out;
}

void ForgetUrlPasswords()
{
    KeptPasswords& kept = Kept();
    std::lock_guard lock(kept.lock);
    kept.Clear();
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
