// The file-descriptor check of every test program: each test must end with
// the descriptors it started with, and each test suite (with its
// SetUpTestSuite and TearDownTestSuite) too. A descriptor that is open
// after and was not before (or now names another file) fails the test, or
// the run, with the path it names, so a leaked handle shows where it came
// from.
//
// Install it once in main, after InitGoogleTest:
//   ::testing::UnitTest::GetInstance()->listeners().Append(new FdLeakCheck);
// It must come after the result printer, which it does when appended: gtest
// calls OnTestEnd in reverse order, so the failure is counted and printed
// with the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>

class FdLeakCheck : public ::testing::EmptyTestEventListener
{
public:
    FdLeakCheck() = default;
    // keptTarget: one more kind of descriptor (its link text) that the
    // program's libraries keep for their own life, e.g. the wake-up
    // descriptors of Qt's event dispatcher threads, which Qt starts and ends
    // on its own timing.
    explicit FdLeakCheck(std::string keptTarget) : m_keptTarget(std::move(keptTarget)) {}

    // Every open descriptor and what it names.
    static std::map<int, std::string> OpenDescriptors()
    {
        std::map<int, std::string> open;
        DIR* dir = ::opendir("/proc/self/fd");
        if (!dir)
            return open;
        const int own = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir))
        {
            if (entry->d_name[0] == '.')
                continue;
            const int fd = std::atoi(entry->d_name);
            if (fd == own)
                continue;
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            open[fd] = n > 0 ? std::string(target, size_t(n)) : std::string("?");
        }
        ::closedir(dir);
        return open;
    }

    void OnTestSuiteStart(const ::testing::TestSuite&) override
    {
        m_beforeSuite = OpenDescriptors();
    }
    void OnTestStart(const ::testing::TestInfo&) override { m_beforeTest = OpenDescriptors(); }
    void OnTestEnd(const ::testing::TestInfo&) override { Compare(m_beforeTest, "test"); }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override
    {
        Compare(m_beforeSuite, "test suite");
    }

private:
    // Descriptors the program keeps open on purpose for the rest of its
    // life once something has used them, so that a test may be the first to
    // open them: the watch on the mount table, and libsmbclient's name
    // cache, which it opens the first time it resolves a server name; and
    // the icon themes' caches, which Qt maps for good at its first icon
    // lookup on a real display; and the lock file of the process's private
    // temporary folder, held locked while it exists so that a later start
    // knows it is not an ended run's, and the record of the temporary files
    // the run made, kept open for appending.
    static bool KeptForLife(const std::string& target)
    {
        std::string path = target;
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() &&
            path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        const size_t slash = path.rfind('/');
        const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
        if (leaf == "varkel-run.lock" || leaf == "temporaries")
            return true;
        const auto endsWith = [&target](const std::string& tail)
        {
            return target.size() > tail.size() &&
                   target.compare(target.size() - tail.size(), tail.size(), tail) == 0;
        };
        return (target.rfind("/proc/", 0) == 0 && endsWith("/mountinfo")) ||
               endsWith("/gencache.tdb") || endsWith("/icon-theme.cache");
    }

    void Compare(const std::map<int, std::string>& before, const char* what) const
    {
        std::string leaked;
        for (const auto& [fd, target] : OpenDescriptors())
        {
            const auto was = before.find(fd);
            // A descriptor the test started with whose file another process
            // deleted meanwhile (the test runner's own log, inherited) is
            // still the same descriptor.
            if ((was == before.end() || (was->second != target && was->second + " (deleted)" != target)) &&
                !KeptForLife(target) &&
                (m_keptTarget.empty() || target != m_keptTarget))
                leaked += "\n  fd " + std::to_string(fd) + ": " + target;
        }
        if (!leaked.empty())
            ADD_FAILURE() << "the " << what
                          << " left descriptors open that it did not start with:" << leaked;
    }

    std::string m_keptTarget;
    std::map<int, std::string> m_beforeSuite;
    std::map<int, std::string> m_beforeTest;
};
