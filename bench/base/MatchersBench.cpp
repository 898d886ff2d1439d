// Text search over a 4 MiB UTF-16 document fed in 64 KiB chunks (32 Ki
// characters), the way the viewers feed their find: the chunked exact-string
// matcher against std::boyer_moore_horspool_searcher on the same chunks, plus
// the regular-expression (PCRE2 with JIT) and wildcard kinds. The patterns
// are absent, so every pass reads the whole text.
#include "base/RegExpProcessor.h"
#include "base/SEHelpExactStrCheck.h"
#include "base/Strings.h"
#include "base/WildcardsProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace
{
constexpr size_t kChunkChars = 32 * 1024;
// 2,097,152 characters make exactly 64 chunks of 32,768, so the last chunk is as long as the
// others.
constexpr size_t kTextChars = 2 * 1024 * 1024;

// Builds the text once, on first use, and hands out the same object afterwards. Callers that need
// to write to it take their own copy.
const WString& Document()
{
    static const WString text = []
    {
        const std::vector<WString> words = {
            u"The", u"quick",  u"brown", u"fox",   u"jumps",   u"over",     u"lazy",
            u"dog", u"Search", u"index", u"file",  u"needles", u"haystack", u"Привет",
            u"мир", u"2024",   u"value", u"Table", u"result",  u"Window",   u"é"};
        // The fixed seed gives the same text in every run, so results can be compared between
        // runs.
        std::mt19937 rng(42);
        WString t;
        // The last word and its separator can pass the end by at most 9 characters (8 for
        // "haystack", 2 for a line end, less 1). The extra 32 thus spare a reallocation, and the
        // resize below cuts the text to its exact length.
        t.reserve(kTextChars + 32);
        while (t.size() < kTextChars)
        {
            t += words[rng() % words.size()];
            t += rng() % 12 == 0 ? u"\r\n" : u" ";
        }
        t.resize(kTextChars);
        return t;
    }();
    return text;
}

// The text contains "needles", so the first six characters of this pattern do occur, but "-" never
// follows them.
const WString kNeedle = u"needle-in-the-hay";

// One pass is 2,097,152 characters of two bytes, or 4,194,304 bytes. All benchmarks here report
// through this, so their rates compare directly.
void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextChars * sizeof(WChar)));
}

void BM_ExactStr(benchmark::State& state)
{
    const bool matchCase = state.range(0) != 0;
    WString text = Document();
    SEHelpExactStrCheck checker;
    checker.SetPattern(kNeedle.data(), kNeedle.size(), matchCase, false, 0);
    for (auto _ : state)
    {
        // Each pass is a new search from the start of the text, so the checker is restarted before
        // the first chunk.
        checker.StartForward();
        for (size_t at = 0; at < text.size(); at += kChunkChars)
        {
            const ExactStrResult r =
                checker.CheckForward(text.data() + at, std::min(kChunkChars, text.size() - at));
            benchmark::DoNotOptimize(r);
        }
    }
    SetBytes(state);
}
BENCHMARK(BM_ExactStr)->ArgName("matchCase")->Arg(1)->Arg(0);

// The peer: Boyer-Moore-Horspool from the standard library on each chunk
// (it carries nothing across chunk edges), lower-casing the chunk first when
// case does not matter, as the checker does.
void BM_BoyerMooreHorspool(benchmark::State& state)
{
    const bool matchCase = state.range(0) != 0;
    // A private copy, because the lower-casing below writes into the chunks and Document() is
    // shared.
    WString text = Document();
    WString needle = kNeedle;
    // The chunks are lower-cased before the search, so the needle has to be as well. It must
    // happen before the searcher is built, since that prepares its table from these characters and
    // keeps iterators into the needle.
    if (!matchCase)
        MakeLower(needle);
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    for (auto _ : state)
    {
        for (size_t at = 0; at < text.size(); at += kChunkChars)
        {
            WChar* first = text.data() + at;
            WChar* last = first + std::min(kChunkChars, text.size() - at);
            if (!matchCase)
                MakeLowerBuffer(first, size_t(last - first));
            benchmark::DoNotOptimize(std::search(first, last, searcher));
        }
    }
    SetBytes(state);
}
BENCHMARK(BM_BoyerMooreHorspool)->ArgName("matchCase")->Arg(1)->Arg(0);

void BM_RegExp(benchmark::State& state)
{
    // Some of these match in part and cost more than a quick miss. The third finds "fox" or "dog"
    // but no "zebra" after it. The last gets as far as "The q" in "The quick" and then fails on
    // the missing colon.
    static const WString exprs[] = {u"needle-in", u"{\\d+}-\\w+ion", u"(fox|dog|cat) +zebra",
                                    u"[A-Z][a-z]+ +q:z"};
    const WString& expr = exprs[state.range(0)];
    const bool matchCase = state.range(1) != 0;
    WString text = Document();
    RegExpProcessor re;
    if (!re.Compile(expr, matchCase, false))
    {
        state.SkipWithError("expression rejected");
        return;
    }
    size_t len = 0;
    for (auto _ : state)
        for (size_t at = 0; at < text.size(); at += kChunkChars)
            benchmark::DoNotOptimize(
                re.Find(text.data() + at, std::min(kChunkChars, text.size() - at), len));
    SetBytes(state);
    // The label narrows each character to one byte, which is right only for ASCII, so the
    // expressions here must stay ASCII. The same holds for the wildcard patterns below.
    state.SetLabel(std::string(expr.begin(), expr.end()));
}
// The first number is an index into exprs, so it must stay within 0 to 3. The third expression
// runs a second time with case ignored.
BENCHMARK(BM_RegExp)
    ->ArgNames({"expr", "matchCase"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Args({2, 0});

void BM_Wildcards(benchmark::State& state)
{
    static const WString patterns[] = {u"zebra*needle", u"*ne?dle#", u"[qz]ebra*quick"};
    const WString& pattern = patterns[state.range(0)];
    WString text = Document();
    WildcardsProcessor w;
    w.SetPattern(pattern, true, false);
    // The direction is set once for all passes. The chunks themselves are handed over from the
    // start of the text to its end in both directions.
    w.SetDirection(state.range(1) != 0);
    size_t len = 0;
    for (auto _ : state)
        for (size_t at = 0; at < text.size(); at += kChunkChars)
            benchmark::DoNotOptimize(
                w.Find(text.data() + at, std::min(kChunkChars, text.size() - at), len));
    SetBytes(state);
    state.SetLabel(std::string(pattern.begin(), pattern.end()));
}
BENCHMARK(BM_Wildcards)
    ->ArgNames({"pattern", "backward"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Args({1, 1});
} // namespace
