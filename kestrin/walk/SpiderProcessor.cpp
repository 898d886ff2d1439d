/*
 * Runs the walks over the start paths and passes what they find to one resource processor,
 * recording it in the tree on the way. Run tries the parallel walk first and otherwise walks the
 * paths one after another. Container and bare items meet in AddItem, while content goes through
 * ProcessContent. With an ordered reader, items and content are queued so that the processor is
 * told of them in walk order; without one it is called directly. Records are made during the walk
 * in both cases, so that later items can name their parent.
 */
#include "kestrin/walk/SpiderProcessor.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/core/ParamsHolder.h"
#include "kestrin/core/ResourceFilterI.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/streams/CopyHookI.h"
#include "kestrin/tree/Index2FileBase.h"
#include "kestrin/walk/FolderPrefetch.h"
#include "kestrin/walk/OrderedReader.h"
#include "kestrin/walk/ParallelWalk.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/ResourceEnumI.h"
#include "platform/MountTable.h"

#include <algorithm>
#include <atomic>

namespace
{
// One monitor for the whole process, borrowed, and reached only through the static methods at the
// end.
std::atomic<IOperationProgress*> g_mainProgress{nullptr};
} // namespace

// Picks the copy hook and the login interface out of the parameters by name. The first object of
// the right name and type wins; one with the name but another type leaves the pointer null, so a
// later one can still fill it.
SpiderProcessor::SpiderProcessor(ParamsHolder* params) : m_pParams(params)
{
    if (!params)
        return;
    std::vector<ParamsI*> all;
    params->GetParams(all);
    WString name;
    for (ParamsI* p : all)
    {
        p->GetName(name);
        if (!m_pCopyData && name == kParamNameCopyData)
            m_pCopyData = dynamic_cast<CopyHookI*>(p);
        else if (!m_pAskLoginPassword && name == kParamNameAskLogin)
            m_pAskLoginPassword = dynamic_cast<AskLoginPasswordI*>(p);
    }
}

SpiderProcessor::~SpiderProcessor()
{
    m_pParams = nullptr;
}

void SpiderProcessor::AdoptProcessor(std::unique_ptr<IResourceProcessor> processor)
{
    // The spider owns the processor from here on, and a processor adopted earlier is destroyed by
    // this assignment. The raw pointer is what the rest of the code uses, so it is renewed at
    // once.
    m_ownedProcessor = std::move(processor);
    m_pProcessor = m_ownedProcessor.get();
}

// The tree is passed on only to a processor that is already there, and AdoptProcessor does not
// pass it on later, so the processor has to be set first.
void SpiderProcessor::SetIndex2File(Index2FileBase* tree)
{
    m_pIndex2File = tree;
    if (m_pProcessor)
        m_pProcessor->SetIndex2File(tree);
}

// The number is capped at the tree's size: a counter of 12 over a tree of 10 records gives 10.
uint32_t SpiderProcessor::GetProcessNum() const
{
    if (m_pIndex2File && m_nProcessNum > m_pIndex2File->GetSize())
        return m_pIndex2File->GetSize();
    return m_nProcessNum;
}

namespace
{
// How a start path is walked: as a folder (a link to one is followed, except
// by a copy, which copies the link) or as a file.
struct StartKind
{
    bool folder;
    // Set only together with folder; it makes the folder enumerator follow the link.
    bool link;
};

StartKind KindOfStart(const WString& path, bool copy)
{
    // A path that cannot be read gives INVALID_FILE_ATTRIBUTES, which has all bits set. Without
    // the comparisons below it would pass both bit tests and count as a folder; with them it is
    // walked as a file.
    const DWORD attributes = GetFileAttributesLong(path);
    // A start path that is a link to a folder is walked as the folder it
    // names, as grep -r and ripgrep walk the links they are given; a copy
    // copies the link itself.
    const bool link = !copy && attributes != INVALID_FILE_ATTRIBUTES &&
                      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLinkToFolder(path);
    const bool folder =
        link || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    return StartKind{folder, link};
}
} // namespace

// Returns false when the parallel walk does not apply. No start path has been recorded in the tree
// by then and result is untouched, so Run can go on with the ordinary walk. On true, result holds
// the outcome and Run has nothing left to do.
bool SpiderProcessor::WalkInParallel(int32_t depth, const LeftOut& leftOut, bool& result)
{
    // Local folders walked depth first for a processor that keeps only some
    // of what it is shown; everything else as before.
    if (!m_pProcessor || m_pCopyData || !m_pIndex2File || !m_bIterative || m_nWalkOrder == 1 ||
        !m_pResourceEnumAbstractFactory || m_vecStartPaths.empty() ||
        !ParallelWalk::Serves(*m_pProcessor) ||
        !dynamic_cast<ResourceEnumFolderFactory*>(
            m_pResourceEnumAbstractFactory->FindFactory(ResourceEnumFolderFactory::GetDefaultKey())))
        return false;
    // The kinds are kept by index for the loop that makes the enumerators. One start path that is
    // a file or an SMB path turns the whole list away, as the paths are not split between the two
    // kinds of walk. Copies were refused above, hence the false.
    std::vector<StartKind> kinds;
    for (const WString& path : m_vecStartPaths)
    {
        kinds.push_back(KindOfStart(path, false));
        if (!kinds.back().folder || IsSmbPath(path))
            return false;
    }
    ParallelWalk::Setup setup;
    setup.processor = m_pProcessor;
    setup.tree = m_pIndex2File;
    setup.fileFilter = m_pFileFilter;
    setup.filters = m_pFiltersManager;
    setup.registry = m_pResourceEnumAbstractFactory;
    setup.progress = m_pProgress;
    setup.stop = m_pStopEnum;
    setup.login = m_pAskLoginPassword;
    // A thread setting of 0 still gives one worker.
    setup.threads = std::max<uint32_t>(1, m_nReadThreads);
    ParallelWalk walk(setup);
    if (!walk.MakeWorkers())
        return false;
    std::shared_ptr<StreamSupport> streams;
    // Made only to carry the news that named streams are not wanted; a null pointer leaves the
    // enumerators as they are.
    if (!m_bWithStreams)
    {
        streams = std::make_shared<StreamSupport>();
        streams->SetWanted(false);
    }
    const bool bareItems =
        dynamic_cast<ResourceEnumFileFactory*>(m_pResourceEnumAbstractFactory->FindFactory(
            ResourceEnumFileFactory::GetDefaultKey())) != nullptr;
    for (size_t i = 0; i < m_vecStartPaths.size(); ++i)
    {
        auto* e = dynamic_cast<ResourceEnumFolder*>(m_pResourceEnumAbstractFactory->CreateEnumerator(
            ResourceEnumFolderFactory::GetDefaultKey()));
        if (!e)
            return false; // not reached: the factory makes folder enumerators
        e->SetContext(m_pFileFilter, m_pFiltersManager, m_pResourceEnumAbstractFactory, m_pProgress,
                      m_pStopEnum, m_pAskLoginPassword);
        e->SetRemainingDepth(depth);
        e->SetPath(m_vecStartPaths[i]);
        e->SetFollowLink(kinds[i].link);
        e->SetBareItems(bareItems);
        e->SetFoldersLeftOut(leftOut);
        if (streams)
            e->SetPrefetch(nullptr, streams);
        // Unlike in Run, no root record is made here; the path goes to the parallel walk along
        // with its enumerator.
        walk.AddStart(e, m_vecStartPaths[i]);
    }
    std::vector<bool> walked;
    result = walk.Run(walked);
    m_nProcessNum = m_pIndex2File->GetSize();
    return true;
}

bool SpiderProcessor::Run(int32_t depth)
{
    // The kernel's own file systems are not walked unless asked for.
    std::vector<std::string> natives;
    // SMB paths have no part in the comparison with the local mount table.
    for (const WString& path : m_vecStartPaths)
        if (!IsSmbPath(path))
            natives.push_back(NativePath(path));
    // Shared and constant, because the prefetch and the folder enumerators hold the same list.
    const auto leftOut = std::make_shared<const std::vector<std::string>>(
        GetFoldersLeftOut(*GetCurrentMountTable(), natives));
    bool walkedInParallel = false;
    if (WalkInParallel(depth, leftOut, walkedInParallel))
        return walkedInParallel;

    std::unique_ptr<OrderedReader> reader;
    // A copy does without the reader, as does a spider with one read thread or no processor. The
    // processor is then called straight from the walk.
    if (m_nReadThreads > 1 && m_pProcessor && !m_pCopyData)
        reader = OrderedReader::Create(m_nReadThreads, *m_pProcessor, m_pStopEnum);
    // A borrowed view of the local reader. It decides in AddItem and ProcessContent between
    // queueing and direct calls, and is valid only while Run is under way.
    m_pReader = reader.get();
    // Folders are listed ahead for the iterative walk, which keeps them
    // waiting, when it goes below the folders of its start paths; a copy
    // lists each folder when it comes to it, after what it did to the ones
    // before.
    std::shared_ptr<FolderPrefetch> prefetch;
    std::shared_ptr<StreamSupport> streams;
    // At depth 1 the enumerators nested in a start folder get 0 and are not listed, so there would
    // be nothing to list ahead. From depth 2 on, or with -1, there is.
    if (m_nReadThreads > 1 && m_bIterative && !m_pCopyData && (depth < 0 || depth > 1))
    {
        streams = std::make_shared<StreamSupport>();
        prefetch = std::make_shared<FolderPrefetch>(m_nReadThreads, m_nWalkOrder != 1, streams);
    }
    // An object made for the prefetch is used again, so that the prefetch and the enumerators
    // agree that streams are not wanted.
    if (!m_bWithStreams && !m_pCopyData)
    {
        if (!streams)
            streams = std::make_shared<StreamSupport>();
        streams->SetWanted(false);
    }
    // Files without named streams come bare, unless a copy walks (it keeps
    // to the enumerators it copies through) or the registry's "*?file"
    // enumerator is not the one that lists streams.
    const bool bareItems =
        !m_pCopyData && m_pResourceEnumAbstractFactory &&
        dynamic_cast<ResourceEnumFileFactory*>(m_pResourceEnumAbstractFactory->FindFactory(
            ResourceEnumFileFactory::GetDefaultKey())) != nullptr;
    if (prefetch)
        prefetch->SetFoldersLeftOut(leftOut);
    bool result = true;
    for (const WString& path : m_vecStartPaths)
    {
        const auto [folder, link] = KindOfStart(path, m_pCopyData != nullptr);
        if (!m_pResourceEnumAbstractFactory)
        {
            ReportAssertion(u"m_pResourceEnumAbstractFactory != 0", u"SpiderProcessor", __LINE__);
            return false;
        }
        ResourceEnumI* e = m_pResourceEnumAbstractFactory->CreateEnumerator(
            folder ? ResourceEnumFolderFactory::GetDefaultKey()
                   : ResourceEnumFileFactory::GetDefaultKey());
        // The other start paths are still walked, but the run as a whole reports failure.
        if (!e)
        {
            // The job registers both keys; without them the path yields nothing.
            result = false;
            continue;
        }
        e->SetContext(m_pFileFilter, m_pFiltersManager, m_pResourceEnumAbstractFactory, m_pProgress,
                      m_pStopEnum, m_pAskLoginPassword);
        e->SetRemainingDepth(depth);
        if (e->GetDirIndex() != cUIMax)
            ReportAssertion(u"dirIndex == cUIMax", u"SpiderProcessor", __LINE__);
        // The start path becomes a root record under its full path. This comes before the walk,
        // which hands the dir index on as the parent of the first level.
        if (m_pIndex2File)
            e->SetDirIndex(m_pIndex2File->AddResource(path, cUIMax));
        // The walk does not pass a start folder through AddItem, where the copy hook hears of the
        // folders below it, so it is announced here.
        if (folder && m_pCopyData)
            m_pCopyData->BeginFolder(path);
        e->SetPath(path);
        // A file enumerator fails this cast and needs none of the folder settings.
        if (auto* folderEnum = dynamic_cast<ResourceEnumFolder*>(e))
        {
            folderEnum->SetFollowLink(link);
            folderEnum->SetBareItems(bareItems);
            folderEnum->SetCopyHook(m_pCopyData);
            folderEnum->SetOpenAhead(!reader && !m_pCopyData);
            folderEnum->SetFoldersLeftOut(leftOut);
            if (prefetch || streams)
                folderEnum->SetPrefetch(prefetch, streams);
        }
        // The walk deletes the enumerator, so it must not be used after this line. A failed walk
        // marks the result but does not keep the next start path from its turn.
        const bool walked = m_bIterative ? WalkIterative(e) : WalkRecursive(e);
        result = result && walked;
        if (StopRequested())
        {
            result = false;
            break;
        }
    }
    if (prefetch)
        prefetch->Shutdown();
    // The reader finishes before the pending items are cleared, because the callbacks given to it
    // read them from the ring.
    if (reader)
    {
        reader->Finish();
        m_pReader = nullptr;
    }
    // Items a stop kept from their turn are dropped with it.
    m_items.clear();
    m_items.shrink_to_fit();
    m_nItemsFront = 0;
    m_nItems = 0;
    if (m_pIndex2File)
    {
        m_nProcessNum = m_pIndex2File->GetSize();
        if (m_nProcessNumStart > m_nProcessNum)
            ReportAssertion(u"m_nProcessNumStart <= m_nProcessNum", u"SpiderProcessor", __LINE__);
    }
    return result;
}

void SpiderProcessor::ProcessItem(ResourceEnumI* nested, uint32_t parent)
{
    if (!nested)
    {
        ReportAssertion(u"0 != enumI", u"SpiderProcessor", __LINE__);
        return;
    }
    // A nested enumerator must arrive without a record, since it gets its own below.
    if (nested->GetDirIndex() != cUIMax)
        ReportAssertion(u"dirIndex == cUIMax", u"SpiderProcessor", __LINE__);
    // The name is left in m_strName for AddItem. An item without a parent is recorded under its
    // whole path, any other under its own name, because the tree builds the path from the parents.
    if (m_pIndex2File)
    {
        if (parent == cUIMax)
            m_strName = nested->GetPath();
        else
            nested->getObjectName(m_strName);
    }
    const uint32_t record = AddItem(nested->GetFindData(), parent);
    // The walks read the record back from here, and the items below this one use it as their
    // parent.
    if (m_pIndex2File)
        nested->SetDirIndex(record);
}

uint32_t SpiderProcessor::ProcessBareItem(ResourceEnumI* e, uint32_t parent)
{
    // The item's record and name are those its own enumerator would give
    // before it is listed: the entry's find data and file name.
    if (m_pIndex2File)
        e->getObjectName(m_strName);
    return AddItem(e->GetFindData(), parent);
}

// Expects the name in m_strName. The file filter decides only whether the processor is told: a
// refused folder still gets a record, since accepted files below it need a parent. An item without
// find data is not filtered.
uint32_t SpiderProcessor::AddItem(const WIN32_FIND_DATAW* findData, uint32_t parent)
{
    bool accepted = true;
    if (m_pFileFilter && findData)
        accepted = m_pFileFilter->Match(*findData);

    uint32_t record = cUIMax;
    if (m_pIndex2File)
    {
        record = m_pIndex2File->AddResource(m_strName, parent);
        if (m_pCopyData && findData && (findData->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            m_pCopyData->BeginFolder(m_pIndex2File->GetResourcePath(record));
    }

    if (!m_pReader)
    {
        DeliverItem(accepted, findData, record);
        return record;
    }
    // Told in its turn, after the resources read before it.
    PendingItem& item = PushItem();
    // Each field is written, because the slot may hold an earlier item's values. The find data is
    // copied, since the enumerator may have moved on or been deleted when the item's turn comes.
    item.record = record;
    item.accepted = accepted;
    item.known = findData != nullptr;
    if (findData)
        item.findData = *findData;
    // The callback names no item: it takes the front of the ring. This works because each push is
    // matched by one callback and the reader runs them in the order given. The item has to be
    // complete before this call.
    m_pReader->Then([this] { DeliverPendingItem(); });
    return record;
}

// Appends to a ring buffer and returns the slot to fill; the reference holds only until the next
// push, which may move the items. With 64 slots, the front at 60 and 5 items waiting, the new one
// goes to (60 + 5) % 64 = 1.
SpiderProcessor::PendingItem& SpiderProcessor::PushItem()
{
    // True on the first call as well, with 0 items in 0 slots, so the modulo below does not divide
    // by zero. The ring grows from 0 to 64, then 128, and the items are copied in order from slot
    // 0, which is why the front goes back to 0.
    if (m_nItems == m_items.size())
    {
        std::vector<PendingItem> grown(std::max<size_t>(64, m_items.size() * 2));
        for (size_t i = 0; i < m_nItems; ++i)
            grown[i] = m_items[(m_nItemsFront + i) % m_items.size()];
        m_items = std::move(grown);
        m_nItemsFront = 0;
    }
    return m_items[(m_nItemsFront + m_nItems++) % m_items.size()];
}

void SpiderProcessor::DeliverPendingItem()
{
    const PendingItem& item = m_items[m_nItemsFront];
    DeliverItem(item.accepted, item.known ? &item.findData : nullptr, item.record);
    // The slot is given up only after the delivery, which still refers to it.
    m_nItemsFront = (m_nItemsFront + 1) % m_items.size();
    --m_nItems;
}

// Presents the item to the processor as a resource that has find data but no content of its own.
// The stream member is reused from item to item, so the processor is detached from it at the end.
// The detaching also happens for a refused item.
void SpiderProcessor::DeliverItem(bool accepted, const WIN32_FIND_DATAW* findData, uint32_t record)
{
    if (accepted && m_pProcessor)
    {
        m_pProcessor->BeginResource();
        if (findData)
            m_itemStream.SetFindData(*findData);
        else
        {
            ReportAssertion(u"!m_bHasDataFind", u"SpiderProcessor", __LINE__);
            m_itemStream.ClearFindData();
        }
        m_pProcessor->SetDataStream(&m_itemStream);
        m_pProcessor->EndResource();
        m_pProcessor->ResourceDone(record, record, false);
    }
    if (m_pProcessor)
        m_pProcessor->DetachDataStream();
}

void SpiderProcessor::ProcessContent(ResourceEnumI* e, uint32_t record)
{
    if (!e)
        return;
    FilterI* filter = e->GetFilter();
    if (!filter)
        return;
    // Tells the processor whether the record was there before its content came up. An item that
    // was also a container or bare brings its record along; a plain one is added here, under the
    // enumerator's own record, and the flag turns false.
    bool recordedBefore = true;
    if (m_pIndex2File && record == cUIMax)
    {
        e->getObjectName(m_strName);
        record = m_pIndex2File->AddPath(m_strName, e->GetDirIndex());
        recordedBefore = false;
    }
    DataStreamI* stream = e->GetDataStream();
    if (m_pReader && stream && m_pProcessor)
    {
        // A detached clone can be read after the enumerator has moved to its next item. The stream
        // the reader has finished with is offered for reuse. A null result means the stream cannot
        // be parted from its enumerator.
        if (std::unique_ptr<DataStreamI> own = stream->CloneDetached(m_pReader->TakeSpentStream()))
        {
            m_pReader->Read(filter, std::move(own), record, recordedBefore);
            return;
        }
        // Read through its enumerator, here and now: everything before it
        // is handed over first.
        m_pReader->Drain();
    }
    if (m_pProcessor)
        m_pProcessor->DetachDataStream();
    if (stream)
    {
        stream->SetCopyData(m_pCopyData);
        // One buffer serves all direct reads, which works because they run one at a time inside
        // the walk.
        stream->SetBuffer(&m_streamBuffer);
    }
    // The filter is called even with a null stream.
    filter->Process(m_pProcessor, stream);
    if (m_pProcessor)
        m_pProcessor->ResourceDone(record, record, recordedBefore);
}

void SpiderProcessor::SetMainProgressMonitor(IOperationProgress* monitor)
{
    g_mainProgress = monitor;
}

void SpiderProcessor::SetMainProgressDone(uint64_t done)
{
    // The pointer is loaded once, so the test and the call see the same monitor even if another
    // thread replaces it in between. Without a monitor the call does nothing.
    if (IOperationProgress* p = g_mainProgress.load())
        p->SetDone(done);
}

void SpiderProcessor::SetMainProgressRange(uint64_t value)
{
    if (IOperationProgress* p = g_mainProgress.load())
        p->SetRange(0, value);
}
