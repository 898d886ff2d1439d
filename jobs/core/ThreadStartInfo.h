// What travels with a background job: its search and walk parameters
// (ISearchParams), the start information every job gets (IThreadStartInfo:
// the parameters and the two result counters), and publishers (IRPublisher),
// the start information of owners that show a job's result (results
// documents, the find dialog, the folder-size job).
//
// A publisher outlives its jobs and never meets their threads: the job
// record keeps a copy of the parameters that the worker reads and holds the
// result and counters the worker leaves; the registry hands them to the
// publisher on the user-interface thread (SetResult, then OnResultsReady)
// when it frees the job. A publisher destroyed while its job runs makes the
// registry stop that job without a question and forget the publisher.
#pragma once

#include "base/Types.h"
#include "base/UnreadTally.h"
#include "kestrin/walk/CFileFilterInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

class CThreadsManager;
class FoundFeed;
class ResultStructure;
class IRPublisher;

class ISearchParams
{
public:
    ISearchParams() = default;
    virtual ~ISearchParams() = default;
    ISearchParams(const ISearchParams&) = default;
    ISearchParams& operator=(const ISearchParams&) = default;

    WString m_strQuery;
    // -1 all levels; 1 the start folders only.
    int m_nDepth = 0;
    bool m_bMatchCase = false;
    bool m_bWholeWord = false;
    // 0 plain text, else 1 + the pattern kind chosen (regular expression,
    // wildcards, hex sequence).
    int m_nPatternKind = 0;
    // Similar-length tolerance in characters; 0 exact.
    int m_nSimilarDelta = 0;
    WString m_strCharset;
    bool m_bSearchInResults = false;
    // 0 none, 2 phrase search, 1 phrase positions kept.
    int m_nPhraseMode = 0;
    bool m_bAddFileNames = false;
    uint64_t m_nCacheSize = 0;
    // Threads that read the files' content (READ_THREADS: 0 every core).
    uint32_t m_nReadThreads = 0;

    // Processor switches.
    bool m_bCRC32 = false;
    bool m_bMD5 = false;
    bool m_bTimeSize = false;
    bool m_bSize = false;
    bool m_bSizeCollector = false;
    bool bUseIndex = false;
    bool bUseEnum = false;
    bool bUseClassifier = false;
    bool bUseCompositeResourceProcessorByDefault = false;

    // The job strings; only index and classifier jobs fill them.
    WString m_strIndexType;
    WString m_strIndexTempFileName;
    WString m_strTempFolder;
    WString m_strIndexResultFileName;
    WString m_strIndexSaveFolder;
    // "Small" or "Big".
    WString m_strClassSize;
    WString m_strClassResultFileName;
    WString m_strClassSaveFolder;

    // Start paths; an entry may hold a ';' list.
    std::vector<WString> m_vecPaths;
    CFileFilterInfo m_fileFilter;
    bool m_bRemapIds = false;
    bool m_bSortResults = false;
    bool m_bIterativeWalk = false;
    // With sorting and no query: 0 by kind and name, n > 0 MD5 groups of at
    // least n members.
    int m_nMinDuplicateGroup = 0;
    bool m_bShowTotalProgress = true;
    bool m_bIntoArchives = false;
    bool m_bNoArchives = false;
    bool m_bWithStreams = true;
    // Where a search puts its rows as it finds them, for a publisher that
    // shows them while the search runs (a new feed for each search); null:
    // the rows come with the result at the end only.
    std::shared_ptr<FoundFeed> m_pFoundFeed;
    // A search without text that lists files for the caller to read (Replace
    // in Files): the files it keeps by name are not read.
    bool m_bNamesOnly = false;
};

class IThreadStartInfo
{
public:
    IThreadStartInfo() = default;
    virtual ~IThreadStartInfo() = default;
    IThreadStartInfo(const IThreadStartInfo&) = delete;
    IThreadStartInfo& operator=(const IThreadStartInfo&) = delete;

    virtual IRPublisher* GetPublisher() { return nullptr; }

    ISearchParams m_params;
    // Counted items and bytes of the last run.
    uint64_t m_nItemCount = 0;
    uint64_t m_nTotalSize = 0;
    // The files and folders the last run could not read (and left out).
    UnreadCount m_unread;
};

class IRPublisher : public IThreadStartInfo
{
public:
    IRPublisher() = default;
    ~IRPublisher() override;

    IRPublisher* GetPublisher() override { return this; }
    // Takes the result; a different one held before is deleted.
    virtual void SetResult(ResultStructure* result);
    virtual ResultStructure* GetResult() { return m_pResult; }
    // The result handed over is ready (user-interface thread).
    virtual void OnResultsReady() = 0;
    // Called by the search starter before its job starts.
    virtual void ClearResult() = 0;

    // Gives up the held result without deleting it.
    ResultStructure* DetachResult();

    ResultStructure* m_pResult = nullptr;
    // A display-folder job walks all levels when set; after a search, and a
    // display-folder job that walked all levels, the job's success flag.
    bool m_bRecursive = false;
    // The publisher's own folders or result files (display-folder jobs).
    std::vector<WString> m_vecPaths;

private:
    friend class CThreadsManager;
    // The registry that runs a job of this publisher, told when it dies.
    CThreadsManager* m_pJobRegistry = nullptr;
};

// The content-copy job's start information; its search parameters stay at
// their defaults. The option words are read only by the content-copy worker.
class IContentCopy : public IThreadStartInfo
{
public:
    static constexpr int kOptionCount = 8;

    // The file a range is copied from.
    WString m_strFirstSource;
    // The file whose range is replaced.
    WString m_strSecondSource;
    // Empty: the result takes the second source's place.
    WString m_strTarget;
    // Words 2i and 2i+1: the low and the high half of copy offset, copy
    // count, replace offset and replace count.
    uint32_t m_nOptions[kOptionCount] = {};
};

// Start information of jobs that change what a results list shows (copy,
// delete, archive): the path whose views are refreshed after the job.
class IRefreshTarget
{
public:
    virtual WString GetRefreshTarget() const = 0;
    // A second path to refresh, or empty: the source of a move whose folder
    // no watcher follows (an FTP server's).
    virtual WString GetSourceRefreshTarget() const { return WString(); }

protected:
    ~IRefreshTarget() = default;
};
