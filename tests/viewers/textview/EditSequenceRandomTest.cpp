// Long random runs of edits, groups, undo and redo against a plain byte
// string that is edited the same way; the document must read the same after
// every step, and undoing everything must give the original bytes back.
#include "tests/viewers/textview/TextFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// The plain model: the text, and for each undo unit (what one Undo takes
// back) the text before it. Units follow the sequence's rules: an edit that
// merged into the last event adds no unit, and events of one non-zero group
// in a row are one unit.
class Model
{
public:
    // m_original copies m_text, not the parameter, which has been moved from by then; this relies
    // on m_text being declared first.
    explicit Model(std::string text) : m_text(std::move(text)), m_original(m_text) {}

    const std::string& Text() const { return m_text; }
    const std::string& Original() const { return m_original; }

    void BeginGroup()
    {
        if (m_active)
            return;
        // Zero means "no group" in Group(), so a counter that wraps skips it.
        if (++m_counter == 0)
            m_counter = 1;
        m_active = true;
    }
    void EndGroup() { m_active = false; }
    uint32_t Group() const { return m_active ? m_counter : 0; }

    // An edit changed the text from `before`; `newEvents` events were made,
    // of which the first unit starts from unitStart.
    void Edited(const std::string& unitStart, size_t newEvents, uint32_t group)
    {
        // Any edit ends the redo chain, even one that merged and so adds no unit below.
        m_redo.clear();
        if (newEvents == 0)
            return;
        // The open unit already holds the text from before the group's first edit, so later edits
        // in that group need no entry.
        if (group != 0 && !m_undo.empty() && m_undo.back().group == group)
            return;
        m_undo.push_back({unitStart, group});
    }
    void SetText(std::string text) { m_text = std::move(text); }

    bool Undo() { return Move(m_undo, m_redo); }
    bool Redo() { return Move(m_redo, m_undo); }

private:
    struct Unit
    {
        std::string text;
        uint32_t group;
    };
    // Undo and Redo are the same step in opposite directions: the current text goes onto the other
    // stack and the unit's text replaces it. The group number travels along, so after an undo and
    // a redo the unit can still be joined by its group.
    bool Move(std::vector<Unit>& from, std::vector<Unit>& to)
    {
        if (from.empty())
            return false;
        to.push_back({m_text, from.back().group});
        m_text = std::move(from.back().text);
        from.pop_back();
        return true;
    }

    std::string m_text;
    std::string m_original;
    std::vector<Unit> m_undo;
    std::vector<Unit> m_redo;
    uint32_t m_counter = 0;
    bool m_active = false;
};

// Applies each random operation to the sequence and the model alike. The model decides which calls
// must succeed and what the text must be; the sequence's undo count tells the model whether an
// edit merged.
class Runner
{
public:
    Runner(EditSequence& seq, Model& model, uint64_t seed) : m_seq(seq), m_model(model), m_rng(seed)
    {
    }

    // A bound of zero gives zero, since a remainder by zero is undefined; otherwise the result
    // lies in 0 to bound - 1.
    uint64_t Random(uint64_t bound) { return bound == 0 ? 0 : m_rng() % bound; }
    bool Chance(int percent) { return Random(100) < uint64_t(percent); }

    std::string Letters(uint64_t n)
    {
        std::string s(n, 'a');
        // The 58 values run from 'A' to 'z'. RandomText makes digits only, so inserted bytes stand
        // out from the initial ones.
        for (auto& c : s)
            c = char('A' + Random(58));
        return s;
    }

    // One random step; positions lean towards where the last edit was, so
    // that typing, Delete, Backspace and overwriting merge.
    void Step(bool withUndo)
    {
        const uint64_t length = m_model.Text().size();
        // Undo and redo do not move m_last, so it can lie past the end of a text that has become
        // shorter.
        const uint64_t near = std::min(m_last, length);
        // One draw picks the operation by ranges: 30 in 100 insert, 20 erase, 15 replace, 13 undo,
        // 8 redo, and the rest handle groups, merge breaks and further inserts. Without withUndo,
        // the undo and redo shares fall through to BeginGroup.
        const int r = int(Random(100));
        if (r < 30)
        {
            // The bound length + 2 also yields length + 1, one past the last valid position, so
            // refused inserts are tried too.
            const uint64_t p = Chance(60) ? near : Random(length + 2);
            Insert(p, Letters(Chance(75) ? 1 : 1 + Random(20)));
        }
        else if (r < 50)
        {
            // The position is picked without regard to n, so p + n may pass the end; Erase then
            // expects a refusal.
            const uint64_t n = Chance(70) ? 1 : 1 + Random(12);
            uint64_t p = Random(length + 1);
            if (Chance(35))
                p = near; // Delete
            else if (Chance(50))
                p = near >= n ? near - n : 0; // Backspace
            Erase(p, n);
        }
        else if (r < 65)
        {
            const uint64_t back = 1 + Random(3);
            if (Chance(50))
                Replace(near, 1, Letters(1)); // overwrite
            else if (Chance(30))
                Replace(near >= back ? near - back : 0, back,
                        Letters(Random(3))); // over a Backspace
            else
                Replace(Random(length + 2), Random(8), Letters(Random(6)));
        }
        else if (r < 78 && withUndo)
            Check(m_seq.Undo(), m_model.Undo());
        else if (r < 86 && withUndo)
            Check(m_seq.Redo(), m_model.Redo());
        else if (r < 90)
        {
            m_seq.BeginGroup();
            m_model.BeginGroup();
        }
        else if (r < 94)
        {
            m_seq.EndGroup();
            m_model.EndGroup();
        }
        else if (r < 97)
            m_seq.BreakMerge();
        else
            Insert(Random(length + 1), Letters(1 + Random(3)));
    }

    void Insert(uint64_t p, const std::string& bytes)
    {
        const std::string before = m_model.Text();
        // The difference in this count after the edit is 0 if it merged and 1 if it made an event.
        // The model therefore needs no merge rules of its own, and BreakMerge needs no counterpart
        // there.
        const size_t events = m_seq.GetUndoCount();
        const bool ok = m_seq.Insert(p, bytes.data(), bytes.size());
        // Leaves on a wrong answer, and also on a refusal that was expected: the model and m_last
        // must then stay as they are.
        if (!Check(ok, p <= before.size()) || !ok)
            return;
        std::string text = before;
        text.insert(size_t(p), bytes);
        m_model.SetText(text);
        m_model.Edited(before, m_seq.GetUndoCount() - events, m_model.Group());
        // Just behind the new bytes, where the next insert continues the typing.
        m_last = p + bytes.size();
    }

    void Erase(uint64_t p, uint64_t n)
    {
        const std::string before = m_model.Text();
        const size_t events = m_seq.GetUndoCount();
        const bool ok = m_seq.Erase(p, n);
        // An erase that reaches past the end must be refused whole, unlike in Replace, where the
        // count is clipped.
        if (!Check(ok, n > 0 && p + n <= before.size()) || !ok)
            return;
        std::string text = before;
        text.erase(size_t(p), size_t(n));
        m_model.SetText(text);
        m_model.Edited(before, m_seq.GetUndoCount() - events, m_model.Group());
        m_last = p;
    }

    void Replace(uint64_t p, uint64_t m, const std::string& bytes)
    {
        const std::string before = m_model.Text();
        const size_t events = m_seq.GetUndoCount();
        const bool ok = m_seq.Replace(p, m, bytes.data(), bytes.size());
        if (!Check(ok, p <= before.size()) || !ok)
            return;
        // Both parts of a replace share a group. Without an open one this takes a fresh number;
        // with one open, BeginGroup keeps its number and EndGroup closes it, so later edits fall
        // outside. The number is read before EndGroup, after which Group() gives 0.
        m_model.BeginGroup();
        const uint32_t group = m_model.Group();
        m_model.EndGroup();
        // Clipped to what is left: at 298 in 300 bytes, a count of 5 erases 2. The check above
        // ensures that the subtraction cannot wrap.
        const uint64_t erased = std::min(m, before.size() - p);
        std::string afterErase = before;
        afterErase.erase(size_t(p), size_t(erased));
        std::string text = afterErase;
        text.insert(size_t(p), bytes);
        m_model.SetText(text);
        // For example, a Backspace turns "abcd" into "abc", then Replace(2, 1, "X") gives "abX".
        // If the erase merges into the Backspace, only the insert makes an event: one undo gives
        // "ab", the next "abcd".
        const size_t made = m_seq.GetUndoCount() - events;
        // A replace that neither erases nor inserts must not reach Edited, which would drop the
        // model's redo units.
        if (erased > 0 || !bytes.empty())
            // One new event after a two-part replace: its erase went into the
            // Backspace event before it, and the unit of the insert starts
            // after that erase.
            m_model.Edited(made == 1 && erased > 0 && !bytes.empty() ? afterErase : before, made,
                           group);
        m_last = p + bytes.size();
    }

    bool Check(bool got, bool expected)
    {
        // Not fatal, since an ASSERT cannot be used in a function that returns a value; Compare
        // stops the run if the texts differ.
        EXPECT_EQ(got, expected) << "at step " << m_steps;
        return got == expected;
    }

    void Compare()
    {
        ASSERT_EQ(m_seq.GetLength(), m_model.Text().size()) << "at step " << m_steps;
        ASSERT_EQ(Contents(m_seq), m_model.Text()) << "at step " << m_steps;
    }

    void Run(int steps)
    {
        // The counter is a member so that the messages in Check and Compare can name the step.
        for (m_steps = 0; m_steps < steps; ++m_steps)
        {
            Step(true);
            Compare();
            // A failed ASSERT only leaves Compare, so the loop has to ask for it.
            if (HasFatalFailure())
                return;
        }
        // Only the sequence is undone here; its result is compared with the model's stored
        // original, not with the model's text.
        while (m_seq.Undo())
            ;
        EXPECT_EQ(Contents(m_seq), m_model.Original());
    }

    int m_steps = 0;

private:
    // Runner is no test fixture, so it asks through the static member of Test.
    bool HasFatalFailure() const { return ::testing::Test::HasFatalFailure(); }

    EditSequence& m_seq;
    Model& m_model;
    std::mt19937_64 m_rng;
    uint64_t m_last = 0;
};

std::string RandomText(uint64_t seed, size_t size)
{
    std::mt19937_64 rng(seed);
    std::string s(size, ' ');
    for (auto& c : s)
        c = char('0' + rng() % 10);
    return s;
}
} // namespace

TEST(EditSequenceRandom, MemoryDocumentFollowsAPlainString)
{
    for (uint64_t seed = 1; seed <= 6; ++seed)
    {
        SCOPED_TRACE(seed);
        const std::string initial = RandomText(seed, 300);
        EditSequence seq;
        ASSERT_TRUE(seq.OpenBytes(initial.data(), initial.size(), false));
        Model model(initial);
        // Run's fatal failures do not leave this body either, hence the check after it.
        Runner(seq, model, seed).Run(8000);
        if (HasFatalFailure())
            return;
    }
}

TEST(EditSequenceRandom, FileDocumentFollowsAPlainString)
{
    TempTree t;
    for (uint64_t seed = 11; seed <= 13; ++seed)
    {
        SCOPED_TRACE(seed);
        const std::string initial = RandomText(seed, 700);
        ASSERT_TRUE(WriteFileBytes(t.Path("doc.txt"), initial));
        EditSequence seq;
        ASSERT_TRUE(seq.OpenFile(W(t.Path("doc.txt")), false));
        Model model(initial);
        Runner(seq, model, seed).Run(8000);
        if (HasFatalFailure())
            return;
    }
}

// A file larger than the window: edits near the window's edges and
// anywhere, each checked around the edit and at a random place; undoing
// everything gives the file's bytes back, redoing everything the result.
TEST(EditSequenceRandom, LargeFileDocumentAcrossWindowEdges)
{
    TempTree t;
    const uint64_t window = FileBufferControl::kWindowSize;
    // Longer than one window, so the document cannot be read through a single one.
    const uint64_t size = window + 700 * 1024;
    const std::string path = t.Path("large.bin");
    ASSERT_TRUE(WritePatternFile(path, size));
    EditSequence seq;
    ASSERT_TRUE(seq.OpenFile(W(path), false));
    std::string text = PatternBytes(0, size);
    std::mt19937_64 rng(77);
    auto random = [&](uint64_t bound) { return bound ? rng() % bound : 0; };
    for (int step = 0; step < 300; ++step)
    {
        const uint64_t length = text.size();
        // One step in four goes anywhere; the others fall within 600 bytes of the first window's
        // end.
        uint64_t p = random(4) == 0 ? random(length) : window - 600 + random(1200);
        // Needed if erases outweigh inserts: 300 steps of up to 3000 bytes could remove more than
        // the 716800 bytes beyond the window.
        p = std::min(p, length);
        const uint64_t n = 1 + random(random(3) == 0 ? 3000 : 8);
        const std::string bytes(size_t(n), char('a' + step % 26));
        switch (random(3))
        {
        case 0:
            ASSERT_TRUE(seq.Insert(p, bytes.data(), n));
            text.insert(size_t(p), bytes);
            break;
        case 1:
            // An erase past the end would be refused, so it is left out; the comparisons below
            // still run.
            if (p + n <= length)
            {
                ASSERT_TRUE(seq.Erase(p, n));
                text.erase(size_t(p), size_t(n));
            }
            break;
        default:
        {
            const uint64_t m = std::min(length - p, random(2000));
            ASSERT_TRUE(seq.Replace(p, m, bytes.data(), n));
            text.replace(size_t(p), size_t(m), bytes);
        }
        }
        ASSERT_EQ(seq.GetLength(), text.size()) << step;
        // The 9000 bytes start up to 3000 before the edit and so cover the longest insert, 3000
        // bytes, with at least 3000 after it.
        const uint64_t from = p > 3000 ? p - 3000 : 0;
        ASSERT_EQ(Contents(seq, from, 9000), text.substr(size_t(from), 9000)) << step;
        const uint64_t anywhere = random(text.size());
        ASSERT_EQ(Contents(seq, anywhere, 5000), text.substr(size_t(anywhere), 5000)) << step;
    }
    // Compared inside EXPECT_TRUE so that a failure does not print both large texts.
    EXPECT_TRUE(Contents(seq) == text);
    while (seq.Undo())
        ;
    // The pattern is generated again because text must keep the edited state for the redo check.
    EXPECT_TRUE(Contents(seq) == PatternBytes(0, size));
    while (seq.Redo())
        ;
    EXPECT_TRUE(Contents(seq) == text);
}
