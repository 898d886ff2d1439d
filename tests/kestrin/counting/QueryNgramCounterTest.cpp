#include "kestrin/counting/QueryNgramCounter.h"

#include "kestrin/counting/ResourceIdxInfoI.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

Bytes Mapped(const unsigned char* table, const Bytes& raw)
{
    Bytes out(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        out[i] = table[raw[i]];
    return out;
}
} // namespace

// The search's counter, fed raw blocks and their mapper's table, counts the
// query's n-grams and the total as the full counter counts the mapped
// blocks, one block at a time (a block starts and ends runs of its own):
// random tables (symbols up to 127, a third of the bytes separators), queries
// with short words (codes of runs under four symbols) and long ones, words
// of the query planted in the text, blocks of every length around the
// scans' widths, several blocks to a resource, and resources one after
// another through one counter, at both scan widths.
TEST(QueryNgramCounter, RawBlocksCountAsTheFullCounterCountsThem)
{
    std::mt19937 rng(62);
    const uint32_t lengths[] = {0, 1, 2, 3, 4, 5, 31, 63, 64, 65, 127, 128, 129, 700, 4095, 4096, 4097, 9000};
    for (int round = 0; round < 60; ++round)
    {
        unsigned char table[256];
        for (unsigned char& t : table)
            t = rng() % 3 == 0 ? 0 : static_cast<unsigned char>(1 + rng() % (round % 2 ? 127 : 12));
        // Raw bytes drawn from a few dozen values, so that n-grams repeat.
        std::vector<unsigned char> alphabet(8 + rng() % 40);
        for (unsigned char& a : alphabet)
            a = static_cast<unsigned char>(rng());
        auto text = [&](size_t n)
        {
            Bytes b(n);
            for (unsigned char& c : b)
                c = alphabet[rng() % alphabet.size()];
            return b;
        };
        for (uint8_t kind : {uint8_t(3), uint8_t(4)})
        {
            const Bytes query = text(4 + rng() % (round % 3 == 0 ? 60 : 14));
            std::unique_ptr<ResourceIdxInfoI> q(CreateResourceIdxInfo(kind));
            const Bytes mappedQuery = Mapped(table, query);
            q->Init(1000);
            q->ProcessData(mappedQuery.data(), uint32_t(mappedQuery.size()));
            q->Collect();
            q->GetCounter()->Sort();
            if (q->GetCounter()->GetCollected() == 0)
                continue;
            QueryNgramCounter counter(kind);
            counter.SetQuery(*q->GetCounter());
            for (int resource = 0; resource < 3; ++resource)
            {
                std::unique_ptr<ResourceIdxInfoI> full(CreateResourceIdxInfo(kind));
                full->Init(100000);
                counter.Init(0);
                const int blocks = 1 + int(rng() % 3);
                for (int b = 0; b < blocks; ++b)
                {
                    Bytes raw = text(lengths[rng() % std::size(lengths)]);
                    for (int plant = 0; plant < 4 && raw.size() > query.size(); ++plant)
                        std::copy(query.begin(), query.end(),
                                  raw.begin() + std::ptrdiff_t(rng() % (raw.size() - query.size())));
                    const Bytes mapped = Mapped(table, raw);
                    full->ProcessData(mapped.data(), uint32_t(mapped.size()));
                    // Every other resource on the scan of CPUs without AVX2.
                    auto* stats = static_cast<QueryNgramStats*>(counter.GetCounter());
                    if (resource % 2 == 0 || kind != 4 ||
                        !stats->CountBlock4Masks(raw.data(), uint32_t(raw.size()), table, false))
                        counter.ProcessUnmapped(table, raw.data(), uint32_t(raw.size()));
                }
                full->Collect();
                full->GetCounter()->Sort();
                counter.Collect();
                SCounterI* f = full->GetCounter();
                SCounterI* r = counter.GetCounter();
                ASSERT_EQ(r->GetSymbols(), f->GetSymbols()) << round << " kind " << int(kind);
                // Every query code the full counter saw, with its count, and
                // no other.
                std::vector<std::pair<uint32_t, uint32_t>> expected, got;
                SCounterI* qc = q->GetCounter();
                for (uint32_t i = 0; i < qc->GetCollected(); ++i)
                    if (const uint32_t n = f->GetCount(qc->GetSymbolAt(i)))
                        expected.emplace_back(qc->GetSymbolAt(i), n);
                for (uint32_t i = 0; i < r->GetCollected(); ++i)
                    got.emplace_back(r->GetSymbolAt(i), r->GetCounts()[i]);
                ASSERT_EQ(got, expected) << round << " kind " << int(kind);
                counter.Clear();
            }
        }
    }
}
