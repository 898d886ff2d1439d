// The line segments the picture view draws with one poly-polyline call:
// each added point becomes a segment from the point to itself, and every
// segment has a point count of 2, the form the call takes.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <vector>

class LineSegmentArray
{
public:
    struct Segment
    {
        POINT from;
        POINT to;
    };

    void AddPoint(const POINT& point);

    int32_t GetCount() const { return int32_t(m_segments.size()); }
    int32_t GetCapacity() const { return int32_t(m_segments.capacity()); }
    // The segments, GetCount() of them.
    const Segment* GetSegments() const { return m_segments.data(); }
    // One count per segment, each 2.
    const int32_t* GetPointCounts() const { return m_pointCounts.data(); }

private:
    std::vector<Segment> m_segments;
    std::vector<int32_t> m_pointCounts;
};
