// Makes "permission denied" on purpose: while the object lives, the file
// calls of this thread are checked as the account nobody would be. As root
// (CI runs as root, and chmod 000 denies root nothing) the thread's file
// system user becomes nobody; otherwise the caller's own files are denied
// by their modes, which the test sets.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

class FileCallsAsNobody
{
public:
    FileCallsAsNobody()
    {
        if (::geteuid() == 0)
        {
            m_bSwitched = true;
            m_previous = uid_t(::setfsuid(kNobody));
            m_previousGroup = gid_t(::setfsgid(kNoGroup));
        }
    }
    ~FileCallsAsNobody()
    {
        if (m_bSwitched)
        {
            ::setfsgid(m_previousGroup);
            ::setfsuid(m_previous);
        }
    }
    FileCallsAsNobody(const FileCallsAsNobody&) = delete;
    FileCallsAsNobody& operator=(const FileCallsAsNobody&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    static constexpr gid_t kNoGroup = 65534;
    bool m_bSwitched = false;
    uid_t m_previous = 0;
    gid_t m_previousGroup = 0;
};
