// One window to reopen at the next start: the two-panel windows with their
// folders, column sets, panes, view modes, splitter and tabs, and the text
// viewer windows with the file and the place it was shown at.
//
// The seven per-panel vectors have one entry per panel (at least one); the
// three tab vectors one per tab.
#pragma once

#include "jobs/model/ColumnInfo.h"
#include "platform/WinTypes.h"
#include "viewers/ViewPosition.h"

#include <cstdint>
#include <vector>

struct DocumentToLoad
{
    DocumentToLoad() : m_vecInitialLeftSplit(1, 100.0) {}

    std::vector<WString> m_vecFolders;
    std::vector<ColumnMap> m_vecMapColumns;
    std::vector<ColumnPositionMap> m_vecMapColId2StrId;
    std::vector<int32_t> m_vecInfoWndHeight;
    std::vector<std::vector<bool>> m_vecInfoWndVisibility;
    std::vector<WString> m_vecViewMode;
    std::vector<uint32_t> m_vecThumbSize;
    // Only the first value is kept in the settings.
    std::vector<double> m_vecInitialLeftSplit;
    bool m_bSelected = false;
    // Tabs from this index on belong to the right panel.
    uint32_t m_nTabsNextPart = 0;
    std::vector<bool> m_vecTabPermanentName;
    std::vector<WString> m_vecTabName;
    std::vector<WString> m_vecTabPath;
    // Only the caret offset is kept, for a text viewer window.
    ViewPosition m_viewPosition;
};
