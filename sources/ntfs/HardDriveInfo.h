// What the NTFS data stream must respect of the disks it reads: buffers a
// volume is read into are whole multiples of the largest sector size, as
// unbuffered reads of any disk need.
#pragma once

#include <cstdint>

class HardDriveInfo
{
public:
    // The process-wide instance, made on first use.
    static HardDriveInfo& getInstance();
    uint32_t GetMaxSectorSize() const { return 512; }

private:
    HardDriveInfo() = default;
};
