// The main of every test program: each run gets a private temporary folder
// (what ::testing::TempDir() answers), so that runs of the same tests at the
// same time never share fixture files, and the folder goes when the run ends.
// Every test must close what it opened (FdLeakCheck).
#include "tests/support/FdLeakCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// libsmbclient keeps one allocation of its own (made through talloc when it
// first starts) until the process ends; it is not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libtalloc.so\n";
}

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/varkel-run-XXXXXX";
    const bool haveDir = ::mkdtemp(pattern.data()) != nullptr;
    if (haveDir)
        ::setenv("TEST_TMPDIR", pattern.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FdLeakCheck);
    const int result = RUN_ALL_TESTS();
    if (haveDir)
    {
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
    }
    return result;
}
