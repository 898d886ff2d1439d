/*
 * Lists extended-attribute names and reads single values of an item addressed by path, by open
 * descriptor or by entry name in an open folder. Each public function wraps its system call in a
 * lambda over a buffer and a size. ReadSized runs that lambda twice, for the size and for the
 * bytes, and ListNames splits the resulting block into names. ListNames reads errno straight after
 * a failure, so nothing that may change errno can go between the two.
 */
#include "platform/AttributeCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
// Asks `call` for the size, then for the bytes; again while they grow.
template <class Call> bool ReadSized(std::string& out, Call&& call)
{
    // The bound ends the loop when the data outgrows the buffer in every round; the caller then
    // gets false with errno still ERANGE.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const ssize_t need = call(nullptr, 0);
        if (need < 0)
            return false;
        out.resize(size_t(need));
        // A size of 0 would be another size query and not a read, so an empty value is finished
        // without a second call.
        const ssize_t got = need == 0 ? 0 : call(out.data(), out.size());
        if (got >= 0)
        {
            // The data may have shrunk since the size query: with need 20 and got 12, the 8 unused
            // bytes are cut off.
            out.resize(size_t(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}
} // namespace

namespace
{
template <class Call>
bool ListNames(std::vector<std::string>& names, bool* unsupported, Call&& call)
{
    names.clear();
    if (unsupported)
        *unsupported = false;
    std::string list;
    if (!ReadSized(list, call))
    {
        const bool none = errno == ENOTSUP || errno == EOPNOTSUPP;
        if (unsupported)
            *unsupported = none;
        return none;
    }
    // Names are NUL-terminated: "user.a" and "user.b" fill 14 bytes, so pos goes 0, 7, 14 and the
    // loop ends.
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

#if defined(__x86_64__) || defined(__aarch64__)
// The number is the same on both (the shared table); glibc has no wrapper yet.
constexpr long kListXattrAt = 465;
#endif

long ListXattrAt(int folderFd, const char* name, char* buffer, size_t size)
{
#if defined(__x86_64__) || defined(__aarch64__)
    return ::syscall(kListXattrAt, folderFd, name, AT_SYMLINK_NOFOLLOW, buffer, size);
#else
    (void)folderFd, (void)name, (void)buffer, (void)size;
    // ENOSYS makes AttributeListingInFolders() false on these architectures.
    errno = ENOSYS;
    return -1;
#endif
}
} // namespace

bool ListAttributeNames(const std::string& path, std::vector<std::string>& names, bool* unsupported)
{
    return ListNames(names, unsupported, [&](char* buffer, size_t size)
                     { return ::llistxattr(path.c_str(), buffer, size); });
}

bool AttributeListingInFolders()
{
    // Asked once: the root's list, which any kernel with the call gives (or
    // says the file system keeps none). Sandboxes may refuse calls they do
    // not know with EPERM rather than ENOSYS.
    static const bool works = []
    {
        if (ListXattrAt(AT_FDCWD, "/", nullptr, 0) >= 0)
            return true;
        // This error comes from the file system, so the kernel does know the call.
        return errno == ENOTSUP || errno == EOPNOTSUPP;
    }();
    return works;
}

bool ListAttributeNamesAt(int folderFd, const std::string& name, std::vector<std::string>& names,
                          bool* unsupported)
{
    return ListNames(names, unsupported, [&](char* buffer, size_t size)
                     { return ssize_t(ListXattrAt(folderFd, name.c_str(), buffer, size)); });
}

bool ListOpenAttributeNames(int fd, std::vector<std::string>& names, bool* unsupported)
{
    return ListNames(names, unsupported, [&](char* buffer, size_t size)
                     { return ::flistxattr(fd, buffer, size); });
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
