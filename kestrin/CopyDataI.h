// The copy hook of a walk: copies or moves the resources the walk reads.
//
// A job that copies puts a CopyDataI into the spider's parameters (name
// "CopyDataI"). The spider calls BeginFolder for every folder it records; each
// data stream calls CreateTargetFile when it opens, WriteData for every block
// it reads and CloseTargetFile when it closes. Only the operations the walk
// and the streams call are declared here; the copy processor supplies them.
#pragma once

#include "kestrin/ParamsHolder.h"

class CopyDataI : public ParamsI
{
public:
    void GetName(WString& name) const override { name = kParamNameCopyData; }

    virtual bool BeginFolder(const WString& sourceFolder) = 0;
    virtual bool CreateTargetFile(const WString& fullName, const WString& name,
                                  const WIN32_FIND_DATAW& findData) = 0;
    // size in: bytes given; out: bytes written.
    virtual bool WriteData(uint32_t& size, const BYTE* bytes) = 0;
    virtual bool CloseTargetFile() = 0;
};
