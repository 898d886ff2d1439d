#include "app/core/HotKeyState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hot_key_state_test
{
namespace
{

using M = HotKeyMessage;
using K = HotKeyClass;

constexpr uint32_t kKeyF = 41;
constexpr uint32_t kKeyQ = 24;

// One key event `after` milliseconds after the one before, with the answer
// it must get: T = toggle and swallow, S = swallow alone, or the pass-on code.
struct Step
{
    uint32_t after;
    M message;
    K key;
    char expect; // 'T', 'S', '0', '2'
};

struct Sequence
{
    const char* name;
    std::vector<Step> steps;
};

char Describe(const HotKeyAnswer& a)
{
    if (a.toggle)
        return a.swallow ? 'T' : '?';
    if (a.swallow)
        return 'S';
    return char('0' + a.passOnCode);
}

TEST(HotKeyStateTest, TimedKeySequences)
{
    const Sequence sequences[] = {
        {"win then hot key: the second press toggles and is swallowed, both releases marked",
         {{1000, M::KeyDown, K::WindowsKey, '0'},
          {30, M::KeyDown, K::HotKey, 'T'},
          {30, M::KeyUp, K::HotKey, '2'},
          {30, M::KeyUp, K::WindowsKey, '2'}}},
        {"hot key then win: the hot key reaches the program, the win press toggles",
         {{1000, M::KeyDown, K::HotKey, '0'},
          {30, M::KeyDown, K::WindowsKey, 'T'},
          {30, M::KeyUp, K::WindowsKey, '2'},
          {30, M::KeyUp, K::HotKey, '2'}}},
        {"win released, hot key pressed 50 ms later: toggle",
         {{1000, M::KeyDown, K::WindowsKey, '0'},
          {30, M::KeyUp, K::WindowsKey, '0'},
          {50, M::KeyDown, K::HotKey, 'T'},
          {30, M::KeyUp, K::HotKey, '2'}}},
        {"win released, hot key 199 ms later still toggles, 200 ms does not",
         {{1000, M::KeyDown, K::WindowsKey, '0'},
          {30, M::KeyUp, K::WindowsKey, '0'},
          {199, M::KeyDown, K::HotKey, 'T'},
          {30, M::KeyUp, K::HotKey, '2'},
          {500, M::KeyDown, K::WindowsKey, '0'},
          {30, M::KeyUp, K::WindowsKey, '0'},
          {200, M::KeyDown, K::HotKey, '0'}}},
        {"win released, hot key 250 ms later: delivered",
         {{1000, M::KeyDown, K::WindowsKey, '0'},
          {30, M::KeyUp, K::WindowsKey, '0'},
          {250, M::KeyDown, K::HotKey, '0'},
          {30, M::KeyUp, K::HotKey, '0'}}},
        {"hot key in the same millisecond as the win release: delivered",
         {{1000, M::KeyDown, K::WindowsKey, '0'},
          {30, M::KeyUp, K::WindowsKey, '0'},
          {0, M::KeyDown, K::HotKey, '0'}}},
        {"hot key released, win pressed soon after: the win press toggles",
         {{1000, M::KeyDown, K::HotKey, '0'},
          {30, M::KeyUp, K::HotKey, '0'},
          {40, M::KeyDown, K::WindowsKey, 'T'},
          {30, M::KeyUp, K::WindowsKey, '2'}}},
        {"held: one toggle, the repeats reach the program",
         {{1000, M::KeyDown, K::WindowsKey, '0'},
          {30, M::KeyDown, K::HotKey, 'T'},
          {500, M::KeyDown, K::HotKey, '0'},
          {33, M::KeyDown, K::HotKey, '0'},
          {33, M::KeyDown, K::WindowsKey, '0'},
          {33, M::KeyUp, K::HotKey, '2'},
          {10, M::KeyUp, K::WindowsKey, '2'}}},
        {"win held after a toggle: a new press of the hot key toggles again",
         {{1000, M::KeyDown, K::WindowsKey, '0'},
          {30, M::KeyDown, K::HotKey, 'T'},
          {30, M::KeyUp, K::HotKey, '2'},
          {300, M::KeyDown, K::HotKey, 'T'},
          {30, M::KeyUp, K::HotKey, '2'},
          {30, M::KeyUp, K::WindowsKey, '2'}}},
        {"hot key, another key, then win: no toggle though the hot key is held",
         {{1000, M::KeyDown, K::HotKey, '0'},
          {30, M::KeyDown, K::Other, '0'},
          {30, M::KeyDown, K::WindowsKey, '0'},
          {30, M::KeyUp, K::WindowsKey, '0'}}},
        {"another key pressed with win: win still counts",
         {{1000, M::KeyDown, K::WindowsKey, '0'},
          {30, M::KeyDown, K::Other, '0'},
          {30, M::KeyUp, K::Other, '0'},
          {30, M::KeyDown, K::HotKey, 'T'}}},
        {"each release zeroes the other's time: a second tap after a sequential toggle is "
         "delivered",
         {{1000, M::KeyDown, K::WindowsKey, '0'},
          {30, M::KeyUp, K::WindowsKey, '0'},
          {50, M::KeyDown, K::HotKey, 'T'},
          {10, M::KeyUp, K::HotKey, '2'},
          {40, M::KeyDown, K::HotKey, '0'}}},
        {"system keys pass unchanged and do not count",
         {{1000, M::SysKeyDown, K::WindowsKey, '0'},
          {10, M::SysKeyDown, K::HotKey, '0'},
          {10, M::SysKeyUp, K::HotKey, '0'},
          {10, M::KeyDown, K::HotKey, '0'}}},
        {"a clock that wraps between release and press",
         {{0xFFFFFFFFu - 20, M::KeyDown, K::WindowsKey, '0'},
          {10, M::KeyUp, K::WindowsKey, '0'},
          {40, M::KeyDown, K::HotKey, 'T'}}},
    };
    for (const Sequence& sequence : sequences)
    {
        SCOPED_TRACE(sequence.name);
        uint32_t now = 0;
        HotKeyState state([&now] { return now; });
        state.SetHotKeyCode(kKeyF);
        std::string got, want;
        for (const Step& step : sequence.steps)
        {
            now += step.after;
            got += Describe(state.HotKeyHookProc(0, step.message, step.key, true));
            want += step.expect;
        }
        EXPECT_EQ(got, want);
    }
}

TEST(HotKeyStateTest, OtherCodesAndAGoneTargetPassEverythingOn)
{
    uint32_t now = 0;
    HotKeyState state([&now] { return now; });
    state.SetHotKeyCode(kKeyF);
    now = 5000;
    for (const int code : {-1, 1, 3})
    {
        const HotKeyAnswer a = state.HotKeyHookProc(code, M::KeyDown, K::WindowsKey, true);
        EXPECT_FALSE(a.toggle || a.swallow);
        EXPECT_EQ(a.passOnCode, code);
    }
    // Neither press was counted above, nor are these: the window is gone.
    for (const K key : {K::WindowsKey, K::HotKey, K::HotKey})
    {
        now += 20;
        const HotKeyAnswer a = state.HotKeyHookProc(0, M::KeyDown, key, false);
        EXPECT_FALSE(a.toggle || a.swallow);
        EXPECT_EQ(a.passOnCode, 0);
    }
    // Back with a window, the hot key alone does nothing: no press was kept.
    now += 20;
    EXPECT_FALSE(state.HotKeyHookProc(0, M::KeyDown, K::HotKey, true).toggle);
}

TEST(HotKeyStateTest, AResetForgetsTheStartTime)
{
    uint32_t now = 1000;
    HotKeyState fresh([&now] { return now; });
    HotKeyState reset([&now] { return now; });
    fresh.SetHotKeyCode(kKeyF);
    reset.SetHotKeyCode(kKeyF);
    reset.Reset();
    now += 50;
    // Right after the start a win press pairs with the start time.
    EXPECT_TRUE(fresh.HotKeyHookProc(0, M::KeyDown, K::WindowsKey, true).toggle);
    EXPECT_FALSE(reset.HotKeyHookProc(0, M::KeyDown, K::WindowsKey, true).toggle);
    EXPECT_TRUE(reset.HotKeyHookProc(0, M::KeyDown, K::HotKey, true).toggle);
}

TEST(HotKeyStateTest, ShortcutSettingPicksTheKey)
{
    const auto keyCodeOf = [](char16_t c) -> uint32_t
    {
        if (c == u'F')
            return kKeyF;
        if (c == u'Q')
            return kKeyQ;
        return HotKeyState::NoKeyCode;
    };
    struct Case
    {
        WString setting;
        uint32_t code;
    };
    const Case cases[] = {
        {u"", kKeyF},
        {u"Win + F", kKeyF},
        {u"Win + Q", kKeyQ},
        {u"Win + \u00e9", HotKeyState::NoKeyCode},
    };
    for (const Case& c : cases)
    {
        uint32_t now = 1000;
        HotKeyState state([&now] { return now; });
        EXPECT_EQ(SetHotKeyFromShortcut(state, c.setting, keyCodeOf), c.code);
        for (const uint32_t key : {kKeyF, kKeyQ})
        {
            now += 1000;
            state.HotKeyHookProc(0, M::KeyDown, K::WindowsKey, true);
            now += 10;
            const HotKeyAnswer a =
                state.HotKeyHookProc(0, M::KeyDown, state.Classify(key, false), true);
            EXPECT_EQ(a.toggle, key == c.code) << int(key);
            now += 10;
            state.HotKeyHookProc(0, M::KeyUp, state.Classify(key, false), true);
            state.HotKeyHookProc(0, M::KeyUp, K::WindowsKey, true);
        }
    }
}

TEST(HotKeyStateTest, TheKeyIsShownAsSuperAndStoredAsBefore)
{
    struct Case
    {
        const char16_t* stored;
        const char16_t* shown;
    };
    const Case cases[] = {
        {u"Win + F", u"Super+F"}, {u"Win + S", u"Super+S"}, {u"Q", u"Super+Q"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(HotKeyShortcutShown(c.stored), c.shown);
        // What is shown goes back in the stored form, and so does a stored text.
        EXPECT_EQ(HotKeyShortcutStored(c.shown), HotKeyShortcutStored(c.stored));
        EXPECT_EQ(HotKeyShortcutStored(c.shown).substr(0, 6), u"Win + ");
    }
    // No hot key stays none.
    EXPECT_EQ(HotKeyShortcutShown(u""), u"");
    EXPECT_EQ(HotKeyShortcutStored(u""), u"");
}

} // namespace
} // namespace hot_key_state_test
