// The three lists of a search project as the project settings dialog edits
// them: which are shown, and what it hands back.
#pragma once

#include "platform/WinTypes.h"

#include <array>
#include <vector>

enum ProjectListKind
{
    kProjectIndexFiles,
    kProjectFolders,
    kProjectClassificatorFiles,
    kProjectListCount
};

using ProjectLists = std::array<std::vector<WString>, kProjectListCount>;

// The lists handed back: a shown list as its box holds it, in display
// order; a list not shown exactly as it was handed in.
ProjectLists ReadBackProjectLists(const ProjectLists& handedIn,
                                  const std::array<bool, kProjectListCount>& shown,
                                  const ProjectLists& boxes);

// The first entry that cannot go into a project file: one with a line
// break would split its line and forge the entries after it. Null when
// every entry can.
const WString* FindUnstorableProjectEntry(const ProjectLists& lists);
