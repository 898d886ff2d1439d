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

// Opens a block device for reading; anything else is refused with ENOTBLK
// (and never blocks in the open).
int OpenBlockDeviceForRead(const PathRef& device);
// The size in bytes of an open block device.
bool GetBlockDeviceSize(int fd, uint64_t& size);
