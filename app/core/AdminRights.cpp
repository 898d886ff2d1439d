/*
 * Asks a replaceable probe, or the process's own test when none is installed, while holding one
 * process-wide mutex.
 */
#include "app/core/AdminRights.h"

#include "base/SystemProbes.h"

#include <atomic>

AdminRights& AdminRights::GetInstance()
{
    static AdminRights instance;
    return instance;
}

namespace
{
std::atomic<AdminProbe> g_adminProbe{nullptr};
}

bool IsRunAsAdmin()
{
    std::lock_guard lock(AdminRights::GetInstance().GetLock());
    const AdminProbe probe = g_adminProbe.load();
    return probe ? probe() : ProcessRunsAsAdministrator();
}

AdminProbe SetAdminProbe(AdminProbe probe)
{
    // Swapped without the checker's lock, so a question under way may still finish with the old
    // probe.
    return g_adminProbe.exchange(probe);
}
