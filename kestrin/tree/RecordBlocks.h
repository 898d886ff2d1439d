// The named blocks of record words that processors keep in the resource
// tree, and the layouts of their words: the processors that write them and
// the result sets, duplicate grouping, size totals and index search that
// read them take both from here.
#pragma once

#include "base/Types.h"

// "TimeSize": what the walk knows of a resource without reading it.
inline constexpr const WChar* kBlockTimeSize = u"TimeSize";
namespace TimeSizeWord
{
enum : uint32_t
{
    LastAccessLow,
    LastAccessHigh,
    CreationLow,
    CreationHigh,
    LastWriteLow,
    LastWriteHigh,
    SizeLow,
    SizeHigh,
    Attributes,
    Count
};
} // namespace TimeSizeWord

// "Size": the size and attribute words of "TimeSize" alone.
inline constexpr const WChar* kBlockSize = u"Size";
namespace SizeWord
{
enum : uint32_t
{
    SizeLow,
    SizeHigh,
    Attributes,
    Count
};
} // namespace SizeWord

// The attribute word of both: the find data's attributes, with the NTFS
// name record's folder flag turned into the folder bit, and on every folder
// the "size not summed yet" bit until the folder sizes are summed.
constexpr uint32_t cAttrWordNotSummed = 0x80000000u;
constexpr uint32_t cAttrStreamItem = 0x20000u;
constexpr uint32_t cAttrNtfsFolder = 0x10000000u;

// "CRC32": one word, the CRC-32 of the content (0 also when not read whole).
inline constexpr const WChar* kBlockCRC32 = u"CRC32";
constexpr uint32_t kCRC32Words = 1;

// "MD5Sum": four words, digest bytes 4j..4j+3 as a big-endian word j; all
// four set to the mark when there is no digest.
inline constexpr const WChar* kBlockMD5Sum = u"MD5Sum";
constexpr uint32_t kMD5SumWords = 4;
constexpr uint32_t cMD5NoDigestWord = cUIMax;

// "IndexB_O": one word, the resource's symbol total, kept by the index
// writer and read by the index search.
inline constexpr const WChar* kBlockIndexTotals = u"IndexB_O";
