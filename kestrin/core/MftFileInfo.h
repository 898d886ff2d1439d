// What the NTFS reader knows of one file, folder or alternate stream: the
// fields of its FILE_NAME (or of its data attribute), handed to the file
// filter and kept per collected stream.
#pragma once

#include "base/Types.h"

struct MftFileInfo
{
    // MFT record number (48 bits used); while a FILE_NAME is being read it
    // first holds the parent's record number.
    uint64_t record = 0;
    uint64_t allocatedSize = 0;
    uint64_t realSize = 0;
    // FILE_NAME namespace of the name: 0 POSIX, 1 Win32, 2 DOS, 3 both.
    uint8_t nameSpace = 0;
    // The file or folder name; a stream's name for a stream.
    WString name;
    // The resource-tree record or stream id; cUIMax while not assigned.
    uint32_t treeIndex = cUIMax;
    // log2 of clusters per compression unit of the unnamed data.
    uint16_t compressionUnit = 0;
    // 0x0001 compressed, 0x4000 encrypted, 0x8000 sparse, 0x2000 a named
    // (alternate) stream.
    uint16_t packFlags = 0;
    uint64_t creation = 0; // file times
    uint64_t modification = 0;
    uint64_t lastAccess = 0;
    // Windows attributes (FILE_NAME flags); 0x20000 for a stream item.
    uint32_t attributes = 0;
};
