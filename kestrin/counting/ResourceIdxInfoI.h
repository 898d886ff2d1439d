// Counter objects: turn the mapped text of one resource (or one query) into
// the symbol statistics of one index kind, through the counter each owns.
//
//   kind 1  ResourceIdxInfo_1  single symbols          SymbolsCounter<uchar>
//   kind 2  ResourceIdxInfo_2  pairs of symbols        SymbolsCounter<ushort>
//   kind 3  ResourceIdxInfo_3  triples of symbols      SymbolsCounter<uint>
//   kind 4  ResourceIdxInfo_N  packed 4-grams          SymbolsCounterN
//   kind 5  ResourceIdxInfo_W  words as term ids       WordsCounter
//
// The input is a symbol mapper's output: non-zero bytes are symbols, 0
// separates runs. A resource goes: CheckEmpty, SetResourceSize, ProcessData
// per block, Collect, the owner reads GetCounter, Clear. Init runs once
// before the first resource.
//
// Kind 4 cuts its text by the segment mode (the nFullCollect of index files):
// 0 at every separator, 1 only at pairs of separators, 2 not at all; it
// polls the job's stop request after each run.
#pragma once

#include "kestrin/counting/NgramCodes.h"
#include "kestrin/counting/SCounterI.h"
#include "kestrin/counting/SymbolsCounter.h"
#include "kestrin/counting/SymbolsCounterN.h"

#include <cstdint>

class IStopEnum;
class TermDictionary;

class ResourceIdxInfoI
{
public:
    virtual ~ResourceIdxInfoI() = default;

    virtual void Init(uint32_t sizeHint) = 0;
    virtual void Clear() = 0;
    virtual void Collect() = 0;
    virtual bool Save(ByteOutStream& out) = 0;
    virtual bool Load(ByteInStream& in) = 0;
    // One mapped block; false ends the resource's counting.
    virtual bool ProcessData(const unsigned char* symbols, uint32_t length) = 0;
    // One run of symbols (or a file name's mapped bytes).
    virtual bool ProcessSegment(const unsigned char* symbols, uint32_t length) = 0;
    virtual SCounterI* GetCounter() = 0;
    virtual void SetResourceSize(uint32_t size, bool force) {}
    // Reports a counter that still holds codes of an earlier resource.
    virtual void CheckEmpty() {}
    // The dictionary a word counter looks words up in (kind 5 only; null
    // for the process-wide one that counting adds to).
    virtual void SetTermDictionary(const TermDictionary* dict) {}
    // The resource's data is binary: of what ProcessData is given from now
    // on until Clear, at most `most` codes are counted. Kinds whose codes
    // are few whatever the text (1 to 3) count everything.
    virtual void CapCodes(uint32_t most) { (void)most; }
    // Whether the cap is reached: further data would count nothing.
    virtual bool CapReached() const { return false; }

    void SetStopRequest(IStopEnum* stop) { m_pStop = stop; }
    void SetSegmentMode(uint32_t mode) { m_nSegmentMode = mode; }
    uint32_t GetSegmentMode() const { return m_nSegmentMode; }

protected:
    IStopEnum* m_pStop = nullptr;
    uint32_t m_nSegmentMode = 0;
};

// Kinds 1, 2, 3 and 5: a counter behind a pointer, text cut at every 0.
class ResourceIdxInfoBase : public ResourceIdxInfoI
{
public:
    explicit ResourceIdxInfoBase(SCounterI* counter) : m_pCounter(counter) {}

    void Clear() override { m_pCounter->Clear(); }
    void Collect() override { m_pCounter->Collect(); }
    bool Save(ByteOutStream& out) override { return m_pCounter->Save(out); }
    bool Load(ByteInStream& in) override { return m_pCounter->Load(in); }
    bool ProcessData(const unsigned char* symbols, uint32_t length) override
    {
        return ProcessText(symbols, length);
    }
    SCounterI* GetCounter() override { return m_pCounter; }
    // Gives each run between separators to ProcessSegment.
    virtual bool ProcessText(const unsigned char* symbols, uint32_t length);

protected:
    SCounterI* m_pCounter;
};

class ResourceIdxInfo_1 : public ResourceIdxInfoBase
{
public:
    ResourceIdxInfo_1() : ResourceIdxInfoBase(&m_theCounter) {}
    void Init(uint32_t) override { m_theCounter.Reset(200, true); }
    bool ProcessSegment(const unsigned char* s, uint32_t length) override;

private:
    SymbolsCounter<unsigned char> m_theCounter;
};

class ResourceIdxInfo_2 : public ResourceIdxInfoBase
{
public:
    ResourceIdxInfo_2() : ResourceIdxInfoBase(&m_theCounter) {}
    void Init(uint32_t) override { m_theCounter.Reset(8000, false); }
    bool ProcessSegment(const unsigned char* s, uint32_t length) override;

private:
    SymbolsCounter<unsigned short> m_theCounter;
};

class ResourceIdxInfo_3 : public ResourceIdxInfoBase
{
public:
    ResourceIdxInfo_3() : ResourceIdxInfoBase(&m_theCounter) {}
    void Init(uint32_t) override { m_theCounter.Reset(65000, false); }
    bool ProcessSegment(const unsigned char* s, uint32_t length) override;

private:
    SymbolsCounter<unsigned int> m_theCounter;
};

class ResourceIdxInfo_W : public ResourceIdxInfoBase
{
public:
    ResourceIdxInfo_W() : ResourceIdxInfoBase(&m_theCounter) {}
    void Init(uint32_t) override { m_theCounter.Reset(8000, false); }
    // Each run is one word.
    bool ProcessText(const unsigned char* symbols, uint32_t length) override;
    bool ProcessSegment(const unsigned char*, uint32_t) override { return false; }
    void SetTermDictionary(const TermDictionary* dict) override
    {
        m_theCounter.SetDictionary(dict);
    }

private:
    WordsCounter m_theCounter;
};

class ResourceIdxInfo_N : public ResourceIdxInfoI
{
public:
    // Every 4-gram code is below this.
    static constexpr uint32_t g_nToZeroUp = 0x10000000;

    void Init(uint32_t sizeHint) override { m_theCounter.Reset(sizeHint, true); }
    void Clear() override
    {
        m_theCounter.Clear();
        m_nCodesLeft = kUncapped;
    }
    void Collect() override { m_theCounter.Collect(); }
    // The 4-gram counts are the index build's and are never kept on their
    // own: a class file of this kind holds its kind byte alone.
    bool Save(ByteOutStream&) override { return true; }
    bool Load(ByteInStream&) override { return true; }
    bool ProcessData(const unsigned char* symbols, uint32_t length) override;
    bool ProcessSegment(const unsigned char* s, uint32_t length) override;
    SCounterI* GetCounter() override { return &m_theCounter; }
    // Array mode when the resource fits the table, else (or when forced)
    // hash mode.
    void SetResourceSize(uint32_t size, bool force) override;
    void CheckEmpty() override;
    void CapCodes(uint32_t most) override { m_nCodesLeft = most; }
    bool CapReached() const override { return m_nCodesLeft == 0; }

private:
    static constexpr uint32_t kUncapped = 0xFFFFFFFFu;

    bool StopRequested() const;
    // The runs of a block by the segment mode, each counted whole or (with a
    // cap) as much of it as the cap leaves.
    template <bool Capped> bool ProcessRuns(const unsigned char* s, uint32_t length);
    void CountRun(const unsigned char* s, uint32_t length);
    // The codes of one run, inlined by force into the loops over runs.
    [[gnu::always_inline]] void CountCodes(const unsigned char* s, uint32_t length)
    {
        ForEachRunCode<4>(s, length, [this](uint32_t code) { m_theCounter.AddCode(code); });
    }

    SymbolsCounterN m_theCounter;
    uint32_t m_nCodesLeft = kUncapped;
};

// A new counter object of the kind (1 to 5), owned by the caller; null for
// any other kind.
ResourceIdxInfoI* CreateResourceIdxInfo(uint8_t kind);
