/*
 * Answers questions about job commands and options from the arguments alone, with no state kept
 * between calls; only CopyCommonExtFilter writes to its caller's data.
 */
#include "mainframe/config/JobCommandRules.h"

#include <algorithm>

bool IsJobCommandEnabled(JobCommandRule rule, bool running, bool paused)
{
    switch (rule)
    {
    case JobCommandRule::Idle:
        return !running;
    case JobCommandRule::Start:
        return !running || paused;
    case JobCommandRule::Pause:
        return running && !paused;
    case JobCommandRule::Stop:
        return running;
    case JobCommandRule::Enabled:
        return true;
    }
    return true;
}

int PriorityLevelFromSlider(int position, int rangeMax)
{
    if (rangeMax <= 0)
        return 0;
    // With a range of 100, position 50 gives 250 / 100 = 2 and 99 gives 4. The wide type keeps the
    // product from overflowing.
    const long long level = (long long)std::clamp(position, 0, rangeMax) * kHighestPriorityLevel;
    return int(level / rangeMax);
}

int SliderPositionFromPriorityLevel(int level, int rangeMax)
{
    if (rangeMax <= 0)
        return 0;
    // Level 3 of 100 gives 60, which maps back to 3; with a range of 8 it gives 4, which maps back
    // to 2.
    const long long position = (long long)rangeMax * std::clamp(level, 0, kHighestPriorityLevel);
    return int(position / kHighestPriorityLevel);
}

bool IsInterfaceLanguageChanged(const WString& current, const WString& chosen)
{
    return current != chosen;
}

void CopyCommonExtFilter(bool useCommon, const ExtFilterMap& search, ExtFilterMap& index,
                         ExtFilterMap& classificator)
{
    if (!useCommon)
        return;
    index = search;
    classificator = search;
}
