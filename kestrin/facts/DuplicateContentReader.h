// DuplicateContentReader: reads content only where it can still tell
// duplicates apart.
//
// A job that keeps only groups of at least two equal files has no use for
// the checksum of a file that no other file matches in size, nor in its
// first bytes: such a file is never shown. That job walks without reading
// content (the "<none>" filter: the time and size processor records every
// size, the checksum processors mark every non-empty file "no digest"), and
// afterwards this class narrows the result rows down, by size and then by a
// CRC-32 of the first 4 KiB, and feeds the whole content of what is left to
// the checksum processors, record by record, as the walk would have. The
// groups kept are those of a walk that read every file.
//
// Files are read by as many threads as the caller gives processors (the
// first runs on the calling thread), each with its own stream and its own
// clone of the filter; every file is read whole by one of them, and each
// writes only its own records' words. Nothing else may change the trees or
// the rows meanwhile.
//
// Rows are read through the "TimeSize" block, so the walk must have had
// RPTimeSize. Folders, links and devices never have content; empty files
// already have their digest from the walk.
#pragma once

#include "base/Types.h"

#include <vector>

class FilterI;
class IResourceProcessor;
class IStopEnum;
class Index2FileBase;
class ResultStructure;

class DuplicateContentReader
{
public:
    static constexpr uint32_t kHeadSize = 4096;

    // The filter hands content to the processors (the job's Bytes filter with
    // transcoding off); stop may be null. threads: for SelectByHead.
    DuplicateContentReader(ResultStructure& result, FilterI* filter, IStopEnum* stop,
                           unsigned threads = 1);

    // The rows of non-empty files whose size another such row has.
    std::vector<uint32_t> SelectBySize();
    // Of the rows given, those whose size and first bytes another of them
    // has. A file that no longer opens drops out.
    std::vector<uint32_t> SelectByHead(const std::vector<uint32_t>& rows);
    // Gives each row's content to one of the processors (the checksum
    // processors only, one per thread; each is bound to the rows' trees in
    // turn) and records it. False when a stop ended the reading.
    bool ReadContent(const std::vector<uint32_t>& rows,
                     const std::vector<IResourceProcessor*>& processors);

private:
    struct Item
    {
        WString path;
        uint64_t size;
        uint32_t attributes;
        uint32_t record;
        Index2FileBase* tree;
    };

    bool HasContent(uint32_t row);
    bool StopRequested() const;
    // What the threads need of each row, read once under the result's lock.
    std::vector<Item> Describe(const std::vector<uint32_t>& rows);

    ResultStructure& m_result;
    FilterI* m_pFilter;
    IStopEnum* m_pStop;
    unsigned m_nThreads;
};
