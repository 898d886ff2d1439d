// ResourceProcessorComposite ("Composite"): lets one spider feed several
// processors. Every call goes to each child in order. Children that change
// the bytes of a block (ModifiesData) run last; when more than one does, the
// block is copied once and restored before each of them after the first, so
// every child sees the block as the filter delivered it. The composite only
// borrows its children: the job that built them deletes them.
#pragma once

#include "kestrin/core/IResourceProcessor.h"

#include <memory>
#include <vector>

class ResourceProcessorComposite : public IResourceProcessor
{
public:
    ResourceProcessorComposite() = default;
    ~ResourceProcessorComposite() override { m_vecChildren.clear(); }

    // Ignores null, the composite itself and a child already present; the
    // new child gets the composite's charset name.
    void AddChild(IResourceProcessor* child);
    const std::vector<IResourceProcessor*>& GetChildren() const { return m_vecChildren; }
    void SetNeedsContent(bool needs) { m_bNeedsContent = needs; }
    // Whether blocks are copied (two or more modifying children), as settled
    // by BeginWalk.
    bool CopiesBlocks() const { return m_bCopy; }

    void Clear() override { m_vecChildren.clear(); }
    void SetCharset(const WString& charset) override;
    void SetMapperContext(const uint32_t& context) override;
    void SetLastBlock(bool last) override;
    // Never passed on: the children see the same bytes one after another,
    // and a block one of them took could be rewritten for the next.
    void SetBlockBuffer(LockedBuffer*) override {}
    bool ModifiesData() override;
    bool NeedsContent() override;
    void BeginResource() override;
    void SetResourceSize(uint64_t size) override;
    bool ProcessData(BYTE* bytes, uint32_t length) override;
    bool ProcessName(BYTE* bytes, uint32_t length) override;
    bool IsReady() override;
    void SetDataStream(DataStreamI* stream) override;
    void EndResource() override;
    void DetachDataStream() override;
    void BeginWalk(uint32_t sizeHint) override;
    bool ResourceDone(uint32_t first, uint32_t last, bool recordedBefore) override;
    void EndWalk() override;
    void SetIndex2File(Index2FileBase* tree) override;
    Index2FileBase* GetIndex2File() override;
    void GetName(WString& name) override { name = u"Composite"; }
    uint32_t GetBlockSize() override;
    int32_t GetBlockStart() override { return -1; }
    bool WritesIndex() override;
    // A composite of the children's workers (it owns them), in the order
    // BeginWalk settled; null when a child gives none.
    std::unique_ptr<IResourceProcessor> CreateWorker() override;
    // Every when a child needs every record; else Kept when one keeps what
    // it chooses; else (only children that describe records) Every.
    RecordNeed GetRecordNeed() override;
    bool NeedsItemDetails() override;
    bool NeedsContentOfKept() override;
    // Kept when a child that keeps what it chooses keeps it.
    bool KeepsResource() override;
    void ForgetResource() override;
    std::unique_lock<std::recursive_mutex> HoldResults() override;
    void RenumberRecords(uint32_t first, const std::vector<uint32_t>& newIds) override;

private:
    template <typename Call> bool Feed(BYTE* bytes, uint32_t length, Call call);

    std::vector<IResourceProcessor*> m_vecChildren;
    // A worker's children, which it owns.
    std::vector<std::unique_ptr<IResourceProcessor>> m_ownedChildren;
    bool m_bCopy = false;
    bool m_bNeedsContent = false;
    std::vector<BYTE> m_copy;
};
