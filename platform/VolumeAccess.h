// Raw reads of a whole volume: a block device or an image file, opened
// read-only. Direct I/O (O_DIRECT) is used where the file system allows it,
// so that scanning a volume does not push everything else out of the page
// cache; elsewhere (tmpfs, some FUSE file systems) reads are buffered.
//
// The kernel refuses a direct read whose buffer, offset or length is not
// aligned to the device's logical block: such a read can be repeated
// through a buffered descriptor of the same file (ReopenBuffered).
#pragma once

#include <string>

// A read-only descriptor of a block device or regular file, or -1 with
// errno (EINVAL for FIFOs, sockets, character devices and folders, which
// are never opened for content).
int OpenVolumeForRead(const std::string& path);
// Whether reads of the descriptor bypass the page cache.
bool UsesDirectIo(int fd);
// A second, buffered, read-only descriptor of the file behind fd, or -1.
int ReopenBuffered(int fd);
