// A processor that needs no content and takes every call without doing
// anything: processors that look at only a few of the calls (a driver's
// counters, a helper that passes some of them on) override those.
#pragma once

#include "kestrin/core/IResourceProcessor.h"

class QuietProcessor : public IResourceProcessor
{
public:
    void Clear() override {}
    bool ModifiesData() override { return false; }
    bool NeedsContent() override { return false; }
    void BeginResource() override {}
    void SetResourceSize(uint64_t) override {}
    bool ProcessData(BYTE*, uint32_t) override { return true; }
    bool ProcessName(BYTE*, uint32_t) override { return true; }
    bool IsReady() override { return true; }
    void SetDataStream(DataStreamI*) override {}
    void EndResource() override {}
    void DetachDataStream() override {}
    void BeginWalk(uint32_t) override {}
    bool ResourceDone(uint32_t, uint32_t, bool) override { return true; }
    void EndWalk() override {}
    void SetIndex2File(Index2FileBase*) override {}
    Index2FileBase* GetIndex2File() override { return nullptr; }
    void GetName(WString& name) override { name = u"Quiet"; }
    uint32_t GetBlockSize() override { return 0; }
    int32_t GetBlockStart() override { return -1; }
    bool WritesIndex() override { return false; }
};
