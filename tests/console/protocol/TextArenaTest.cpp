// The text arena: texts the program and the console pass each other,
// checked at every step because the other side can write anything there.
#include "console/protocol/ConsoleBlocks.h"
#include "console/protocol/SharedBlock.h"
#include "console/protocol/TextArena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace
{
// Holds one arena in shared memory seen through two mappings, so that a test can write on one side
// and read or free on the other. The blocks are declared before the arenas because members are
// built in that order and each arena is constructed from its block. SetUp creates, opens and then
// formats once; the second side finds the formatted header through the shared memory.
class TextArenaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests of this fixture use the same name one after another, which works because
        // TearDown unlinks it each time. The leading 5 keeps it apart from the ids beginning with
        // 4 in the other protocol tests.
        const DWORD pid = 0x50000000u | DWORD(::getpid());
        ASSERT_TRUE(m_block.Create(kArenaBlock, pid));
        ASSERT_TRUE(m_other.Open(kArenaBlock, pid));
        ASSERT_TRUE(m_arena.Format());
    }
    void TearDown() override { m_block.Unlink(); }

    // Gives direct access to the shared bytes, past the checks of TextArena, so that tests can
    // damage headers and texts as a misbehaving other side would.
    uint8_t* Bytes() { return static_cast<uint8_t*>(m_block.View()); }

    SharedBlock m_block;
    SharedBlock m_other; // the other side's view of the same arena
    TextArena m_arena{m_block};
    TextArena m_otherArena{m_other};
};

TEST_F(TextArenaTest, TextsCrossBetweenTheSidesAndAreFreedOnce)
{
    // WriteText hands back an offset into the arena, which means the same on both sides although
    // their mappings lie at different addresses. 0 stands for failure.
    const DWORD folder = m_arena.WriteText(u"/usr/share/");
    ASSERT_NE(folder, 0u);
    WString text;
    EXPECT_TRUE(m_otherArena.ReadText(folder, text));
    EXPECT_EQ(text, u"/usr/share/");
    // With a length given, it must be the exact number of characters before the terminator;
    // /usr/share/ has 11.
    EXPECT_TRUE(m_otherArena.ReadText(folder, 11, text));
    EXPECT_EQ(text, u"/usr/share/");
    // An empty text still takes a block, so its offset is not 0, it counts as a text, and it has
    // to be freed.
    const DWORD empty = m_otherArena.WriteText(u"");
    ASSERT_NE(empty, 0u);
    EXPECT_TRUE(m_arena.ReadText(empty, 0, text));
    EXPECT_EQ(text, u"");
    EXPECT_EQ(m_arena.CountTexts(), 2u);
    // Either side may free what the other wrote. The second attempt, from the first side, finds
    // the block free already and is refused, as is a read of it.
    EXPECT_TRUE(m_otherArena.Free(folder));
    EXPECT_FALSE(m_arena.Free(folder));
    EXPECT_FALSE(m_arena.ReadText(folder, text));
    EXPECT_TRUE(m_arena.Free(empty));
    EXPECT_EQ(m_arena.CountTexts(), 0u);
}

TEST_F(TextArenaTest, OffsetsAndLengthsThatAreNoTextAreRefused)
{
    const DWORD first = m_arena.WriteText(u"first");
    const DWORD second = m_arena.WriteText(u"second");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    struct Case
    {
        const char* name;
        DWORD offset;
        bool withLength; // else read up to the terminator
        DWORD length;
    };
    // "first" has five characters. Length 6 would take in the terminator, and at length 3 an 's'
    // stands where the terminator should be, so both are refused. The last-bytes case leaves room
    // for a single 16-bit character before the end of the arena.
    const Case cases[] = {
        {"zero", 0, false, 0},
        {"the header", 4, false, 0},
        {"inside a text", first + 2, false, 0},
        {"past the arena", kTextArenaBytes + 8, false, 0},
        {"the last bytes", kTextArenaBytes - 2, false, 0},
        {"the largest offset", 0xFFFFFFFF, false, 0},
        {"a length past the text", first, true, 6},
        {"a length short of the terminator", first, true, 3},
        {"the largest length", second, true, 0xFFFFFFFF},
        {"free space", second + 64, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The preset value shows that a refused read leaves the caller's text alone and does not
        // empty it.
        WString text = u"unchanged";
        EXPECT_FALSE(c.withLength ? m_arena.ReadText(c.offset, c.length, text)
                                  : m_arena.ReadText(c.offset, text));
        EXPECT_EQ(text, u"unchanged");
        // The length cases use offsets of real texts. Freeing those would succeed and take away
        // the texts that later cases and the final count rely on.
        if (c.offset != first && c.offset != second)
        {
            EXPECT_FALSE(m_arena.Free(c.offset));
        }
    }
    EXPECT_EQ(m_arena.CountTexts(), 2u);

    // A text whose terminator the other side overwrote reads as nothing,
    // even up to the next text.
    WChar* text = reinterpret_cast<WChar*>(Bytes() + first);
    // Eight characters cover the five letters, the terminator and two more, so neither reading up
    // to a terminator nor checking for one at the right length can succeed.
    for (size_t i = 0; i < 8; ++i)
        text[i] = u'x';
    WString read;
    EXPECT_FALSE(m_arena.ReadText(first, read));
    EXPECT_FALSE(m_arena.ReadText(first, 5, read));
    // Freeing goes by the block's own header and not by its contents, so a spoilt text can still
    // be given back.
    EXPECT_TRUE(m_arena.Free(first));
}

TEST_F(TextArenaTest, ADamagedArenaAllocatesAndReadsNothing)
{
    const DWORD text = m_arena.WriteText(u"text");
    ASSERT_NE(text, 0u);
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t value;
    };
    // The arena's header at 0, the first block's size at 16 and its state
    // at 20.
    const Case cases[] = {
        {"another magic", 0, 0},
        {"another arena size", 4, 4096},
        {"a block of size 0", 16, 0},
        {"a block past the end", 16, 0xFFFFFFF8},
        {"a size that is no multiple of 8", 16, 13},
        {"an unknown state", 20, 0x12345678},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t saved;
        // The old value is put back at the end of the round, so each case meets an arena with one
        // fault. The damage is done through one mapping and noticed through the other.
        std::memcpy(&saved, Bytes() + c.at, 4);
        std::memcpy(Bytes() + c.at, &c.value, 4);
        WString read;
        EXPECT_FALSE(m_otherArena.ReadText(text, read));
        EXPECT_EQ(m_otherArena.WriteText(u"more"), 0u);
        EXPECT_FALSE(m_otherArena.Free(text));
        std::memcpy(Bytes() + c.at, &saved, 4);
    }
    // With the header restored the text can still be freed, which shows that the refused calls
    // changed nothing.
    EXPECT_TRUE(m_arena.Free(text));
}

TEST_F(TextArenaTest, AFullArenaRefusesAndFreedRoomIsUsedAgain)
{
    // Three texts of 40 MB fill most of it; a fourth does not fit.
    const size_t big = 20u << 20;
    DWORD texts[3];
    for (DWORD& t : texts)
    {
        t = m_arena.Allocate(big);
        ASSERT_NE(t, 0u);
    }
    EXPECT_EQ(m_arena.Allocate(big), 0u);
    EXPECT_EQ(m_arena.Allocate(kTextArenaBytes), 0u);
    // A terabyte of characters is 2^41 bytes. Cut to 32 bits that would be 0 and would seem to
    // fit, so the size must be checked before it is narrowed.
    EXPECT_EQ(m_arena.Allocate(size_t(1) << 40), 0u);
    // Freed neighbours merge: one text of twice the size fits again.
    EXPECT_TRUE(m_arena.Free(texts[0]));
    EXPECT_TRUE(m_otherArena.Free(texts[1]));
    // The third text still holds its 40 MB, and less than another 40 MB was left behind it. Room
    // for 80 MB can therefore come only from the first two blocks joined, although they were freed
    // from different sides.
    const DWORD bigger = m_arena.Allocate(2 * big);
    EXPECT_NE(bigger, 0u);
    EXPECT_TRUE(m_arena.Free(bigger));
    EXPECT_TRUE(m_arena.Free(texts[2]));
    EXPECT_EQ(m_arena.CountTexts(), 0u);
}
} // namespace
