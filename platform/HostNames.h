// The name of a host from its address, through the system's resolver
// (the hosts file, then DNS, as nsswitch.conf says).
#pragma once

#include <cstdint>
#include <string>

// The name the resolver gives an IPv4 address (host byte order); false when
// it knows none.
bool LookupHostName(uint32_t address, std::string& name);

// The first IPv4 address (host byte order) of a host name or a dotted
// address, through getaddrinfo (safe to call from several threads at once);
// false when the name does not resolve. A dotted address is taken as it is,
// without asking the resolver.
bool LookupHostAddress(const std::string& host, uint32_t& address);
