/*
 * Builds the client's side of an NTLMv2 logon as raw bytes: a fixed opening message, then an
 * answer worked out from the server's challenge. The password, as UTF-16LE, goes through MD4 to a
 * 16-byte hash; that hash keys an HMAC-MD5 over the user name and domain, and the result keys the
 * proofs made over the challenge. The small helpers at the top read and write integers low byte
 * first, for the messages and for MD4 alike. A failed HMAC comes back as an empty string, which
 * the answer builder turns into an error when it checks the key's length.
 */
#include "email/Ntlm.h"

#include "base/Strings.h"
#include "platform/FileTimes.h"
#include "platform/OpenSslLibrary.h"

#include <cstring>
#include <string.h>

namespace
{
constexpr char kSignature[] = "NTLMSSP";    // with its zero: 8 bytes
constexpr uint32_t kUnicode = 0x00000001;   // strings in UTF-16LE
constexpr uint32_t kOem = 0x00000002;
constexpr uint32_t kRequestTarget = 0x00000004;
constexpr uint32_t kNtlm = 0x00000200;
constexpr uint32_t kAlwaysSign = 0x00008000;
constexpr uint32_t kExtendedSecurity = 0x00080000;
constexpr uint32_t kTargetInfo = 0x00800000;
constexpr uint32_t k128 = 0x20000000;
constexpr uint32_t k56 = 0x80000000;
constexpr uint32_t kClientFlags =
    kUnicode | kOem | kRequestTarget | kNtlm | kAlwaysSign | kExtendedSecurity | k128 | k56;

constexpr uint16_t kAvEol = 0;
constexpr uint16_t kAvTimestamp = 7;

void PutU16(std::string& out, uint16_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

void PutU64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// The bytes pass through uint8_t because a plain char may be signed, and 0xFF would then widen to
// 0xFFFFFFFF and flood the upper bits. Nothing is checked here: the caller must know that at + 1
// lies inside the view.
uint32_t GetU16(std::string_view in, size_t at)
{
    return uint32_t(uint8_t(in[at])) | uint32_t(uint8_t(in[at + 1])) << 8;
}

uint32_t GetU32(std::string_view in, size_t at)
{
    return GetU16(in, at) | GetU16(in, at + 2) << 16;
}

std::string Utf16Le(const WString& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const WChar c : text)
        PutU16(out, uint16_t(c));
    return out;
}

std::string HmacMd5(std::string_view key, std::string_view data)
{
    const OpenSslApi* api = LoadOpenSslApi();
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t length = 0;
    if (!api || !api->EVP_Q_mac(nullptr, "HMAC", nullptr, "MD5", nullptr, key.data(), key.size(),
                                reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                mac, sizeof mac, &length))
        return std::string();
    return std::string(reinterpret_cast<const char*>(mac), length);
}

// n must stay between 1 and 31, since a shift by 32 is undefined; the MD4 tables pass 3 to 19.
uint32_t Rotate(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// A field of a message: its length and where its bytes are; false when
// they lie outside the message.
bool ReadField(std::string_view message, size_t at, std::string_view& field)
{
    // The caller guarantees 8 readable bytes from at. The two bytes between length and offset are
    // skipped.
    const uint32_t length = GetU16(message, at);
    const uint32_t offset = GetU32(message, at + 4);
    // The offset is tested first so that the subtraction cannot wrap, as the 32-bit sum offset +
    // length could. In a message of 60 bytes, offset 50 with length 20 fails because only 10 bytes
    // remain.
    if (offset > message.size() || length > message.size() - offset)
        return false;
    // The field is a view into the message, so it is valid only as long as the message's bytes
    // are.
    field = message.substr(offset, length);
    return true;
}
} // namespace

NtlmCredentials SplitNtlmUser(const WString& userName, const WString& password)
{
    NtlmCredentials c;
    c.password = password;
    // The first backslash splits the name, so a later one stays in the user part.
    const size_t slash = userName.find(u'\\');
    if (slash == WString::npos)
        c.user = userName;
    else
    {
        c.domain = userName.substr(0, slash);
        c.user = userName.substr(slash + 1);
    }
    return c;
}

std::string Md4(std::string_view bytes)
{
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::string data(bytes);
    const uint64_t bits = uint64_t(bytes.size()) * 8;
    data.push_back(char(0x80));
    // Padding stops at 56 modulo 64 so that the 8-byte bit count fills the last block exactly.
    // Three input bytes become 4 with the 0x80, then 56, then 64; 56 input bytes no longer fit in
    // one block and grow to 128.
    while (data.size() % 64 != 56)
        data.push_back('\0');
    PutU64(data, bits);
    auto f = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); };
    auto g = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); };
    auto hh = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };
    for (size_t block = 0; block < data.size(); block += 64)
    {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = GetU32(data, block + size_t(i) * 4);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        static const int kRound1[4] = {3, 7, 11, 19};
        for (int i = 0; i < 16; ++i)
        {
            const uint32_t t = Rotate(a + f(b, c, d) + x[i], kRound1[i % 4]);
            // The words change roles after each step, so one formula serves for all four. Sixteen
            // steps are four full turns, which puts each word back in its own place for the next
            // round and the final sums.
            a = d, d = c, c = b, b = t;
        }
        static const int kRound2[4] = {3, 5, 9, 13};
        for (int i = 0; i < 16; ++i)
        {
            // Takes the words column by column from a 4 by 4 table: 0, 4, 8, 12, 1, 5 and so on.
            // For i = 5 that is 1 * 4 + 1 = 5.
            const int k = (i % 4) * 4 + i / 4;
            const uint32_t t = Rotate(a + g(b, c, d) + x[k] + 0x5a827999, kRound2[i % 4]);
            a = d, d = c, c = b, b = t;
        }
        static const int kRound3[4] = {3, 9, 11, 15};
        static const int kOrder3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
        for (int i = 0; i < 16; ++i)
        {
            const uint32_t t = Rotate(a + hh(b, c, d) + x[kOrder3[i]] + 0x6ed9eba1, kRound3[i % 4]);
            a = d, d = c, c = b, b = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d;
    }
    // The bytes may be a password's.
    ::explicit_bzero(data.data(), data.size());
    std::string digest;
    for (const uint32_t v : h)
        PutU32(digest, v);
    return digest;
}

std::string NtlmPasswordHash(const WString& password)
{
    std::string bytes = Utf16Le(password);
    std::string hash = Md4(bytes);
    if (!bytes.empty())
        ::explicit_bzero(bytes.data(), bytes.size());
    return hash;
}

// Only the user name is upper-cased; the domain goes in as given, so its letter case changes the
// key. The two are joined with no separator, user first. The result is 16 bytes, or empty when the
// HMAC fails.
std::string NtlmV2Key(const NtlmCredentials& credentials)
{
    WString user = credentials.user;
    MakeUpper(user);
    std::string hash = NtlmPasswordHash(credentials.password);
    std::string key = HmacMd5(hash, Utf16Le(user + credentials.domain));
    ::explicit_bzero(hash.data(), hash.size());
    return key;
}

std::string NtlmNegotiateMessage()
{
    std::string out(kSignature, sizeof kSignature);
    PutU32(out, 1);
    PutU32(out, kClientFlags);
    PutU64(out, 0); // no domain
    PutU64(out, 0); // no workstation
    return out;
}

// The message is cleared on entry and filled only after the last check, so a failed call leaves it
// empty and sets the error.
bool NtlmAuthenticateMessage(std::string_view challenge, const NtlmCredentials& credentials,
                             std::string& message, std::string& error,
                             const NtlmClientValues& values)
{
    message.clear();
    // 48 bytes cover the fixed offsets read below, the last being the target information field at
    // 40 to 47, so those reads need no check of their own.
    if (challenge.size() < 48 || challenge.compare(0, 8, std::string_view(kSignature, 8)) != 0 ||
        GetU32(challenge, 8) != 2)
    {
        error = "the server's NTLM challenge makes no sense";
        return false;
    }
    const uint32_t serverFlags = GetU32(challenge, 20);
    if (!(serverFlags & kUnicode))
    {
        error = "the server's NTLM challenge asks for 8-bit names, which are not sent here";
        return false;
    }
    const std::string_view serverChallenge = challenge.substr(24, 8);
    std::string_view targetInfo;
    if ((serverFlags & kTargetInfo) && !ReadField(challenge, 40, targetInfo))
    {
        error = "the server's NTLM challenge makes no sense";
        return false;
    }
    // The pairs of the target information must be whole and end with the
    // end mark; the server's clock, when it names it, stamps the answer.
    const bool fixed = values.clientChallenge.size() == 8;
    uint64_t time = fixed ? values.fileTime : GetSystemTimeAsFileTime();
    bool serverTime = false;
    std::string pairs;
    // Each pair is a 2-byte id, a 2-byte length and the value, and at moves on only once the whole
    // pair is known to fit. A timestamp pair (4 + 8 bytes) and an end mark (4) take at from 0 to
    // 12 to 16.
    for (size_t at = 0;;)
    {
        if (at + 4 > targetInfo.size())
        {
            if (!targetInfo.empty())
            {
                error = "the server's NTLM challenge makes no sense";
                return false;
            }
            PutU32(pairs, 0); // none given: the end mark alone
            break;
        }
        const uint32_t id = GetU16(targetInfo, at);
        const uint32_t length = GetU16(targetInfo, at + 2);
        if (at + 4 + length > targetInfo.size())
        {
            error = "the server's NTLM challenge makes no sense";
            return false;
        }
        if (id == kAvTimestamp && length == 8)
        {
            // The value is stored low byte first, so it is read from its last byte down. It
            // replaces the caller's fixed time as well.
            time = 0;
            for (int i = 7; i >= 0; --i)
                time = time << 8 | uint8_t(targetInfo[at + 4 + size_t(i)]);
            serverTime = true;
        }
        at += 4 + length;
        if (id == kAvEol)
        {
            // The pairs are copied unchanged up to and including the end mark; bytes after it are
            // dropped.
            pairs.assign(targetInfo.substr(0, at));
            break;
        }
    }
    std::string clientChallenge = values.clientChallenge;
    if (!fixed)
    {
        clientChallenge.assign(8, '\0');
        if (!OpenSslRandomBytes(reinterpret_cast<unsigned char*>(clientChallenge.data()), 8))
        {
            error = "no random bytes for the NTLM answer";
            return false;
        }
    }
    std::string key = NtlmV2Key(credentials);
    // Wipes the key on each way out from here on, and runs before key itself is destroyed.
    struct Wipe
    {
        std::string& text;
        ~Wipe() { ::explicit_bzero(text.data(), text.size()); }
    } wipe{key};
    if (key.size() != 16)
    {
        error = "the TLS library computes no HMAC-MD5";
        return false;
    }
    // The blob holds 28 bytes ahead of the pairs (2 + 6 + 8 + 8 + 4) and 4 zero bytes behind them.
    std::string blob;
    blob += '\x01';
    blob += '\x01';
    blob.append(6, '\0');
    PutU64(blob, time);
    blob += clientChallenge;
    blob.append(4, '\0');
    blob += pairs;
    blob.append(4, '\0');
    // The proof covers the blob exactly as it is sent after it, so the server can compute the same
    // value from what it receives.
    const std::string proof = HmacMd5(key, std::string(serverChallenge) + blob);
    const std::string nt = proof + blob;
    // With the server's clock in the challenge the LMv2 answer is left empty
    // (zeros), as the protocol asks.
    const std::string lm = serverTime
                               ? std::string(24, '\0')
                               : HmacMd5(key, std::string(serverChallenge) + clientChallenge) +
                                     clientChallenge;
    const std::string domain = Utf16Le(credentials.domain);
    const std::string user = Utf16Le(credentials.user);
    // The message stores lengths in 16 bits, and the casts below would silently cut a larger one.
    if (nt.size() > 0xFFFF || domain.size() > 0xFFFF || user.size() > 0xFFFF)
    {
        error = "the NTLM logon name is too long";
        return false;
    }

    message.assign(kSignature, sizeof kSignature);
    PutU32(message, 3);
    const std::string* fields[] = {&lm, &nt, &domain, &user};
    // The field contents start after the fixed part: 8 signature, 4 type, four fields of 8, two
    // empty ones of 8 and 4 flags make 64. With 24 bytes of lm, nt starts at 88. The contents must
    // be appended in the order of this array.
    uint32_t offset = 64;
    for (const std::string* field : fields)
    {
        PutU16(message, uint16_t(field->size()));
        PutU16(message, uint16_t(field->size()));
        PutU32(message, offset);
        offset += uint32_t(field->size());
    }
    // No workstation, no session key.
    for (int i = 0; i < 2; ++i)
    {
        PutU32(message, 0);
        PutU32(message, offset);
    }
    // Keeps only what both sides offer, and always states UTF-16 because the names above are
    // written that way.
    PutU32(message, ((kClientFlags | kTargetInfo) & serverFlags & ~kOem) | kUnicode);
    for (const std::string* field : fields)
        message += *field;
    return true;
}
