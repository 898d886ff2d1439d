// The operating-system version record the rest of the program consults to
// choose features of newer systems, and its description in the log.
//
// There is no Windows version on Linux: the record stays invalid, its
// description is the single line "System: " and the kernel's name, release
// and machine ("System: Linux 6.1.0-18-amd64 x86_64"), and
// every "newer system" question answers yes, because the Qt widgets offer
// what the newer list views did.
#pragma once

#include "platform/WinTypes.h"

#include <vector>

struct SystemVersionInfo
{
    int valid = 0;
    int extended = 0;
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint32_t platformId = 0;
    WString servicePack;

    // Fills the record (nothing to read here: it stays invalid).
    void Init();
    // The description, one log line per fragment; also returned.
    std::vector<WString> LogDescription() const;
};

// The process-wide record, filled on first use.
const SystemVersionInfo& GetSystemVersionInfo();

// Whether the list-view features of newer systems are there: always.
bool IsVistaOrLater(const SystemVersionInfo& info);
