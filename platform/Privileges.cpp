#include "platform/Privileges.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <grp.h>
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

bool KeepOtherProcessesOut()
{
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}
