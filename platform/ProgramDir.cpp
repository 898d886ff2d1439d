#include "platform/ProgramDir.h"

#include "platform/FileAccess.h"
#include "platform/SystemFolders.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

WString GetProgramPath()
{
    std::vector<char> buf(PATH_MAX);
    for (;;)
    {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return WString();
        if (static_cast<size_t>(n) < buf.size())
            return Utf8ToWide(std::string_view(buf.data(), static_cast<size_t>(n)));
        buf.resize(buf.size() * 2);
    }
}

WString GetProgramDir()
{
    WString path = GetProgramPath();
    const size_t slash = path.find_last_of(u'/');
    if (slash == WString::npos)
        return WString();
    path.resize(slash);
    return path;
}

#ifndef VARKEL_HELPERS_FROM_PROGRAM
#define VARKEL_HELPERS_FROM_PROGRAM "../libexec/varkel"
#endif

namespace
{
bool IsFolderPath(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string InstalledHelperFolder(const std::string& program)
{
    return program + "/" + VARKEL_HELPERS_FROM_PROGRAM;
}

bool IsUnderUsr(const std::string& folder)
{
    return folder == "/usr" || folder.rfind("/usr/", 0) == 0;
}

// Makes every missing folder of the path for the owner only.
void MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1))
    {
        const std::string part = path.substr(0, slash);
        if (!MakeFolder(part, 0700) && errno != EEXIST)
            return;
        if (slash == std::string::npos)
            return;
    }
}
} // namespace

bool IsInstalledProgramDir(const WString& programDir)
{
    const std::string program = WideToUtf8(programDir);
    return !program.empty() && IsFolderPath(InstalledHelperFolder(program));
}

WString GetHelperDirFor(const WString& programDir)
{
    if (!IsInstalledProgramDir(programDir))
        return programDir;
    // Named without "..", as the helpers' paths show up in logs and ps.
    char resolved[PATH_MAX];
    if (!::realpath(InstalledHelperFolder(WideToUtf8(programDir)).c_str(), resolved))
        return programDir;
    return Utf8ToWide(resolved);
}

WString GetHelperDir()
{
    return GetHelperDirFor(GetProgramDir());
}

WString GetSettingsFolderFor(const WString& programDir)
{
    const std::string program = WideToUtf8(programDir);
    if (!program.empty() && !IsUnderUsr(program) && !IsInstalledProgramDir(programDir) &&
        ::access(program.c_str(), W_OK) == 0)
        return programDir;
    std::string folder = GetUserConfigFolder() + "/Varkel";
    MakeFolders(folder);
    return Utf8ToWide(folder);
}

WString GetSettingsFolder()
{
    return GetSettingsFolderFor(GetProgramDir());
}
