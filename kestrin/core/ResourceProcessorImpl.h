// ResourceProcessorImpl: the base of the engine's processors. It supplies
// the usual behaviour of a processor: each text block is mapped in place
// from the resource's charset into symbols (a mapper chosen per resource
// from the charset name the filter sets) and handed to the processor's
// counter object; the per-resource calls of the walk drive that counter;
// binding a resource tree reserves the processor's block of words in every
// record (processors with the same name share a block).
//
// A derived processor may set a target pair (an output and an input mapper)
// to map every charset into one alphabet of its own, as the search without
// an index does for its query.
//
// RPDefault ("Default") counts one file's text into a given counter, which
// it may borrow.
#pragma once

#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/counting/ResourceIdxInfoI.h"
#include "kestrin/counting/SymbolsMapperFactory.h"

class ResourceProcessorImpl : public IResourceProcessor
{
public:
    ResourceProcessorImpl();
    ~ResourceProcessorImpl() override;

    // Takes ownership of the counter object. A second one is reported and
    // takes the place of the first.
    void SetResourceIdxInfo(ResourceIdxInfoI* counter);
    ResourceIdxInfoI* GetResourceIdxInfo() const { return m_pResourceIdxInfoI; }

    void Clear() override;
    void SetMapperContext(const uint32_t& context) override;
    bool ModifiesData() override { return true; }
    bool NeedsContent() override { return true; }
    void BeginResource() override;
    // The low word is the size, a non-zero high word forces hash counting.
    void SetResourceSize(uint64_t size) override;
    bool ProcessData(BYTE* bytes, uint32_t length) override;
    bool ProcessName(BYTE* bytes, uint32_t length) override;
    bool IsReady() override { return true; }
    void SetDataStream(DataStreamI* stream) override;
    void EndResource() override;
    void DetachDataStream() override;
    void BeginWalk(uint32_t sizeHint) override;
    void SetIndex2File(Index2FileBase* tree) override;
    Index2FileBase* GetIndex2File() override { return m_pIndex2File; }
    int32_t GetBlockStart() override { return m_nBlockStart; }
    bool WritesIndex() override { return false; }

    // Maps every charset through input's reverse table into output's
    // alphabet; both null to map by charset alone. The mappers are borrowed.
    void SetTargetMappers(SymbolsMapperI* output, SymbolsMapperI* input);
    // Binary data (a NUL byte in a block, as search tools tell binary
    // files) is counted only in part: from that block on, at most `codes`
    // codes of the resource (ResourceIdxInfoI::CapCodes). 0: all is counted.
    void SetBinaryCap(uint32_t codes) { m_nBinaryCap = codes; }
    // Whether the current resource's data was found binary.
    bool IsBinaryResource() const { return m_bBinary; }
    SymbolsMapperFactory& GetMapperFactory() { return *m_pMapperFactory; }
    DynamicMapperManager& GetMapperManager() { return *m_pMapperManager; }

protected:
    // The mapper of the current charset, chosen once per resource.
    SymbolsMapperI* ChooseMapper();

    ResourceIdxInfoI* m_pResourceIdxInfoI = nullptr;
    Index2FileBase* m_pIndex2File = nullptr;
    SymbolsMapperI* m_pCurrentMapper = nullptr;
    SymbolsMapperI* m_pTargetOut = nullptr;
    SymbolsMapperI* m_pTargetIn = nullptr;
    int32_t m_nBlockStart = -1;
    uint32_t m_nBinaryCap = 0;
    bool m_bBinary = false;
    DynamicMapperManager* m_pMapperManager;
    SymbolsMapperFactory* m_pMapperFactory;
};

class RPDefault : public ResourceProcessorImpl
{
public:
    RPDefault() = default;
    // Counts into counter; borrowed means the caller keeps ownership.
    RPDefault(ResourceIdxInfoI* counter, bool borrowed);
    ~RPDefault() override;

    void Clear() override;
    bool ResourceDone(uint32_t, uint32_t, bool) override { return true; }
    void EndWalk() override {}
    void GetName(WString& name) override { name = u"Default"; }
    uint32_t GetBlockSize() override { return 0; }

private:
    bool m_bBorrowed = false;
};
