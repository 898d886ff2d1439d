#include "platform/PathRef.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>

PathRef::PathRef(const std::string& path) : m_dir(AT_FDCWD)
{
    Resolve(path);
}

PathRef::PathRef(const char* path) : m_dir(AT_FDCWD)
{
    Resolve(path ? path : "");
}

PathRef::PathRef(int folderFd, std::string_view name) : m_dir(folderFd), m_name(name)
{
    if (name.find('\0') != std::string_view::npos)
        m_error = EINVAL;
    else if (name.empty())
        m_error = ENOENT;
}

void PathRef::Resolve(std::string_view path)
{
    // A NUL would silently cut the path short at the kernel boundary.
    if (path.find('\0') != std::string_view::npos)
    {
        m_error = EINVAL;
        return;
    }
    if (path.empty())
    {
        m_error = ENOENT;
        return;
    }
    size_t pos = 0;
    while (path.size() - pos >= PATH_MAX)
    {
        // The longest run of whole components that one call accepts.
        const size_t limit = pos + PATH_MAX - 1;
        size_t cut = path.rfind('/', limit);
        if (cut == std::string_view::npos || cut < pos)
        {
            m_error = ENAMETOOLONG;
            return;
        }
        std::string chunk(path.substr(pos, cut - pos));
        if (chunk.empty())
            chunk = "/"; // only the root precedes the cut
        const int fd = ::openat(m_dir, chunk.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
        {
            m_error = errno;
            return;
        }
        m_owned.Reset(fd);
        m_dir = fd;
        pos = cut + 1;
        while (pos < path.size() && path[pos] == '/')
            ++pos;
    }
    m_name.assign(path.substr(pos));
    if (m_name.empty())
        m_name = "."; // the path ended with separators after a walked folder
}

std::string PathRef::PathForCall() const
{
    if (m_dir == AT_FDCWD || (!m_name.empty() && m_name[0] == '/'))
        return m_name;
    return "/proc/self/fd/" + std::to_string(m_dir) + "/" + m_name;
}
