// RPSizeCollector ("SizeCollector"): counts what a job walked — files,
// alternate-stream items and folders — and totals the files' sizes, for the
// job's "Collected Size" report. It stores nothing in the records, and a
// resource met a second time in the walk is not counted again. The totals
// grow over the whole job.
#pragma once

#include "kestrin/facts/RPTimeSize.h"

class RPSizeCollector : public RPFindDataBase
{
public:
    // True only for a file whose size was added.
    bool ResourceDone(uint32_t first, uint32_t last, bool recordedBefore) override;
    void GetName(WString& name) override { name = u"SizeCollector"; }
    uint32_t GetBlockSize() override { return 0; }

    uint64_t GetFiles() const { return m_nFiles; }
    uint64_t GetStreams() const { return m_nStreams; }
    uint64_t GetFolders() const { return m_nFolders; }
    uint64_t GetTotalBytes() const { return m_nTotalBytes; }

protected:
    void FillWords(const WIN32_FIND_DATAW&, uint32_t*) override {}

private:
    uint64_t m_nFiles = 0;
    uint64_t m_nStreams = 0;
    uint64_t m_nFolders = 0;
    uint64_t m_nTotalBytes = 0;
};
