#include "tests/sources/ntfs/NtfsTestImages.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

// `varkel-bench mft` prints one line per named base record; ntfsls lists the
// names the folder indexes hold. Every name listed by `ntfsls -R -a -i` (and
// with -s, the system files too) is a record the bench names, under the same
// name unless the file has several (hard links, which the images do not make).
TEST(MftBenchListingTest, ListsTheRecordsAndNamesNtfslsLists)
{
#ifndef VARKEL_BENCH
    GTEST_SKIP() << "the benchmarks are not built";
#else
    for (const NtfsVariant& v : NtfsVariants())
    {
        SCOPED_TRACE(v.Name());
        const std::string& image = StandardNtfsImage(v);
        ASSERT_FALSE(image.empty());
        std::string text;
        ASSERT_EQ(RunProgram({VARKEL_BENCH, "mft", image}, std::string(), &text), 0);
        std::set<std::pair<uint64_t, std::string>> listed;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
        {
            const size_t tab = line.find('\t');
            ASSERT_NE(tab, std::string::npos) << line;
            listed.emplace(std::stoull(line.substr(0, tab)), line.substr(tab + 1));
        }
        EXPECT_EQ(listed, NtfsLsNames(image, true));
        // The user's view alone is a part of it: the files and folders
        // below the root, the 320-entry folder included.
        const auto user = NtfsLsNames(image, false);
        EXPECT_GT(user.size(), 340u);
        for (const auto& entry : user)
            EXPECT_TRUE(listed.count(entry)) << entry.first << " " << entry.second;
    }
#endif
}
