/*
 * Judges by ownership and write bits whether a file and its folder are accepted, answering with an
 * empty string for yes or a short reason for no. UntrustedLibrary converts its wide path for
 * UntrustedPath, which resolves links, opens the result and has UntrustedOpenFile judge the
 * descriptor. The folder is looked at after the file, so a file's own fault is the reason
 * reported.
 */
#include "sources/filters/PluginTrust.h"

#include "platform/Utf8.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool OwnedAndClosed(const struct stat& st, uid_t user)
{
    // A user's or root's file of mode 0644 passes; 0664 fails on the group's write bit.
    return (st.st_uid == user || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // For "/a.so" the slash is at 0 and substr would give an empty path. The caller has checked
    // for a leading slash, so rfind finds one.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
} // namespace

std::string UntrustedFolderOf(const std::string& path, uid_t user)
{
    struct stat folder
    {
    };
    if (path.empty() || path[0] != '/' || ::stat(FolderOf(path).c_str(), &folder) != 0)
        return "its folder cannot be checked";
    if (!OwnedAndClosed(folder, user))
        return "its folder is owned by another user or writable by others";
    return {};
}

std::string UntrustedOpenFile(int fd, const std::string& path, uid_t user)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return "not a regular file";
    if (!OwnedAndClosed(st, user))
        return "owned by another user or writable by others";
    return UntrustedFolderOf(path, user);
}

std::string UntrustedPath(const std::string& path, uid_t user, std::string& resolved)
{
    if (path.empty() || path[0] != '/')
        return "not an absolute path";
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return "not found";
    // O_NONBLOCK keeps the open from waiting on a FIFO, which the regular-file test then refuses.
    const int fd = ::open(real.get(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return "cannot be opened";
    std::string why = UntrustedOpenFile(fd, real.get(), user);
    ::close(fd);
    // A link is only as safe as the folder it lies in.
    if (why.empty() && path != real.get())
        why = UntrustedFolderOf(path, user);
    // On refusal the caller's string stays as it was.
    if (why.empty())
        resolved = real.get();
    return why;
}

std::string UntrustedLibrary(const WString& path, uid_t user, std::string* resolved)
{
    std::string real;
    std::string why = UntrustedPath(WideToUtf8(path), user, real);
    if (why.empty() && resolved)
        *resolved = real;
    return why;
}
