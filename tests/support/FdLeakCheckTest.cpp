// The descriptor check of the test main: a descriptor a test leaves open
// fails it with the path, one it closes does not.
#include "tests/support/FdLeakCheck.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

TEST(FdLeakCheck, ALeftDescriptorFailsWithItsPath)
{
    const ::testing::TestInfo& info = *::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = ::testing::TempDir() + "fd-check-probe";
    const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0);
    ::close(made);

    FdLeakCheck check;
    check.OnTestStart(info);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NONFATAL_FAILURE(check.OnTestEnd(info), path);
    ::close(fd);

    check.OnTestStart(info);
    const int closed = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::close(closed);
    check.OnTestEnd(info); // nothing left: no failure
    ::unlink(path.c_str());
}
