// Whole-file reads and writes for the engine's small binary files (class
// statistics files): a loader gets the bytes in memory and checks every
// count against what is really there; a writer puts out a complete image
// that replaces the old file only once every byte is on disk, so a failed
// write leaves the old file as it was and nothing half-written behind.
#pragma once

#include "base/Types.h"

#include <cstdint>
#include <vector>

enum class BinaryFileRead
{
    Ok,
    // Missing, unreadable, or not a regular file.
    NotOpened,
    // Larger than the caller's limit, or a read failed midway.
    Failed,
};

BinaryFileRead ReadBinaryFile(const WString& path, std::vector<uint8_t>& data, uint64_t limit);
// Creates or replaces the file with all bytes; false keeps the old file.
bool WriteBinaryFile(const WString& path, const std::vector<uint8_t>& data);
