/*
 * Lists, reads, writes and removes a file's streams through Linux extended attribute calls. The
 * functions that take a PathRef first pass CheckItemFault, and those given one stream then build
 * its attribute name with AttributeName; either step can end the call before the attribute itself
 * is touched. Listing has two stages: the names are read first, then the size of each name that
 * carries the stream prefix. SplitStreamPath works on text alone.
 */
#include "platform/XattrStreams.h"

#include "platform/AttributeCalls.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/xattr.h>

namespace
{
// Stream names become attribute names; an empty name or one with a NUL has
// no attribute form.
bool AttributeName(const std::string& stream, std::string& name)
{
    if (stream.empty() || stream.find('\0') != std::string::npos)
    {
        errno = EINVAL;
        return false;
    }
    name = kStreamAttributePrefix + stream;
    // The limit covers the prefix too: with 255 bytes allowed and 5 taken by "user.", a stream
    // name can have at most 250.
    if (name.size() > XATTR_NAME_MAX)
    {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}
} // namespace

bool ListStreams(const PathRef& file, std::vector<StreamInfo>& streams, bool* unsupported)
{
    streams.clear();
    if (unsupported)
        *unsupported = false;
    if (!CheckItemFault(file, FileOp::ListStreams))
    {
        if (unsupported)
            *unsupported = errno == ENOTSUP || errno == EOPNOTSUPP;
        return false;
    }
    std::vector<std::string> names;
    // Only a relative name under a real folder descriptor can be asked through the folder; an
    // absolute name or AT_FDCWD goes by path.
    const bool inFolder =
        file.Dir() != AT_FDCWD && file.NameText()[0] != '/' && AttributeListingInFolders();
    // Asked in its folder, a file needs its path only for the sizes of the
    // attributes it has: most have none, and no path is made for them.
    std::string path;
    if (!inFolder)
        path = file.PathForCall();
    if (!(inFolder ? ListAttributeNamesAt(file.Dir(), file.NameText(), names, unsupported)
                   : ListAttributeNames(path, names, unsupported)))
        return false;
    if (names.empty())
        return true;
    if (inFolder)
        path = file.PathForCall();
    const size_t prefixLen = std::strlen(kStreamAttributePrefix);
    for (const std::string& name : names)
    {
        // Keeps names with something after the prefix: "user.a" gives the stream "a", while a bare
        // "user." or "security.x" is passed over.
        if (name.size() <= prefixLen || name.compare(0, prefixLen, kStreamAttributePrefix) != 0)
            continue;
        // A zero-length buffer makes the call return the value's size without copying it; the l
        // form asks a link itself, not its target.
        const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            continue; // removed since the list was read
        streams.push_back(StreamInfo{name.substr(prefixLen), uint64_t(size)});
    }
    return true;
}

bool ListOpenFileStreams(int fd, std::vector<StreamInfo>& streams, bool* unsupported)
{
    streams.clear();
    std::vector<std::string> names;
    if (!ListOpenAttributeNames(fd, names, unsupported))
        return false;
    const size_t prefixLen = std::strlen(kStreamAttributePrefix);
    for (const std::string& name : names)
    {
        if (name.size() <= prefixLen || name.compare(0, prefixLen, kStreamAttributePrefix) != 0)
            continue;
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            continue; // removed since the list was read
        streams.push_back(StreamInfo{name.substr(prefixLen), uint64_t(size)});
    }
    return true;
}

bool StreamsListedInFolders()
{
    return AttributeListingInFolders();
}

bool GetStreamSize(const PathRef& file, const std::string& stream, uint64_t& size)
{
    std::string name;
    // Each failure returns before size is written, so the caller's value stays.
    if (!CheckItemFault(file, FileOp::ReadStream) || !AttributeName(stream, name))
        return false;
    const ssize_t n = ::lgetxattr(file.PathForCall().c_str(), name.c_str(), nullptr, 0);
    if (n < 0)
        return false;
    size = uint64_t(n);
    return true;
}

bool ReadStream(const PathRef& file, const std::string& stream, std::string& data)
{
    std::string name;
    if (!CheckItemFault(file, FileOp::ReadStream) || !AttributeName(stream, name))
        return false;
    return ReadAttributeValue(file.PathForCall(), name, data);
}

bool WriteStream(const PathRef& file, const std::string& stream, const std::string& data)
{
    std::string name;
    if (!CheckItemFault(file, FileOp::WriteStream) || !AttributeName(stream, name))
        return false;
    // Flags of 0 create the attribute or replace its whole value; empty data leaves an empty
    // stream, not a missing one.
    return ::lsetxattr(file.PathForCall().c_str(), name.c_str(), data.data(), data.size(), 0) == 0;
}

bool RemoveStream(const PathRef& file, const std::string& stream)
{
    std::string name;
    if (!CheckItemFault(file, FileOp::RemoveStream) || !AttributeName(stream, name))
        return false;
    return ::lremovexattr(file.PathForCall().c_str(), name.c_str()) == 0;
}

bool SplitStreamPath(const std::string& path, std::string& file, std::string& stream)
{
    // "a:b:c" splits into "a:b" and "c"; ":s" and "a:" are refused.
    const size_t colon = path.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == path.size())
        return false;
    const size_t slash = path.rfind('/');
    // In "/a:b/c" the colon at 2 lies before the slash at 4, so it belongs to a folder name.
    if (slash != std::string::npos && slash > colon)
        return false;
    if (slash != std::string::npos && slash + 1 == colon)
        return false; // "/dir/:s" has no file part
    file = path.substr(0, colon);
    stream = path.substr(colon + 1);
    return true;
}
