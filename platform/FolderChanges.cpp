#include "platform/FolderChanges.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

PollableEvent::PollableEvent() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PollableEvent::~PollableEvent()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PollableEvent::Set()
{
    // The counter only grows: a set event stays readable until Reset takes it.
    const uint64_t one = 1;
    ssize_t written;
    do
        written = ::write(m_fd, &one, sizeof one);
    while (written < 0 && errno == EINTR);
}

void PollableEvent::Reset()
{
    uint64_t count = 0;
    ssize_t got;
    do
        got = ::read(m_fd, &count, sizeof count);
    while (got < 0 && errno == EINTR);
}

bool PollableEvent::IsSet() const
{
    // An eventfd is readable exactly while its counter is not zero.
    pollfd one{m_fd, POLLIN, 0};
    return m_fd >= 0 && ::poll(&one, 1, 0) > 0 && (one.revents & POLLIN);
}

FolderChangeWatch::~FolderChangeWatch()
{
    Close();
}

bool FolderChangeWatch::Open(const std::string& folder)
{
    Close();
    m_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (m_fd < 0)
        return false;
    // Names: created, deleted, moved in or out; attributes: the inode's
    // attributes and times, and content written. IN_ONLYDIR refuses a path
    // that is not a folder; IN_DONT_FOLLOW watches a link itself, never
    // where it points.
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                          IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                          IN_DONT_FOLLOW | IN_EXCL_UNLINK;
    if (::inotify_add_watch(m_fd, folder.c_str(), mask) < 0)
    {
        Close();
        return false;
    }
    return true;
}

void FolderChangeWatch::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

uint32_t FolderChangeWatch::ReadChanges()
{
    uint32_t changes = 0;
    alignas(inotify_event) char buffer[16384];
    for (;;)
    {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // EAGAIN: nothing more waiting
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;)
        {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            at += ssize_t(sizeof event) + ssize_t(event.len);
            const uint32_t m = event.mask;
            if (m & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))
                changes |= FOLDER_CHANGE_GONE;
            if (m & IN_Q_OVERFLOW)
                changes |=
                    FOLDER_CHANGE_FILE_NAME | FOLDER_CHANGE_DIR_NAME | FOLDER_CHANGE_ATTRIBUTES;
            if (m & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
                changes |= (m & IN_ISDIR) ? FOLDER_CHANGE_DIR_NAME : FOLDER_CHANGE_FILE_NAME;
            if (m & (IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE))
                changes |= FOLDER_CHANGE_ATTRIBUTES;
        }
    }
    return changes;
}
