#include "base/PathNames.h"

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
    static const WString kSchemes[] = {u"smb://", u"ftp://", u"http://", u"https://"};
    for (const auto& scheme : kSchemes)
    {
        if (path.size() < scheme.size())
            continue;
        WString head = path.substr(0, scheme.size());
        MakeLower(head);
        if (head != scheme)
            continue;
        size_t start = scheme.size();
        size_t end = path.find(u'/', start);
        if (end == WString::npos)
            end = path.size();
        // Credentials end at the last '@' before the first '/'.
        const size_t at = path.rfind(u'@', end == 0 ? 0 : end - 1);
        if (at != WString::npos && at >= start && at < end)
            start = at + 1;
        WString host = path.substr(start, end - start);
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
    return WString();
}
