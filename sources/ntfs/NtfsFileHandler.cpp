/*
 * Builds the run lists of a file's extents. AddVCNBlock makes blocks through the virtual
 * NewVCNBlock, so a derived handler stores its own block type; a block must be given arrays and a
 * capacity by Reserve before AddRun fills it.
 */
#include "sources/ntfs/NtfsFileHandler.h"

#include "base/LogManager.h"

#include <new>

bool NtfsVCNBlock::Reserve(uint32_t n)
{
    m_nSize = n;
    m_nAddPointer = 0;
    return true;
}

void NtfsVCNBlock::AddRun(uint64_t lcn, uint64_t length)
{
    if (!VARKEL_CHECK(m_nAddPointer < m_nSize) || !m_pLength || !m_pOffset)
        return;
    m_pOffset[m_nAddPointer] = lcn;
    m_pLength[m_nAddPointer] = length;
    ++m_nAddPointer;
}

bool MFTNtfsVCNBlock::Reserve(uint32_t n)
{
    m_pLength.reset(new (std::nothrow) uint64_t[n ? n : 1]);
    m_pOffset.reset(new (std::nothrow) uint64_t[n ? n : 1]);
    if (!m_pLength || !m_pOffset)
    {
        m_pLength.reset();
        m_pOffset.reset();
        // A capacity of 0 makes a later AddRun report and drop its run.
        NtfsVCNBlock::Reserve(0);
        return false;
    }
    return NtfsVCNBlock::Reserve(n);
}

std::unique_ptr<NtfsVCNBlock> NtfsFileHandler::NewVCNBlock()
{
    return std::make_unique<NtfsVCNBlock>();
}

NtfsVCNBlock* NtfsFileHandler::AddVCNBlock()
{
    m_pBlocks.push_back(NewVCNBlock());
    return m_pBlocks.back().get();
}
