// The record store against a plain model of it: for several word counts and
// a store that spans two chunks, new records read as empty (no parent, no
// name, words 0), writes read back, clearing, copying and reordering move
// whole records, and reads past the chunks see the empty record.
#include "kestrin/tree/PlaceResourceManager.h"

#include "tests/kestrin/AssertCatcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace
{
struct ModelRecord
{
    uint32_t parent = cUIMax;
    const WChar* name = nullptr;
    std::vector<uint32_t> words;
};

// The first record the store reads otherwise than the model, or -1.
int64_t FirstDifference(const PlaceResourceManager& store, const std::vector<ModelRecord>& model,
                        uint32_t words)
{
    for (uint32_t i = 0; i < model.size(); ++i)
    {
        bool same = store.GetParent(i) == model[i].parent && store.GetName(i) == model[i].name &&
                    store.GetWord(i, words) == 0;
        for (uint32_t j = 0; j < words && same; ++j)
            same = store.GetWord(i, j) == model[i].words[j];
        if (!same)
            return i;
    }
    return -1;
}
} // namespace

TEST(PlaceResourceManager, RecordsReadAsWritten)
{
    static const WChar kNames[4][4] = {u"a", u"bc", u"def", u"g"};
    for (uint32_t words : {0u, 1u, 2u, 3u, 5u})
    {
        SCOPED_TRACE(words);
        AssertCatcher asserts;
        PlaceResourceManager store(words);
        const uint32_t count = PlaceResourceManager::m_nChunkSize + 37;
        store.Resize(count);
        ASSERT_EQ(store.GetCapacity(), count);
        ASSERT_EQ(store.GetChunkCount(), 2u);
        std::vector<ModelRecord> model(
            count, ModelRecord{cUIMax, nullptr, std::vector<uint32_t>(words, 0)});
        EXPECT_EQ(FirstDifference(store, model, words), -1);

        // Every record written, the largest values and the chunk border too,
        // appended as a walk appends them: announced first, so the pages of
        // each stretch are backed before its records are written.
        std::mt19937 random(words);
        for (uint32_t i = 0; i < count; ++i)
        {
            store.PrefaultAhead(i);
            ModelRecord& m = model[i];
            m.parent = i % 97 == 0 ? cUIMax : (i == 5 ? cUIMax - 1 : uint32_t(random() % count));
            m.name = kNames[i % 4];
            for (uint32_t j = 0; j < words; ++j)
                m.words[j] = i % 11 == 0 ? 0xFFFFFFFFu : uint32_t(random());
            store.Parent(i) = m.parent;
            store.Name(i) = m.name;
            for (uint32_t j = 0; j < words; ++j)
                store.Words(i)[j] = m.words[j];
        }
        EXPECT_EQ(FirstDifference(store, model, words), -1);

        // A parent read through the writable access, and one copied across.
        EXPECT_EQ(uint32_t(store.Parent(5)), cUIMax - 1);
        store.Parent(6) = store.Parent(5);
        model[6].parent = cUIMax - 1;

        store.ClearRecord(7);
        model[7] = ModelRecord{cUIMax, nullptr, std::vector<uint32_t>(words, 0)};
        store.CopyRecord(8, PlaceResourceManager::m_nChunkSize + 3);
        model[8] = model[PlaceResourceManager::m_nChunkSize + 3];
        EXPECT_EQ(FirstDifference(store, model, words), -1);

        // Records from first on move to a shuffled place, a few are dropped;
        // those below first stay.
        const uint32_t first = PlaceResourceManager::m_nChunkSize - 50;
        std::vector<uint32_t> places(count - first);
        std::iota(places.begin(), places.end(), first);
        std::shuffle(places.begin(), places.end(), random);
        std::vector<uint32_t> newPlaces(count, cUIMax);
        std::vector<ModelRecord> moved(model.begin(), model.begin() + first);
        moved.resize(count, ModelRecord{cUIMax, nullptr, std::vector<uint32_t>(words, 0)});
        for (uint32_t k = first; k < count; ++k)
        {
            if (k % 13 == 0)
                continue;
            newPlaces[k] = places[k - first];
            moved[newPlaces[k]] = model[k];
        }
        store.Reorder(first, newPlaces.data());
        EXPECT_EQ(FirstDifference(store, moved, words), -1);
        EXPECT_EQ(asserts.Count(), 0u);

        // Past the chunks: the empty record, never a read out of bounds.
        const uint32_t past = 2 * PlaceResourceManager::m_nChunkSize + 1;
        EXPECT_FALSE(store.Exists(past));
        EXPECT_EQ(store.GetParent(past), cUIMax);
        EXPECT_EQ(store.GetName(past), nullptr);
        EXPECT_EQ(store.GetWord(past, 0), 0u);

        // Shrinking frees the second chunk; growing again brings it back empty.
        store.Resize(10);
        EXPECT_EQ(store.GetChunkCount(), 1u);
        store.Resize(count);
        EXPECT_EQ(store.GetParent(count - 1), cUIMax);
        EXPECT_EQ(store.GetName(count - 1), nullptr);
    }
}
