// Collects the log lines published while it lives, as UTF-8, under a
// publisher name of its own.
#pragma once

#include "base/LogManager.h"
#include "platform/Utf8.h"

#include <string>
#include <vector>

class LogCollector final : public ILogPublisher
{
public:
    explicit LogCollector(const char16_t* name = u"test-log-collector") : m_name(name)
    {
        LogManager::GetInstance().AddPublisher(m_name, this);
    }
    ~LogCollector() { LogManager::GetInstance().RemovePublisher(m_name); }
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;

    void Publish(const WString& line, int) override { lines.push_back(WideToUtf8(line)); }

    std::vector<std::string> lines;

private:
    WString m_name;
};
