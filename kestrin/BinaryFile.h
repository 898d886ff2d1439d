// Whole-file reads and writes for the engine's small binary files (class
// statistics files): a loader gets the bytes in memory and checks every
// count against what is really there; a writer puts out a complete image
// or, when a write fails, removes what it began, so no half-written file is
// left to be loaded later.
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
// Creates or truncates the file and writes all bytes.
bool WriteBinaryFile(const WString& path, const std::vector<uint8_t>& data);
