// The file calls behind the buffered text-file classes: open a regular file
// by its path bytes, read and write at explicit offsets, size, truncate.
// Directories, FIFOs and devices are refused at open, so a read never blocks
// on a pipe and a folder never reads as an empty file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class StdioFileHandle
{
public:
    enum class Access
    {
        Read,
        Write,
        ReadWrite
    };

    StdioFileHandle() = default;
    ~StdioFileHandle();
    StdioFileHandle(const StdioFileHandle&) = delete;
    StdioFileHandle& operator=(const StdioFileHandle&) = delete;

    // create: make the file when it is missing; truncate: empty it when it
    // exists. False with GetLastError set on failure.
    bool Open(const std::string& path, Access access, bool create, bool truncate);
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Takes over a descriptor opened elsewhere; it is closed with the handle.
    void Attach(int fd)
    {
        Close();
        m_fd = fd;
    }
    int GetDescriptor() const { return m_fd; }

    // Bytes read (0 at the end of the file), or -1.
    int64_t ReadAt(uint64_t offset, void* buffer, size_t size);
    // All bytes or false.
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    // -1 on failure.
    int64_t GetSize();
    bool Truncate(uint64_t size);

    // errno of the last failure.
    int GetLastError() const { return m_nLastError; }

private:
    int m_fd = -1;
    int m_nLastError = 0;
};
