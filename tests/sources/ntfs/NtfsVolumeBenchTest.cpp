// varkel-bench over an NTFS image: the search finds a word inside a file of
// the image under the image's path, and an index of the image answers as
// one of the same tree copied to disk.
#include "tests/sources/ntfs/NtfsTestImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
#ifdef VARKEL_BENCH
// The rows an output lists, with `prefix` taken off each.
std::multiset<std::string> Rows(const std::string& text, const std::string& prefix)
{
    std::multiset<std::string> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            rows.insert(line.substr(prefix.size()));
    return rows;
}

struct TextFile
{
    const char* path;
    std::string text;
};

std::string Filler(const char* word, int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "line " + std::to_string(i) + " of plain " + word + " filler text\n";
    return text;
}
#endif
} // namespace

TEST(NtfsVolumeBenchTest, SearchAndIndexOverAnImage)
{
#ifndef VARKEL_BENCH
    GTEST_SKIP() << "the benchmarks are not built";
#else
    const std::string dir = ::testing::TempDir() + "bench-ntfs/";
    std::filesystem::remove_all(dir);
    const std::string copy = dir + "copy";
    std::filesystem::create_directories(copy + "/dir/sub");
    // A resident file, a larger one read in the content phase, a stream.
    const TextFile files[] = {
        {"/dir/f.txt", "a quokka sat here\n"},
        {"/dir/sub/g.txt", Filler("wombat", 800) + "numbat at the end\n"},
        {"/dir/h.txt", Filler("quokka", 50)},
        {"/top.txt", "numbat and wombat\n"},
    };
    for (const TextFile& f : files)
        std::ofstream(copy + f.path, std::ios::binary) << f.text;
    const std::string image = dir + "v.img";
    ASSERT_TRUE(
        MakeNtfsImage(image, NtfsVariant(), "dir /dir\ndir /dir/sub\n", uint64_t(16) << 20));
    for (const TextFile& f : files)
        ASSERT_EQ(RunProgram({"ntfscp", "-q", image, copy + f.path, f.path}), 0) << f.path;

    std::string text;
    ASSERT_EQ(RunProgram({VARKEL_BENCH, "search", "quokka", image}, std::string(), &text), 0);
    EXPECT_EQ(Rows(text, image), (std::multiset<std::string>{"/dir/f.txt", "/dir/h.txt"}));

    const std::string imageIdx = dir + "image.idx", copyIdx = dir + "copy.idx";
    ASSERT_EQ(RunProgram({VARKEL_BENCH, "index", "--out", imageIdx, image}), 0);
    ASSERT_EQ(RunProgram({VARKEL_BENCH, "index", "--out", copyIdx, copy}), 0);
    for (const char* word : {"quokka", "wombat", "numbat", "filler", "plain"})
    {
        SCOPED_TRACE(word);
        std::string fromImage, fromCopy;
        ASSERT_EQ(RunProgram({VARKEL_BENCH, "search", "--index", imageIdx, word}, std::string(),
                             &fromImage),
                  0);
        ASSERT_EQ(RunProgram({VARKEL_BENCH, "search", "--index", copyIdx, word}, std::string(),
                             &fromCopy),
                  0);
        const auto rows = Rows(fromImage, image);
        EXPECT_FALSE(rows.empty());
        EXPECT_EQ(rows, Rows(fromCopy, copy));
    }
#endif
}
