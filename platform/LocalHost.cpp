/*
 * Asks the resolver for the host's own name and takes the first IPv4 entry of the answer; the
 * output is written only on success.
 */
#include "platform/LocalHost.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

bool GetFirstHostAddress(uint32_t& address)
{
    char name[260] = {};
    // One byte is held back from gethostname and stays zero, so the name is terminated even when
    // it fills the rest.
    if (::gethostname(name, sizeof(name) - 1) != 0 || name[0] == 0)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &list) != 0 || !list)
        return false;
    bool found = false;
    for (const addrinfo* ai = list; ai && !found; ai = ai->ai_next)
    {
        if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in))
            continue;
        address = ntohl(reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr);
        found = true;
    }
    ::freeaddrinfo(list);
    return found;
}
