/*
 * Fans each processor call out to a list of children and folds their answers into one. AddChild
 * fills the list; BeginWalk must then run before the first block, because it moves the modifying
 * children to the back and decides whether blocks are copied, and Feed relies on both. IsReady and
 * ResourceDone need a yes from all children, while questions such as NeedsContent or WritesIndex
 * need only one. CreateWorker builds a second composite that owns its children and takes over the
 * settled order.
 */
#include "kestrin/core/ResourceProcessorComposite.h"

#include "base/LogManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

void ResourceProcessorComposite::AddChild(IResourceProcessor* child)
{
    if (!child || child == this ||
        std::find(m_vecChildren.begin(), m_vecChildren.end(), child) != m_vecChildren.end())
        return;
    m_vecChildren.push_back(child);
    child->SetCharset(m_strCharset);
}

void ResourceProcessorComposite::SetCharset(const WString& charset)
{
    m_strCharset = charset;
    for (auto* child : m_vecChildren)
        child->SetCharset(charset);
}

void ResourceProcessorComposite::SetLastBlock(bool last)
{
    m_bLastBlock = last;
    for (auto* child : m_vecChildren)
        child->SetLastBlock(last);
}

void ResourceProcessorComposite::SetMapperContext(const uint32_t& context)
{
    m_nMapperContext = context;
    for (auto* child : m_vecChildren)
        child->SetMapperContext(context);
}

bool ResourceProcessorComposite::ModifiesData()
{
    bool any = false;
    for (size_t i = 0; i < m_vecChildren.size(); ++i)
    {
        VARKEL_ASSERT(0 != m_vecChildren[i]);
        if (m_vecChildren[i] && m_vecChildren[i]->ModifiesData())
            any = true;
    }
    return any;
}

bool ResourceProcessorComposite::NeedsContent()
{
    bool any = m_bNeedsContent;
    for (size_t i = 0; i < m_vecChildren.size(); ++i)
    {
        VARKEL_ASSERT(0 != m_vecChildren[i]);
        if (m_vecChildren[i] && m_vecChildren[i]->NeedsContent())
            any = true;
    }
    return any;
}

void ResourceProcessorComposite::BeginResource()
{
    for (auto* child : m_vecChildren)
        child->BeginResource();
}

void ResourceProcessorComposite::SetResourceSize(uint64_t size)
{
    for (auto* child : m_vecChildren)
        child->SetResourceSize(size);
}

// Gives one block to the children in turn and stops at the first that answers false, so the
// children after it don't get that block. With no children the answer is true.
template <typename Call>
bool ResourceProcessorComposite::Feed(BYTE* bytes, uint32_t length, Call call)
{
    // A single modifying child needs no copy: it runs last, so no other child reads the block
    // after it.
    if (m_bCopy)
        m_copy.assign(bytes, bytes + length);
    bool answer = true;
    bool modified = false;
    for (auto* child : m_vecChildren)
    {
        const bool modifies = m_bCopy && child->ModifiesData();
        // With a reader R and modifiers M1 and M2, R and M1 get the bytes as delivered; M1 sets
        // modified, so the block is restored before M2. The caller's buffer is left as M2 wrote
        // it.
        if (modifies && modified)
            std::memcpy(bytes, m_copy.data(), length);
        answer = call(child, bytes, length);
        modified = modified || modifies;
        if (!answer)
            break;
    }
    return answer;
}

bool ResourceProcessorComposite::ProcessData(BYTE* bytes, uint32_t length)
{
    return Feed(bytes, length,
                [](IResourceProcessor* c, BYTE* b, uint32_t n) { return c->ProcessData(b, n); });
}

bool ResourceProcessorComposite::ProcessName(BYTE* bytes, uint32_t length)
{
    return Feed(bytes, length,
                [](IResourceProcessor* c, BYTE* b, uint32_t n) { return c->ProcessName(b, n); });
}

bool ResourceProcessorComposite::IsReady()
{
    for (auto* child : m_vecChildren)
        if (!child->IsReady())
            return false;
    return true;
}

void ResourceProcessorComposite::SetDataStream(DataStreamI* stream)
{
    for (auto* child : m_vecChildren)
        child->SetDataStream(stream);
}

void ResourceProcessorComposite::EndResource()
{
    for (auto* child : m_vecChildren)
        child->EndResource();
}

void ResourceProcessorComposite::DetachDataStream()
{
    for (auto* child : m_vecChildren)
        child->DetachDataStream();
}

void ResourceProcessorComposite::BeginWalk(uint32_t sizeHint)
{
    m_bCopy = false;
    // An empty list must leave here, since size() - 1 below would wrap round.
    if (m_vecChildren.empty())
        return;
    // The children start their walk before ModifiesData is asked, so an answer that depends on
    // BeginWalk is settled by then.
    for (size_t i = 0; i < m_vecChildren.size(); ++i)
    {
        VARKEL_ASSERT(0 != m_vecChildren[i]);
        if (m_vecChildren[i])
            m_vecChildren[i]->BeginWalk(sizeHint);
    }
    // Modifying children go to the back, so the ones that only read see the
    // block first and untouched.
    size_t i = 0, j = m_vecChildren.size() - 1;
    // After a swap i stays put, because the child that came from j is still untested. [M, R1, R2]
    // becomes [R2, R1, M]: the readers may change their order among themselves.
    while (i < j)
    {
        if (m_vecChildren[i]->ModifiesData())
        {
            std::swap(m_vecChildren[i], m_vecChildren[j]);
            --j;
        }
        else
            ++i;
    }
    size_t modifying = 0;
    for (auto* child : m_vecChildren)
        if (child->ModifiesData())
            ++modifying;
    m_bCopy = modifying > 1;
}

bool ResourceProcessorComposite::ResourceDone(uint32_t first, uint32_t last, bool recordedBefore)
{
    bool all = true;
    // No early exit: each child has to learn that the resource is done, even after another has
    // answered false.
    for (auto* child : m_vecChildren)
        if (!child->ResourceDone(first, last, recordedBefore))
            all = false;
    return all;
}

void ResourceProcessorComposite::EndWalk()
{
    for (auto* child : m_vecChildren)
        child->EndWalk();
}

void ResourceProcessorComposite::SetIndex2File(Index2FileBase* tree)
{
    for (size_t i = 0; i < m_vecChildren.size(); ++i)
    {
        VARKEL_ASSERT(0 != m_vecChildren[i]);
        if (m_vecChildren[i])
            m_vecChildren[i]->SetIndex2File(tree);
    }
}

Index2FileBase* ResourceProcessorComposite::GetIndex2File()
{
    // The first tree a child reports is the result; a child bound to a different one causes an
    // assertion report but doesn't change it.
    Index2FileBase* pIndex2File = nullptr;
    for (size_t i = 0; i < m_vecChildren.size(); ++i)
    {
        Index2FileBase* tree = m_vecChildren[i]->GetIndex2File();
        if (!tree)
            continue;
        if (!pIndex2File)
            pIndex2File = tree;
        else if (pIndex2File != tree)
            ReportAssertionA("pIndex2File == m_vecChildren[ i ]->GetIndex2File()",
                             "ResourceProcessorComposite", __LINE__);
    }
    return pIndex2File;
}

uint32_t ResourceProcessorComposite::GetBlockSize()
{
    uint32_t sum = 0;
    for (auto* child : m_vecChildren)
        sum += child->GetBlockSize();
    return sum;
}

bool ResourceProcessorComposite::WritesIndex()
{
    for (auto* child : m_vecChildren)
        if (child->WritesIndex())
            return true;
    return false;
}

std::unique_ptr<IResourceProcessor> ResourceProcessorComposite::CreateWorker()
{
    auto worker = std::make_unique<ResourceProcessorComposite>();
    for (IResourceProcessor* child : m_vecChildren)
    {
        std::unique_ptr<IResourceProcessor> made = child->CreateWorker();
        // One child without a worker means no worker for the whole composite; those made so far
        // are freed with the local composite.
        if (!made)
            return nullptr;
        // The raw pointer must be taken before the move below empties made.
        worker->m_vecChildren.push_back(made.get());
        worker->m_ownedChildren.push_back(std::move(made));
    }
    worker->m_strCharset = m_strCharset;
    worker->m_nMapperContext = m_nMapperContext;
    // Copied because BeginWalk settled it here, for the same child order that the loop has just
    // reproduced.
    worker->m_bCopy = m_bCopy;
    worker->m_bNeedsContent = m_bNeedsContent;
    return worker;
}

IResourceProcessor::RecordNeed ResourceProcessorComposite::GetRecordNeed()
{
    bool kept = false;
    for (auto* child : m_vecChildren)
    {
        const RecordNeed need = child->GetRecordNeed();
        if (need == RecordNeed::Every)
            return RecordNeed::Every;
        kept = kept || need == RecordNeed::Kept;
    }
    // Children that answer neither Every nor Kept don't count, so a list of only such children, or
    // an empty one, gives Every.
    return kept ? RecordNeed::Kept : RecordNeed::Every;
}

bool ResourceProcessorComposite::NeedsItemDetails()
{
    for (auto* child : m_vecChildren)
        if (child->NeedsItemDetails())
            return true;
    return false;
}

bool ResourceProcessorComposite::NeedsContentOfKept()
{
    for (auto* child : m_vecChildren)
        if (child->NeedsContentOfKept())
            return true;
    return false;
}

bool ResourceProcessorComposite::KeepsResource()
{
    bool kept = false;
    // Only children whose need is Kept are asked, and the loop goes on after a yes so that each of
    // them gets the call.
    for (auto* child : m_vecChildren)
        if (child->GetRecordNeed() == RecordNeed::Kept && child->KeepsResource())
            kept = true;
    return kept;
}

void ResourceProcessorComposite::ForgetResource()
{
    for (auto* child : m_vecChildren)
        child->ForgetResource();
}

std::unique_lock<std::recursive_mutex> ResourceProcessorComposite::HoldResults()
{
    // The first child that returns a held lock ends the search; if none does, the caller gets a
    // lock that owns nothing.
    for (auto* child : m_vecChildren)
        if (std::unique_lock<std::recursive_mutex> held = child->HoldResults(); held.owns_lock())
            return held;
    return std::unique_lock<std::recursive_mutex>();
}

void ResourceProcessorComposite::RenumberRecords(uint32_t first,
                                                 const std::vector<uint32_t>& newIds)
{
    for (auto* child : m_vecChildren)
        child->RenumberRecords(first, newIds);
}
