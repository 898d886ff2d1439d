#include "platform/ProgramDir.h"

#include "platform/FileAccess.h"
#include "platform/PrivateTemp.h"
#include "platform/SystemFolders.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace
{
// Whether nobody but the user may change what the folder or file holds:
// the user's own, no write bit for the group or others.
bool IsUsersOwn(const struct stat& st)
{
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string OctalMode(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

// What is wrong with the item for settings of the user's, or empty.
std::string Untrusted(const struct stat& st)
{
    if (st.st_uid != ::geteuid())
        return "owned by user id " + std::to_string(st.st_uid);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "others may write it (mode " + OctalMode(st.st_mode) + ")";
    return std::string();
}
} // namespace

SettingsFolderChoice ChooseSettingsFolder(const WString& programDir)
{
    SettingsFolderChoice choice;
    const std::string program = WideToUtf8(programDir);
    std::string passedOver;
    if (!program.empty() && !IsUnderUsr(program) && !IsInstalledProgramDir(programDir) &&
        ::access(program.c_str(), W_OK) == 0)
    {
        struct stat st;
        if (::stat(program.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && IsUsersOwn(st))
        {
            choice.folder = programDir;
            return choice;
        }
        passedOver = "The program's folder " + program + " is not used for settings (" +
                     (::stat(program.c_str(), &st) == 0 ? Untrusted(st) : std::strerror(errno)) +
                     ")";
    }
    const std::string folder = GetUserConfigFolder() + "/Varkel";
    MakeFolders(folder);
    struct stat st;
    std::string refusal;
    if (::stat(folder.c_str(), &st) != 0)
        refusal = std::strerror(errno);
    else if (!S_ISDIR(st.st_mode))
        refusal = "not a folder";
    else
        refusal = Untrusted(st);
    if (refusal.empty())
    {
        choice.folder = Utf8ToWide(folder);
        if (!passedOver.empty())
            choice.note = Utf8ToWide(passedOver + "; they are in " + folder);
        return choice;
    }
    std::string temporary = GetPrivateTempFolder();
    if (temporary.empty())
    {
        // Nowhere of the user's own: the settings folder as it is, which
        // the settings file's own checks then refuse.
        choice.folder = Utf8ToWide(folder);
        choice.note =
            Utf8ToWide("The settings folder " + folder + " is not used (" + refusal + ")");
        return choice;
    }
    temporary.pop_back();
    choice.folder = Utf8ToWide(temporary);
    choice.note =
        Utf8ToWide((passedOver.empty() ? std::string() : passedOver + "; ") +
                   "The settings folder " + folder + " is not used (" + refusal +
                   "): this run keeps its settings in " + temporary + ", which goes when it ends");
    return choice;
}

WString GetSettingsFolderFor(const WString& programDir)
{
    return ChooseSettingsFolder(programDir).folder;
}

WString GetSettingsFolder()
{
    return GetSettingsFolderFor(GetProgramDir());
}

std::string GetSettingsFileRefusal(int fd, uint64_t maxBytes)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    const std::string untrusted = Untrusted(st);
    if (!untrusted.empty())
        return untrusted;
    if (uint64_t(st.st_size) > maxBytes)
        return std::to_string(uint64_t(st.st_size)) + " bytes, more than the " +
               std::to_string(maxBytes >> 20) + " MiB a settings file may have";
    return std::string();
}
