// The running system as the kernel names it, for the start-up log.
#pragma once

#include <string>

// "Linux 6.1.0-18-amd64 x86_64" (uname's system name, release and machine);
// empty when the kernel does not say.
std::string GetSystemName();
