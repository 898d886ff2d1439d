/*
 * Keeps a counter and its parent's totals in step by replacing shares: SetDone and SetRange take
 * the counter's old share out of the parent, then put the new one in. AddChild and RemoveChild
 * move a child's whole share at once and then pass the new totals through the virtual SetRange and
 * SetDone. Each base operation takes the one process-wide lock itself, so a caller must have
 * released it first.
 */
#include "base/OperationProgress.h"

#include <algorithm>

namespace
{
// a - b, or 0 when b is larger: a counter's span and contribution never
// wrap below zero.
uint64_t Minus(uint64_t a, uint64_t b)
{
    return a > b ? a - b : 0;
}
} // namespace

std::mutex& IOperationProgress::ChainLock()
{
    static std::mutex lock;
    return lock;
}

IOperationProgress::IOperationProgress() : m_startTime(clock()) {}

IOperationProgress::~IOperationProgress()
{
    // The parent is read under the lock but called after its release, because RemoveChild takes
    // the same non-recursive mutex.
    IOperationProgress* parent;
    {
        std::lock_guard lock(ChainLock());
        parent = m_pParent;
    }
    if (parent)
        parent->RemoveChild(this);
    std::lock_guard lock(ChainLock());
    for (auto* child : m_vecChildren)
        child->m_pParent = nullptr;
}

uint64_t IOperationProgress::GetStart() const
{
    std::lock_guard lock(ChainLock());
    return m_nStart;
}

uint64_t IOperationProgress::GetEnd() const
{
    std::lock_guard lock(ChainLock());
    return m_nEnd;
}

uint64_t IOperationProgress::GetCurrent() const
{
    std::lock_guard lock(ChainLock());
    return m_nCurrent;
}

bool IOperationProgress::SetDone(uint64_t v)
{
    std::lock_guard lock(ChainLock());
    bool ok = !(m_nStart + m_nCurrent > m_nEnd) && !(m_nStart + v > m_nEnd);
    if (m_pParent)
    {
        IOperationProgress& p = *m_pParent;
        // With this counter at 4 of 0..10 and the parent at 10, SetDone(7) takes the parent down
        // to 6 and then up to 13.
        p.m_nCurrent = Minus(p.m_nCurrent, Minus(m_nCurrent, m_nStart));
        if (p.m_nStart + p.m_nCurrent > p.m_nEnd)
            ok = false;
        p.m_nCurrent += Minus(v, m_nStart);
        if (p.m_nStart + p.m_nCurrent > p.m_nEnd)
            ok = false;
    }
    m_nCurrent = v;
    return ok;
}

bool IOperationProgress::SetRange(uint64_t a, uint64_t b)
{
    std::lock_guard lock(ChainLock());
    // Twice the start exceeds the end exactly when the start exceeds half of it.
    bool ok = !(m_nStart + m_nCurrent > m_nEnd) && !(a > b / 2);
    if (m_pParent)
    {
        IOperationProgress& p = *m_pParent;
        p.m_nEnd = Minus(p.m_nEnd, Minus(m_nEnd, m_nStart));
        p.m_nCurrent = Minus(p.m_nCurrent, Minus(m_nCurrent, m_nStart));
        if (p.m_nStart + p.m_nCurrent > p.m_nEnd)
            ok = false;
        p.m_nEnd += Minus(b, a);
        if (p.m_nStart + p.m_nCurrent > p.m_nEnd)
            ok = false;
    }
    m_nStart = a;
    m_nCurrent = a;
    m_nEnd = b;
    return ok;
}

bool IOperationProgress::AddChild(IOperationProgress* child)
{
    uint64_t start, end, current;
    {
        std::lock_guard lock(ChainLock());
        // A second entry for the same child would count its span and amount twice.
        if (!child || child == this ||
            std::find(m_vecChildren.begin(), m_vecChildren.end(), child) != m_vecChildren.end())
            return false;
        m_vecChildren.push_back(child);
        m_nEnd += Minus(child->m_nEnd, child->m_nStart);
        m_nCurrent += Minus(child->m_nCurrent, child->m_nStart);
        // The child reports into this counter from now on; its totals are
        // already counted, so none of its reports is lost or counted twice.
        child->m_pParent = this;
        start = m_nStart;
        end = m_nEnd;
        current = m_nCurrent;
    }
    // SetRange puts the amount done back to the start, so SetDone must follow it with the saved
    // amount.
    SetRange(start, end);
    SetDone(current);
    return true;
}

bool IOperationProgress::RemoveChild(IOperationProgress* child)
{
    uint64_t start, end, current;
    {
        std::lock_guard lock(ChainLock());
        const auto it = std::find(m_vecChildren.begin(), m_vecChildren.end(), child);
        if (it == m_vecChildren.end())
            return false;
        // A child at 7 of 0..10 takes 10 off the end and 7 off the amount done.
        m_nEnd = Minus(m_nEnd, Minus(child->m_nEnd, child->m_nStart));
        m_nCurrent = Minus(m_nCurrent, Minus(child->m_nCurrent, child->m_nStart));
        m_vecChildren.erase(it);
        child->m_pParent = nullptr;
        start = m_nStart;
        end = m_nEnd;
        current = m_nCurrent;
    }
    SetRange(start, end);
    SetDone(current);
    return true;
}
