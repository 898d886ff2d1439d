// A tab of a file panel's navigation bar: the folder it opens and the title
// it shows; a tab with a permanent name keeps its title when its folder
// changes.
#pragma once

#include "base/Types.h"

struct FolderTab
{
    FolderTab() = default;
    FolderTab(const WString& title, const WString& path) : m_strTitle(title), m_strPath(path) {}

    int m_nPermanentName = 0;
    WString m_strTitle;
    WString m_strPath;
};
