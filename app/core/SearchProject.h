// The search project: where searches look. One list of index files
// (searched through the index), one of folders (walked directly) and one of
// classificator files (loaded into the project's classifier, whose class
// table follows that list). There is one current project per process,
// reached through GetSearchProject; the find dialog, the job starters and the
// project menu share it.
//
// A project file (".prj") is line-oriented text:
//   # Indexes:          then one index file path per line
//   # Folders:          then one folder path per line
//   # Classificators:   then one classificator file path per line
// Lines end with CR LF. Files are one byte per character, as they always
// were; a project holding a path with a character above U+00FF is written
// as UTF-8 behind the mark EF BB BF instead, and the reader takes that mark
// as UTF-8.
#pragma once

#include "base/Types.h"

#include <memory>
#include <mutex>
#include <vector>

class Classifier;
class IErrorPrompt;

class SearchProject
{
public:
    SearchProject();
    virtual ~SearchProject();
    SearchProject(const SearchProject&) = delete;
    SearchProject& operator=(const SearchProject&) = delete;

    // Not locked.
    void SetPath(const WString& path);
    // The project file path; an empty one is first taken from the settings.
    WString GetPath();

    // Empties the lists, takes the path, reads the file (listed paths that
    // no longer exist are dropped) and rebuilds the class table.
    void LoadFromFile(const WString& path);
    // Empties the lists and the class table; the path stays.
    void Clear();
    // The project becomes the one path: an index file when it ends in
    // ".idx" (any case), else a folder. Always true.
    bool SetSingleSource(const WString& path);
    // False when an equal entry (compared case-sensitively) is there.
    bool AddIndexFile(const WString& path);
    bool AddFolder(const WString& path);
    // Also extends the class table by the file.
    bool AddClassificatorFile(const WString& path);

    // Replace a list; true when it changed (ProjectListsEqual). Not locked;
    // SetClassificatorFiles leaves the class table to the caller.
    bool SetIndexFiles(const std::vector<WString>& list);
    bool SetFolders(const std::vector<WString>& list);
    bool SetClassificatorFiles(const std::vector<WString>& list);

    // The single folder or the single index file when the project is just
    // that, else the project path.
    WString GetDisplayName();
    // "a.idx;/x;": every index file, then every folder, each with ';'.
    WString GetSourcesString();

    // Copies of the lists, taken under the lock.
    std::vector<WString> GetIndexFiles();
    std::vector<WString> GetFolders();
    std::vector<WString> GetClassificatorFiles();

    Classifier& GetClassifier() { return *m_pClassifier; }
    // The lock of the locked operations, for a caller that writes the
    // project's own lists ("Save").
    std::recursive_mutex& GetLock() { return m_cs; }

    // Direct readers of the lists; UI thread only.
    std::vector<WString> m_vecIndexFiles;
    std::vector<WString> m_vecFolders;
    std::vector<WString> m_vecClassificatorFiles;

private:
    WString GetPathLocked();
    void RebuildClassTable();

    std::recursive_mutex m_cs;
    WString m_strPath;
    std::unique_ptr<Classifier> m_pClassifier;
};

// The process-wide project, built on first use.
SearchProject& GetSearchProject();

// Where GetPath finds the settings' project path when its own is empty;
// null (the default) reads PROJECT of the process-wide settings.
using ProjectPathSource = WString (*)();
void SetProjectPathSource(ProjectPathSource source);

// Writes a project file. An existing file is replaced only after the
// prompt answers OK to "<path> exist. Replace?"; the new text goes to a
// temporary file renamed over the target, so a failed write keeps the old
// one. An address in the lists is written without its password. False
// when nothing was written (declined or failed, no message).
bool WriteProjectFile(const WString& path, const std::vector<WString>& indexFiles,
                      const std::vector<WString>& folders,
                      const std::vector<WString>& classificatorFiles,
                      IErrorPrompt* prompt = nullptr);

// Reads a project file into the three lists. A file that does not open
// leaves them as they were (false). With checkExistence, a path that names
// nothing and is no network path is dropped with one log line.
bool ReadProjectFile(const WString& path, std::vector<WString>& indexFiles,
                     std::vector<WString>& folders, std::vector<WString>& classificatorFiles,
                     bool checkExistence);

// Same length and every entry of the first found in the second (case-
// sensitive collation); the order does not matter.
bool ProjectListsEqual(const std::vector<WString>& current, const std::vector<WString>& given);
