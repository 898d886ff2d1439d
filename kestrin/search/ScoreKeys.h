// The arithmetic of statistical scores. A score is a mantissa times 8 to an
// unsigned exponent; smaller is more relevant. Both searches (with and
// without an index) score a shared n-gram by (F / c - 1)^q, F being the
// resource's n-gram total, c the n-gram's count in it and q its count in
// the query, and multiply the factors of all shared n-grams.
//
// The factor is computed without overflow for any q: its base is first
// brought to at most 8 (each division by 8 adds q to the exponent), then
// raised directly up to q = 341 (8^341 is the largest power of 8 a double
// holds) and through logarithms above. Every input gives a finite,
// non-negative result: a base below 0 (a total below the count, as a
// damaged or unwritten total gives) counts as 0, and a factor below 1 stays
// in the mantissa, since the exponent cannot go below 0.
#pragma once

#include <cstdint>

// q at or below this is raised directly.
constexpr uint32_t kScoreMaxDirectPower = 341;

// base^q as mantissa * 8^exponent: returns the mantissa (not yet reduced
// below 8) and adds to exponent.
double ScoreFactor(double base, uint32_t q, uint64_t& exponent);

// Divides the mantissa by 8 while it is above 8, adding 1 to the exponent
// each time.
void ReduceScore(double& mantissa, uint64_t& exponent);

// Whether a mantissa has fallen below the smallest normal double (0
// included): the scorers report it, as a score that lost its precision.
bool IsTinyScore(double value);

// Multiplies a score (mantissa at most 8, exponent) by one shared n-gram's
// factor base^q, and reduces it again. The answer tells the caller what to
// report: whether the factor, and then the product, was tiny.
struct ScoreStep
{
    bool tinyFactor;
    bool tinyProduct;
};
ScoreStep MultiplyScore(double& mantissa, uint64_t& exponent, double base, uint32_t q);
