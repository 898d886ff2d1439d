#include "platform/RuntimeFolder.h"

#include "platform/PrivateTemp.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::mutex g_lock;
// The folder set for the process. Kept without the heap: a library that
// sets it (the console's hook) may be unloaded at any time.
char g_set[PATH_MAX];

bool IsPrivateFolder(const std::string& folder)
{
    struct stat st;
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR/varkel, or empty when that variable names no folder of
// the user's own that only the user may write.
std::string FolderInRuntimeDir()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return std::string();
    std::string parent = runtime;
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    struct stat st;
    if (::lstat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 022) != 0)
        return std::string();
    const std::string folder = parent + "/varkel";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    return IsPrivateFolder(folder) ? folder : std::string();
}
} // namespace

std::string GetPrivateRuntimeFolder()
{
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        if (g_set[0] != '\0' && IsPrivateFolder(g_set))
            return g_set;
    }
    std::string folder = FolderInRuntimeDir();
    if (!folder.empty())
        return folder;
    folder = GetPrivateTempFolder();
    if (folder.empty())
        return folder;
    folder.pop_back();
    return folder;
}

bool SetPrivateRuntimeFolder(const std::string& folder)
{
    if (folder.empty() || folder[0] != '/' || folder.size() >= sizeof g_set ||
        !IsPrivateFolder(folder))
    {
        errno = EACCES;
        return false;
    }
    const std::lock_guard<std::mutex> hold(g_lock);
    folder.copy(g_set, folder.size());
    g_set[folder.size()] = '\0';
    return true;
}
