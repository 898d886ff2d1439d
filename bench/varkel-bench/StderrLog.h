// Sends the log lines (the checks of damaged structures among them) to
// standard error while it lives.
#pragma once

#include "base/LogManager.h"
#include "platform/Utf8.h"

#include <cstdio>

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
