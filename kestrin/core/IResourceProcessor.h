// Resource processors: what a walk feeds.
//
// A processor sees, per walk: BeginWalk; for each item with content
// DetachDataStream, BeginResource, SetResourceSize, SetDataStream, then
// SetCharset and ProcessData per block, possibly ProcessName, EndResource,
// ResourceDone; for each container item BeginResource, SetDataStream (its
// find data only), EndResource, ResourceDone, DetachDataStream; finally
// EndWalk. The walk's order is fixed by ResourceSpider and FilterI::Process.
//
// ResourceProcessorImpl supplies the usual defaults (charset mapping and the
// counter object); this base holds only the charset name and the mapper
// context that every processor carries.
#pragma once

#include "base/Types.h"

#include <memory>
#include <mutex>
#include <vector>

class DataStreamI;
class Index2FileBase;
struct LockedBuffer;

class IResourceProcessor
{
public:
    IResourceProcessor() = default;
    virtual ~IResourceProcessor() = default;
    IResourceProcessor(const IResourceProcessor&) = delete;
    IResourceProcessor& operator=(const IResourceProcessor&) = delete;

    virtual void Clear() = 0;
    // The charset of the blocks that follow.
    virtual void SetCharset(const WString& charset) { m_strCharset = charset; }
    virtual void SetMapperContext(const uint32_t& context) { m_nMapperContext = context; }
    // Whether the next ProcessData block is the resource's last: a processor
    // that would keep a copy of a block in case more follow can use it in
    // place. Holds for that one block; without it, more may follow.
    virtual void SetLastBlock(bool last) { m_bLastBlock = last; }
    // The next ProcessData block starts at the start of this buffer, which
    // only the stream reads into (its next block) and nobody reads from
    // until then: a processor that would keep a copy of the block may take
    // the buffer's memory instead, leaving memory of exactly the same size
    // in its place (the size is the stream's block size). Holds for that
    // one block; null (the default) when the block lies elsewhere.
    virtual void SetBlockBuffer(LockedBuffer* buffer) { m_pBlockBuffer = buffer; }
    // Whether ProcessData and ProcessName change the bytes in place.
    virtual bool ModifiesData() = 0;
    virtual bool NeedsContent() = 0;
    virtual void BeginResource() = 0;
    virtual void SetResourceSize(uint64_t size) = 0;
    // One block; false ends the resource.
    virtual bool ProcessData(BYTE* bytes, uint32_t length) = 0;
    // The file name in the thread's ANSI code page.
    virtual bool ProcessName(BYTE* bytes, uint32_t length) = 0;
    virtual bool IsReady() = 0;
    virtual void SetDataStream(DataStreamI* stream) = 0;
    virtual void EndResource() = 0;
    // The stream given by SetDataStream is going away.
    virtual void DetachDataStream() = 0;
    virtual void BeginWalk(uint32_t sizeHint) = 0;
    // A resource and its records [first, last] are complete; recordedBefore
    // is true when the record was already given once (container, then content).
    virtual bool ResourceDone(uint32_t first, uint32_t last, bool recordedBefore) = 0;
    virtual void EndWalk() = 0;
    // Binds the resource tree and reserves this processor's block of words.
    virtual void SetIndex2File(Index2FileBase* tree) = 0;
    virtual Index2FileBase* GetIndex2File() = 0;
    virtual void GetName(WString& name) = 0;
    // Words per resource record that the processor stores.
    virtual uint32_t GetBlockSize() = 0;
    // First word of its block, -1 when none.
    virtual int32_t GetBlockStart() = 0;
    virtual bool WritesIndex() = 0;
    // A processor whose per-resource work can be done apart from its shared
    // state answers a fresh worker: a walk that reads on several threads
    // gives a worker one resource's calls (DetachDataStream, BeginResource
    // to EndResource) on a reading thread, then its ResourceDone on the
    // walking thread in walk order, where the worker puts its result into
    // the shared state. A worker may be given several resources before
    // their ResourceDone calls, which come in the same order. Null (the default): every resource
    // goes through this processor on the walking thread.
    virtual std::unique_ptr<IResourceProcessor> CreateWorker() { return nullptr; }

    // Which records a processor needs. Every: each resource the walk meets
    // (the default). Kept: only those it keeps (KeepsResource) and their
    // ancestors, which lets a walk on several threads record nothing else;
    // Described: none of its own, it only stores words in the records that
    // others need (a composite of such and a Kept one needs Kept).
    enum class RecordNeed
    {
        Every,
        Kept,
        Described,
    };
    virtual RecordNeed GetRecordNeed() { return RecordNeed::Every; }
    // Whether the processor reads the details of the files it is shown (the
    // size, times and attributes of their find data and of their streams
    // before they are read). A walk for one that does not, with no file
    // filter that reads them either, may leave them unread.
    virtual bool NeedsItemDetails() { return true; }
    // Whether a resource already kept for what its listing told (its name
    // and find data) must still be read: a walk that records only what is
    // kept may leave the content of such a resource unread when it makes no
    // difference to the processor.
    virtual bool NeedsContentOfKept() { return true; }
    // Whether a resource may be kept for what its listing told alone: a
    // walk that records only what is kept, and reads a file's content
    // anyway, need not show the processor the file's find data first when
    // nothing it shows there can be kept (a search for text finds it in
    // content only).
    virtual bool KeepsListedItems() { return true; }
    // For a walk that records only what is kept, asked of a worker after the
    // calls of one resource (BeginResource to EndResource, or fewer when it
    // could not be read): whether it is kept. If so the walk makes its
    // record and calls ResourceDone; if not, ForgetResource, and no record
    // or ResourceDone follows.
    virtual bool KeepsResource() { return true; }
    virtual void ForgetResource() {}
    // The lock that guards what ResourceDone changes and that others read
    // meanwhile (a result set and its trees): such a walk holds it while it
    // makes records and calls ResourceDone. Empty when there is none.
    virtual std::unique_lock<std::recursive_mutex> HoldResults()
    {
        return std::unique_lock<std::recursive_mutex>();
    }
    // Such a walk makes its records in the order resources are found, and
    // at its end puts the records from first on into walk order: record
    // first + i becomes newIds[i] (the walk has moved the tree's records;
    // a processor renumbers the ids it keeps).
    virtual void RenumberRecords(uint32_t first, const std::vector<uint32_t>& newIds) {}

    const WString& GetCharset() const { return m_strCharset; }
    uint32_t GetMapperContext() const { return m_nMapperContext; }

protected:
    WString m_strCharset;
    // 0, 1 or 2: handed to the charset mappers, recorded by index writers.
    bool m_bLastBlock = false;
    LockedBuffer* m_pBlockBuffer = nullptr;
    uint32_t m_nMapperContext = 0;
};
