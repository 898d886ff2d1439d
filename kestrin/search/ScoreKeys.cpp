/*
 * Keeps powers and products within the range of a double by moving factors of 8 into an integer
 * exponent. MultiplyScore reduces the factor before multiplying as well as after, so two mantissas
 * of at most 8 meet and their product stays at or below 64.
 */
#include "kestrin/search/ScoreKeys.h"

#include <cfloat>
#include <cmath>

double ScoreFactor(double base, uint32_t q, uint64_t& exponent)
{
    // NaN fails every comparison: it joins the negative bases as 0.
    if (!(base > 0))
        return 0.0;
    if (std::isinf(base))
        base = 8.0;
    uint64_t n = 0;
    while (base > 8)
    {
        base *= 0.125;
        ++n;
    }
    exponent += n * q;
    if (q <= kScoreMaxDirectPower)
        return std::pow(base, double(q));
    // The power as an exponent of 8: base 2 with q 343 gives g of about 114.33, so 114 goes to the
    // exponent and about 2 is returned.
    const double g = double(q) * std::log(base) / std::log(8.0);
    if (g < 0)
        return std::pow(8.0, g);
    const double whole = std::floor(g);
    exponent += uint64_t(whole);
    return std::pow(8.0, g - whole);
}

bool IsTinyScore(double value)
{
    return -DBL_MIN < value && value < DBL_MIN;
}

ScoreStep MultiplyScore(double& mantissa, uint64_t& exponent, double base, uint32_t q)
{
    uint64_t factorExponent = 0;
    double factor = ScoreFactor(base, q, factorExponent);
    ScoreStep step;
    step.tinyFactor = IsTinyScore(factor);
    ReduceScore(factor, exponent);
    mantissa *= factor;
    exponent += factorExponent;
    step.tinyProduct = IsTinyScore(mantissa);
    ReduceScore(mantissa, exponent);
    return step;
}

void ReduceScore(double& mantissa, uint64_t& exponent)
{
    if (!(mantissa > 8))
        return;
    if (std::isinf(mantissa))
    {
        mantissa = 8.0;
        return;
    }
    // Whole powers of 8 at once (exact: only the binary exponent changes),
    // then single steps for what rounding leaves above 8.
    int e2 = 0;
    std::frexp(mantissa, &e2);
    // Leaves a value from 8 to below 64: 5000 has e2 13, so 3 steps give about 9.77, and the loop
    // makes it 1.22.
    const int steps = (e2 - 1) / 3 - 1;
    if (steps > 0)
    {
        mantissa = std::ldexp(mantissa, -3 * steps);
        exponent += uint64_t(steps);
    }
    while (mantissa > 8)
    {
        mantissa *= 0.125;
        ++exponent;
    }
}
