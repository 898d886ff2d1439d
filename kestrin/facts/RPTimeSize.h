// The find-data processors: RPTimeSize ("TimeSize", nine words: last access,
// creation and last write times, size, attribute word) and RPSize ("Size",
// three words: size, attribute word) record what the walk already knows of
// each resource, without reading content.
//
// The attribute word is the find data's attributes, with the NTFS name
// record's folder flag 0x10000000 turned into 0x10, and bit 31 set on every
// folder: it says "size not summed yet" until SumFolderSizes, run after the
// walk of a start path, adds each non-empty file's size to all its
// ancestors and clears the bit on them.
//
// A resource without find data gets zero words, unless it was recorded
// before (a file listed as a container, whose content then failed to open):
// it keeps what it was recorded with.
#pragma once

#include "kestrin/core/ResourceProcessorImpl.h"
#include "kestrin/tree/RecordBlocks.h"

#include <deque>
#include <memory>
#include <mutex>

class Index2FileBase;

// The find data's attributes as stored in the attribute word.
uint32_t MakeAttributeWord(DWORD attributes);

// What the find-data processors share: they read no content and see each
// resource through its stream's find data. RPTimeSize and RPSize differ
// only in the block's name and layout; RPSizeCollector only counts.
class RPFindDataBase : public ResourceProcessorImpl
{
public:
    void Clear() override {}
    bool ModifiesData() override { return false; }
    bool NeedsContent() override { return false; }
    // The words come from the find data the listing already gave.
    bool NeedsContentOfKept() override { return false; }
    void BeginResource() override {}
    void SetResourceSize(uint64_t) override {}
    bool ProcessData(BYTE*, uint32_t) override { return true; }
    bool ProcessName(BYTE*, uint32_t) override { return true; }
    void SetDataStream(DataStreamI* stream) override;
    void EndResource() override {}
    void DetachDataStream() override;
    void BeginWalk(uint32_t) override {}
    bool ResourceDone(uint32_t first, uint32_t last, bool recordedBefore) override;
    void EndWalk() override {}
    // A worker stores what it saw of each resource until its ResourceDone,
    // which may come after the stream is gone (the processors that store
    // words give workers; the collector does not).
    std::unique_ptr<IResourceProcessor> CreateWorker() override;
    void ForgetResource() override;

protected:
    // The block's words for the find data, in block order.
    virtual void FillWords(const WIN32_FIND_DATAW& data, uint32_t* words) = 0;
    // A new processor of the same kind, for a worker; null when workers are
    // not given.
    virtual std::unique_ptr<RPFindDataBase> MakeSame() const { return nullptr; }
    // Adds every non-empty file's size to its ancestors; sizeWord and
    // attrWord locate the size (low, then high) and the attribute word in
    // the block.
    static void SumFolderSizes(Index2FileBase* tree, const WString& block, uint32_t sizeWord,
                               uint32_t attrWord, const WChar* source);

    DataStreamI* m_pStream = nullptr;

private:
    // A worker's resources waiting for their ResourceDone, oldest first.
    struct Seen
    {
        bool known = false;
        WIN32_FIND_DATAW data;
    };
    bool m_bWorker = false;
    std::deque<Seen> m_seen;
    // The reading thread adds to m_seen while the walking thread takes
    // from its front.
    std::mutex m_seenLock;
};

class RPTimeSize : public RPFindDataBase
{
public:
    void GetName(WString& name) override { name = kBlockTimeSize; }
    uint32_t GetBlockSize() override { return TimeSizeWord::Count; }
    RecordNeed GetRecordNeed() override { return RecordNeed::Described; }
    static void SumFolderSizes(Index2FileBase* tree);

protected:
    void FillWords(const WIN32_FIND_DATAW& data, uint32_t* words) override;
    std::unique_ptr<RPFindDataBase> MakeSame() const override
    {
        return std::make_unique<RPTimeSize>();
    }
};

class RPSize : public RPFindDataBase
{
public:
    void GetName(WString& name) override { name = kBlockSize; }
    uint32_t GetBlockSize() override { return SizeWord::Count; }
    RecordNeed GetRecordNeed() override { return RecordNeed::Described; }
    static void SumFolderSizes(Index2FileBase* tree);

protected:
    void FillWords(const WIN32_FIND_DATAW& data, uint32_t* words) override;
    std::unique_ptr<RPFindDataBase> MakeSame() const override
    {
        return std::make_unique<RPSize>();
    }
};
