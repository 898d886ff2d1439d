/*
 * Merges the dialog's boxes back into a project's lists and looks for an entry the line-based
 * project file cannot hold.
 */
#include "app/core/ProjectSettingsLists.h"

ProjectLists ReadBackProjectLists(const ProjectLists& handedIn,
                                  const std::array<bool, kProjectListCount>& shown,
                                  const ProjectLists& boxes)
{
    ProjectLists lists;
    for (size_t i = 0; i < lists.size(); ++i)
        lists[i] = shown[i] ? boxes[i] : handedIn[i];
    return lists;
}

const WString* FindUnstorableProjectEntry(const ProjectLists& lists)
{
    // The result points into the caller's lists, so it lasts only while they stay unchanged.
    for (const std::vector<WString>& list : lists)
        for (const WString& entry : list)
            if (entry.find_first_of(u"\r\n") != WString::npos)
                return &entry;
    return nullptr;
}
