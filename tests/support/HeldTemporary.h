// A temporary file that a running writer still holds: the writers lock
// and record their temporary files (StaleTemporaries.h) for as long as they
// write them, and a test plays such a writer by doing the same. Once let
// go, the file is what a writer that died leaves.
#pragma once

#include "platform/StaleTemporaries.h"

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
        EXPECT_TRUE(LockTemporaryFile(m_fd)) << path;
    }
    ~HeldTemporary() { ::close(m_fd); }
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;

private:
    int m_fd;
};
