/*
 * Frames messages over a socket: an 8-byte head holding type and body length, both little-endian,
 * then the body, with file descriptors riding along as SCM_RIGHTS data. Send loops until head and
 * body are out. Receive reads the head, checks the length, then reads the body, both through
 * ReadAll under one shared deadline. Bytes already read are not put back, so after a time-out the
 * stream may stand in the middle of a message.
 */
#include "platform/MessageChannel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace
{
// Steady time, so setting the wall clock neither stretches nor shortens a deadline.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PutLe32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

uint32_t GetLe32(const char* p)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(p[i]);
    return v;
}

// Takes the descriptors a received message carried.
void CollectDescriptors(msghdr& header, std::vector<FileHandle>& out)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c))
    {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        // cmsg_len includes the control header, which CMSG_LEN(0) takes off: on 64-bit Linux a
        // length of 24 gives (24 - 16) / 4 = 2 descriptors.
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i)
        {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            out.emplace_back(fd);
        }
    }
}
} // namespace

bool MessageChannel::Send(uint32_t type, std::string_view body,
                          std::initializer_list<int> descriptors)
{
    if (!m_fd.IsValid() || descriptors.size() > kMaxDescriptors || body.size() > UINT32_MAX)
        return false;
    char head[8];
    PutLe32(head, type);
    PutLe32(head + 4, uint32_t(body.size()));
    iovec parts[2] = {{head, sizeof head}, {const_cast<char*>(body.data()), body.size()}};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)] = {};
    msghdr header{};
    header.msg_iov = parts;
    header.msg_iovlen = body.empty() ? 1 : 2;
    if (descriptors.size() > 0)
    {
        header.msg_control = control;
        header.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
        cmsghdr* c = CMSG_FIRSTHDR(&header);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
        size_t i = 0;
        for (const int fd : descriptors)
            std::memcpy(CMSG_DATA(c) + sizeof(int) * i++, &fd, sizeof fd);
    }
    size_t left = sizeof head + body.size();
    while (left > 0)
    {
        // MSG_NOSIGNAL turns a peer that has closed into an error return; without it SIGPIPE would
        // by default end the process.
        const ssize_t n = ::sendmsg(m_fd.Get(), &header, MSG_NOSIGNAL);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        left -= size_t(n);
        // The descriptors went with the first bytes; the rest follows alone.
        header.msg_control = nullptr;
        header.msg_controllen = 0;
        size_t sent = size_t(n);
        // A partial send moves the vector past what went out: with a 100-byte body, 50 bytes sent
        // drop the head and leave the body starting at byte 42 with 58 to go.
        while (header.msg_iovlen > 0 && sent >= header.msg_iov[0].iov_len)
        {
            sent -= header.msg_iov[0].iov_len;
            ++header.msg_iov;
            --header.msg_iovlen;
        }
        if (header.msg_iovlen > 0)
        {
            header.msg_iov[0].iov_base = static_cast<char*>(header.msg_iov[0].iov_base) + sent;
            header.msg_iov[0].iov_len -= sent;
        }
    }
    return true;
}

// Loops until the buffer is full, as a stream may deliver a message in pieces. A negative deadline
// blocks in recvmsg; otherwise poll waits for the time left. Size 0 answers Message without
// touching the socket, which is how an empty body completes.
ChannelWait MessageChannel::ReadAll(char* buffer, size_t size, int64_t deadlineMs,
                                    std::vector<FileHandle>* descriptors)
{
    size_t got = 0;
    while (got < size)
    {
        if (deadlineMs >= 0)
        {
            const int64_t left = deadlineMs - NowMs();
            if (left <= 0)
                return ChannelWait::TimedOut;
            pollfd p{m_fd.Get(), POLLIN, 0};
            const int ready = ::poll(&p, 1, int(std::min<int64_t>(left, INT32_MAX)));
            if (ready < 0 && errno != EINTR)
                return ChannelWait::Closed;
            // Time-out and interruption both go back to the top, where the deadline is tested
            // afresh.
            if (ready <= 0)
                continue;
        }
        iovec part{buffer + got, size - got};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)];
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        if (descriptors)
        {
            header.msg_control = control;
            header.msg_controllen = sizeof control;
        }
        // With a deadline the read must not block, even if poll's readiness proves stale; EAGAIN
        // then leads back to poll.
        const ssize_t n = ::recvmsg(m_fd.Get(), &header,
                                    MSG_CMSG_CLOEXEC | (deadlineMs >= 0 ? MSG_DONTWAIT : 0));
        if (n < 0)
        {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return ChannelWait::Closed;
        }
        if (descriptors)
            CollectDescriptors(header, *descriptors);
        if (n == 0)
            return ChannelWait::Closed;
        got += size_t(n);
    }
    return ChannelWait::Message;
}

ChannelWait MessageChannel::Receive(ChannelMessage& message, int timeoutMs)
{
    message.type = 0;
    message.body.clear();
    message.descriptors.clear();
    if (!m_fd.IsValid())
        return ChannelWait::Closed;
    const int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    char head[8];
    ChannelWait wait = ReadAll(head, sizeof head, deadline, &message.descriptors);
    if (wait != ChannelWait::Message)
        return wait;
    const uint32_t length = GetLe32(head + 4);
    // Checked before the resize, so the peer's length can't demand more memory than the limit. The
    // body is left unread and the type stays 0.
    if (length > m_nBodyLimit)
        return ChannelWait::Damaged;
    message.type = GetLe32(head);
    message.body.resize(length);
    return ReadAll(message.body.data(), length, deadline, &message.descriptors);
}
