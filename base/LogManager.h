// The process-wide log dispatcher and the assertion reporter.
//
// LogManager writes nothing itself: it hands every line to the publishers
// registered under a name ("File" for Varkel.log, "Output" for the output
// view), in ascending order of their names, one whole line at a time.
// Assertions never stop the program: a failed check becomes one log line at
// level 2 and the caller goes on.
#pragma once

#include "platform/WinTypes.h"

#include <map>
#include <mutex>

class ILogPublisher
{
public:
    // One complete line without a terminator; the publisher adds its own.
    virtual void Publish(const WString& line, int level) = 0;

protected:
    ~ILogPublisher() = default;
};

class LogManager
{
public:
    // Built on first use and kept until the process ends, so that a worker
    // still logging during shut-down never meets a destroyed dispatcher.
    static LogManager& GetInstance();

    // Replaces (without deleting) a publisher registered under the same name.
    void AddPublisher(const WString& name, ILogPublisher* publisher);
    void RemovePublisher(const WString& name);
    // Hands the line to every publisher, the password of every address in
    // it taken out (StripUrlPassword).
    void Publish(const WString& line, int level);

    virtual ~LogManager() = default;

private:
    LogManager() = default;

    std::recursive_mutex m_lock;
    std::map<WString, ILogPublisher*> m_publishers;
};

// Log levels in use.
constexpr int LOG_TRACE = 0;
constexpr int LOG_INFO = 1;
constexpr int LOG_ERROR = 2;

// Publishes "assert ( <source>, <line> ): <expression>" at level 2 and returns.
void ReportAssertion(const WChar* expression, const WChar* source, uint32_t line);

// The narrow form the VARKEL_ASSERT macro uses: the source is a file path,
// of which only the base name without extension is kept.
void ReportAssertionA(const char* expression, const char* sourcePath, uint32_t line);

// Shorthand for publishing a line at the given level.
void LogLine(const WString& line, int level = LOG_INFO);

#define VARKEL_ASSERT(expr)                                                                        \
    do                                                                                             \
    {                                                                                              \
        if (!(expr))                                                                               \
            ReportAssertionA(#expr, __FILE__, __LINE__);                                           \
    } while (0)

// The same check as an expression: true when it holds, else reported and
// false, so a loader can refuse its input in one step:
//   if (!VARKEL_CHECK(offset <= size)) return false;
#define VARKEL_CHECK(expr) ((expr) ? true : (ReportAssertionA(#expr, __FILE__, __LINE__), false))
