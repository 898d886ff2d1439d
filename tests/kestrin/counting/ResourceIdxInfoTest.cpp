/*
 * Checks how each kind of counter turns a block of symbols into codes, where symbol 0 separates
 * runs. A block goes in through ProcessData, Collect closes the count, and the codes are read
 * through the counter's iterator; Clear must come before the next block. The kind-4 tests also
 * cover its segment modes, its stop request and its switch between array and hash storage. The
 * last test sends counters through a byte stream and back.
 */
#include "base/ByteStream.h"
#include "base/OperationProgress.h"
#include "kestrin/counting/ResourceIdxInfoI.h"
#include "kestrin/counting/TermDictionary.h"
#include "tests/kestrin/AssertCatcher.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace
{
using Symbols = std::vector<unsigned char>;

// Clears first, because counting on after a Collect is reported as an error. The counts are
// collected even when ProcessData answers false, so a test can see what was counted before the
// block ended.
std::map<uint32_t, uint32_t> Count(ResourceIdxInfoI& info, const Symbols& block,
                                   bool* answer = nullptr)
{
    info.Clear();
    const bool r = info.ProcessData(block.data(), uint32_t(block.size()));
    if (answer)
        *answer = r;
    info.Collect();
    std::map<uint32_t, uint32_t> m;
    for (auto* it = info.GetCounter()->GetIterator(); it->IsValid(); it->Next())
        m[it->GetSymbol()] += it->GetCount();
    return m;
}

std::unique_ptr<ResourceIdxInfoI> Make(uint8_t kind, uint32_t hint = 1000)
{
    std::unique_ptr<ResourceIdxInfoI> info(CreateResourceIdxInfo(kind));
    info->Init(hint);
    return info;
}

// A stop request that answers yes from the n-th question on.
class StopAfter : public IStopEnum
{
public:
    explicit StopAfter(int n) : m_left(n) {}
    // The number is lowered before it is tested: with 1, the first question gives 0 and a no, the
    // second gives -1 and a yes.
    bool IsStopRequested() override { return --m_left < 0; }
    void RequestStop() override {}

private:
    int m_left;
};
} // namespace

TEST(ResourceIdxInfo, KindsAndCodes)
{
    for (int kind : {0, 6, 255})
        EXPECT_EQ(CreateResourceIdxInfo(uint8_t(kind)), nullptr) << kind;

    struct Case
    {
        uint8_t kind;
        Symbols block;
        std::map<uint32_t, uint32_t> codes;
    };
    // Kinds 2 and 3 put one symbol in each byte, so 5, 9 becomes 0x0509, and a run too short for a
    // full pair or triple still gives one code. Kind 4 packs differently: 1, 2, 3 becomes 0x35. In
    // {1, 2, 0, 1, 2} the separator makes two runs with the same code, hence a count of 2.
    const Case cases[] = {
        {1, {1, 2, 1, 0, 2}, {{1, 2}, {2, 2}}},
        {2, {5, 9, 7}, {{0x0509, 1}, {0x0907, 1}}},
        {2, {5}, {{5, 1}}},
        {3, {1, 2}, {{0x0102, 1}}},
        {3, {1, 2, 3, 4}, {{0x010203, 1}, {0x020304, 1}}},
        {3, {7}, {{7, 1}}},
        {4, {1, 2, 3}, {{0x35, 1}}},
        {4, {1, 2, 3, 4}, {{0x16A, 1}}},
        {4, {1, 2, 0, 1, 2}, {{0x12, 2}}},
        {1, {0, 0, 0}, {}},
        {4, {0, 0}, {}},
    };
    for (const Case& c : cases)
    {
        auto info = Make(c.kind);
        bool answer = false;
        EXPECT_EQ(Count(*info, c.block, &answer), c.codes) << int(c.kind);
        EXPECT_TRUE(answer);
    }
}

TEST(ResourceIdxInfo, SegmentModesOfKind4)
{
    const Symbols block = {1, 2, 0, 3, 0, 0, 4, 5};
    struct Case
    {
        uint32_t mode;
        std::map<uint32_t, uint32_t> codes;
    };
    // [1,2] 0x12, [3] 0x11, [4,5] 0x301; [1,2,0,3] 0x59; eight bytes give
    // five codes of the one run.
    const Case cases[] = {
        {0, {{0x12, 1}, {0x11, 1}, {0x301, 1}}},
        {1, {{0x59, 1}, {0x301, 1}}},
    };
    for (const Case& c : cases)
    {
        auto info = Make(4);
        info->SetSegmentMode(c.mode);
        EXPECT_EQ(Count(*info, block), c.codes) << c.mode;
        EXPECT_TRUE(Count(*info, {0, 0, 0}).empty()) << c.mode;
    }
    // Mode 2 ignores separators, so the eight bytes hold 8 - 4 + 1 = 5 windows of four symbols.
    auto whole = Make(4);
    whole->SetSegmentMode(2);
    Count(*whole, block);
    EXPECT_EQ(whole->GetCounter()->GetSymbols(), 5u);

    AssertCatcher asserts;
    whole->SetSegmentMode(3);
    bool answer = true;
    Count(*whole, block, &answer);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(asserts.Saw("0"));
    EXPECT_TRUE(whole->ProcessData(block.data(), 0)) << "an empty block is fine in any mode";
}

TEST(ResourceIdxInfo, StopRequestEndsKind4Block)
{
    StopAfter stop(1);
    auto info = Make(4);
    info->SetStopRequest(&stop);
    bool answer = true;
    // The stop ends the block with a false answer, but the codes already counted stay, so a caller
    // has to look at the answer to know that the counts are partial.
    const auto codes = Count(*info, {1, 2, 0, 3, 0, 4, 5}, &answer);
    EXPECT_FALSE(answer);
    EXPECT_EQ(codes.size(), 2u) << "two runs, then the stop";
}

TEST(ResourceIdxInfo, WordsBecomeTermIds)
{
    auto info = Make(5);
    const Symbols block = {3, 1, 20, 0, 4, 15, 7, 0, 3, 1, 20};
    const auto codes = Count(*info, block);
    auto& dict = TermDictionary::GetInstance();
    const unsigned char cat[] = {3, 1, 20};
    const unsigned char dog[] = {4, 15, 7};
    // Read after the block was counted, so that an unchanged number proves the counter itself had
    // put both words into the shared dictionary; AddWord then only returns their ids.
    const uint32_t before = dict.GetCount();
    const uint32_t catId = dict.AddWord(cat, 3), dogId = dict.AddWord(dog, 3);
    EXPECT_EQ(dict.GetCount(), before) << "both words were already known";
    EXPECT_EQ(codes, (std::map<uint32_t, uint32_t>{{catId, 2}, {dogId, 1}}));
    EXPECT_FALSE(info->ProcessSegment(cat, 3));
}

TEST(ResourceIdxInfo, Kind4ArrayAndHashModesAgreeAndOverflowSwitches)
{
    Symbols text;
    for (int i = 0; i < 3000; ++i)
        text.push_back(i % 13 == 0 ? 0 : uint8_t(1 + (i * 7) % 40));
    auto array = Make(4, 1000619);
    auto hash = Make(4, 1000619);
    array->SetResourceSize(uint32_t(text.size()), false);
    hash->SetResourceSize(uint32_t(text.size()), true);
    EXPECT_FALSE(static_cast<SymbolsCounterN*>(array->GetCounter())->IsHashMode());
    const auto a = Count(*array, text);
    const auto h = Count(*hash, text);
    EXPECT_EQ(a, h);
    EXPECT_EQ(array->GetCounter()->GetSymbols(), hash->GetCounter()->GetSymbols());

    // The resource says 10 bytes, its text makes far more codes than the
    // 64 slots: the counter moves to hash mode instead of writing past.
    auto small = Make(4, 1024);
    // The 3000 symbols hold 230 runs of twelve, with nine codes each, and a last run of nine with
    // six: 2076 codes in all. The counts must equal those of the hash counter, so the codes stored
    // before the switch have to move along.
    small->SetResourceSize(10, false);
    auto* counter = static_cast<SymbolsCounterN*>(small->GetCounter());
    EXPECT_FALSE(counter->IsHashMode());
    EXPECT_EQ(Count(*small, text), h);
    EXPECT_TRUE(counter->IsHashMode());

    AssertCatcher asserts;
    // Clear empties the counter but leaves it in hash mode, so the single code of the next block
    // is found in the map.
    small->Clear();
    small->CheckEmpty();
    EXPECT_EQ(asserts.Count(), 0u);
    const Symbols one = {1, 2, 3};
    small->ProcessData(one.data(), 3);
    small->CheckEmpty();
    EXPECT_TRUE(asserts.Saw("m_mapCounter.m_nCount == 0"));
}

TEST(ResourceIdxInfo, CountingBetweenCollectAndClearIsReported)
{
    AssertCatcher asserts;
    auto info = Make(1);
    const Symbols block = {1, 2};
    info->ProcessData(block.data(), 2);
    info->Collect();
    info->ProcessData(block.data(), 2);
    EXPECT_TRUE(asserts.Saw("m_theCounter.GetSymbols() == 0"));
}

TEST(ResourceIdxInfo, SavedCountersLoadBackEqual)
{
    for (uint8_t kind : {1, 2, 3, 5})
    {
        auto info = Make(kind);
        Count(*info, {1, 2, 3, 0, 4, 4, 4, 0, 1, 2, 3});
        MemoryOutStream out;
        ASSERT_TRUE(info->Save(out));
        auto back = Make(kind);
        MemoryInStream in(out.GetData());
        ASSERT_TRUE(back->Load(in));
        SCounterI* a = info->GetCounter();
        SCounterI* b = back->GetCounter();
        EXPECT_EQ(a->GetSymbols(), b->GetSymbols());
        ASSERT_EQ(a->GetCollected(), b->GetCollected());
        // Looks each code up in the loaded counter by value, so the two need not hold their
        // entries in the same order.
        for (uint32_t i = 0; i < a->GetCollected(); ++i)
            EXPECT_EQ(b->GetCount(a->GetSymbolAt(i)), a->GetCounts()[i]) << int(kind);
    }
    // The 4-gram counts are never stored: saving and loading them write and
    // read nothing, and succeed.
    auto n = Make(4);
    MemoryOutStream out;
    EXPECT_TRUE(n->Save(out));
    EXPECT_TRUE(out.GetData().empty());
    const uint8_t trailing[] = {1, 2, 3};
    MemoryInStream in(trailing, sizeof trailing);
    EXPECT_TRUE(n->Load(in));
    // The bytes belong to whatever follows in the stream, so Load must not consume them.
    EXPECT_EQ(in.GetRemaining(), sizeof trailing);
}
