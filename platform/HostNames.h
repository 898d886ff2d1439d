// The name of a host from its address, through the system's resolver
// (the hosts file, then DNS, as nsswitch.conf says).
#pragma once

#include <cstdint>
#include <string>

// The name the resolver gives an IPv4 address (host byte order); false when
// it knows none.
bool LookupHostName(uint32_t address, std::string& name);
