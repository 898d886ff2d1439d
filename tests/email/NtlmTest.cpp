// The NTLMv2 answer against the published examples (RFC 1320 for MD4, the
// protocol's own worked example for NTLMv2), and challenges that are not
// what they claim refused cleanly. The exchange with a server that checks
// the answer is in SmtpClientTest.
#include "email/Ntlm.h"

#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
std::string Hex(const std::string& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes)
        out += kHex[uint8_t(c) >> 4], out += kHex[uint8_t(c) & 15];
    return out;
}

std::string Bytes(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

void Put16(std::string& out, size_t at, uint16_t v)
{
    out[at] = char(v & 255);
    out[at + 1] = char(v >> 8);
}

void Put32(std::string& out, size_t at, uint32_t v)
{
    Put16(out, at, uint16_t(v & 0xFFFF));
    Put16(out, at + 2, uint16_t(v >> 16));
}

// The example's target information: domain "Domain", server "Server".
const char kTargetInfo[] =
    "02000c0044006f006d00610069006e0001000c0053006500720076006500720000000000";

// A CHALLENGE message with the example's server challenge and the given
// target information (no target name).
std::string Challenge(const std::string& info, uint32_t flags = 0x00808201)
{
    std::string out = std::string("NTLMSSP\0", 8) + std::string(40, '\0');
    Put32(out, 8, 2);
    Put32(out, 20, flags);
    out.replace(24, 8, Bytes("0123456789abcdef"));
    Put16(out, 40, uint16_t(info.size()));
    Put16(out, 42, uint16_t(info.size()));
    Put32(out, 44, 48);
    return out + info;
}

// A field of the AUTHENTICATE message.
std::string Field(const std::string& message, size_t at)
{
    const size_t length = uint8_t(message[at]) | uint8_t(message[at + 1]) << 8;
    size_t offset = 0;
    std::memcpy(&offset, message.data() + at + 4, 4);
    return message.substr(offset, length);
}

TEST(Ntlm, Md4AndTheKeysMatchThePublishedExamples)
{
    const std::pair<const char*, const char*> md4[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (const auto& [text, digest] : md4)
        EXPECT_EQ(Hex(Md4(text)), digest) << text;
    EXPECT_EQ(Hex(NtlmPasswordHash(u"Password")), "a4f49c406510bdcab6824ee7c30fd852");
    EXPECT_EQ(Hex(NtlmV2Key({u"User", u"Domain", u"Password"})),
              "0c868a403bfd7a93a3001ef22ef02e3f");
}

TEST(Ntlm, TheAnswerToTheExampleChallengeIsTheExamplesAnswer)
{
    NtlmClientValues values;
    values.fileTime = 0;
    values.clientChallenge = std::string(8, '\xaa');
    std::string message, error;
    ASSERT_TRUE(NtlmAuthenticateMessage(Challenge(Bytes(kTargetInfo)),
                                        {u"User", u"Domain", u"Password"}, message, error, values))
        << error;
    EXPECT_EQ(message.compare(0, 8, std::string("NTLMSSP\0", 8)), 0);
    EXPECT_EQ(uint8_t(message[8]), 3);
    EXPECT_EQ(Field(message, 28), std::string("D\0o\0m\0a\0i\0n\0", 12));
    EXPECT_EQ(Field(message, 36), std::string("U\0s\0e\0r\0", 8));
    EXPECT_EQ(Hex(Field(message, 12)), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
    const std::string nt = Field(message, 20);
    const std::string info = Bytes(kTargetInfo);
    EXPECT_EQ(Hex(nt.substr(0, 16)), "68cd0ab851e51c96aabc927bebef6a1c");
    // The blob: version 1.1, the time, the client challenge, the server's
    // pairs, four zero bytes.
    EXPECT_EQ(Hex(nt.substr(16)), "0101000000000000" "0000000000000000" "aaaaaaaaaaaaaaaa"
                                  "00000000" + std::string(kTargetInfo) + "00000000");

    // With the server's clock among the pairs, the answer takes that time
    // and leaves the LMv2 answer empty.
    const std::string clock = Bytes("0700080001020304050607080000" "0000");
    const std::string withClock = info.substr(0, info.size() - 4) + clock;
    ASSERT_TRUE(NtlmAuthenticateMessage(Challenge(withClock), {u"User", u"Domain", u"Password"},
                                        message, error, values))
        << error;
    EXPECT_EQ(Field(message, 12), std::string(24, '\0'));
    EXPECT_EQ(Hex(Field(message, 20).substr(24, 8)), "0102030405060708");
}

TEST(Ntlm, AUserNameNamesItsDomainBeforeABackslash)
{
    const NtlmCredentials corp = SplitNtlmUser(u"CORP\\alice", u"pw");
    EXPECT_EQ(corp.domain, u"CORP");
    EXPECT_EQ(corp.user, u"alice");
    const NtlmCredentials upn = SplitNtlmUser(u"alice@corp.example", u"pw");
    EXPECT_EQ(upn.domain, u"");
    EXPECT_EQ(upn.user, u"alice@corp.example");
    EXPECT_EQ(upn.password, u"pw");
}

TEST(Ntlm, ChallengesThatAreNotWhatTheyClaimAreRefused)
{
    const std::string good = Challenge(Bytes(kTargetInfo));
    std::string offsetPastEnd = good;
    Put32(offsetPastEnd, 44, 4000);
    std::string lengthPastEnd = good;
    Put16(lengthPastEnd, 40, 0xFFFF);
    std::string pairPastEnd = good;
    Put16(pairPastEnd, 48 + 2, 0x7FFF); // the first pair's length
    std::string wrongType = good;
    Put32(wrongType, 8, 3);
    const struct
    {
        const char* what;
        std::string challenge;
        const char* reason;
    } cases[] = {
        {"empty", "", "makes no sense"},
        {"short", good.substr(0, 40), "makes no sense"},
        {"no signature", "XXXXXXXX" + good.substr(8), "makes no sense"},
        {"not a challenge", wrongType, "makes no sense"},
        {"target information past the end", offsetPastEnd, "makes no sense"},
        {"a length past the end", lengthPastEnd, "makes no sense"},
        {"a pair past the end", pairPastEnd, "makes no sense"},
        {"no end mark", Challenge(Bytes("0200020041")), "makes no sense"},
        {"8-bit names only", Challenge(Bytes(kTargetInfo), 0x00808202), "8-bit names"},
    };
    for (const auto& c : cases)
    {
        std::string message = "stale", error;
        EXPECT_FALSE(NtlmAuthenticateMessage(c.challenge, {u"u", u"", u"p"}, message, error))
            << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(message.empty()) << c.what;
    }
    // No target information at all is no fault: the pairs are the end mark.
    std::string message, error;
    EXPECT_TRUE(NtlmAuthenticateMessage(Challenge("", 0x00008201), {u"u", u"", u"p"}, message,
                                        error))
        << error;
}
} // namespace
