// What the hex editor needs to know of whole volumes: the block device a
// mounted drive lives on, and the size of the device's logical sectors.
//
//   std::string device = GetMountDevice("/media/usb");  // "/dev/sdb1" or ""
//   uint32_t sector = GetLogicalSectorSize(device);     // 512, 4096, 0
#pragma once

#include <cstdint>
#include <string>

// Whether the path names a block device (links followed).
bool IsBlockDevice(const std::string& path);
// The block device mounted at the mount point (the path without trailing
// separators must be the mount point itself); empty when the mount's source
// is not a block device (tmpfs, overlay, network shares) or nothing is
// mounted there.
std::string GetMountDevice(const std::string& mountPoint);
// The logical sector size of a block device: the kernel's answer for the
// open device, else the device's queue/logical_block_size in sysfs; 0 when
// neither can be read (or the path is no block device).
uint32_t GetLogicalSectorSize(const std::string& device);
