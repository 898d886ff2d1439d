#include "platform/ProgramDir.h"

#include "platform/FileAccess.h"
#include "platform/FileStatus.h"
#include "platform/PrivateTemp.h"
#include "platform/SharedLibrary.h"
#include "platform/SystemFolders.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

// What keeps the item from holding code the program runs, or empty: it
// must be no link, of the kind asked for, owned by root or the user, and
// writable by nobody else.
std::string CodeItemFault(const std::string& path, bool folder)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return path + ": " + std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return path + " is a link";
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return path + (folder ? " is no folder" : " is no regular file");
    if (IsTrustedForCode(st.st_uid, st.st_mode))
        return std::string();
    if (IsTrustedForCode(::geteuid(), st.st_mode))
        return path + " is owned by user id " + std::to_string(st.st_uid);
    return path + " may be written by others (mode " + ModeText(st.st_mode) + ")";
}

// The installed layout of the program in `program` (a path without links,
// as /proc/self/exe gives it): the prefix the helpers' relative path climbs
// to, and the folders from there down to the helpers' folder. False when
// the relative path leaves the file system's root.
bool InstalledLayout(const std::string& program, std::string& prefix,
                     std::vector<std::string>& folders)
{
    prefix = program;
    folders.clear();
    const std::string relative = VARKEL_HELPERS_FROM_PROGRAM;
    bool climbing = true;
    std::string below;
    for (size_t at = 0; at <= relative.size();)
    {
        size_t slash = relative.find('/', at);
        if (slash == std::string::npos)
            slash = relative.size();
        const std::string part = relative.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            if (!climbing)
                return false;
            const size_t up = prefix.rfind('/');
            if (up == std::string::npos || prefix.size() <= 1)
                return false;
            prefix.resize(up == 0 ? 1 : up);
            continue;
        }
        climbing = false;
        below = (below.empty() ? (prefix == "/" ? std::string() : prefix) : below) + "/" + part;
        folders.push_back(below);
    }
    return !folders.empty();
}

// Why the installed layout beside the program is not used, or empty; sets
// `helpers` to the helpers' folder when it is.
std::string InstalledLayoutFault(const std::string& program, std::string& helpers)
{
    std::string prefix;
    std::vector<std::string> folders;
    if (program.empty() || program[0] != '/' || !InstalledLayout(program, prefix, folders))
        return "no installed layout";
    // Every folder from the prefix down to the helpers: anyone who may
    // change one of them could put programs of theirs in the helpers' place.
    std::string fault = CodeItemFault(prefix, true);
    for (const std::string& folder : folders)
        if (fault.empty())
            fault = CodeItemFault(folder, true);
    if (fault.empty())
        helpers = folders.back();
    return fault;
}
} // namespace

bool IsInstalledProgramDir(const WString& programDir)
{
    std::string helpers;
    return InstalledLayoutFault(WideToUtf8(programDir), helpers).empty();
}

WString GetHelperDirFor(const WString& programDir)
{
    std::string helpers;
    if (!InstalledLayoutFault(WideToUtf8(programDir), helpers).empty())
        return programDir;
    return Utf8ToWide(helpers);
}

WString GetHelperDir()
{
    return GetHelperDirFor(GetProgramDir());
}

std::string GetCodeFileRefusal(const std::string& path, const std::string& top)
{
    std::string fault = CodeItemFault(path, false);
    if (!fault.empty())
        return fault;
    // The folders from the file's up to `top` (the file's own alone when
    // `top` does not hold it).
    std::string folder = path;
    for (;;)
    {
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos)
            return std::string();
        folder.resize(slash == 0 ? 1 : slash);
        fault = CodeItemFault(folder, true);
        if (!fault.empty())
            return fault;
        if (folder == top || folder == "/" || top.empty() || top.size() >= folder.size() ||
            folder.compare(0, top.size(), top) != 0)
            return std::string();
    }
}

HelperFile FindHelperFileFor(const WString& programDir, const std::string& name)
{
    HelperFile found;
    const std::string program = WideToUtf8(programDir);
    if (program.empty())
    {
        found.refusal = "the program's folder is not known";
        return found;
    }
    std::string helpers;
    const std::string layoutFault = InstalledLayoutFault(program, helpers);
    if (layoutFault.empty())
    {
        std::string prefix;
        std::vector<std::string> folders;
        InstalledLayout(program, prefix, folders);
        const std::string installed = helpers + "/" + name;
        const std::string fault = GetCodeFileRefusal(installed, prefix);
        if (fault.empty())
        {
            found.path = installed;
            return found;
        }
        found.note = "the helper " + installed + " is not used (" + fault + ")";
    }
    else
    {
        // A helpers' folder that is there and was passed over is said.
        std::string prefix;
        std::vector<std::string> folders;
        struct stat st;
        if (InstalledLayout(program, prefix, folders) && ::lstat(folders.back().c_str(), &st) == 0)
            found.note =
                "the helpers' folder " + folders.back() + " is not used (" + layoutFault + ")";
    }
    const std::string beside = program + "/" + name;
    const std::string fault = GetCodeFileRefusal(beside, program);
    if (fault.empty())
    {
        found.path = beside;
        return found;
    }
    found.refusal = (found.note.empty() ? std::string() : found.note + "; ") + fault;
    return found;
}

HelperFile FindHelperFile(const std::string& name)
{
    return FindHelperFileFor(GetProgramDir(), name);
}

namespace
{
// Whether nobody but the user may change what the folder or file holds:
// the user's own, no write bit for the group or others.
bool IsUsersOwn(const struct stat& st)
{
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// What is wrong with the item for settings of the user's, or empty.
std::string Untrusted(const struct stat& st)
{
    if (st.st_uid != ::geteuid())
        return "owned by user id " + std::to_string(st.st_uid);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "others may write it (mode " + ModeText(st.st_mode) + ")";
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

std::string GetSettingsFolderWriteFault(const WString& folder)
{
    const std::string path = WideToUtf8(folder);
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    struct statvfs fs;
    if (::statvfs(path.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0)
        return std::strerror(EROFS);
    // Root may take the blocks kept back for it; others may not.
    if (::statvfs(path.c_str(), &fs) == 0 &&
        (::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) == 0)
        return std::strerror(ENOSPC);
    return std::string();
}
