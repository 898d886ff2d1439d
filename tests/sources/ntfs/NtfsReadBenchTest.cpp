/*
 * Runs the bench program as a child process on two NTFS images and compares its output with
 * ntfscat's. The command takes a record number rather than a path, so each path is first looked up
 * in the image. A second part passes arguments that must be refused and checks the exit status.
 * Without VARKEL_BENCH the test only skips.
 */
#include "tests/sources/ntfs/NtfsTestImages.h"

#include <gtest/gtest.h>

// `varkel-bench ntfsread` writes a stream's bytes as ntfscat does, for
// non-resident streams (read through the files set and the data stream) and
// resident ones (written from the record) alike.
TEST(NtfsReadBenchTest, WritesTheBytesNtfscatWrites)
{
#ifndef VARKEL_BENCH
    GTEST_SKIP() << "the benchmarks are not built";
#else
    struct Stream
    {
        const char* path;
        const char* stream;
    };
    const Stream streams[] = {
        {"/docs/a.txt", ""},     {"/docs/a.txt", "alt"}, {"/docs/a.txt", "tiny"},
        {"/docs/small.txt", ""}, {"/sparse.bin", ""},    {"/longfrag.bin", ""},
        {"/comp.txt", ""},       {"/empty", ""},
    };
    for (const NtfsVariant& v : {NtfsVariant{512, 4096}, NtfsVariant{4096, 65536}})
    {
        SCOPED_TRACE(v.Name());
        const std::string& image = StandardNtfsImage(v);
        ASSERT_FALSE(image.empty());
        for (const Stream& s : streams)
        {
            if (std::string(s.path) == "/comp.txt" && !v.HasCompression())
                continue;
            SCOPED_TRACE(std::string(s.path) + ":" + s.stream);
            // The unnamed stream is asked for by the bare number, a named one as in "41:alt". The
            // colon must be left out when there is no name, because a target ending in one is
            // refused below.
            const uint64_t record = NtfsRecordOf(image, s.path);
            std::string target = std::to_string(record);
            if (*s.stream)
                target += std::string(":") + s.stream;
            std::string bytes;
            ASSERT_EQ(RunProgram({VARKEL_BENCH, "ntfsread", image, target}, std::string(), &bytes),
                      0);
            // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both streams in full on a
            // failure; the size is enough to tell a short read from wrong bytes.
            EXPECT_TRUE(bytes == NtfsCat(image, s.path, s.stream)) << bytes.size() << " bytes";
        }
    }
    const std::string& image = StandardNtfsImage(NtfsVariant{512, 4096});
    const uint64_t record = NtfsRecordOf(image, "/docs/a.txt");
    struct Refused
    {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 stands for a malformed command line: no target, no number, or a colon without a
    // name. Status 1 is for a well-formed one whose stream or image does not exist.
    const Refused refused[] = {
        {{"ntfsread", image}, 2},
        {{"ntfsread", image, "x12"}, 2},
        {{"ntfsread", image, std::to_string(record) + ":"}, 2},
        {{"ntfsread", image, std::to_string(record) + ":nosuch"}, 1},
        {{"ntfsread", "/nonexistent.img", "5"}, 1},
    };
    for (const Refused& r : refused)
    {
        std::vector<std::string> argv{VARKEL_BENCH};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        std::string ignored;
        EXPECT_EQ(RunProgram(argv, std::string(), &ignored), r.status) << r.args.back();
    }
#endif
}
