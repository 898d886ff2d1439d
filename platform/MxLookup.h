// The mail exchangers of a domain from DNS (MX records, through the
// system's resolver configuration).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MxRecord
{
    std::string host;
    uint16_t preference = 0;
};

// Error codes of a failed lookup, as the resolver names them (h_errno).
inline constexpr int kMxHostNotFound = 1; // no such domain
inline constexpr int kMxTryAgain = 2;     // no answer, or the server failed
inline constexpr int kMxNoRecovery = 3;   // a refused or malformed answer
inline constexpr int kMxNoData = 4;       // the domain has no mail exchanger

// The exchangers, lowest preference first (equal preferences in the order
// of the answer). An answer without a usable host (none, or the null MX
// ".") is a failed lookup. False with `error` set on failure.
bool LookupMx(const std::string& domain, std::vector<MxRecord>& records, int& error);

// Asks the DNS server at this IPv4 address and port instead of the
// system's (empty address: the system's again). Tests point it at a
// responder of their own on 127.0.0.1.
void SetMxResolver(const std::string& address, uint16_t port);
