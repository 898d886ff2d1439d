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
    UrlAuthority authority;
    if (!FindUrlAuthority(address, 0, authority) || authority.scheme != 0)
        return false;
    WString name = address.substr(0, address.find(u':'));
    MakeLower(name);
    if (name != u"ftp" && name != u"http")
        return false;

    scheme = name + u"://";
    user.clear();
    password.clear();
    host.clear();
    port.clear();
    path.clear();
    size_t hostStart = authority.begin;
    if (authority.at != WString::npos)
    {
        const size_t userEnd = authority.colon != WString::npos ? authority.colon : authority.at;
        user = address.substr(authority.begin, userEnd - authority.begin);
        if (authority.colon != WString::npos)
            password = address.substr(authority.colon + 1, authority.at - authority.colon - 1);
        hostStart = authority.at + 1;
    }
    WString hostPart = address.substr(hostStart, authority.hostEnd - hostStart);
    if (authority.hostEnd < address.size())
    {
        path = address.substr(authority.hostEnd + 1);
        while (!path.empty() && (path.back() == u'/' || path.back() == u'\\'))
            path.pop_back();
    }
    // A port ':' is looked for only after a bracketed host's ']'.
    size_t searchFrom = 0;
    if (!hostPart.empty() && hostPart[0] == u'[')
    {
        const size_t close = hostPart.find(u']');
        if (close != WString::npos)
            searchFrom = close + 1;
    }
    const size_t colon = hostPart.find(u':', searchFrom);
    if (colon != WString::npos)
    {
        host = hostPart.substr(0, colon);
        port = hostPart.substr(colon + 1);
        if (TakeActiveMark(port))
            active = true;
    }
    else
    {
        host = hostPart;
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

bool IsSeparator(WChar c)
{
    return c == u'/' || c == u'\\';
}

// The start of the scheme that ends at the ':' at `colon`, or npos.
size_t SchemeStartBefore(const WString& text, size_t colon)
{
    size_t start = colon;
    while (start > 0 && IsSchemeChar(text[start - 1], false))
        --start;
    // The scheme begins with a letter; digits and signs before it belong
    // to the text around.
    while (start < colon && !IsSchemeChar(text[start], true))
        ++start;
    return start < colon ? start : WString::npos;
}

// The schemes of the addresses the program opens itself: for these one
// separator after the ':' is enough, as the path normaliser takes it.
bool IsOpenedScheme(const WString& text, size_t start, size_t colon)
{
    WString name = text.substr(start, colon - start);
    MakeLower(name);
    return name == u"ftp" || name == u"http" || name == u"https" || name == u"smb";
}

// Where a "//host" form may begin: a text's or a word's start.
bool StartsWord(const WString& text, size_t at)
{
    return at == 0 || WStringView(u" \t\r\n\"'(<[=,;").find(text[at - 1]) != WStringView::npos;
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

size_t PartEnd(const WString& text, size_t start, size_t end)
{
    while (start < end && !IsSeparator(text[start]))
        ++start;
    return start;
}

// The '@' that ends the credentials of the authority that runs from
// `from` at most to `end` (the next address), or npos when it has none.
// Failing a part that ends in a host, the last '@' is taken: more is hidden
// rather than a password shown.
size_t FindCredentialsEnd(const WString& text, size_t from, size_t end)
{
    const WStringView view(text);
    const auto lastAt = [&](size_t start, size_t stop) -> size_t
    {
        const size_t at = view.substr(start, stop - start).rfind(u'@');
        return at == WStringView::npos ? WString::npos : start + at;
    };
    size_t stop = PartEnd(text, from, end);
    const size_t first = lastAt(from, stop);
    if (first != WString::npos ? IsHostPort(view.substr(first + 1, stop - first - 1))
                               : IsHostPort(view.substr(from, stop - from)))
        return first;
    size_t last = first;
    while (stop < end)
    {
        const size_t start = stop + 1;
        stop = PartEnd(text, start, end);
        const size_t at = lastAt(start, stop);
        if (at == WString::npos)
            continue;
        if (IsHostPort(view.substr(at + 1, stop - at - 1)))
            return at;
        last = at;
    }
    return last;
}

// Where the next address at or after `from` begins, and where the
// separators after its scheme do (npos: none). `wordStart`: only one that
// begins a word, as the next address of a list or a sentence does; a
// "://" inside a password begins none.
size_t FindAddressStart(const WString& text, size_t from, bool wordStart, size_t& separators)
{
    for (size_t i = from; i + 1 < text.size(); ++i)
    {
        if (text[i] == u':' && IsSeparator(text[i + 1]))
        {
            const size_t scheme = SchemeStartBefore(text, i);
            if (scheme != WString::npos && scheme >= from &&
                (IsOpenedScheme(text, scheme, i) || text.compare(i, 3, u"://") == 0) &&
                (!wordStart || StartsWord(text, scheme)))
            {
                separators = i + 1;
                return scheme;
            }
        }
        else if (IsSeparator(text[i]) && IsSeparator(text[i + 1]) && StartsWord(text, i))
        {
            separators = i;
            return i;
        }
    }
    return WString::npos;
}
} // namespace

bool FindUrlAuthority(const WString& text, size_t from, UrlAuthority& authority)
{
    size_t separators = 0;
    const size_t start = FindAddressStart(text, from, false, separators);
    if (start == WString::npos)
        return false;
    authority = UrlAuthority();
    authority.scheme = start;
    authority.separators = separators;
    size_t begin = separators;
    while (begin < text.size() && IsSeparator(text[begin]))
        ++begin;
    authority.begin = begin;
    size_t next = 0;
    size_t end = FindAddressStart(text, begin, true, next);
    if (end == WString::npos)
        end = text.size();
    authority.at = FindCredentialsEnd(text, begin, end);
    if (authority.at != WString::npos)
    {
        const size_t colon = WStringView(text).substr(begin, authority.at - begin).find(u':');
        authority.colon = colon == WStringView::npos ? WString::npos : begin + colon;
    }
    authority.hostEnd =
        PartEnd(text, authority.at != WString::npos ? authority.at + 1 : begin, text.size());
    return true;
}

void ForEachUrlAuthority(const WString& text, const std::function<void(const UrlAuthority&)>& visit)
{
    UrlAuthority authority;
    for (size_t from = 0; FindUrlAuthority(text, from, authority);)
    {
        visit(authority);
        // An address after this one starts past its credentials.
        from = authority.at != WString::npos ? authority.at + 1 : authority.begin;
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
    // However many separators were typed, an address is the same one.
    WString scheme = text.substr(authority.scheme, authority.separators - authority.scheme);
    MakeLower(scheme);
    scheme += u"//";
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
