// What a copy, move, archive or delete progress window shows, as a function
// of one snapshot of its job's counters: the main instruction, the title,
// the two summary lines, the detail pairs and the bar. The window takes a
// snapshot under its lock on each tick and draws these texts; nothing here
// reads a clock or another thread's memory.
#pragma once

#include "base/Types.h"

#include <utility>
#include <vector>

enum class ProgressWindowKind
{
    Copy,
    Move,
    Archive,
    Delete,
};

struct ProgressSnapshot
{
    ProgressWindowKind kind = ProgressWindowKind::Copy;
    // The range (bytes; items for a delete) and how much of it is done.
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t done = 0;
    uint64_t totalItems = 0;
    uint64_t doneItems = 0;
    // Delete: the bytes counted before the work.
    uint64_t totalSize = 0;
    // Wall time since the job started.
    uint64_t elapsedMs = 0;
    WString source;
    WString target;
    // Archive and delete: the item being worked on.
    WString current;
};

struct ProgressTexts
{
    WString instruction;
    WString title;
    WString line1;
    WString line2;
    // Label and value; the speed pair last.
    std::vector<std::pair<WString, WString>> details;
    int barPosition = 0;
    bool marquee = false;
};

ProgressTexts MakeProgressTexts(const ProgressSnapshot& snapshot);

// The estimated (or, while the total is unknown, spent) time in ms.
uint64_t EstimateProgressTime(const ProgressSnapshot& snapshot);
// "%s h %s min %s sec", "%s min %s sec", "%s sec"; empty under 1 s.
WString FormatProgressTime(uint64_t ms);
// Bytes per second as bytes, KB or MB per second.
WString FormatByteSpeed(uint64_t bytesPerSecond);
// done over the range as 0..65535.
int ProgressBarPosition(uint64_t start, uint64_t end, uint64_t done);
