#include "platform/PrivateTemp.h"

#include "platform/SystemFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
std::mutex g_lock;
std::string g_folder;
// Held open and locked (shared) while the process has its folder: a process
// that starts later tells a living one's folder from a dead one's by it.
int g_folderLock = -1;

constexpr char kFolderPrefix[] = "varkel-";
constexpr size_t kFolderSuffix = 6; // mkdtemp's XXXXXX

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
    if (g_folderLock >= 0)
        ::close(g_folderLock);
    g_folderLock = -1;
    if (!g_folder.empty())
    {
        g_folderLock = ::open(g_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (g_folderLock >= 0)
            ::flock(g_folderLock, LOCK_SH | LOCK_NB);
    }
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
    if (g_folderLock >= 0)
        ::close(g_folderLock);
    g_folderLock = -1;
}

size_t RemoveStalePrivateTempFolders(int64_t startedBefore)
{
    const std::string parent = GetPrivateTempParent();
    DIR* dir = ::opendir(parent.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> stale;
    const std::string own = kFolderPrefix + std::to_string(::geteuid());
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name.size() != sizeof(kFolderPrefix) - 1 + kFolderSuffix ||
            name.compare(0, sizeof(kFolderPrefix) - 1, kFolderPrefix) != 0 || name == own)
            continue;
        const std::string path = parent + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
            st.st_mtime >= startedBefore || (!g_folder.empty() && g_folder == path + "/"))
            continue;
        // A living process holds its folder locked.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            stale.push_back(path);
        ::close(fd);
    }
    ::closedir(dir);
    for (const std::string& path : stale)
        ::nftw(path.c_str(), RemoveItem, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    return stale.size();
}
