/*
 * Reports the process's rights and identity by asking the kernel and the user and group databases
 * afresh at each call. The raw-device test also opens the administrator test, which otherwise goes
 * by group membership. Where a name lookup fails, the text functions give the number instead.
 */
#include "platform/Privileges.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kCapDacOverride = 1;
constexpr int kCapDacReadSearch = 2;

// The effective capability set from /proc/self/status; false when unknown.
bool ReadEffectiveCapabilities(uint64_t& caps)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.compare(0, 7, "CapEff:") != 0)
            continue;
        // stoull skips the blank after the seven-character label and throws when there are no
        // digits or the value is out of range; the caller then falls back on the user id.
        try
        {
            caps = std::stoull(line.substr(7), nullptr, 16);
            return true;
        }
        catch (...)
        {
            return false;
        }
    }
    return false;
}
} // namespace

bool CanReadRawDevices()
{
    uint64_t caps = 0;
    // A set that was read decides alone, even for root. The mask is 2 | 4 = 6, so a set of 4
    // passes and a set of 1 does not.
    if (ReadEffectiveCapabilities(caps))
        return (caps & ((uint64_t(1) << kCapDacOverride) | (uint64_t(1) << kCapDacReadSearch))) !=
               0;
    return ::geteuid() == 0;
}

bool UserCanAdminister()
{
    if (CanReadRawDevices() || ::getuid() == 0)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(size_t(count) + 1);
    const int n = ::getgroups(count, groups.data());
    if (n < 0)
        return false;
    groups.resize(size_t(n));
    groups.push_back(::getegid());
    for (const char* name : {"sudo", "wheel", "admin"})
    {
        const struct group* g = ::getgrnam(name);
        if (!g)
            continue;
        for (gid_t id : groups)
            if (id == g->gr_gid)
                return true;
    }
    return false;
}

std::string CurrentUserText()
{
    const uid_t uid = ::geteuid();
    std::vector<char> buffer(16384);
    struct passwd entry = {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
    return "uid " + std::to_string(uid);
}

std::vector<std::string> CurrentGroupNames()
{
    std::vector<gid_t> ids{::getegid()};
    const int count = ::getgroups(0, nullptr);
    if (count > 0)
    {
        std::vector<gid_t> more(static_cast<size_t>(count));
        const int n = ::getgroups(count, more.data());
        // If the second call fails, n is -1 and the loop adds nothing, leaving the effective
        // group.
        for (int i = 0; i < n; ++i)
            ids.push_back(more[size_t(i)]);
    }
    std::vector<std::string> names;
    std::vector<gid_t> seen;
    std::vector<char> buffer(65536);
    for (gid_t id : ids)
    {
        // The supplementary list may hold the effective group again: 1000, 27, 1000 becomes 1000,
        // 27, with the effective one still first.
        bool repeat = false;
        for (gid_t s : seen)
            repeat = repeat || s == id;
        if (repeat)
            continue;
        seen.push_back(id);
        struct group entry = {};
        struct group* found = nullptr;
        if (::getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->gr_name && *found->gr_name)
            names.emplace_back(found->gr_name);
        else
            names.push_back(std::to_string(id));
    }
    return names;
}

bool KeepOtherProcessesOut()
{
    // Covers the process from this call on, so it belongs before any password is held.
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}
