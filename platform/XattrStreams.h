// Alternate data streams of a file, kept as extended attributes in the
// "user." namespace: the stream "s" of a file is its attribute "user.s".
//
// The text form "file:stream" is resolved by the stream-aware functions of
// the base library, never here; these functions take the file and the stream
// name apart. A file system without user attributes has no streams: listing
// answers an empty list, reading and writing fail with ENOTSUP. Links carry no
// streams and are never followed.
#pragma once

#include "platform/PathRef.h"

#include <cstdint>
#include <string>
#include <vector>

struct StreamInfo
{
    std::string name; // without the "user." prefix
    uint64_t size = 0;
};

constexpr const char* kStreamAttributePrefix = "user.";

// *unsupported (when given) tells that the file system said it keeps no
// attributes: its other files need not be asked.
bool ListStreams(const PathRef& file, std::vector<StreamInfo>& streams,
                 bool* unsupported = nullptr);
// ListStreams for a regular file open for reading (its descriptor): no
// walk of its name, no fault seam.
bool ListOpenFileStreams(int fd, std::vector<StreamInfo>& streams, bool* unsupported = nullptr);
// Whether ListStreams of a name inside an open folder asks the folder in one
// call; where it does not, it walks "/proc/self/fd/N/name", and a caller
// holding the whole path does better with that.
bool StreamsListedInFolders();
// False with ENODATA when the file has no such stream.
bool GetStreamSize(const PathRef& file, const std::string& stream, uint64_t& size);
bool ReadStream(const PathRef& file, const std::string& stream, std::string& data);
bool WriteStream(const PathRef& file, const std::string& stream, const std::string& data);
bool RemoveStream(const PathRef& file, const std::string& stream);

// Splits "file:stream" at its last ':' when both sides are non-empty and the
// ':' lies in the last component; false otherwise.
bool SplitStreamPath(const std::string& path, std::string& file, std::string& stream);
