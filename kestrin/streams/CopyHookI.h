// The copy hook of a walk: what a walk tells the copy of the resources it
// reads. Each data stream calls CreateTargetFile when it opens,
// WriteData (or, for blocks of a volume's cache, WriteSectorsAsync) for
// every block it reads and CloseTargetFile when it closes; the spider calls
// BeginFolder for every folder it records, so that empty folders are copied
// too. CopyDataI implements it; the streams and the spider know only this
// much of it.
#pragma once

#include "base/Types.h"

class CopyHookI
{
public:
    virtual ~CopyHookI() = default;

    virtual bool BeginFolder(const WString& sourceFolder) = 0;
    // sourceFd: the source file as the stream opened it in its folder (never
    // through a link), open until its data were read; -1 for a source the
    // stream reads otherwise (a stream of a file, an archive's item, FTP).
    virtual bool CreateTargetFile(const WString& fullName, const WString& name,
                                  const WIN32_FIND_DATAW& findData, int sourceFd) = 0;
    // size in: bytes given; out: bytes written.
    virtual bool WriteData(uint32_t& size, const BYTE* bytes) = 0;
    // The same for a block of the volume reader's cache; answers what the
    // reader waits for before it reuses the block, or null when the write
    // is done.
    virtual void* WriteSectorsAsync(uint32_t& size, const BYTE* bytes) = 0;
    virtual bool CloseTargetFile() = 0;
    // A source file of the walk could not be opened (errno): no target is
    // made for it.
    virtual void SourceNotRead(const WString& fullName, int error)
    {
        (void)fullName;
        (void)error;
    }
    // An item a walk listed was gone when the walk came to it (removed or
    // renamed meanwhile): nothing of it is copied.
    virtual void SourceGone(const WString& path) { (void)path; }
    // Copies up to `length` bytes of an open source file, from `offset`, into
    // the current target inside the kernel, so that they never pass through
    // this process: the bytes taken (written, or dropped where WriteData
    // would drop them), or -1 when this target takes no such copy or the
    // kernel refused. The caller then reads the bytes and gives them to
    // WriteData, which reports any error the way a copy always does.
    virtual int64_t CopyFromFile(int sourceFd, uint64_t offset, uint64_t length)
    {
        (void)sourceFd;
        (void)offset;
        (void)length;
        return -1;
    }
};
