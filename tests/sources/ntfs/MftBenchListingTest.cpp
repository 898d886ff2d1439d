#include "tests/sources/ntfs/NtfsTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A file's record whose update sequence no longer matches its sectors (a
// torn write): the bench names every other record; ntfsls, which reads the
// names from the folder indexes, still lists the damaged file's name.
TEST(MftBenchListingTest, ADamagedRecordIsSkippedAndEveryOtherNamed)
{
#ifndef VARKEL_BENCH
    GTEST_SKIP() << "the benchmarks are not built";
#else
    const NtfsVariant variant;
    const std::string image = CopyNtfsImage(StandardNtfsImage(variant), "torn.img");
    const auto names = NtfsLsNames(image, true);
    // The first user file (records 0-15 are the volume's own).
    const auto victim = std::find_if(names.begin(), names.end(),
                                     [](const auto& entry) { return entry.first >= 64; });
    ASSERT_NE(victim, names.end());
    ASSERT_LT(victim->first, 1000u) << "outside the MFT's first run";
    const uint64_t at = MftRecordOffset(image, victim->first);
    const std::vector<uint8_t> header = ReadImageBytes(image, at, 8);
    const uint16_t usa = uint16_t(header[4] | header[5] << 8);
    std::vector<uint8_t> usn = ReadImageBytes(image, at + usa, 2);
    usn[0] ^= 0x5A;
    ASSERT_TRUE(WriteImageBytes(image, at + usa, usn));

    std::string text;
    ASSERT_EQ(RunProgram({VARKEL_BENCH, "mft", image}, std::string(), &text), 0);
    std::set<std::pair<uint64_t, std::string>> listed;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        listed.emplace(std::stoull(line.substr(0, line.find('\t'))),
                       line.substr(line.find('\t') + 1));
    auto want = names;
    std::erase_if(want, [&](const auto& entry) { return entry.first == victim->first; });
    EXPECT_EQ(listed, want);
#endif
}

