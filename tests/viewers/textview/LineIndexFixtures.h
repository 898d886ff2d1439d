// Fixtures of the line index tests: an index read back as plain arrays, and
// a fresh build of a sequence to compare an updated index with.
#pragma once

#include "viewers/textview/EditSequence.h"
#include "viewers/textview/LinesInfo.h"

#include <cstdint>
#include <string>
#include <vector>

// The line starts and the end entry, in bytes and in characters.
struct IndexArrays
{
    std::vector<uint64_t> bytes;
    std::vector<uint64_t> chars;

    bool operator==(const IndexArrays& other) const
    {
        return bytes == other.bytes && chars == other.chars;
    }
};

inline IndexArrays ReadArrays(const LinesInfo& index)
{
    IndexArrays arrays;
    LineSpan span;
    for (uint64_t i = 0; index.LineFromNumber(i, span); ++i)
    {
        arrays.bytes.push_back(span.byteStart);
        arrays.chars.push_back(span.charStart);
        if (i + 1 == index.GetLineCount())
        {
            arrays.bytes.push_back(span.byteStart + span.byteLength);
            arrays.chars.push_back(span.charStart + span.charLength);
        }
    }
    return arrays;
}

// A new index over the same sequence with the same settings, built whole.
inline IndexArrays FreshBuild(LinesInfo& index)
{
    LinesInfo fresh(index.GetSequence());
    fresh.CopySettings(index);
    fresh.Reset(index.GetHeaderSize(), index.GetFormat());
    fresh.Build();
    return ReadArrays(fresh);
}

inline std::string Describe(const IndexArrays& a)
{
    std::string s;
    for (size_t i = 0; i < a.bytes.size(); ++i)
        s += std::to_string(a.bytes[i]) + "/" + std::to_string(a.chars[i]) + " ";
    return s;
}
