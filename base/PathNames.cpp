/*
 * Cuts names out of a path by searching for separators and dots, and takes the host from an
 * address with the help of FindUrlAuthority.
 */
#include "base/PathNames.h"

#include "base/FtpUrl.h"
#include "base/Strings.h"

WString ExtractFileName(const WString& path)
{
    const size_t sep = path.rfind(u'/');
    if (sep == WString::npos)
        return path;
    return path.substr(sep + 1);
}

WString ExtractFileTitle(const WString& path)
{
    WString name = ExtractFileName(path);
    // "a.tar.gz" gives "a.tar", and ".profile" gives an empty title.
    const size_t dot = name.find_last_of(u'.');
    if (dot != WString::npos)
        name.resize(dot);
    return name;
}

WString GetFileExtension(const WString& path)
{
    const size_t dot = path.find_last_of(u'.');
    if (dot == WString::npos || dot + 1 == path.size())
        return WString();
    return path.substr(dot + 1);
}

WString GetHostFromPath(const WString& path)
{
    UrlAuthority authority;
    // The scheme must start the text, so an address further inside a path gives no host.
    if (!FindUrlAuthority(path, 0, authority) || authority.scheme != 0 || authority.separators == 0)
        return WString();
    WString scheme = path.substr(0, authority.separators);
    MakeLower(scheme);
    if (scheme != u"smb:" && scheme != u"ftp:" && scheme != u"http:" && scheme != u"https:")
        return WString();
    const size_t start = authority.at != WString::npos ? authority.at + 1 : authority.begin;
    WString host = path.substr(start, authority.hostEnd - start);
    // A bracketed host holds colons of its own, so it is cut at its bracket and not at a colon:
    // "[::1]:21" gives "[::1]".
    if (!host.empty() && host[0] == u'[')
    {
        const size_t close = host.find(u']');
        return close == WString::npos ? host : host.substr(0, close + 1);
    }
    const size_t colon = host.find(u':');
    if (colon != WString::npos)
        host.resize(colon);
    return host;
}
