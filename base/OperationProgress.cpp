#include "base/OperationProgress.h"

#include <algorithm>

IOperationProgress::IOperationProgress() : m_startTime(clock()) {}

IOperationProgress::~IOperationProgress()
{
    if (m_pParent)
        m_pParent->RemoveChild(this);
    for (auto* child : m_vecChildren)
        child->m_pParent = nullptr;
}

bool IOperationProgress::SetDone(uint64_t v)
{
    bool ok = !(m_nStart + m_nCurrent > m_nEnd) && !(m_nStart + v > m_nEnd);
    if (m_pParent)
    {
        IOperationProgress& p = *m_pParent;
        p.m_nCurrent -= std::min(p.m_nCurrent, m_nCurrent - std::min(m_nCurrent, m_nStart));
        if (p.m_nStart + p.m_nCurrent > p.m_nEnd)
            ok = false;
        p.m_nCurrent += v - std::min(v, m_nStart);
        if (p.m_nStart + p.m_nCurrent > p.m_nEnd)
            ok = false;
    }
    m_nCurrent = v;
    return ok;
}

bool IOperationProgress::SetRange(uint64_t a, uint64_t b)
{
    // Twice the start exceeds the end exactly when the start exceeds half of it.
    bool ok = !(m_nStart + m_nCurrent > m_nEnd) && !(a > b / 2);
    if (m_pParent)
    {
        IOperationProgress& p = *m_pParent;
        p.m_nEnd -= std::min(p.m_nEnd, m_nEnd - std::min(m_nEnd, m_nStart));
        p.m_nCurrent -= std::min(p.m_nCurrent, m_nCurrent - std::min(m_nCurrent, m_nStart));
        if (p.m_nStart + p.m_nCurrent > p.m_nEnd)
            ok = false;
        p.m_nEnd += b - std::min(b, a);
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
    if (!child || child == this ||
        std::find(m_vecChildren.begin(), m_vecChildren.end(), child) != m_vecChildren.end())
        return false;
    m_vecChildren.push_back(child);
    m_nEnd += child->m_nEnd - std::min(child->m_nEnd, child->m_nStart);
    m_nCurrent += child->m_nCurrent - std::min(child->m_nCurrent, child->m_nStart);
    const uint64_t current = m_nCurrent;
    SetRange(m_nStart, m_nEnd);
    SetDone(current);
    child->m_pParent = this;
    return true;
}

bool IOperationProgress::RemoveChild(IOperationProgress* child)
{
    const auto it = std::find(m_vecChildren.begin(), m_vecChildren.end(), child);
    if (it == m_vecChildren.end())
        return false;
    const uint64_t span = child->m_nEnd - std::min(child->m_nEnd, child->m_nStart);
    const uint64_t contribution = child->m_nCurrent - std::min(child->m_nCurrent, child->m_nStart);
    m_nEnd = m_nEnd > span ? m_nEnd - span : 0;
    m_nCurrent = m_nCurrent > contribution ? m_nCurrent - contribution : 0;
    const uint64_t current = m_nCurrent;
    SetRange(m_nStart, m_nEnd);
    SetDone(current);
    m_vecChildren.erase(it);
    child->m_pParent = nullptr;
    return true;
}
