// Waiting on a folder's changes beside other signals: a manual-reset event
// that poll() can wait on (an eventfd), and a watch of one folder's own
// entries (inotify, never the subtree) that sorts what happened into the
// three kinds a file panel cares about.
#pragma once

#include <cstdint>
#include <string>

class PollableEvent
{
public:
    PollableEvent();
    ~PollableEvent();
    PollableEvent(const PollableEvent&) = delete;
    PollableEvent& operator=(const PollableEvent&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    // Stays set until Reset.
    void Set();
    void Reset();
    bool IsSet() const;
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

enum FolderChange : uint32_t
{
    FOLDER_CHANGE_FILE_NAME = 1,  // a file created, deleted or renamed
    FOLDER_CHANGE_DIR_NAME = 2,   // the same for a folder
    FOLDER_CHANGE_ATTRIBUTES = 4, // attributes, size or times of an entry
    FOLDER_CHANGE_GONE = 8,       // the folder itself deleted, moved or unwatchable
};

class FolderChangeWatch
{
public:
    FolderChangeWatch() = default;
    ~FolderChangeWatch();
    FolderChangeWatch(const FolderChangeWatch&) = delete;
    FolderChangeWatch& operator=(const FolderChangeWatch&) = delete;

    // False (and closed) when the path is not a folder that can be watched.
    bool Open(const std::string& folder);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Readable when changes are waiting.
    int Fd() const { return m_fd; }
    // Takes every waiting event; the FolderChange bits of what they said
    // (0 when none were waiting).
    uint32_t ReadChanges();

private:
    int m_fd = -1;
};
