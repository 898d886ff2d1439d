#include "platform/SystemFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

std::string GetHomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    const struct passwd* pw = ::getpwuid(::getuid());
    if (pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return std::string();
}

std::string GetSystemTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
    if (folder.back() != '/')
        folder.push_back('/');
    return folder;
}

std::string GetUserCacheFolder()
{
    // Relative values are to be ignored, as the XDG rules say.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string folder = cache && cache[0] == '/' ? cache : GetHomeFolder();
    if (folder.empty())
        return folder;
    if (!(cache && cache[0] == '/'))
        folder += "/.cache";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string GetWorkingFolder()
{
    // glibc sizes the buffer itself, past PATH_MAX when it must.
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd)
        return std::string();
    std::string folder(cwd);
    std::free(cwd);
    return folder;
}
