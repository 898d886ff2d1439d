/*
 * Builds one process-wide version record on first use and describes it for the log; Init only
 * resets the record, so it stays invalid.
 */
#include "app/core/SystemVersion.h"

#include "base/LogManager.h"
#include "platform/SystemName.h"
#include "platform/Utf8.h"

void SystemVersionInfo::Init()
{
    *this = SystemVersionInfo();
}

std::vector<WString> SystemVersionInfo::LogDescription() const
{
    std::vector<WString> lines;
    if (!valid)
    {
        const std::string name = GetSystemName();
        lines.push_back(u"System: " + (name.empty() ? WString(u"unknown") : Utf8ToWide(name)));
    }
    for (const WString& line : lines)
        LogManager::GetInstance().Publish(line, LOG_INFO);
    return lines;
}

const SystemVersionInfo& GetSystemVersionInfo()
{
    // The initialiser of a local static runs once even if several threads call first, so they
    // share one record.
    static const SystemVersionInfo info = []
    {
        SystemVersionInfo made;
        made.Init();
        return made;
    }();
    return info;
}

bool IsVistaOrLater(const SystemVersionInfo&)
{
    return true;
}
