// Where a file was being looked at: the caret and the first visible place of
// the text control and of the hex editor. A file reopens at the same place,
// a bookmark jump carries one, and the settings remember one per file.
//
// The stamp says when the record was made, in seconds since 2020-01-01 UTC,
// so stamps of different runs compare: the settings keep the newest
// positions when they prune their map.
#pragma once

#include <cstdint>

struct ViewPosition
{
    static constexpr int64_t kNoOffset = -1;

    // All four offsets unset, stamped now.
    ViewPosition();

    // All four offsets unset (the stamp is not looked at).
    bool IsUnset() const;

    int64_t caretOffset = kNoOffset;
    int64_t firstVisibleOffset = kNoOffset;
    int64_t hexCaretOffset = kNoOffset;
    int64_t hexFirstVisibleOffset = kNoOffset;
    int32_t stamp = 0;
};

// Seconds since 2020-01-01 00:00:00 UTC, held to the signed 32-bit range.
int32_t GetViewPositionStamp();
