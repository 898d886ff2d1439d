#include "platform/RuntimeFolder.h"

#include "platform/SystemFolders.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

std::string GetPrivateRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime && runtime[0] == '/')
    {
        folder = runtime;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        folder += "/varkel";
    }
    else
        folder = GetSystemTempFolder() + "varkel-" + std::to_string(::geteuid());

    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0)
        return std::string();
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    {
        errno = EACCES;
        return std::string();
    }
    return folder;
}
