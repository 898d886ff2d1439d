// Sets or clears an environment variable for the life of the object; the
// same for the process's time zone (TZ, read again when set and restored).
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone) : m_zone("TZ", zone) { tzset(); }

private:
    // Destroyed last: reads the zone again once it is restored.
    struct Reread
    {
        ~Reread() { tzset(); }
    } m_reread;
    ScopedEnv m_zone;
};
