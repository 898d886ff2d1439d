// The copy hook of a walk: what a walk tells the copy of the resources it
// reads. Each data stream calls CreateTargetFile when it opens,
// WriteData for every block it reads and CloseTargetFile when it closes;
// the spider calls BeginFolder for every folder it records, so that empty
// folders are copied too. CopyDataI implements it; the streams and the
// spider know only this much of it.
#pragma once

#include "base/Types.h"

class CopyHookI
{
public:
    virtual ~CopyHookI() = default;

    virtual bool BeginFolder(const WString& sourceFolder) = 0;
    virtual bool CreateTargetFile(const WString& fullName, const WString& name,
                                  const WIN32_FIND_DATAW& findData) = 0;
    // size in: bytes given; out: bytes written.
    virtual bool WriteData(uint32_t& size, const BYTE* bytes) = 0;
    virtual bool CloseTargetFile() = 0;
};
