// RPSizeCollector ("SizeCollector"): counts what a job walked — files,
// alternate-stream items and folders — and totals the files' sizes, for the
// job's "Collected Size" report. It stores nothing in the records, and a
// resource met a second time in the walk is not counted again. The totals
// grow over the whole job.
#pragma once

#include "kestrin/ResourceProcessorImpl.h"

class RPSizeCollector : public ResourceProcessorImpl
{
public:
    void Clear() override {}
    bool ModifiesData() override { return false; }
    bool NeedsContent() override { return false; }
    void BeginResource() override {}
    void SetResourceSize(uint64_t) override {}
    bool ProcessData(BYTE*, uint32_t) override { return true; }
    bool ProcessName(BYTE*, uint32_t) override { return true; }
    void SetDataStream(DataStreamI* stream) override { m_pStream = stream; }
    void EndResource() override {}
    void DetachDataStream() override { m_pStream = nullptr; }
    void BeginWalk(uint32_t) override {}
    // True only for a file whose size was added.
    bool ResourceDone(uint32_t first, uint32_t last, bool recordedBefore) override;
    void EndWalk() override {}
    void GetName(WString& name) override { name = u"SizeCollector"; }
    uint32_t GetBlockSize() override { return 0; }

    uint64_t GetFiles() const { return m_nFiles; }
    uint64_t GetStreams() const { return m_nStreams; }
    uint64_t GetFolders() const { return m_nFolders; }
    uint64_t GetTotalBytes() const { return m_nTotalBytes; }

private:
    uint64_t m_nFiles = 0;
    uint64_t m_nStreams = 0;
    uint64_t m_nFolders = 0;
    uint64_t m_nTotalBytes = 0;
    DataStreamI* m_pStream = nullptr;
};
