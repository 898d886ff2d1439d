#include "app/core/AdminRights.h"

#include "base/SystemProbes.h"

AdminRights& AdminRights::GetInstance()
{
    static AdminRights instance;
    return instance;
}

bool IsRunAsAdmin()
{
    std::lock_guard lock(AdminRights::GetInstance().GetLock());
    return ProcessRunsAsAdministrator();
}
