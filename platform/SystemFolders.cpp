/*
 * Finds the user's folders from environment variables first, then from fallbacks. GetHomeFolder is
 * the base of the cache, configuration, data and desktop lookups, and an empty result from it
 * means no fallback can be built. Values from the environment count only when they are absolute
 * paths.
 */
#include "platform/SystemFolders.h"

#include <cstdlib>
#include <fstream>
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

namespace
{
// An XDG base folder: the variable when it is an absolute path (relative
// values are to be ignored, as the XDG rules say), else home + fallback.
std::string XdgFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    std::string folder = value && value[0] == '/' ? value : GetHomeFolder();
    if (folder.empty())
        return folder;
    if (!(value && value[0] == '/'))
        folder += fallback;
    // Trailing slashes go, but a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}
} // namespace

std::string GetUserCacheFolder()
{
    return XdgFolder("XDG_CACHE_HOME", "/.cache");
}

std::string GetUserConfigFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::string GetUserDataFolder()
{
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string GetUserDesktopFolder()
{
    const std::string home = GetHomeFolder();
    if (home.empty())
        return home;
    const char* value = std::getenv("XDG_DESKTOP_DIR");
    if (value && value[0] == '/')
        return value;
    // A file that cannot be opened yields no lines, so the default at the end applies.
    std::ifstream dirs(GetUserConfigFolder() + "/user-dirs.dirs");
    const std::string key = "XDG_DESKTOP_DIR=\"";
    for (std::string line; std::getline(dirs, line);)
    {
        // The size test makes sure the final quote is not the opening one.
        if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 ||
            line.back() != '"')
            continue;
        // The key has 17 characters, so a 28-character line ending in "$HOME/Desk" and a quote
        // gives 10 characters; dropping "$HOME" leaves "/Desk" to append to the home folder.
        const std::string path = line.substr(key.size(), line.size() - key.size() - 1);
        if (path.compare(0, 6, "$HOME/") == 0)
            return home + path.substr(5);
        if (!path.empty() && path[0] == '/')
            return path;
    }
    return home + "/Desktop";
}

std::string GetWorkingFolder()
{
    // glibc sizes the buffer itself, past PATH_MAX when it must.
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd)
        return std::string();
    std::string folder(cwd);
    // getcwd allocated the buffer with malloc, so it is freed here after the copy.
    std::free(cwd);
    return folder;
}

bool SetWorkingFolder(const std::string& folder)
{
    return ::chdir(folder.c_str()) == 0;
}
