/*
 * Carries log lines and failed assertions to the registered publishers. ReportAssertionA shortens
 * the source path and widens its texts, ReportAssertion builds the line, and this line goes
 * through the single LogManager's Publish, as do those from LogLine. Threads share the publisher
 * map, so it is touched only under m_lock.
 */
#include "base/LogManager.h"

#include "base/FtpUrl.h"
#include "base/Strings.h"
#include "platform/Utf8.h"

#include <cstring>

LogManager& LogManager::GetInstance()
{
    static LogManager* instance = new LogManager();
    return *instance;
}

void LogManager::AddPublisher(const WString& name, ILogPublisher* publisher)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The map holds a bare pointer: the publisher must stay alive until it is removed or replaced.
    m_publishers[name] = publisher;
}

void LogManager::RemovePublisher(const WString& name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_publishers.erase(name);
}

void LogManager::Publish(const WString& line, int level)
{
    // Whatever a caller put in the line, no address keeps its password on
    // the way to the file or the output view.
    const WString shown = StripUrlPassword(line);
    // Held through the whole loop, so RemovePublisher on another thread waits until a running
    // Publish is done. The mutex is recursive, so a publisher may itself log.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto& entry : m_publishers)
        entry.second->Publish(shown, level);
}

void ReportAssertion(const WChar* expression, const WChar* source, uint32_t line)
{
    WString text = u"assert ( ";
    if (source)
        text += source;
    text += u", ";
    text += UIntToStr(line);
    text += u" ): ";
    if (expression)
        text += expression;
    LogManager::GetInstance().Publish(text, LOG_ERROR);
}

void ReportAssertionA(const char* expression, const char* sourcePath, uint32_t line)
{
    std::string_view path = sourcePath ? sourcePath : "";
    // "src/base/Name.cpp" becomes "Name".
    const size_t slash = path.find_last_of('/');
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    const size_t dot = path.find_last_of('.');
    if (dot != std::string_view::npos)
        path = path.substr(0, dot);
    const WString source = Utf8ToWide(path);
    const WString expr = Utf8ToWide(expression ? expression : "");
    ReportAssertion(expr.c_str(), source.c_str(), line);
}

void LogLine(const WString& line, int level)
{
    LogManager::GetInstance().Publish(line, level);
}
