// The keyboard steps of the two-panel window's splitter. Held Ctrl+Left or
// Ctrl+Right repeats its command faster than every 100 ms; the longer it is
// held the wider each step gets (1 pixel for 21 steps, 2 for 51, then 3, 4
// and up for 101 each), and a pause starts again at 1 pixel. Near the edge
// a step is 1 pixel, so a column shrinks to 0 and never below.
//
// Plain code on an injected clock, so the rule can be checked without a
// window:
//
//   CSplitterSteps steps([] { return NowMs(); });
//   int left = 300, right = 500;
//   steps.MoveRight(left, right);   // left 301, right 499
#pragma once

#include <cstdint>
#include <functional>

class CSplitterSteps
{
public:
    static constexpr uint64_t kRepeatMs = 100;

    // Milliseconds of a steady clock.
    using Clock = std::function<uint64_t()>;
    explicit CSplitterSteps(Clock clock) : m_clock(std::move(clock)) {}

    // Takes the step from the left column and gives it to the right one;
    // nothing while the left column is 0 wide. Answers the pixels moved.
    int MoveLeft(int& left, int& right) { return Move(left, right); }
    // The other way round.
    int MoveRight(int& left, int& right) { return Move(right, left); }

    int GetStep() const { return m_nStep; }
    int GetRepeatCount() const { return m_nRepeat; }

private:
    int Move(int& from, int& to);

    Clock m_clock;
    bool m_bHasLast = false;
    uint64_t m_tLast = 0;
    int m_nRepeat = 0;
    int m_nStep = 1;
};
