#include "platform/PrivateTemp.h"

#include "platform/SystemFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::mutex g_lock;
std::string g_folder;

bool IsOwnClosedFolder(const char* path)
{
    struct stat st;
    return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

int RemoveItem(const char* path, const struct stat*, int type, struct FTW*)
{
    if (type == FTW_DP)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}
} // namespace

std::string GetPrivateTempParent()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsOwnClosedFolder(runtime))
    {
        std::string folder = runtime;
        if (folder.back() != '/')
            folder.push_back('/');
        return folder;
    }
    return GetSystemTempFolder();
}

std::string MakePrivateTempFolder()
{
    std::string pattern = GetPrivateTempParent() + "varkel-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return std::string();
    pattern.push_back('/');
    return pattern;
}

std::string GetPrivateTempFolder()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    if (!g_folder.empty() && IsOwnClosedFolder(g_folder.c_str()))
        return g_folder;
    g_folder = MakePrivateTempFolder();
    return g_folder;
}

void RemovePrivateTempFolder()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    if (g_folder.empty())
        return;
    // Depth first, without following links or leaving the file system.
    ::nftw(g_folder.c_str(), RemoveItem, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    g_folder.clear();
}
