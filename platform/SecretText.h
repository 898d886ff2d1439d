// Passwords and other secrets held in strings: overwritten before the string
// gives its memory back, so a typed password does not linger in freed heap.
#pragma once

#include "platform/WinTypes.h"

#include <cstring>
#include <string>

inline void WipeSecret(std::string& secret)
{
    if (!secret.empty())
        explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

inline void WipeSecret(WString& secret)
{
    if (!secret.empty())
        explicit_bzero(secret.data(), secret.size() * sizeof(WChar));
    secret.clear();
}
