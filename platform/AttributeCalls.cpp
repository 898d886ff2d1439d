#include "platform/AttributeCalls.h"

#include <cerrno>
#include <sys/xattr.h>

namespace
{
// Asks `call` for the size, then for the bytes; again while they grow.
template <class Call> bool ReadSized(std::string& out, Call&& call)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const ssize_t need = call(nullptr, 0);
        if (need < 0)
            return false;
        out.resize(size_t(need));
        const ssize_t got = need == 0 ? 0 : call(out.data(), out.size());
        if (got >= 0)
        {
            out.resize(size_t(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}
} // namespace

bool ListAttributeNames(const std::string& path, std::vector<std::string>& names, bool* unsupported)
{
    names.clear();
    if (unsupported)
        *unsupported = false;
    std::string list;
    if (!ReadSized(list, [&](char* buffer, size_t size)
                   { return ::llistxattr(path.c_str(), buffer, size); }))
    {
        const bool none = errno == ENOTSUP || errno == EOPNOTSUPP;
        if (unsupported)
            *unsupported = none;
        return none;
    }
    for (size_t pos = 0; pos < list.size();)
    {
        size_t end = list.find('\0', pos);
        if (end == std::string::npos)
            end = list.size();
        if (end > pos)
            names.emplace_back(list, pos, end - pos);
        pos = end + 1;
    }
    return true;
}

bool ReadAttributeValue(const std::string& path, const std::string& name, std::string& value)
{
    return ReadSized(value, [&](char* buffer, size_t size)
                     { return ::lgetxattr(path.c_str(), name.c_str(), buffer, size); });
}

bool ReadOpenAttributeValue(int fd, const std::string& name, std::string& value)
{
    return ReadSized(value, [&](char* buffer, size_t size)
                     { return ::fgetxattr(fd, name.c_str(), buffer, size); });
}
