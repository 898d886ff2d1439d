/*
 * Asks the system resolver for names and IPv4 addresses, converting between the callers' host byte
 * order and the network order of the socket structures. On failure the output argument keeps its
 * old value.
 */
#include "platform/HostNames.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

bool LookupHostName(uint32_t address, std::string& name)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(address);
    char host[NI_MAXHOST];
    // Without NI_NAMEREQD an address that has no name would succeed with its dotted text.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&addr), sizeof(addr), host, sizeof(host),
                      nullptr, 0, NI_NAMEREQD) != 0)
        return false;
    name.assign(host);
    return true;
}

bool LookupHostAddress(const std::string& host, uint32_t& address)
{
    if (host.empty())
        return false;
    in_addr numeric{};
    if (::inet_pton(AF_INET, host.c_str(), &numeric) == 1)
    {
        address = ntohl(numeric.s_addr);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
    hints.ai_socktype = SOCK_RAW;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    bool found = false;
    for (const addrinfo* ai = result; ai; ai = ai->ai_next)
    {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in))
        {
            address = ntohl(reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr);
            found = true;
            // Leaves the loop rather than the function, so the list is still freed.
            break;
        }
    }
    ::freeaddrinfo(result);
    return found;
}
