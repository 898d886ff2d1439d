// The IPv4 addresses of this computer's network interfaces, for the mail
// client's choice of the address to send from.
#pragma once

#include <cstdint>
#include <vector>

// In the order the system lists the interfaces, each address once, in host
// byte order (loopback included).
std::vector<uint32_t> GetInterfaceIPv4Addresses();
