/*
 * Narrows a result's rows to possible duplicates and then runs the content of chosen rows through
 * a filter into processors. SelectBySize keeps rows whose size occurs more than once, and
 * SelectByHead keeps those that also agree on a checksum of their first bytes. ReadContent takes
 * the rows its caller passes and reads them with one thread per processor. Describe copies what
 * the workers need out of the result before they start, so they do not query it themselves.
 * Streams, clones and processors are indexed by thread number, which lets them work without locks.
 */
#include "kestrin/facts/DuplicateContentReader.h"

#include "base/Checksums.h"
#include "base/OperationProgress.h"
#include "base/PathNames.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/facts/RPTimeSize.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/streams/DataStreamPlain.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace
{
// The row takes part in the ordering but not in SameAs, so the sort order is fully determined
// while rows of equal size and key still count as a group.
struct Keyed
{
    uint64_t size;
    uint32_t key;
    uint32_t row;
    bool operator<(const Keyed& o) const
    {
        return size != o.size ? size < o.size : key != o.key ? key < o.key : row < o.row;
    }
    bool SameAs(const Keyed& o) const { return size == o.size && key == o.key; }
};

// The rows of the entries that share (size, key) with a neighbour, in row
// order.
std::vector<uint32_t> Shared(std::vector<Keyed>& keyed)
{
    // Sorting puts equal pairs side by side, so looking at both neighbours is enough. Size 10 in
    // rows 4 and 1 and size 20 in row 2 give rows 1 and 4. The caller's vector is left reordered.
    std::sort(keyed.begin(), keyed.end());
    std::vector<uint32_t> rows;
    for (size_t i = 0; i < keyed.size(); ++i)
        if ((i > 0 && keyed[i].SameAs(keyed[i - 1])) ||
            (i + 1 < keyed.size() && keyed[i].SameAs(keyed[i + 1])))
            rows.push_back(keyed[i].row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Fills in name, size and attributes from values the result holds; the file itself is not opened
// here, so the size may differ from what is on disk.
void PrepareStream(DataStreamPlain& stream, const WString& path, uint64_t size, uint32_t attributes)
{
    stream.SetName(ExtractFileName(path));
    stream.SetFullName(path);
    stream.SetSize(size);
    WIN32_FIND_DATAW data;
    data.dwFileAttributes = attributes & ~cAttrWordNotSummed;
    SetFindDataSize(data, size);
    stream.SetFindData(data);
}

// Runs work(thread, item) for every item, the items shared out one at a time
// between count threads, the first of them the calling one.
template <class F> void RunShared(size_t items, unsigned count, F&& work)
{
    // The shared counter gives each index to exactly one thread. Relaxed order suffices because
    // only that uniqueness matters, and the joins make the workers' results visible to the caller.
    std::atomic<size_t> next{0};
    auto loop = [&](unsigned thread)
    {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < items;)
            if (!work(thread, i))
                break;
    };
    std::vector<std::thread> threads;
    // No more threads start than there are items, so 8 threads with 3 items means two new ones
    // beside the caller.
    for (unsigned t = 1; t < count && t < items; ++t)
        threads.emplace_back(loop, t);
    loop(0);
    for (std::thread& t : threads)
        t.join();
}
} // namespace

DuplicateContentReader::DuplicateContentReader(ResultStructure& result, FilterI* filter,
                                               IStopEnum* stop, unsigned threads)
    : m_result(result), m_pFilter(filter), m_pStop(stop), m_nThreads(std::max(1u, threads))
{
}

bool DuplicateContentReader::StopRequested() const
{
    return IsStopRequested(m_pStop);
}

bool DuplicateContentReader::HasContent(uint32_t row)
{
    // Describe uses the index id to find the row's tree, so rows carrying cUChMax are turned away
    // here.
    if (m_result.GetIndexId(row) == ResultStructure::cUChMax)
        return false;
    return (m_result.GetAttributes(row) &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::vector<DuplicateContentReader::Item>
DuplicateContentReader::Describe(const std::vector<uint32_t>& rows)
{
    std::vector<Item> items(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const uint32_t row = rows[i];
        Item& item = items[i];
        m_result.GetResourcePath(item.path, row);
        item.size = m_result.GetSize(row);
        item.attributes = m_result.GetAttributes(row);
        item.record = m_result.GetResourceId(row);
        item.tree = m_result.GetIndex2File(m_result.GetIndexId(row));
    }
    return items;
}

std::vector<uint32_t> DuplicateContentReader::SelectBySize()
{
    std::vector<Keyed> keyed;
    const uint32_t end = m_result.GetResult();
    // Row 0 is not examined, and GetResult is the exclusive end.
    for (uint32_t row = 1; row < end; ++row)
    {
        if (!HasContent(row))
            continue;
        const uint64_t size = m_result.GetSize(row);
        // Empty files are left out, so they do not form a group of their own. The key is 0 for
        // each row, which leaves the size as the only criterion.
        if (size > 0)
            keyed.push_back({size, 0, row});
    }
    return Shared(keyed);
}

std::vector<uint32_t> DuplicateContentReader::SelectByHead(const std::vector<uint32_t>& rows)
{
    const std::vector<Item> items = Describe(rows);
    std::vector<Keyed> keyed(items.size());
    // One byte per item, not vector<bool>, whose packed bits would make threads writing
    // neighbouring items race.
    std::vector<uint8_t> read(items.size(), 0);
    std::vector<std::unique_ptr<DataStreamPlain>> streams(m_nThreads);
    RunShared(items.size(), m_nThreads,
              [&](unsigned thread, size_t i)
              {
                  // A stop is not reported to the caller: the rows returned then come from the
                  // heads read so far.
                  if (StopRequested())
                      return false;
                  if (!streams[thread])
                      streams[thread] = std::make_unique<DataStreamPlain>();
                  DataStreamPlain& stream = *streams[thread];
                  const Item& item = items[i];
                  PrepareStream(stream, item.path, item.size, item.attributes);
                  if (!stream.Open())
                      return true;
                  BYTE head[kHeadSize];
                  // A file shorter than kHeadSize is read whole, and its size is the length
                  // expected.
                  const size_t wanted = size_t(std::min<uint64_t>(item.size, kHeadSize));
                  const size_t got = stream.Read(head, 1, wanted);
                  stream.Close(true);
                  // A file that cannot be opened or yields fewer bytes keeps read at 0 and drops
                  // out, which may leave its partner without a group. Equal checksums make rows
                  // candidates only, not proven duplicates.
                  if (got == wanted)
                  {
                      keyed[i] = {item.size, Crc32(head, got), rows[i]};
                      read[i] = 1;
                  }
                  return true;
              });
    std::vector<Keyed> found;
    found.reserve(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i)
        if (read[i])
            found.push_back(keyed[i]);
    return Shared(found);
}

bool DuplicateContentReader::ReadContent(const std::vector<uint32_t>& rows,
                                         const std::vector<IResourceProcessor*>& processors)
{
    if (processors.empty() || !m_pFilter)
        return false;
    for (IResourceProcessor* p : processors)
        if (!p)
            return false;
    const std::vector<Item> items = Describe(rows);
    // The number of processors sets the thread count here, not m_nThreads, since a processor
    // serves a single thread.
    const unsigned count = unsigned(processors.size());
    // Filters keep per-resource state: each thread but the first gets a clone.
    std::vector<std::unique_ptr<FilterI>> clones(count);
    std::vector<Index2FileBase*> bound(count, nullptr);
    std::vector<std::unique_ptr<DataStreamPlain>> streams(count);
    // Cloning is finished before any worker starts, because the calling thread then uses the
    // original filter as thread 0.
    for (unsigned t = 1; t < count; ++t)
        clones[t].reset(m_pFilter->Clone());
    // Set only by a thread that takes an item after the stop was requested; a stop arriving once
    // the last item is under way still gives true.
    std::atomic<bool> stopped{false};
    RunShared(items.size(), count,
              [&](unsigned thread, size_t i)
              {
                  if (StopRequested())
                  {
                      stopped = true;
                      return false;
                  }
                  const Item& item = items[i];
                  IResourceProcessor* processor = processors[thread];
                  // Consecutive items of a thread may belong to different trees, so the processor
                  // is switched before the item is processed, and only when the tree changes.
                  if (bound[thread] != item.tree)
                  {
                      processor->SetIndex2File(item.tree);
                      bound[thread] = item.tree;
                  }
                  if (!streams[thread])
                      streams[thread] = std::make_unique<DataStreamPlain>();
                  DataStreamPlain& stream = *streams[thread];
                  PrepareStream(stream, item.path, item.size, item.attributes);
                  FilterI* filter = thread == 0 ? m_pFilter : clones[thread].get();
                  // The processor lets go of any earlier stream before the filter runs, and of
                  // this one after ResourceDone, because the same stream object is set up again
                  // for the thread's next item.
                  processor->DetachDataStream();
                  filter->Process(processor, &stream);
                  processor->ResourceDone(item.record, item.record, false);
                  processor->DetachDataStream();
                  return true;
              });
    return !stopped;
}
