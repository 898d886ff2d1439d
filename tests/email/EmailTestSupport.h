// Small helpers the e-mail tests share.
#pragma once

#include "tests/support/ScopedEnv.h"

#include <ctime>
#include <memory>
#include <string>

// The text with every bare line feed made a CR LF.
inline std::string Crlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// The bytes of a text of hexadecimal digit pairs.
inline std::string FromHex(const std::string& hex)
{
    std::string out;
    out.reserve(hex.size() / 2);
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(char(digit(hex[i]) * 16 + digit(hex[i + 1])));
    return out;
}

// The time zone fixed for a test (dates are read as local time).
class ScopedTestEnv
{
public:
    void Set(const char* name, const char* value)
    {
        m_env = std::make_unique<ScopedEnv>(name, value);
        tzset();
    }
    ~ScopedTestEnv()
    {
        m_env.reset();
        tzset();
    }

private:
    std::unique_ptr<ScopedEnv> m_env;
};
