// A temporary file that a running writer still holds: the writers lock
// their temporary files (StaleTemporaries.h) for as long as they write
// them, and a test plays such a writer by holding the lock itself.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

class HeldTemporary
{
public:
    explicit HeldTemporary(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0) << path;
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~HeldTemporary() { ::close(m_fd); }
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;

private:
    int m_fd;
};
