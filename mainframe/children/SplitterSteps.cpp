#include "mainframe/children/SplitterSteps.h"

int CSplitterSteps::Move(int& from, int& to)
{
    const uint64_t now = m_clock ? m_clock() : 0;
    if (m_bHasLast && now >= m_tLast && now - m_tLast < kRepeatMs)
    {
        ++m_nRepeat;
        const int limit = m_nStep == 1 ? 20 : m_nStep == 2 ? 50 : 100;
        if (m_nRepeat > limit)
        {
            ++m_nStep;
            m_nRepeat = 0;
        }
    }
    else
    {
        m_nStep = 1;
        m_nRepeat = 0;
    }
    int moved = 0;
    if (from > 0)
    {
        // Close to the edge the step would overshoot: the last pixels go
        // one at a time.
        moved = m_nStep >= from - 1 ? 1 : m_nStep;
        from -= moved;
        to += moved;
        m_nStep = moved;
    }
    m_bHasLast = true;
    m_tLast = now;
    return moved;
}
