#include "viewers/LineSegmentArray.h"

void LineSegmentArray::AddPoint(const POINT& point)
{
    // The arrays grow geometrically: growing by a fixed step would copy
    // every segment again on each step, quadratic over a long stroke.
    m_segments.push_back({point, point});
    m_pointCounts.push_back(2);
}
