// NTLMv2 logon as SMTP servers take it (AUTH NTLM): the client's first
// message, and its answer to the server's challenge, computed from the user
// name, the domain and the password. Only version 2 responses are made: the
// old LM and NTLMv1 answers can be reversed into the password's hash and
// are never sent.
//
//   std::string first = NtlmNegotiateMessage();        // base64 it, send it
//   std::string answer, error;
//   if (NtlmAuthenticateMessage(challenge, {u"alice", u"CORP", u"s3cret"}, answer, error)) ...
//
// The server's challenge is outside input: every length and offset in it is
// checked against what the message holds.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

struct NtlmCredentials
{
    WString user;
    WString domain;
    WString password;
};

// What a caller may fix instead of the clock and the random generator
// (tests): with a client challenge of 8 bytes both are taken as given.
struct NtlmClientValues
{
    uint64_t fileTime = 0;        // 100 ns since 1601 UTC
    std::string clientChallenge;  // 8 bytes; empty: random, and the clock
};

// A user name written "DOMAIN\user" as its two parts; any other form is the
// user alone, with no domain.
NtlmCredentials SplitNtlmUser(const WString& userName, const WString& password);

// RFC 1320 MD4 (OpenSSL 3 keeps it out of its default provider).
std::string Md4(std::string_view bytes);

// The NTLM hash of a password and the NTLMv2 key of a user in a domain.
std::string NtlmPasswordHash(const WString& password);
std::string NtlmV2Key(const NtlmCredentials& credentials);

// The NEGOTIATE message (type 1).
std::string NtlmNegotiateMessage();

// The AUTHENTICATE message (type 3) that answers the CHALLENGE message
// (type 2); false with the reason when the challenge cannot be read or asks
// for what is not made here.
bool NtlmAuthenticateMessage(std::string_view challenge, const NtlmCredentials& credentials,
                             std::string& message, std::string& error,
                             const NtlmClientValues& values = {});
