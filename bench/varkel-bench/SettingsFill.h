// The settings model of the settings benchmarks: about 10,000 entries in
// the file (5,000 viewer positions, 3,000 search history lines and 50 named
// filters of 21 lines each) on top of the defaults.
#pragma once

#include "app/core/ProgramOptions.h"
#include "platform/Utf8.h"

#include <string>

inline void FillBenchSettings(CProgramOptions& options)
{
    for (int i = 0; i < 5000; ++i)
    {
        ViewPosition position;
        position.caretOffset = i * 100;
        position.firstVisibleOffset = i * 90;
        position.stamp = i;
        options.m_mapViewerPositions[Utf8ToWide("/home/user/documents/folder" +
                                                std::to_string(i % 97) + "/file" +
                                                std::to_string(i) + ".txt")] = position;
    }
    for (int i = 0; i < 3000; ++i)
        options.m_mapSearchHistory[Utf8ToWide("search text number " + std::to_string(i))];
    options.m_vecFilters.resize(50);
    for (int i = 0; i < 50; ++i)
    {
        options.m_vecFilters[size_t(i)].m_strName = Utf8ToWide("Filter " + std::to_string(i));
        options.m_vecFilters[size_t(i)].m_strMask = u"*.doc;*.txt;*.pdf";
    }
}
