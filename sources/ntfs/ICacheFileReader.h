// What the NTFS reader reads the raw volume through: a read-ahead cache that
// is given, in advance, the byte ranges ("blocks") that will be read in that
// order, reads them ahead into a ring of memory and hands their bytes out as
// they are asked for. Requests outside the plan are read directly.
//
// Use: Open (volume), optionally AllocBlocks + fill in units + Start (unit);
// then Read/ReadAndCopy in plan order, ReadDirect for anything else; Reset
// ends a plan. Counts are bytes; a count shorter than asked is a read error
// for the caller. One thread uses a reader.
#pragma once

#include "platform/WinFileConstants.h"
#include "platform/WinTypes.h"

#include <cstdint>

class CopyDataI;

class ICacheFileReader
{
public:
    virtual ~ICacheFileReader() = default;
    // Ends any plan and reads from this volume from now on (not owned).
    virtual void Open(HANDLE hFile) = 0;
    virtual void Reset() = 0;
    // Replaces the plan by `count` blocks whose offsets and lengths the caller
    // fills in units; false (and no plan) when the memory is refused.
    virtual bool AllocBlocks(uint32_t count, uint64_t*& pOffsets, uint64_t*& pLengths) = 0;
    // Converts the plan to bytes with the unit and starts reading ahead.
    virtual void Start(uint64_t unit) = 0;
    // One synchronous read; the bytes read.
    virtual uint32_t ReadDirect(BYTE* buffer, uint32_t length, uint64_t offset) = 0;
    // Bytes copied into the buffer, from the read-ahead when the plan has
    // them, else read directly.
    virtual uint32_t Read(BYTE* buffer, uint32_t length, uint64_t offset) = 0;
    // The same, every piece also written to the copy target.
    virtual uint32_t ReadAndCopy(BYTE* buffer, uint32_t length, uint64_t offset,
                                 CopyDataI* pCopyData) = 0;
    // Where the next read will be; a reader may prepare for it.
    virtual void HintOffset(uint64_t offset) = 0;
    virtual uint32_t GetCacheSize() const = 0;
    // The largest block a planner should make.
    virtual uint32_t GetMaxBlockSize() const = 0;
};
