// The run lists of a file's extents (VCN blocks) and their owner. The MFT
// reader keeps the $MFT's DATA extents here, each with the first and last
// record number it holds.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

// One extent of a non-resident attribute: a list of runs.
class NtfsVCNBlock
{
public:
    virtual ~NtfsVCNBlock() = default;
    // Room for n runs, none yet. The base keeps no arrays of its own.
    virtual bool Reserve(uint32_t n);
    // Appends a run (kHoleLcn for a hole); reports when the block is full.
    void AddRun(uint64_t lcn, uint64_t length);

    uint32_t m_nSize = 0;                  // room for runs
    uint32_t m_nAddPointer = 0;            // runs held
    std::unique_ptr<uint64_t[]> m_pLength; // cluster counts
    std::unique_ptr<uint64_t[]> m_pOffset; // LCNs
};

// An extent of the $MFT: its runs and the record numbers they hold.
class MFTNtfsVCNBlock : public NtfsVCNBlock
{
public:
    bool Reserve(uint32_t n) override;

    // Records held: last - first + 1, 0 for an extent that holds no whole
    // record (last is then first - 1).
    uint64_t RecordCount() const { return m_nLastRecord + 1 - m_nFirstRecord; }
    bool HoldsRecord(uint64_t n) const { return n - m_nFirstRecord < RecordCount(); }

    uint64_t m_nFirstRecord = 0;
    uint64_t m_nLastRecord = 0;
};

class NtfsFileHandler
{
public:
    NtfsFileHandler() = default;
    virtual ~NtfsFileHandler() = default;
    NtfsFileHandler(const NtfsFileHandler&) = delete;
    NtfsFileHandler& operator=(const NtfsFileHandler&) = delete;

    virtual void ResetPosition() {}
    virtual std::unique_ptr<NtfsVCNBlock> NewVCNBlock();
    // Appends a new block made by NewVCNBlock and answers it.
    NtfsVCNBlock* AddVCNBlock();
    void ClearVCNBlocks() { m_pBlocks.clear(); }
    uint32_t GetBlockCount() const { return uint32_t(m_pBlocks.size()); }

    std::vector<std::unique_ptr<NtfsVCNBlock>> m_pBlocks;
};
