// Framed messages over one end of a stream socket pair, for a helper
// process and the program that started it. A message is a 32-bit type, a
// 32-bit body length (both little-endian) and the body; open descriptors
// may travel with a message and arrive owned by the receiver.
//
//   MessageChannel channel(fd);
//   channel.Send(kRequest, body, {fileFd});
//   ChannelMessage reply;
//   if (channel.Receive(reply, 5000) == ChannelWait::Message) ...
//
// A receiver bounds what it accepts: a body longer than the channel's limit
// ends the channel as damaged instead of being allocated.
#pragma once

#include "platform/FileHandle.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct ChannelMessage
{
    uint32_t type = 0;
    std::string body;
    std::vector<FileHandle> descriptors;
};

enum class ChannelWait
{
    Message,  // one whole message arrived
    Closed,   // the other end went away (or the channel was never open)
    TimedOut, // nothing whole within the time given
    Damaged,  // a header that no sender of ours writes
};

class MessageChannel
{
public:
    static constexpr uint32_t kDefaultBodyLimit = 64u << 20;
    static constexpr size_t kMaxDescriptors = 4;

    MessageChannel() = default;
    // Takes the descriptor over.
    explicit MessageChannel(int fd, uint32_t bodyLimit = kDefaultBodyLimit)
        : m_fd(fd), m_nBodyLimit(bodyLimit)
    {
    }

    bool IsOpen() const { return m_fd.IsValid(); }
    int Get() const { return m_fd.Get(); }
    void Close() { m_fd.Reset(); }

    // Sends the whole message (the descriptors stay open here); false when
    // the other end is gone. Never raises SIGPIPE.
    bool Send(uint32_t type, std::string_view body, std::initializer_list<int> descriptors = {});
    // Waits for the next message at most timeoutMs milliseconds (-1: as
    // long as it takes). A message begun within the time is waited for to
    // its end within the same time.
    ChannelWait Receive(ChannelMessage& message, int timeoutMs);

private:
    // Reads exactly size bytes (collecting descriptors into out when given)
    // before the deadline (-1: none).
    ChannelWait ReadAll(char* buffer, size_t size, int64_t deadlineMs,
                        std::vector<FileHandle>* descriptors);

    FileHandle m_fd;
    uint32_t m_nBodyLimit = kDefaultBodyLimit;
};
