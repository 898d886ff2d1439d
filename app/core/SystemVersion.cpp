#include "app/core/SystemVersion.h"

#include "base/LogManager.h"

void SystemVersionInfo::Init()
{
    *this = SystemVersionInfo();
}

std::vector<WString> SystemVersionInfo::LogDescription() const
{
    std::vector<WString> lines;
    if (!valid)
        lines.push_back(u"There is no Windows Version info.");
    for (const WString& line : lines)
        LogManager::GetInstance().Publish(line, LOG_INFO);
    return lines;
}

const SystemVersionInfo& GetSystemVersionInfo()
{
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
