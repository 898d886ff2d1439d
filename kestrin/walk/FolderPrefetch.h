// FolderPrefetch: the folders of a walk listed ahead on a pool of threads.
//
// Listing a folder costs a status call per entry and, where the file system
// keeps user attributes, a call per file for its named streams. A walk on
// one thread pays them all on the walking thread; with FolderPrefetch the
// pool lists the folders the walk will open, and when the walk comes to one
// its entries (names, status, named streams) are ready. Everything that
// decides what the walk gives (the file filter, the resource tree, loops,
// the order) stays on the walking thread, which sees the entries as a
// listing of its own would have given them.
//
// The walk asks for the folders below the one it stands in; the pool goes on
// by itself below each folder it lists (each subfolder's entry carries the
// ticket of its listing, which the walk takes over when it makes the
// subfolder's enumerator). It takes the newest request first for a
// depth-first walk (the walk opens its newest folder next), the oldest for a
// breadth-first one. The listings made and not yet taken stay within a byte
// budget, and one listing stops growing at a share of it: the walking thread
// reads the rest of that folder itself. A folder the walk needs that no
// thread has begun is listed by the walking thread at once, so the walk
// never waits for the pool behind other folders.
#pragma once

#include "platform/FileHandle.h"
#include "platform/FileStatus.h"
#include "platform/FolderListing.h"
#include "platform/PathRef.h"
#include "platform/XattrStreams.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class StreamSupport;

class FolderPrefetch
{
public:
    static constexpr uint64_t kDefaultByteBudget = uint64_t(64) << 20;

    class Ticket;

    // One folder asked for; dropped when let go before it is taken. It must
    // not outlive its FolderPrefetch (enumerators keep theirs alive).
    class TicketHold
    {
    public:
        TicketHold() = default;
        TicketHold(TicketHold&& other) noexcept = default;
        TicketHold& operator=(TicketHold&& other) noexcept;
        ~TicketHold();
        explicit operator bool() const { return m_ticket != nullptr; }

    private:
        friend class FolderPrefetch;
        TicketHold(FolderPrefetch* owner, std::shared_ptr<Ticket> ticket)
            : m_owner(owner), m_ticket(std::move(ticket))
        {
        }

        FolderPrefetch* m_owner = nullptr;
        std::shared_ptr<Ticket> m_ticket;
    };

    struct Entry
    {
        FolderEntry entry;
        FileStatus status;
        // The named streams, when they were asked for (else the file's
        // enumerator asks itself); null when there are none.
        bool streamsListed = false;
        std::unique_ptr<std::vector<StreamInfo>> streams;
        // A subfolder's own listing, asked for ahead.
        TicketHold folder;
    };

    // One folder's listing: the entries read ahead (in the file system's
    // order, entries gone before their status was read left out), then,
    // while `rest` is set, the entries still to be read from `folder`.
    struct Listing
    {
        bool opened = false;
        // Why it did not open (errno).
        int error = 0;
        bool statusKnown = false;
        FileStatus status; // the folder's own
        std::vector<Entry> entries;
        FileHandle folder;
        std::unique_ptr<FolderReader> rest;
        uint64_t bytes = 0;
        // The folder kept open past the end of its listing, for the reads
        // of its files (null when too many are held).
        std::shared_ptr<const FileHandle> held;
    };

    // Folders kept open for reads of their files still to come reach back
    // behind the walk; a walk of many small folders could hold thousands.
    // Past MaxHeldFolders() (process-wide; a quarter of the descriptors the
    // process may open, 64 to 4,096, read when the prefetch is made) they
    // are given back and their files opened by their full paths, so the
    // rest of the process keeps its descriptors; listings made ahead keep
    // theirs only up to half.
    int MaxHeldFolders() const { return m_nMaxHeld; }
    // Shares an open folder, counted among the held ones; null when not open.
    static std::shared_ptr<const FileHandle> Hold(FileHandle folder);
    static int HeldFolders();

    // threads >= 1. streams is the walk's record of file systems without
    // user attributes (may be null: every file is asked).
    FolderPrefetch(uint32_t threads, bool newestFirst, std::shared_ptr<StreamSupport> streams,
                   uint64_t byteBudget = kDefaultByteBudget);
    ~FolderPrefetch();
    FolderPrefetch(const FolderPrefetch&) = delete;
    FolderPrefetch& operator=(const FolderPrefetch&) = delete;

    // Asks for the folder at nativePath (ending with '/') to be listed
    // ahead; depth is the remaining depth of its enumerator (-1 unlimited,
    // never 0).
    TicketHold Request(std::string nativePath, int32_t depth);
    // The listing, taken once: waits for a thread that has begun it, or
    // opens the folder here for the caller to read when none has.
    std::unique_ptr<Listing> Take(TicketHold& hold);
    // The threads end; what is still asked for is listed by Take.
    void Shutdown();
    // Folders the walk does not list (native paths ending with '/',
    // sorted): the pool does not go below them either. Set before the
    // first request.
    void SetFoldersLeftOut(std::shared_ptr<const std::vector<std::string>> folders)
    {
        m_leftOut = std::move(folders);
    }

    // Opens a folder and reads its own status; no entries.
    static std::unique_ptr<Listing> Open(const PathRef& folder, bool followLink = false);

private:
    // The folders above a listing made by the pool, to stop at a loop.
    struct Ancestor
    {
        uint64_t device;
        uint64_t inode;
        std::shared_ptr<const Ancestor> parent;
    };

    TicketHold Queue(std::shared_ptr<Ticket> ticket);
    void Drop(const std::shared_ptr<Ticket>& ticket);
    void ThreadMain();
    std::unique_ptr<Listing> ListAhead(const Ticket& ticket);
    // Gives budget back (under the lock); true when threads may wait for it.
    bool Release(uint64_t bytes);

    const int m_nMaxHeld;
    const bool m_bNewestFirst;
    const uint64_t m_nByteBudget;
    const uint64_t m_nListingBudget;
    std::shared_ptr<StreamSupport> m_streams;
    std::shared_ptr<const std::vector<std::string>> m_leftOut;

    std::mutex m_cs;
    std::condition_variable m_wake;  // pool: work, budget, or the end
    std::condition_variable m_ready; // walking thread: a listing was made
    std::deque<std::shared_ptr<Ticket>> m_queue;
    uint64_t m_nHeld = 0;
    uint32_t m_nIdle = 0;
    bool m_bWalkerWaits = false;
    bool m_bEnd = false;
    std::vector<std::thread> m_threads;
};
