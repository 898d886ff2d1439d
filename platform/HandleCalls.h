// Calls on an open descriptor for code that keeps the shape of Windows file
// handles: a position of the descriptor's own that SetFilePointer moves and
// ReadFile and WriteFile go on from, and volumes (block devices) opened and
// measured like files.
//
// Each answers false or -1 with errno set on failure; reads and writes pass
// the fault-injection seam first.
#pragma once

#include "platform/PathRef.h"

#include <cstddef>
#include <cstdint>

bool SetFilePosition(int fd, uint64_t offset);
bool GetFilePosition(int fd, uint64_t& offset);

// Reads or writes at the descriptor's position and moves it on; repeated
// until done, the end, or an error. Answer the bytes moved, or -1.
int64_t ReadAtPosition(int fd, void* buffer, size_t size);
int64_t WriteAtPosition(int fd, const void* buffer, size_t size);

// Copies count bytes of `from`, starting at offset, to `to` at its position
// (moved on) inside the kernel, without passing them through this process.
// Answers the bytes copied, fewer at the end of `from`; -1 when nothing
// could be copied (errno says why: EXDEV, EINVAL or ENOSYS where the file
// systems cannot, else the read's or the write's error).
int64_t CopyFileRange(int from, uint64_t offset, int to, uint64_t count);
// The same into `to` at toOffset, leaving its position alone.
int64_t CopyFileRangeAt(int from, uint64_t offset, int to, uint64_t toOffset, uint64_t count);

// Opens a block device for reading; anything else is refused with ENOTBLK
// (and never blocks in the open).
int OpenBlockDeviceForRead(const PathRef& device);
// The size in bytes of an open block device.
bool GetBlockDeviceSize(int fd, uint64_t& size);
