// The progress windows' texts from snapshots of a job's counters, one table
// per window kind, with the clock given by the snapshot.
#include "filemanager/operations/OperationProgressTexts.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

namespace
{
// This binary unit is also where the speed table expects KB to give way to MB.
constexpr uint64_t kMiB = uint64_t(1) << 20;

// Converts to UTF-8 so results compare with the narrow literals in the tables.
std::string U(const WString& text)
{
    return WideToUtf8(text);
}

// Fields not set here, such as totalSize, keep the defaults of ProgressSnapshot, so a test that
// needs them assigns them afterwards. The source and current paths differ on purpose: an expected
// text shows which of the two was used.
ProgressSnapshot Snap(ProgressWindowKind kind, uint64_t end, uint64_t done, uint64_t items,
                      uint64_t doneItems, uint64_t elapsedMs)
{
    ProgressSnapshot s;
    s.kind = kind;
    s.end = end;
    s.done = done;
    s.totalItems = items;
    s.doneItems = doneItems;
    s.elapsedMs = elapsedMs;
    s.source = u"/home/u/src/a.txt";
    s.target = u"/mnt/dst/a.txt";
    s.current = u"/home/u/old/b.txt";
    return s;
}
} // namespace

TEST(ProgressTexts, CopyAndMoveWindows)
{
    using K = ProgressWindowKind;
    struct Case
    {
        const char* name;
        ProgressSnapshot snapshot;
        const char* instruction;
        const char* title;
        const char* line2;
        bool marquee;
    };
    // Add new cases at the end, because the checks after the loop pick entries 0 and 6 by index.
    // With a known total but nothing done, as in "one item", the expected time left equals the
    // time elapsed, 59 seconds.
    const Case cases[] = {
        // Nothing counted yet: a marquee, the plain verb, the time spent.
        {"unknown", Snap(K::Copy, 0, 0, 0, 0, 61000), "Copying", "Spent 1 min 1 sec",
         "Time 1 min 1 sec", true},
        {"move unknown", Snap(K::Move, 0, 0, 0, 0, 500), "Moving", "Move", "Time <1 sec", true},
        {"one item", Snap(K::Copy, 2048, 0, 1, 0, 59000), "Copying 1 item (2 KB)", "Remain 59 sec",
         "About 59 sec remaining", false},
        // Half the bytes and a quarter of the items in 60 s: (60 + 180) / 2.
        {"averaged", Snap(K::Copy, 100, 50, 4, 1, 60000), "Copying 4 items (100)",
         "Remain 2 min 0 sec", "About 2 min 0 sec remaining", false},
        {"hours", Snap(K::Move, 2, 1, 0, 0, 3600000), "Moving 0 items (2)",
         "Remain 1 h 0 min 0 sec", "About 1 h 0 min 0 sec remaining", false},
        // Under a second: no time in the title; the lines say so.
        {"quick", Snap(K::Copy, 100, 99, 2, 1, 100), "Copying 2 items (100)", "Copy",
         "About <1 sec remaining", false},
        // A file that grew: done past the total estimates nothing left.
        {"grown", Snap(K::Copy, 100, 150, 1, 2, 5000), "Copying 1 item (100)", "Copy",
         "About <1 sec remaining", false},
    };
    for (const Case& c : cases)
    {
        const ProgressTexts t = MakeProgressTexts(c.snapshot);
        EXPECT_EQ(U(t.instruction), c.instruction) << c.name;
        EXPECT_EQ(U(t.title), c.title) << c.name;
        EXPECT_EQ(U(t.line2), c.line2) << c.name;
        EXPECT_EQ(t.marquee, c.marquee) << c.name;
        // This must be an ASSERT, since the lines below index up to details[4] and would read past
        // a shorter list.
        ASSERT_EQ(t.details.size(), 5u) << c.name;
        EXPECT_EQ(U(t.details[0].first), "From:");
        EXPECT_EQ(U(t.details[1].first), "To:");
        EXPECT_EQ(U(t.details[2].first), c.marquee ? "Time spent:" : "Time remaining:") << c.name;
        EXPECT_EQ(U(t.details[4].first), "Speed:");
    }
    // Here 150 of 100 bytes and 2 of 1 items are done. A plain unsigned subtraction would wrap to
    // a huge remainder, so both remainders must come out as 0 and the bar must stop at its
    // maximum.
    const ProgressTexts grown = MakeProgressTexts(cases[6].snapshot);
    EXPECT_EQ(U(grown.details[3].second), "0 (0)");
    EXPECT_EQ(grown.barPosition, 65535);
    // Only the folder of each path is named; the file name a.txt is dropped.
    EXPECT_EQ(U(MakeProgressTexts(cases[0].snapshot).line1), "from src (/home/u/src) to dst (/mnt/dst)");
}

TEST(ProgressTexts, DeleteWindowCountsItemsAndNeverDividesByZero)
{
    using K = ProgressWindowKind;
    // Total, done and elapsed time are all zero, so both the estimate and the speed have a zero
    // divisor to avoid.
    ProgressSnapshot s = Snap(K::Delete, 0, 0, 0, 0, 0);
    ProgressTexts t = MakeProgressTexts(s);
    EXPECT_EQ(U(t.instruction), "Deleting");
    EXPECT_TRUE(t.marquee);
    EXPECT_EQ(U(t.details.back().second), "0 items/sec");
    EXPECT_EQ(U(t.line1), "Deleting b.txt (/home/u/old/b.txt)");

    // Items only: 10 of 40 in 10 s leave 30 s, whatever the bytes say.
    s = Snap(K::Delete, 40, 10, 0, 0, 10000);
    s.totalSize = 3 * kMiB;
    // With one done item the speed would round down to 0 items/sec, so the expected 1 shows that
    // the 10 in done is divided by the 10 seconds.
    s.doneItems = 1;
    t = MakeProgressTexts(s);
    EXPECT_EQ(U(t.instruction), "Deleting 40 items (3 MB)");
    EXPECT_EQ(U(t.title), "Remain 30 sec");
    // In this window the third row holds the items left, 40 - 10, not a time as in the copy
    // window.
    EXPECT_EQ(U(t.details[2].second), "30");
    EXPECT_EQ(U(t.details.back().second), "1 items/sec");
    // A total of one must give the singular "item"; done is reset so that it does not exceed the
    // new end.
    s.end = 1;
    s.done = 0;
    EXPECT_EQ(U(MakeProgressTexts(s).instruction), "Deleting 1 item (3 MB)");
}

TEST(ProgressTexts, ArchiveWindowUsesItsItemTotal)
{
    using K = ProgressWindowKind;
    // Without an item total the count and size are both left out, even though end is 100.
    EXPECT_EQ(U(MakeProgressTexts(Snap(K::Archive, 100, 10, 0, 0, 1000)).instruction),
              "Archiving");
    EXPECT_EQ(U(MakeProgressTexts(Snap(K::Archive, 100, 10, 1, 0, 1000)).instruction),
              "Archiving 1 item (100)");
    EXPECT_EQ(U(MakeProgressTexts(Snap(K::Archive, 0, 0, 0, 0, 2000)).title), "Spent 2 sec");
}

TEST(ProgressTexts, TimesSpeedsBarAndHugeJobs)
{
    struct Speed
    {
        uint64_t bytesPerSecond;
        const char* text;
    };
    // Values are cut, not rounded: one byte short of 1 MB is 1023.99 KB and shows as 1023 KB.
    for (const Speed c : {Speed{0, "0 bytes/sec."}, Speed{1023, "1023 bytes/sec."},
                          Speed{1024, "1 KB/sec."}, Speed{kMiB - 1, "1023 KB/sec."},
                          Speed{kMiB, "1 MB/sec."}})
        EXPECT_EQ(U(FormatByteSpeed(c.bytesPerSecond)), c.text) << c.bytesPerSecond;
    struct Time
    {
        uint64_t ms;
        const char* text;
    };
    // Less than a second gives an empty text, so callers need wording of their own for it, like
    // the "<1 sec" lines above.
    for (const Time c : {Time{999, ""}, Time{1000, "1 sec"}, Time{59000, "59 sec"},
                         Time{61000, "1 min 1 sec"}, Time{3600000, "1 h 0 min 0 sec"}})
        EXPECT_EQ(U(FormatProgressTime(c.ms)), c.text) << c.ms;

    struct Bar
    {
        uint64_t start, end, done;
        int position;
    };
    // The full range maps to 0..65535 and fractions are cut, so 5 of 10 gives 32767, not 32768. An
    // empty range gives 0. In the last row, multiplying done by 65535 first would overflow 64
    // bits.
    for (const Bar c : {Bar{0, 0, 0, 0}, Bar{0, 10, 0, 0}, Bar{0, 10, 5, 32767},
                        Bar{0, 10, 10, 65535}, Bar{0, 10, 99, 65535},
                        Bar{0, ~uint64_t(0), ~uint64_t(0) / 2, 32767}})
        EXPECT_EQ(ProgressBarPosition(c.start, c.end, c.done), c.position) << c.done;

    // 10 TB, a tenth done in 20 minutes: 180 minutes left, no wrap.
    const uint64_t tenTB = uint64_t(10) * 1000 * 1000 * 1000 * 1000;
    // The item total is 0, so bytes alone decide: 20 minutes times 9/1 is 180. Multiplying
    // 1,200,000 ms by the 9e12 bytes left gives about 1.08e19, beyond a signed 64-bit integer.
    ProgressSnapshot s = Snap(ProgressWindowKind::Copy, tenTB, tenTB / 10, 0, 0, 20 * 60000);
    EXPECT_EQ(EstimateProgressTime(s), uint64_t(180) * 60000);
    EXPECT_EQ(U(MakeProgressTexts(s).title), "Remain 3 h 0 min 0 sec");
}
