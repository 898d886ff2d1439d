// Collects the assertion lines reported while it lives.
#pragma once

#include "base/LogManager.h"
#include "platform/Utf8.h"

#include <string>
#include <vector>

class AssertCatcher : public ILogPublisher
{
public:
    AssertCatcher() { LogManager::GetInstance().AddPublisher(u"AssertCatcher", this); }
    ~AssertCatcher() { LogManager::GetInstance().RemovePublisher(u"AssertCatcher"); }
    void Publish(const WString& line, int) override { m_lines.push_back(WideToUtf8(line)); }

    // Whether a reported line ends with the expression text.
    bool Saw(const std::string& expression) const
    {
        for (const auto& l : m_lines)
            if (l.size() >= expression.size() &&
                l.compare(l.size() - expression.size(), expression.size(), expression) == 0)
                return true;
        return false;
    }
    size_t Count() const { return m_lines.size(); }

    std::vector<std::string> m_lines;
};
