#include "viewers/SlideShowRing.h"

#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace
{
std::vector<WString> Paths(int count)
{
    std::vector<WString> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(u"/p/" + Utf8ToWide(std::to_string(i)) + u".jpg");
    return paths;
}

// Loads every empty slot it is asked for (a worker whose decodes always
// succeed) and records what it loaded.
int FillAll(SlideShowRing& ring, int direction)
{
    int loads = 0;
    ring.RunFillPass(
        direction,
        [&](int, int index, const WString& path) {
            EXPECT_EQ(path, ring.PathOf(index));
            ++loads;
            return true;
        },
        [] { return false; });
    return loads;
}

int Wrap(int v, int m)
{
    return ((v % m) + m) % m;
}
} // namespace

TEST(SlideShowRing, KeepsTheTailBehindAndTheRestAheadInTheDirectionOfTravel)
{
    struct Case
    {
        int direction;
        int steps;
    };
    for (const Case c : {Case{+1, 12}, Case{-1, 12}, Case{+1, 150}})
    {
        SCOPED_TRACE(c.direction * c.steps);
        SlideShowRing ring(30, 5);
        const int count = 100;
        ring.RefreshList(Paths(count), -1);
        EXPECT_EQ(ring.SlotsInUse(), 30);
        EXPECT_EQ(FillAll(ring, +1), 30);
        for (int i = 0; i < c.steps; ++i)
        {
            ASSERT_TRUE(ring.Step(c.direction, Paths(count), -1));
            FillAll(ring, ring.Direction() >= 0 ? 1 : -1);
        }
        EXPECT_EQ(ring.Direction(), c.direction);
        EXPECT_EQ(ring.CurrentIndex(), Wrap(c.direction * c.steps, count));
        // Every slot holds its expected picture: 5 behind, the current
        // one and 24 ahead, each index once.
        std::set<int> held;
        for (int k = -5; k < 25; ++k)
        {
            const int slot = Wrap(ring.CurrentSlot() + c.direction * k, 30);
            EXPECT_EQ(ring.SlotIndex(slot), Wrap(ring.CurrentIndex() + c.direction * k, count)) << k;
            held.insert(ring.SlotIndex(slot));
        }
        EXPECT_EQ(held.size(), 30u);
        // A settled ring loads nothing more.
        EXPECT_EQ(FillAll(ring, c.direction), 0);
    }
}

TEST(SlideShowRing, SmallListsAndListChanges)
{
    // One picture: every step stays on it and the slot keeps it.
    SlideShowRing one(30, 5);
    one.RefreshList(Paths(1), -1);
    EXPECT_EQ(FillAll(one, 1), 1);
    for (int d : {1, 1, -1, 1})
    {
        ASSERT_TRUE(one.Step(d, Paths(1), -1));
        EXPECT_EQ(one.CurrentIndex(), 0);
        EXPECT_EQ(one.CurrentSlot(), 0);
        EXPECT_TRUE(one.CheckSlotCurrent(0));
    }

    // A list shorter than the ring: every picture once, and steps wrap.
    SlideShowRing ring(30, 5);
    ring.RefreshList(Paths(7), 3);
    ring.SetCurrentIndex(3);
    EXPECT_EQ(FillAll(ring, 1), 7);
    for (int i = 0; i < 5; ++i)
        ring.Step(1, Paths(7), -1);
    EXPECT_EQ(ring.CurrentIndex(), 1);
    EXPECT_TRUE(ring.CheckSlotCurrent(ring.CurrentSlot()));

    // The list shrinks past the current picture: the focused one is shown,
    // every slot empties and what was prepared for the old list is refused.
    const uint64_t before = ring.Generation();
    ring.Step(1, Paths(2), 1);
    EXPECT_EQ(ring.ListCount(), 2);
    EXPECT_EQ(ring.SlotsInUse(), 2);
    EXPECT_LT(ring.CurrentSlot(), 2);
    EXPECT_LT(ring.CurrentIndex(), 2);
    EXPECT_FALSE(ring.CheckSlotCurrent(ring.CurrentSlot()));
    ring.FillSlot(0, 0, before);
    EXPECT_EQ(ring.SlotIndex(0), -1);

    // The list emptied during the show: nothing moves, nothing is loaded,
    // and nothing divides by the empty count.
    EXPECT_FALSE(ring.Step(1, {}, -1));
    EXPECT_EQ(ring.ListCount(), 0);
    EXPECT_FALSE(ring.Step(-1, {}, -1));
    EXPECT_EQ(FillAll(ring, 1), 0);
    ring.MarkStale(1);
    int slot = 0, index = 0;
    ring.NextFillStep(1, slot, index);
    EXPECT_EQ(slot, 0);
}

TEST(SlideShowRing, DrawingAStaleSlotEmptiesIt)
{
    SlideShowRing ring(10, 3);
    ring.RefreshList(Paths(50), -1);
    ring.FillSlot(0, 7, ring.Generation());
    EXPECT_FALSE(ring.CheckSlotCurrent(0)); // holds 7, current is 0
    EXPECT_EQ(ring.SlotIndex(0), -1);
    ring.FillSlot(0, 0, ring.Generation());
    EXPECT_TRUE(ring.CheckSlotCurrent(0));
    EXPECT_FALSE(ring.CheckSlotCurrent(-1));
    EXPECT_FALSE(ring.CheckSlotCurrent(10));
}

TEST(SlideShowRing, AFillPassGoesToTheShownPictureFirstAndStopsWhenInterrupted)
{
    SlideShowRing ring(10, 3);
    ring.RefreshList(Paths(50), -1);
    // The user stepped three times before the worker began: the pass starts
    // at slot 0 but jumps to the shown slot before loading past it.
    for (int i = 0; i < 3; ++i)
        ring.Step(1, Paths(50), -1);
    std::vector<int> loaded;
    int slot = 0, index = 0;
    ring.FillSlot(0, 0, ring.Generation());
    ring.NextFillStep(1, slot, index);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(index, 3);

    int asked = 0;
    const bool ran = ring.RunFillPass(
        1,
        [&](int, int i, const WString&) {
            loaded.push_back(i);
            return true;
        },
        [&] { return ++asked == 4; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(loaded, (std::vector<int>{3, 4, 5, 6}));

    // A load that fails leaves its slot empty.
    SlideShowRing failing(10, 3);
    failing.RefreshList(Paths(5), -1);
    failing.RunFillPass(1, [](int, int i, const WString&) { return i != 2; }, [] { return false; });
    EXPECT_EQ(failing.SlotIndex(2), -1);
    EXPECT_EQ(failing.SlotIndex(3), 3);
}

// The user steps faster than the worker prepares: the ring stays consistent,
// each filled slot matches a real list index, and the shown picture is
// reached once the steps stop.
TEST(SlideShowRing, ConcurrentFastStepsWhileAWorkerFills)
{
    auto ring = std::make_shared<SlideShowRing>(30, 5);
    const int count = 200;
    ring->RefreshList(Paths(count), -1);
    std::atomic<bool> stop{false};
    std::atomic<int> wakeups{0};
    std::thread worker([ring, &stop, &wakeups] {
        while (!stop.load())
        {
            ring->RunFillPass(
                ring->Direction() < 0 ? -1 : 1,
                [&](int, int index, const WString& path) {
                    return path == ring->PathOf(index) && !path.empty();
                },
                [&] { return stop.load() || wakeups.exchange(0) != 0; });
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 500; ++i)
    {
        ring->Step(i % 7 == 6 ? -1 : 1, Paths(count - (i == 250 ? 10 : 0)), -1);
        ring->MarkStale(ring->Direction());
        wakeups.store(1);
    }
    // Let the worker settle on the last position, then look.
    for (int tries = 0; tries < 2000 && !ring->CheckSlotCurrent(ring->CurrentSlot()); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop.store(true);
    worker.join();
    EXPECT_TRUE(ring->CheckSlotCurrent(ring->CurrentSlot()));
    for (int s = 0; s < ring->SlotsInUse(); ++s)
        EXPECT_LT(ring->SlotIndex(s), ring->ListCount());
}
