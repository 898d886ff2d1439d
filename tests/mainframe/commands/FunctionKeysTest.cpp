/*
 * Tests how a function-key command is moved to the block of ids for the modifiers in force.
 * TranslateFKeyCommand joins the keys reported by the installed modifier source with the sticky
 * switches. The fixture installs HeldForTest as that source, so a test sets g_held instead of
 * pressing keys.
 */
#include "mainframe/commands/FunctionKeys.h"
#include "platform/Ids.h"

#include <gtest/gtest.h>

namespace
{
BYTE g_held = 0;
BYTE HeldForTest()
{
    return g_held;
}

class FunctionKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_held = 0;
        // The setter hands back the source it replaces, which TearDown needs to restore.
        m_previous = SetModifierSource(&HeldForTest);
    }
    void TearDown() override
    {
        SetModifierSource(m_previous);
        // The sticky switches are static and outlast the test, so they are released here.
        StickyModifiers::SetAlt(false);
        StickyModifiers::SetCtrl(false);
        StickyModifiers::SetShift(false);
    }
    ModifierSource m_previous = nullptr;
};
} // namespace

TEST_F(FunctionKeysTest, HeldAndStickyModifiersPickTheBlock)
{
    struct Case
    {
        BYTE held;
        bool stickyAlt, stickyCtrl, stickyShift;
        UINT id;
        UINT expected;
    };
    // Shift is block 2, so F5 moves from 33552 by 24 to 33576. Sticky Ctrl with Alt held is block
    // 5: 33548 + 60 = 33608. In the last row Shift is both held and sticky but counts once, giving
    // 33572.
    const Case cases[] = {
        {0, false, false, false, 33548, 33548},
        {FSHIFT, false, false, false, 33552, 33576}, // Shift with the F5 button
        {FALT, false, true, false, 33548, 33608},    // sticky Ctrl, Alt held
        {0, false, true, false, 33552, 33588},       // sticky Ctrl alone, F5
        {FALT, false, false, false, 33548, 33560},
        {FCONTROL | FSHIFT, false, false, false, 33559, 33631},
        {FALT | FSHIFT, false, false, false, 33548, 33596},
        {0, true, true, true, 33559, 33643},
        {FSHIFT, false, false, true, 33548, 33572}, // held and sticky together
    };
    for (const Case& c : cases)
    {
        g_held = c.held;
        StickyModifiers::SetAlt(c.stickyAlt);
        StickyModifiers::SetCtrl(c.stickyCtrl);
        StickyModifiers::SetShift(c.stickyShift);
        EXPECT_EQ(TranslateFKeyCommand(c.id), c.expected) << c.id << " held " << int(c.held);
    }
}

TEST_F(FunctionKeysTest, IdsOutsideThePlainBlockPassUnchanged)
{
    g_held = FALT | FCONTROL | FSHIFT;
    StickyModifiers::SetCtrl(true);
    // The plain block is 33548 to 33559, so 33547 and 33560 are its nearest neighbours. With all
    // three modifiers held, a wrongly accepted id would move by 84.
    for (UINT id : {33547u, 33560u, 33576u, 33643u, 32971u, 0u})
        EXPECT_EQ(TranslateFKeyCommand(id), id);
}

TEST_F(FunctionKeysTest, WithoutASourceNoKeyIsHeld)
{
    // Without a source the held mask is 0, but the sticky switches still count: F3 with sticky
    // Shift is 33550 + 24 = 33574.
    SetModifierSource(nullptr);
    EXPECT_EQ(GetHeldModifiers(), 0);
    EXPECT_EQ(TranslateFKeyCommand(33550), 33550u);
    StickyModifiers::SetShift(true);
    EXPECT_EQ(StickyModifiers::GetMask(), FSHIFT);
    EXPECT_EQ(TranslateFKeyCommand(33550), 33574u);
}
