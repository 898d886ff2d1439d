/*
 * Asks DNS for the MX records of a domain and returns the usable hosts sorted by preference. Each
 * lookup has a resolver state of its own, so lookups can run side by side; only the server
 * override set by SetMxResolver is shared, under g_lock. Failures are reported as the kMx codes or
 * the resolver's own h_errno value.
 */
#include "platform/MxLookup.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace
{
using ResolverState = struct __res_state;
std::mutex g_lock;
std::string g_address;
uint16_t g_port = 0;
} // namespace

void SetMxResolver(const std::string& address, uint16_t port)
{
    std::lock_guard lock(g_lock);
    g_address = address;
    g_port = port;
}

bool LookupMx(const std::string& domain, std::vector<MxRecord>& records, int& error)
{
    records.clear();
    error = 0;
    auto state = std::make_unique<ResolverState>();
    if (res_ninit(state.get()) != 0)
    {
        error = kMxTryAgain;
        return false;
    }
    // Declared after the state, so it is destroyed first: the resolver is closed on every return
    // from here on, before its memory is freed.
    struct Close
    {
        ResolverState* state;
        ~Close() { res_nclose(state); }
    } close{state.get()};
    {
        // Held only while the override is copied, so a slow query doesn't block other lookups.
        std::lock_guard lock(g_lock);
        if (!g_address.empty())
        {
            sockaddr_in server{};
            server.sin_family = AF_INET;
            server.sin_port = htons(g_port);
            if (inet_pton(AF_INET, g_address.c_str(), &server.sin_addr) != 1)
            {
                error = kMxNoRecovery;
                return false;
            }
            state->nsaddr_list[0] = server;
            state->nscount = 1;
            state->retrans = 2;
            state->retry = 1;
        }
    }
    // A DNS message is at most 65535 bytes, so no answer is cut short.
    std::vector<unsigned char> answer(65536);
    const int length =
        res_nquery(state.get(), domain.c_str(), ns_c_in, ns_t_mx, answer.data(), int(answer.size()));
    if (length < 0)
    {
        error = state->res_h_errno ? state->res_h_errno : kMxTryAgain;
        return false;
    }
    ns_msg message;
    if (ns_initparse(answer.data(), length, &message) != 0)
    {
        error = kMxNoRecovery;
        return false;
    }
    const int count = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < count; ++i)
    {
        ns_rr rr;
        if (ns_parserr(&message, ns_s_an, i, &rr) != 0)
            break;
        // The data is a two-byte preference and a name of at least one byte. Other record types in
        // the answer, such as CNAME, are passed over.
        if (ns_rr_type(rr) != ns_t_mx || ns_rr_rdlen(rr) < 3)
            continue;
        const unsigned char* data = ns_rr_rdata(rr);
        char name[NS_MAXDNAME];
        if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + 2, name, sizeof name) < 0)
            continue;
        // The null MX (".", RFC 7505) says the domain takes no mail.
        if (name[0] == 0)
            continue;
        // The preference is in network order: the bytes 0 and 10 give 10.
        records.push_back({name, uint16_t(ns_get16(data))});
    }
    // The lowest preference is the one to use first.
    std::stable_sort(records.begin(), records.end(),
                     [](const MxRecord& a, const MxRecord& b) { return a.preference < b.preference; });
    if (records.empty())
    {
        error = kMxNoData;
        return false;
    }
    return true;
}
