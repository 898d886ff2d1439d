// The rows of one panel that have an identical twin in the other panel: the
// files of both listings are sorted by name (without regard to case) and
// size, walked together, and only pairs of equal name and size are read and
// compared byte for byte. Folders are never compared.
//
//   std::vector<uint32_t> rows = FindDuplicatesInOpposite(left, right);
//   // rows: shown rows of `left` to select
#pragma once

#include "base/Types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CDataDisplay4Shell;

// Rows taken from each panel at most.
constexpr uint32_t kMaxDuplicateRows = 10000000;

// Sorts three parallel arrays together, ascending by name (CompareNoCasePtr:
// case-insensitive, a null name first), then by value (unsigned).
void SortNamesWithSizes(const WChar** names, uint64_t* values, uint32_t* rows, size_t count);

// The files of a panel's shown rows (the parent entry and folders left out),
// sorted by name and size. The names point into `storage`.
struct DuplicateCandidates
{
    std::vector<WString> storage;
    std::vector<const WChar*> names;
    std::vector<uint64_t> sizes;
    std::vector<uint32_t> rows;
};
DuplicateCandidates CollectDuplicateCandidates(CDataDisplay4Shell& model,
                                               uint32_t maxRows = kMaxDuplicateRows);

// Compares two files' contents: 0 when identical. A file that is missing,
// unreadable, not a regular file (a FIFO, a device) or changes size while it
// is read counts as different. Local files are read in 64 KiB blocks at the
// same offsets; files on SMB shares through the SMB client.
int CompareFileContents(const WString& first, const WString& second);

using ContentCompare = std::function<int(const WString& first, const WString& second)>;

// The shown rows of `mine` whose file has a twin of the same name, size and
// content in `other`, ascending.
std::vector<uint32_t> FindDuplicatesInOpposite(CDataDisplay4Shell& mine, CDataDisplay4Shell& other,
                                               const ContentCompare& compare = CompareFileContents,
                                               uint32_t maxRows = kMaxDuplicateRows);
