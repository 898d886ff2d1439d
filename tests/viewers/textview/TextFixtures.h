// Fixtures of the text buffer tests: files of known bytes made with plain
// system calls, and a look at a file from outside the code under test.
#pragma once

#include "platform/Utf8.h"
#include "platform/WinTypes.h"
#include "tests/support/TempTree.h"
#include "viewers/textview/EditSequence.h"
#include "viewers/textview/FileBufferControl.h"

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The byte at a file offset: no period of 512 or of a window, so a read from
// a wrong place shows.
inline uint8_t PatternByte(uint64_t offset)
{
    return uint8_t((offset ^ (offset >> 9) ^ (offset >> 17) ^ (offset >> 29)) * 31 + 7);
}

inline std::string PatternBytes(uint64_t offset, uint64_t count)
{
    std::string bytes(count, '\0');
    for (uint64_t i = 0; i < count; ++i)
        bytes[i] = char(PatternByte(offset + i));
    return bytes;
}

// Writes `size` pattern bytes (sparse files: only the ranges given, the rest
// a hole of zeros).
inline bool WritePatternFile(const std::string& path, uint64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const uint64_t chunk = 1 << 20;
    bool ok = true;
    for (uint64_t at = 0; ok && at < size; at += chunk)
    {
        const std::string bytes = PatternBytes(at, std::min(chunk, size - at));
        ok = ::pwrite(fd, bytes.data(), bytes.size(), off_t(at)) == ssize_t(bytes.size());
    }
    ::close(fd);
    return ok;
}

inline bool WriteFileBytes(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ::close(fd);
    ::chmod(path.c_str(), mode);
    return ok;
}

inline std::string ReadFileBytes(const std::string& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[1 << 16];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, size_t(n));
    ::close(fd);
    return bytes;
}

inline WString W(const std::string& path)
{
    return Utf8ToWide(path);
}

// The whole document, read through the sequence.
inline std::string Contents(EditSequence& seq)
{
    std::string bytes(seq.GetLength(), '\0');
    const uint64_t n = seq.Read(0, bytes.data(), bytes.size());
    bytes.resize(n);
    return bytes;
}

inline std::string Contents(EditSequence& seq, uint64_t position, uint64_t count)
{
    std::string bytes(count, '\0');
    bytes.resize(seq.Read(position, bytes.data(), count));
    return bytes;
}
