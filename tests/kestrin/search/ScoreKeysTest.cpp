// The score arithmetic that both searches and the classifier share: one
// factor base^q multiplied into a score of 1, at the edges of its input.
#include "kestrin/search/ScoreKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Feeds each row to one MultiplyScore call that starts from mantissa 1 and exponent 0, then
// compares the resulting pair as a base 8 logarithm. The logarithm is needed because a score such
// as 100^1000 does not fit in a double.
TEST(ScoreKeys, FactorEdgeCases)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        double base;
        uint32_t q;
        // The score as log8(mantissa * 8^exponent), or -inf for 0.
        double log8;
        bool tinyFactor;
        bool tinyProduct;
    };
    const double minus = -inf;
    // Powers 341 and 342 of 2 sit next to each other: 2^341 is 8^113.67 and 2^342 is 8^114.
    // 0.5^1000 still fits in a double, but 0.5^1100 lies below the smallest one, about 2^-1074,
    // and becomes 0.
    const Case cases[] = {
        {"negative base, odd power: 0, not a negative score", -0.5, 3, minus, true, true},
        {"negative base, even power: 0, not a positive score", -0.5, 2, minus, true, true},
        {"zero base", 0.0, 5, minus, true, true},
        {"NaN base (0 / 0 totals)", nan, 1, minus, true, true},
        {"infinite base counts as 8", inf, 2, 2.0, false, false},
        {"base 1", 1.0, 1000, 0.0, false, false},
        {"small base and power", 3.0, 2, 2 * std::log(3.0) / std::log(8.0), false, false},
        {"base above 8", 100.0, 1, std::log(100.0) / std::log(8.0), false, false},
        {"largest power raised directly", 2.0, 341, 341.0 / 3, false, false},
        {"first power through logarithms", 2.0, 342, 114.0, false, false},
        {"large power of a large base", 100.0, 1000, 1000 * std::log(100.0) / std::log(8.0), false,
         false},
        {"large power of a base below 1", 0.5, 1000, -1000.0 / 3, false, false},
        {"a power past the smallest double gives 0", 0.5, 1100, minus, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        double mantissa = 1.0;
        uint64_t exponent = 0;
        const ScoreStep step = MultiplyScore(mantissa, exponent, c.base, c.q);
        EXPECT_EQ(IsTinyScore(mantissa), c.tinyProduct);
        EXPECT_EQ(step.tinyFactor, c.tinyFactor);
        EXPECT_EQ(step.tinyProduct, c.tinyProduct);
        EXPECT_GE(mantissa, 0.0);
        EXPECT_LE(mantissa, 8.0);
        // Only the rows that expect 0 hold an infinity here. They leave the loop early because the
        // logarithm of mantissa 0 has no finite value to compare.
        if (std::isinf(c.log8))
        {
            EXPECT_EQ(mantissa, 0.0);
            EXPECT_EQ(exponent, 0u);
            continue;
        }
        // Below 1 the exponent stays 0 and the mantissa carries the score.
        if (c.log8 < 0)
            EXPECT_EQ(exponent, 0u);
        else
            EXPECT_GE(mantissa, 1.0);
        // For 100^1 the pair is mantissa 1.5625 and exponent 2, as 100 / 64 = 1.5625, which gives
        // about 2.2146.
        const double log8 = double(exponent) + std::log(mantissa) / std::log(8.0);
        EXPECT_NEAR(log8, c.log8, 1e-9 * std::max(1.0, std::fabs(c.log8)));
    }
}
