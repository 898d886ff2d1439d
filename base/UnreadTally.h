// What a walk could not read: the files that did not open and the folders
// that could not be listed. The walk goes on without them and logs each;
// the tally lets the job say how many there were where the user looks.
//
// A job installs its tally on its thread; a thread it starts to do part of
// the walk carries the tally on, as it carries the prompt's stop check
// (PromptStop.h). The places that give up on an item note it on the
// calling thread's tally; without one, nothing is counted.
//
//   UnreadTally tally;
//   ScopedUnreadTally counted(&tally);
//   ...   // walk; a reading thread: ScopedUnreadTally carried(tallyOfCreator);
//   const UnreadCount missed = tally.Get();
#pragma once

#include <atomic>
#include <cstdint>

struct UnreadCount
{
    uint64_t files = 0;
    uint64_t folders = 0;

    bool Any() const { return files != 0 || folders != 0; }
};

class UnreadTally
{
public:
    void NoteFile() { m_files.fetch_add(1, std::memory_order_relaxed); }
    void NoteFolder() { m_folders.fetch_add(1, std::memory_order_relaxed); }
    UnreadCount Get() const
    {
        return UnreadCount{m_files.load(std::memory_order_relaxed),
                           m_folders.load(std::memory_order_relaxed)};
    }

private:
    std::atomic<uint64_t> m_files{0};
    std::atomic<uint64_t> m_folders{0};
};

// The calling thread's tally, or null.
UnreadTally* GetUnreadTally();
// Note on the calling thread's tally, when it has one.
void NoteUnreadFile();
void NoteUnreadFolder();

// Installs a tally (null: none) on the calling thread for the lifetime of
// the object.
class ScopedUnreadTally
{
public:
    explicit ScopedUnreadTally(UnreadTally* tally);
    ~ScopedUnreadTally();
    ScopedUnreadTally(const ScopedUnreadTally&) = delete;
    ScopedUnreadTally& operator=(const ScopedUnreadTally&) = delete;

private:
    UnreadTally* m_previous;
};
