// What the NTFS commands of varkel-bench share: the log on standard error
// and the opening of the volume named on the command line.
#pragma once

#include "base/LogManager.h"
#include "platform/Utf8.h"
#include "sources/ntfs/MFTNtfsFileHandler.h"

#include <chrono>
#include <cstdio>
#include <string>

// Sends the log lines (the checks of damaged structures among them) to
// standard error while it lives.
class StderrLog : public ILogPublisher
{
public:
    StderrLog() { LogManager::GetInstance().AddPublisher(u"stderr", this); }
    ~StderrLog() { LogManager::GetInstance().RemovePublisher(u"stderr"); }
    void Publish(const WString& line, int) override
    {
        std::fprintf(stderr, "%s\n", WideToUtf8(line).c_str());
    }
};

// Opens the volume; says why not on standard error.
inline bool OpenBenchVolume(MFTNtfsFileHandler& mft, const std::string& path)
{
    if (mft.OpenVolume(Utf8ToWide(path)) != INVALID_HANDLE_VALUE)
        return true;
    std::fprintf(stderr, "varkel-bench: %s is not an NTFS volume that can be read\n", path.c_str());
    return false;
}

inline double Milliseconds(std::chrono::steady_clock::time_point from,
                           std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}
