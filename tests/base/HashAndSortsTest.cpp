#include "base/SuperFastHash.h"
#include "base/TypedSorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Straightforward transcription of the published algorithm, used as the oracle.
uint32_t ReferenceHash(const unsigned char* data, size_t len)
{
    uint32_t hash = static_cast<uint32_t>(len), tmp;
    auto get16 = [](const unsigned char* d) { return uint32_t(d[0]) + (uint32_t(d[1]) << 8); };
    size_t rem = len & 3;
    for (size_t n = len >> 2; n > 0; --n)
    {
        hash += get16(data);
        tmp = (get16(data + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        data += 4;
        hash += hash >> 11;
    }
    switch (rem)
    {
    case 3:
        hash += get16(data);
        hash ^= hash << 16;
        hash ^= uint32_t(int32_t(static_cast<signed char>(data[2]))) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += get16(data);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += uint32_t(int32_t(static_cast<signed char>(*data)));
        hash ^= hash << 10;
        hash += hash >> 1;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 2;
    hash += hash >> 15;
    hash ^= hash << 10;
    return hash;
}
} // namespace

TEST(SuperFastHash, KnownVectorsForEveryRemainder)
{
    // High bytes exercise the signed-char step of remainders 1 and 3.
    const unsigned char bytes[] = {'a', 'b', 'c', 'd', 0xE9, 0x80, 0xFF, 0x7F};
    EXPECT_EQ(SuperFastHash(nullptr, 10), 0u);
    EXPECT_EQ(SuperFastHash(bytes, 0), 0u);
    for (size_t len = 1; len <= sizeof(bytes); ++len)
        EXPECT_EQ(SuperFastHash(bytes, len), ReferenceHash(bytes, len)) << len;
    // Fixed values, worked out independently, pin the function down.
    EXPECT_EQ(SuperFastHash("a", 1), 0x4866210Bu);
    EXPECT_EQ(SuperFastHash("ab", 2), 0x8D55535Eu);
    EXPECT_EQ(SuperFastHash("abc", 3), 0x1D272C17u);
    EXPECT_EQ(SuperFastHash("abcd", 4), 0x1CB7712Cu);
}

TEST(TypedSorts, CoSortMatchesStdSortWithTiesAndHighKeys)
{
    std::mt19937_64 rng(7);
    for (size_t n : {0, 1, 2, 3, 17, 100, 5000})
    {
        std::vector<uint64_t> keys64(n);
        std::vector<uint32_t> keys32(n), values(n), values2(n);
        for (size_t i = 0; i < n; ++i)
        {
            // Few distinct keys force ties; the top bit tests unsigned order.
            keys64[i] = (rng() % 8) << 62 | (rng() % 5);
            keys32[i] = static_cast<uint32_t>((rng() % 4) << 30 | (rng() % 3));
            values[i] = values2[i] = static_cast<uint32_t>(i);
        }
        std::vector<std::pair<uint64_t, uint32_t>> expect64, got64;
        std::vector<std::pair<uint32_t, uint32_t>> expect32, got32;
        for (size_t i = 0; i < n; ++i)
        {
            expect64.emplace_back(keys64[i], values[i]);
            expect32.emplace_back(keys32[i], values2[i]);
        }
        CoSortUInt64Asc(keys64.data(), values.data(), n);
        SortKeysWithValues(keys32.data(), values2.data(), n);
        EXPECT_TRUE(std::is_sorted(keys64.begin(), keys64.end()));
        EXPECT_TRUE(std::is_sorted(keys32.begin(), keys32.end()));
        for (size_t i = 0; i < n; ++i)
        {
            got64.emplace_back(keys64[i], values[i]);
            got32.emplace_back(keys32[i], values2[i]);
        }
        // Each value still travels with its own key.
        std::sort(expect64.begin(), expect64.end());
        std::sort(got64.begin(), got64.end());
        std::sort(expect32.begin(), expect32.end());
        std::sort(got32.begin(), got32.end());
        EXPECT_EQ(got64, expect64);
        EXPECT_EQ(got32, expect32);
    }
}

TEST(TypedSorts, SortedAndReversedInputs)
{
    std::vector<uint32_t> keys(10000), values(10000);
    for (uint32_t i = 0; i < keys.size(); ++i)
        keys[i] = values[i] = 0xFFFFFFFFu - i;
    SortKeysWithValues(keys.data(), values.data(), keys.size());
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys, values);
    SortKeysWithValues(keys.data(), values.data(), keys.size());
    EXPECT_EQ(keys, values);
}
