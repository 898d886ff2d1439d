// Named FIFOs in the private runtime folder (RuntimeFolder.h), for two
// processes of one user: a channel of small records (NamedFifo) and, over
// it, the stand-in of a named auto-reset event (NamedEvent).
//
// The creator makes the FIFO exclusively (0600): a name that exists fails.
// The opener checks, on the descriptor it holds, that it is a FIFO of its
// own user that nobody else may use. Both sides open it for reading and
// writing and without blocking, so neither waits for the other to open it,
// a writer never meets a FIFO without a reader, and a full FIFO refuses a
// write instead of blocking.
#pragma once

#include <cstddef>
#include <string>

class NamedFifo
{
public:
    NamedFifo() = default;
    ~NamedFifo();
    NamedFifo(const NamedFifo&) = delete;
    NamedFifo& operator=(const NamedFifo&) = delete;

    bool Create(const std::string& name);
    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Readable while records wait.
    int Fd() const { return m_fd; }

    // Writes one record whole (records up to PIPE_BUF bytes are never
    // split, even between several writers); false when it is full.
    bool Write(const void* record, size_t size);
    // Reads what waits, up to `size` bytes; 0 when nothing.
    size_t Read(void* buffer, size_t size);

    // The FIFO's path, or empty without a runtime folder.
    static std::string PathOf(const std::string& name);
    static bool Unlink(const std::string& name);
    static bool Exists(const std::string& name);

private:
    bool OpenPath(const std::string& path);

    int m_fd = -1;
};

// An auto-reset event: Set lets one wait through, and that wait resets it;
// a Set given before anybody waits is kept until a wait takes it. Several
// Sets before a wait count as one.
class NamedEvent
{
public:
    bool Create(const std::string& name) { return m_fifo.Create(name); }
    bool Open(const std::string& name) { return m_fifo.Open(name); }
    void Close() { m_fifo.Close(); }
    bool IsOpen() const { return m_fifo.IsOpen(); }
    int Fd() const { return m_fifo.Fd(); }

    // False only when closed; an event already set stays set.
    bool Set();
    // Takes a pending Set without waiting; whether there was one.
    bool Consume();
    // Waits at most timeoutMs (-1: no limit) for a Set and takes it.
    bool Wait(int timeoutMs);

    static bool Unlink(const std::string& name) { return NamedFifo::Unlink(name); }

private:
    NamedFifo m_fifo;
};
