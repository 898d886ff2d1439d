// Where the desktop keeps the thumbnail of a file (the freedesktop thumbnail
// cache): $XDG_CACHE_HOME/thumbnails/{normal,large}/ plus the MD5 of the
// file's URI in lower-case hex and ".png". A cached picture counts only when
// its "Thumb::MTime" text equals the file's modification time in seconds.
// The program reads the cache and never writes it.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

// Largest side of the pictures in each folder.
constexpr int kThumbnailNormalSize = 128;
constexpr int kThumbnailLargeSize = 256;

// The URI of an absolute path as the thumbnailers write it: "file://" and
// the bytes, with all but letters, digits and -._~!$&'()*+,;=:@/ escaped as
// %XX (upper-case hex).
std::string ThumbnailFileUri(const std::string& nativePath);
// The cache file of the path in the folder "normal" or "large"; empty when
// there is no cache folder.
std::string ThumbnailCacheFile(const std::string& nativePath, bool large);

// Opens an existing regular file for reading without waiting: anything else
// (a FIFO, a socket, a device, a folder, a link loop, a missing or unreadable
// file) is refused before it is opened. The descriptor, or -1. mtime, when
// given, receives the modification time in seconds.
int OpenRegularFileForReading(const std::string& nativePath, int64_t* mtime = nullptr);
