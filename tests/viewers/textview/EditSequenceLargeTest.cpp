// Offsets above 4 GiB on a sparse file: the edit positions, the undo events
// and the last change are 64-bit, and a replace may cross 4 GiB.
#include "tests/viewers/textview/TextFixtures.h"

#include <gtest/gtest.h>

namespace edit_sequence_large_test
{
namespace
{
constexpr uint64_t k4G = uint64_t(1) << 32;
constexpr uint64_t kWindow = FileBufferControl::kWindowSize;
// Pattern bytes around 4 GiB; the rest of the file is a hole.
constexpr uint64_t kRegionStart = k4G - 2 * kWindow;
constexpr uint64_t kRegionEnd = k4G + 2 * kWindow;
constexpr uint64_t kSize = k4G + 3 * kWindow + 12345;

bool MakeSparseFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, off_t(kSize)) == 0;
    for (uint64_t at = kRegionStart; ok && at < kRegionEnd; at += 1 << 20)
    {
        const std::string bytes = PatternBytes(at, 1 << 20);
        ok = ::pwrite(fd, bytes.data(), bytes.size(), off_t(at)) == ssize_t(bytes.size());
    }
    ::close(fd);
    return ok;
}
} // namespace

TEST(EditSequenceLarge, EditsReadsUndoAndRedoAbove4GiB)
{
    TempTree t;
    const std::string path = t.Path("sparse.bin");
    if (!MakeSparseFile(path))
        GTEST_SKIP() << "no room for a sparse file of 4 GiB here";
    EditSequence seq;
    ASSERT_TRUE(seq.OpenFile(W(path), false));
    ASSERT_EQ(seq.GetLength(), kSize);

    // The document is the hole before, the pattern region (the model), and
    // the hole after.
    std::string region = PatternBytes(kRegionStart, kRegionEnd - kRegionStart);
    auto check = [&](uint64_t from, uint64_t count)
    {
        ASSERT_GE(from, kRegionStart);
        ASSERT_LE(from + count, kRegionStart + region.size());
        EXPECT_TRUE(Contents(seq, from, count) == region.substr(size_t(from - kRegionStart), count))
            << from;
    };
    // Reads across 4 GiB and across the edges of the file's windows.
    check(k4G - 100, 200);
    check(k4G - kWindow / 2, kWindow + 1000);
    EXPECT_EQ(Contents(seq, 1000, 8), std::string(8, '\0'));
    EXPECT_EQ(Contents(seq, kSize - 8, 100), std::string(8, '\0'));

    struct Edit
    {
        uint64_t position;
        uint64_t erase;
        std::string insert;
    } edits[] = {
        {k4G + 100, 0, "hello"},       {k4G - 3, 6, ""},
        {k4G - 2, 0, "abcd"}, // a replace that crosses 4 GiB
        {k4G + kWindow - 1, 3, "xyz"}, {k4G - 10, 20, "0123456789012345678901234"},
    };
    for (const auto& e : edits)
    {
        if (e.erase == 0)
            ASSERT_TRUE(seq.Replace(e.position, 0, e.insert.data(), e.insert.size()));
        else if (e.insert.empty())
            ASSERT_TRUE(seq.Erase(e.position, e.erase));
        else
            ASSERT_TRUE(seq.Replace(e.position, e.erase, e.insert.data(), e.insert.size()));
        region.replace(size_t(e.position - kRegionStart), size_t(e.erase), e.insert);
        check(e.position - 50, 200);
    }
    EXPECT_EQ(seq.GetLength(), kRegionStart + region.size() + (kSize - kRegionEnd));
    check(k4G - kWindow / 2, kWindow + 1000);

    // The last edit's undo names its 64-bit place; redo selects what it put in.
    ASSERT_TRUE(seq.Undo());
    EXPECT_EQ(seq.GetLastChangePosition(), k4G - 10);
    ASSERT_TRUE(seq.Redo());
    EXPECT_EQ(seq.GetLastChangePosition(), k4G - 10);
    EXPECT_EQ(seq.GetLastChangeLength(), 25u);
    while (seq.Undo())
        ;
    EXPECT_EQ(seq.GetLength(), kSize);
    region = PatternBytes(kRegionStart, kRegionEnd - kRegionStart);
    check(k4G - 200, 400);
    check(k4G + kWindow - 100, 200);
}
} // namespace edit_sequence_large_test
