/*
 * Wraps glibc's strerrordesc_np, turning its null into an empty string.
 */
#include "platform/SystemErrors.h"

#include <cstring>

std::string GetErrnoText(int code)
{
    const char* text = ::strerrordesc_np(code);
    return text ? std::string(text) : std::string();
}
