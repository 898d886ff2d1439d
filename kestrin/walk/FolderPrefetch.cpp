/*
 * Lists folders on worker threads before the walk reaches them. Request queues a ticket, a worker
 * turns it into a listing, and ListAhead queues tickets for the subfolders it meets, so the work
 * runs ahead down the tree. The walk exchanges its TicketHold for the listing in Take, or gives it
 * up by destroying it, which leads to Drop. Ticket states, the queue and the count of held bytes
 * are guarded by m_cs, while file system work and the destruction of listings happen without it.
 * Finished listings that wait to be taken count against a byte budget, and workers pause while it
 * is used up.
 */
#include "kestrin/walk/FolderPrefetch.h"

#include "kestrin/walk/ResourceEnumFile.h"
#include "platform/FileAccess.h"

#include <algorithm>
#include <atomic>
#include <sys/resource.h>

// Shared between the queue, the TicketHold and the worker that lists it. A ticket taken or dropped
// early stays in the queue, and its state tells the worker to skip it.
class FolderPrefetch::Ticket
{
public:
    enum class State
    {
        Queued,
        Listing,
        Listed,
        Taken,   // by the walk: listed there, or handed over
        Dropped, // the walk will not take it
    };

    Ticket(std::string path, int32_t remaining, std::shared_ptr<const Ancestor> above)
        : nativePath(std::move(path)), depth(remaining), ancestors(std::move(above))
    {
    }

    const std::string nativePath;
    const int32_t depth;
    const std::shared_ptr<const Ancestor> ancestors;
    // Under the prefetch's lock.
    State state = State::Queued;
    std::unique_ptr<Listing> listing;
};

namespace
{
// Counts for the whole process, across prefetch objects. Relaxed order is enough because no other
// data is published through it.
std::atomic<int> g_nHeldFolders{0};

struct ReleaseHeldFolder
{
    void operator()(const FileHandle* folder) const
    {
        // The handle goes first, so the count never drops while the folder is still held.
        delete folder;
        g_nHeldFolders.fetch_sub(1, std::memory_order_relaxed);
    }
};

int HeldFolderBound()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 4096;
    // A quarter of the descriptor limit, within 64 to 4096: a limit of 1024 gives 256, and one of
    // 100 gives 64.
    return int(std::clamp<rlim_t>(limit.rlim_cur / 4, 64, 4096));
}

constexpr DWORD kNoStreams =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

// A negative depth means no limit and stays -1. A depth of 0 would also turn into -1, so ListAhead
// queues subfolders only while the result is not 0.
int32_t NestedDepth(int32_t depth)
{
    return depth < 0 ? -1 : depth - 1;
}

uint64_t EntryBytes(const FolderPrefetch::Entry& e)
{
    uint64_t bytes = sizeof(FolderPrefetch::Entry);
    // An estimate: a short name is taken to lie inside the string object, which the entry's size
    // already covers.
    if (e.entry.name.size() >= sizeof(std::string))
        bytes += e.entry.name.capacity();
    if (e.streams)
        for (const StreamInfo& s : *e.streams)
            bytes += sizeof(StreamInfo) + s.name.capacity();
    return bytes;
}
} // namespace

std::shared_ptr<const FileHandle> FolderPrefetch::Hold(FileHandle folder)
{
    if (!folder.IsValid())
        return nullptr;
    // Paired with the decrement in ReleaseHeldFolder, which runs when the last owner lets go.
    g_nHeldFolders.fetch_add(1, std::memory_order_relaxed);
    return std::shared_ptr<const FileHandle>(new FileHandle(std::move(folder)),
                                             ReleaseHeldFolder());
}

int FolderPrefetch::HeldFolders()
{
    return g_nHeldFolders.load(std::memory_order_relaxed);
}

FolderPrefetch::TicketHold& FolderPrefetch::TicketHold::operator=(TicketHold&& other) noexcept
{
    if (this != &other)
    {
        // The ticket held so far is given up first, as the destructor would do. Without the self
        // test, assigning a hold to itself would drop its own ticket.
        if (m_ticket)
            m_owner->Drop(m_ticket);
        m_owner = other.m_owner;
        m_ticket = std::move(other.m_ticket);
    }
    return *this;
}

FolderPrefetch::TicketHold::~TicketHold()
{
    if (m_ticket)
        m_owner->Drop(m_ticket);
}

// The budgets are at least 1: with a byte budget of 0 the workers' wait condition could never
// hold, and with a listing budget of 0 ListAhead would read no entry. One listing may use about an
// eighth of the whole, so 64 MiB allows 8 MiB each.
FolderPrefetch::FolderPrefetch(uint32_t threads, bool newestFirst,
                               std::shared_ptr<StreamSupport> streams, uint64_t byteBudget)
    : m_nMaxHeld(HeldFolderBound()),
      m_bNewestFirst(newestFirst),
      m_nByteBudget(std::max<uint64_t>(byteBudget, 1)),
      m_nListingBudget(std::max<uint64_t>(byteBudget / 8, 1)),
      m_streams(std::move(streams))
{
    threads = std::max<uint32_t>(threads, 1);
    m_threads.reserve(threads);
    for (uint32_t i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { ThreadMain(); });
}

FolderPrefetch::~FolderPrefetch()
{
    Shutdown();
    // Listings nobody took hold tickets of their subfolders, which drop
    // themselves here: the queue goes while everything else is still there.
    std::deque<std::shared_ptr<Ticket>> queue;
    {
        std::lock_guard lock(m_cs);
        queue.swap(m_queue);
    }
    // Runs without m_cs, since destroying a ticket's listing can lead back to Drop, which locks
    // it.
    queue.clear();
}

// A worker in the middle of a listing finishes and publishes it before it sees m_bEnd, so a walk
// waiting in Take still gets its answer. A second call finds no threads and does nothing.
void FolderPrefetch::Shutdown()
{
    {
        std::lock_guard lock(m_cs);
        m_bEnd = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
    m_threads.clear();
}

// The path has to end in a slash, because ListAhead appends entry names to it directly.
FolderPrefetch::TicketHold FolderPrefetch::Request(std::string nativePath, int32_t depth)
{
    return Queue(std::make_shared<Ticket>(std::move(nativePath), depth, nullptr));
}

FolderPrefetch::TicketHold FolderPrefetch::Queue(std::shared_ptr<Ticket> ticket)
{
    bool wake = false;
    {
        std::lock_guard lock(m_cs);
        if (!m_bEnd)
        {
            m_queue.push_back(ticket);
            // Busy workers look at the queue again before they sleep, so a signal is needed only
            // when one is idle.
            wake = m_nIdle > 0;
        }
        // else it stays queued: Take lists it.
    }
    if (wake)
        m_wake.notify_one();
    return TicketHold(this, std::move(ticket));
}

std::unique_ptr<FolderPrefetch::Listing> FolderPrefetch::Open(const PathRef& folder,
                                                              bool followLink)
{
    auto listing = std::make_unique<Listing>();
    listing->folder.Reset(OpenFolder(folder, followLink));
    if (!listing->folder.IsValid())
    {
        // Read straight after the failed open, before another call can change errno.
        listing->error = errno;
        return listing;
    }
    listing->opened = true;
    listing->statusKnown = GetOpenFileStatus(listing->folder.Get(), listing->status);
    // The reader works on the descriptor that the listing owns, so the folder must stay open as
    // long as the reader is in use.
    listing->rest = std::make_unique<FolderReader>(listing->folder.Get());
    return listing;
}

std::unique_ptr<FolderPrefetch::Listing> FolderPrefetch::Take(TicketHold& hold)
{
    // Moving the ticket out empties the hold, so its destructor will not drop what is taken here.
    // The hold must not be empty.
    const std::shared_ptr<Ticket> ticket = std::move(hold.m_ticket);
    std::unique_lock lock(m_cs);
    while (ticket->state == Ticket::State::Listing)
    {
        // Set again on each turn: a worker clears the flag when it finishes some listing, which
        // may not be the one awaited.
        m_bWalkerWaits = true;
        m_ready.wait(lock);
    }
    if (ticket->state == Ticket::State::Listed)
    {
        ticket->state = Ticket::State::Taken;
        std::unique_ptr<Listing> listing = std::move(ticket->listing);
        const bool freed = Release(listing->bytes);
        lock.unlock();
        if (freed)
            m_wake.notify_all();
        return listing;
    }
    // Nobody has begun it: the walking thread reads it itself, as a walk on
    // one thread does.
    ticket->state = Ticket::State::Taken;
    lock.unlock();
    return Open(ticket->nativePath);
}

void FolderPrefetch::Drop(const std::shared_ptr<Ticket>& ticket)
{
    std::unique_ptr<Listing> listing;
    bool freed = false;
    {
        std::lock_guard lock(m_cs);
        if (ticket->state == Ticket::State::Listed)
        {
            listing = std::move(ticket->listing);
            freed = Release(listing->bytes);
        }
        // A queued ticket is then skipped by the workers, and one being listed has its result
        // thrown away in ThreadMain.
        if (ticket->state != Ticket::State::Taken)
            ticket->state = Ticket::State::Dropped;
    }
    if (freed)
        m_wake.notify_all();
    // The listing goes here, without the lock: its subfolders' tickets drop
    // themselves in turn.
}

// Called with m_cs held. True only when the total falls from full to below the budget: with a
// budget of 100, going from 120 to 90 wakes the workers, going from 120 to 110 does not.
bool FolderPrefetch::Release(uint64_t bytes)
{
    const bool wasFull = m_nHeld >= m_nByteBudget;
    m_nHeld -= bytes;
    return wasFull && m_nHeld < m_nByteBudget;
}

std::unique_ptr<FolderPrefetch::Listing> FolderPrefetch::ListAhead(const Ticket& ticket)
{
    std::unique_ptr<Listing> listing = Open(ticket.nativePath);
    if (!listing->opened)
        return listing;
    const uint64_t device = listing->statusKnown ? listing->status.device : 0;
    // The folders below are asked for too, unless this one is among the
    // folders above it (a bind mount of an upper folder): the walk does not
    // list it again.
    std::shared_ptr<const Ancestor> above;
    bool descend = NestedDepth(ticket.depth) != 0;
    if (listing->statusKnown)
    {
        // Device and inode together identify a folder, whatever path led to it.
        for (const Ancestor* a = ticket.ancestors.get(); a && descend; a = a->parent.get())
            descend = !(a->device == device && a->inode == listing->status.inode);
        above = std::make_shared<const Ancestor>(
            Ancestor{device, listing->status.inode, ticket.ancestors});
    }
    // The walk lists its files' streams when their enumerators are listed
    // in turn; asked once per folder, since its files lie on its file system.
    bool streams =
        NestedDepth(ticket.depth) != 0 && (!m_streams || m_streams->Possible(device));
    const int fd = listing->folder.Get();
    // Asked in the folder, a file's streams cost no walk of its path.
    const bool inFolder = StreamsListedInFolders();
    FolderEntry entry;
    // When the budget runs out first, the listing keeps its reader and open folder, so the
    // remaining entries can still be read from where this loop stopped.
    while (listing->bytes < m_nListingBudget)
    {
        if (!listing->rest->Next(entry))
        {
            // The whole folder is here. Its descriptor stays for the reads
            // of its files while few are held (the walk opens it again
            // otherwise); never so many that listings waiting to be taken
            // crowd out the folders the walk is in.
            listing->rest.reset();
            // The count is read and raised in separate steps, so several workers at once can pass
            // this mark by a few.
            if (HeldFolders() < m_nMaxHeld / 2)
                listing->held = Hold(std::move(listing->folder));
            listing->folder.Reset();
            break;
        }
        Entry& e = listing->entries.emplace_back();
        e.entry = std::move(entry);
        if (!GetEntryStatus(fd, e.entry.name, e.status))
        {
            listing->entries.pop_back(); // gone since it was listed
            continue;
        }
        const DWORD attributes = GetWindowsAttributes(e.status, e.entry.name);
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            std::string path = ticket.nativePath + e.entry.name + '/';
            // The binary search needs m_leftOut sorted, with paths written like this one, ending
            // in a slash. A folder found there keeps its entry but gets no ticket.
            if (descend && !(m_leftOut && std::binary_search(m_leftOut->begin(),
                                                             m_leftOut->end(), path)))
                e.folder = Queue(
                    std::make_shared<Ticket>(std::move(path), NestedDepth(ticket.depth), above));
        }
        else if (streams && !(attributes & kNoStreams))
        {
            std::vector<StreamInfo> named;
            bool unsupported = false;
            if (inFolder)
                ListStreams(PathRef(fd, e.entry.name), named, &unsupported);
            else
                ListStreams(PathRef(ticket.nativePath + e.entry.name), named, &unsupported);
            if (unsupported)
            {
                if (m_streams)
                    m_streams->NoteUnsupported(device);
                // Saves asking for the rest of this folder's files; NoteUnsupported records it for
                // the device.
                streams = false;
            }
            // Tells a file that was asked and has no named streams from one that was not asked,
            // since streams is null for both.
            e.streamsListed = true;
            if (!named.empty())
                e.streams = std::make_unique<std::vector<StreamInfo>>(std::move(named));
        }
        listing->bytes += EntryBytes(e);
    }
    return listing;
}

void FolderPrefetch::ThreadMain()
{
    std::unique_lock lock(m_cs);
    for (;;)
    {
        ++m_nIdle;
        // Listings still being read are not in m_nHeld yet, so the total can pass the budget by
        // what the active workers bring in.
        m_wake.wait(lock, [this]
                    { return m_bEnd || (!m_queue.empty() && m_nHeld < m_nByteBudget); });
        --m_nIdle;
        if (m_bEnd)
            return;
        std::shared_ptr<Ticket> ticket;
        if (m_bNewestFirst)
        {
            ticket = std::move(m_queue.back());
            m_queue.pop_back();
        }
        else
        {
            ticket = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (ticket->state != Ticket::State::Queued)
            continue;
        ticket->state = Ticket::State::Listing;
        // Listing runs unlocked: it is slow, and ListAhead calls Queue, which locks m_cs itself.
        lock.unlock();
        std::unique_ptr<Listing> listing = ListAhead(*ticket);
        lock.lock();
        // Drop is the only change possible meanwhile, as Take waits while the state is Listing.
        if (ticket->state == Ticket::State::Dropped)
        {
            lock.unlock();
            listing.reset(); // drops its subfolders' tickets, which lock
            lock.lock();
            continue;
        }
        ticket->state = Ticket::State::Listed;
        // Release later subtracts the same number, so a listing's byte count must not change
        // between here and there.
        m_nHeld += listing->bytes;
        ticket->listing = std::move(listing);
        if (m_bWalkerWaits)
        {
            m_bWalkerWaits = false;
            m_ready.notify_all();
        }
    }
}
