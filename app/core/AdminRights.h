// The process-wide administrator-rights checker. The test reads the process
// credentials, which workers and the user-interface thread may both ask for
// at once; the checker's lock lets one ask at a time.
#pragma once

#include <mutex>

class AdminRights
{
public:
    static AdminRights& GetInstance();

    std::mutex& GetLock() { return m_lock; }

private:
    AdminRights() = default;
    std::mutex m_lock;
};

// Whether the process runs with administrator rights, asked under the
// checker's lock.
bool IsRunAsAdmin();

// What IsRunAsAdmin asks; null puts back the process's own test. Tests use
// it to start the program as an ordinary user on machines that run them as
// root. Answers the probe installed before.
using AdminProbe = bool (*)();
AdminProbe SetAdminProbe(AdminProbe probe);
