/*
 * Joins three uname fields with spaces, or returns nothing when uname fails.
 */
#include "platform/SystemName.h"

#include <sys/utsname.h>

std::string GetSystemName()
{
    struct utsname names = {};
    if (::uname(&names) != 0)
        return std::string();
    return std::string(names.sysname) + " " + names.release + " " + names.machine;
}
