// The worker of the search-family jobs: index build, classification,
// search, duplicate search, folder display and folder-size count, and the
// synchronous count job that the file operations run before they start.
//
// One call runs one job from its record to a result left in the record
// (ThreadInfo::SetJobResult), always ending with ThreadInfo::NotifyFinished.
// Each job works on private copies of the filters, enumerator and spider
// registries, so concurrent jobs and later changes of the process-wide ones
// do not interfere.
//
//   CThreadsManager::GetInstance().SetWorkerMain(threadSearcher, SearcherMain);
//   uint64_t count = 0;
//   const uint64_t size = RunCountJob(paths, filter, count, &job->m_stopper, false, true);
#pragma once

#include "base/Types.h"
#include "kestrin/walk/CFileFilterInfo.h"

#include <map>
#include <vector>

class EnumProcessStoper;
class ThreadInfo;

void SearcherMain(ThreadInfo* info);

// Walks the paths in the calling thread, counting what passes the filter:
// count gets the number of items, the total size is returned. A stop
// request of the caller's job ends the count too.
uint64_t RunCountJob(const std::vector<WString>& paths, const CFileFilterInfo& filter,
                     uint64_t& count, EnumProcessStoper* linkTo, bool noArchives, bool withStreams);

// Local folders by the mount point they lie on, in ascending key order.
using FoldersByRoot = std::map<WString, std::vector<WString>>;

// Sorts the start paths of a search by kind. "Computer" stands for the
// mounted NTFS file systems (ntfsDrives, or the current mount table when
// null). A path ending in ':' asks for the streams of what it names; a
// path naming a stream ("file:stream") goes to streams, a ".idx" file to
// indexes, "smb://" and the names of the network to network, "ftp:" and
// "http:" addresses to their lists, a path inside an archive to files.
// Anything else is reported and dropped. The lists are appended to.
void ExpandSearchStartPaths(std::vector<WString>& paths, std::vector<WString>& files,
                            std::vector<WString>& streams, std::vector<WString>& indexes,
                            std::vector<WString>& network, std::vector<WString>& ftp,
                            std::vector<WString>& http, FoldersByRoot& folders,
                            const std::vector<WString>* ntfsDrives = nullptr);

// The folder an index or class file is saved in: a value beginning "./"
// (or ".\") lies under the user's data folder (GetJobDataFolder); with
// bareNames, so does a value without any separator; anything else stays as
// given.
WString ResolveJobSaveFolder(const WString& value, bool bareNames);
// "$XDG_DATA_HOME/Varkel" ("~/.local/share/Varkel"); the settings folder
// when no home folder is known.
WString GetJobDataFolder();
