// The local host's own address, as the resolver gives it for the host name.
#pragma once

#include <cstdint>

// The first IPv4 address the resolver lists for this host's name, in host
// byte order; false when the name is unknown or has no IPv4 address.
bool GetFirstHostAddress(uint32_t& address);
