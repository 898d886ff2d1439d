/*
 * Tests EditSequence, a byte document with undo and redo, partly through a table of step lists and
 * partly through direct tests. One parameterized test opens the initial bytes of a case, turns
 * each step into a call and compares its result with the expected one. It then looks at the text,
 * length, undo count and, where asked, the modified flag and last change, before it walks the
 * history to both ends. That walk comes last because it alters the state the earlier checks read.
 * The direct tests look at merging, buffers, read-only opening and span lookup.
 */
#include "tests/viewers/textview/TextFixtures.h"

#include <gtest/gtest.h>

namespace
{
enum class Op
{
    Insert,
    Erase,
    Replace,
    Undo,
    Redo,
    Begin,
    End,
    Break,
    Save,
};

// The helpers below fill this by position, so a new or moved field must be matched in each of them
// and in the one step of kCases that is written out in braces.
struct Step
{
    Op op;
    uint64_t position = 0;
    uint64_t count = 0; // erase count (Erase, Replace)
    // Null is meant for Replace only, where it asks for an insert that must fail; for the other
    // edits it would count as empty text.
    const char* text = "";
    // The expected result of the call. Begin, End and Break report true whatever happens, so false
    // makes no sense for them.
    bool ok = true;
};

Step Ins(uint64_t p, const char* text, bool ok = true)
{
    return {Op::Insert, p, 0, text, ok};
}
Step Del(uint64_t p, uint64_t n, bool ok = true)
{
    return {Op::Erase, p, n, "", ok};
}
Step Rep(uint64_t p, uint64_t n, const char* text, bool ok = true)
{
    return {Op::Replace, p, n, text, ok};
}
Step Do(Op op, bool ok = true)
{
    return {op, 0, 0, "", ok};
}

struct Case
{
    const char* name;
    const char* initial;
    std::vector<Step> steps;
    const char* expected;
    // Events left to undo after the last step, not undo steps: an overwrite is an erase and an
    // insert, so it counts as 2 although one undo takes both back.
    size_t undoEvents;
    int modified = -1; // -1: not looked at
    // Where the last undo or redo put the change to select (-1: not looked at).
    int64_t changePosition = -1;
    int64_t changeLength = -1;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Positions refer to the text as the earlier steps left it. In the second case "abcdef" becomes
// "axybcdef", then "axybcdzef", then "axywbcdzef": "w" follows "y" but no longer the latest edit,
// so it is a third event. A replace inside an open group belongs to that group and closes it. So
// in "a group is undone at once" the first undo takes back only "3", the second takes everything
// from "1" to "R", and the third finds nothing.
const Case kCases[] = {
    {"typing at the end of an unchanged document is one event",
     "abc",
     {Ins(3, "x"), Ins(4, "y"), Ins(5, "z")},
     "abcxyz",
     1},
    {"typing two, a third elsewhere, a fourth after the second: three events",
     "abcdef",
     {Ins(1, "x"), Ins(2, "y"), Ins(6, "z"), Ins(3, "w")},
     "axywbcdzef",
     3},
    {"three Backspaces are one event at the leftmost erased byte",
     "abcdef",
     {Del(4, 1), Del(3, 1), Del(2, 1), Do(Op::Undo)},
     "abcdef",
     0,
     -1,
     2,
     3},
    {"Backspace through the start of a span joins the spans before",
     "abcdef",
     {Ins(3, "XY"), Do(Op::Break), Del(4, 1), Del(3, 1), Del(2, 1), Del(1, 1)},
     "adef",
     2},
    {"repeated Delete is one event",
     "abcdefgh",
     {Del(2, 1), Del(2, 1), Del(2, 2), Del(2, 1)},
     "abh",
     1},
    {"Delete across inserted text keeps merging",
     "abcdef",
     {Ins(3, "XYZ"), Do(Op::Break), Del(2, 1), Del(2, 2), Del(2, 3)},
     "abf",
     2},
    {"overwriting character after character is one erase and one insert of one group",
     "abcdefgh",
     {Rep(1, 1, "W"), Rep(2, 1, "X"), Rep(3, 1, "Y"), Rep(4, 1, "Z")},
     "aWXYZfgh",
     2},
    {"overwriting past the end goes on as inserts in the same group",
     "abc",
     {Rep(1, 1, "W"), Rep(2, 1, "X"), Rep(3, 1, "Y"), Rep(4, 1, "Z"), Do(Op::Undo), Do(Op::Redo)},
     "aWXYZ",
     2,
     -1,
     1,
     4},
    {"a break starts a new event", "ab", {Ins(2, "x"), Do(Op::Break), Ins(3, "y")}, "abxy", 2},
    {"a group is undone at once, and a replace inside it ends it",
     "abcdef",
     {Do(Op::Begin), Ins(0, "1"), Ins(6, "2"), Del(3, 1), Rep(0, 1, "R"), Ins(2, "3"), Do(Op::End),
      Do(Op::Undo), Do(Op::Undo), Do(Op::Undo, false)},
     "abcdef",
     0},
    {"the edits of a group after its end stand alone",
     "abcdef",
     {Do(Op::Begin), Ins(0, "1"), Ins(6, "2"), Rep(0, 1, "R"), Ins(2, "3"), Do(Op::Undo)},
     "Rabcde2f",
     4},
    {"undo of an insert selects nothing", "abc", {Ins(1, "XY"), Do(Op::Undo)}, "abc", 0, -1, 1, 0},
    {"redo of an insert selects its bytes",
     "abc",
     {Ins(1, "XY"), Do(Op::Undo), Do(Op::Redo)},
     "aXYbc",
     1,
     -1,
     1,
     2},
    {"a new edit empties the redo stack",
     "abc",
     {Ins(1, "X"), Do(Op::Undo), Ins(0, "Y"), Do(Op::Redo, false)},
     "Yabc",
     1},
    {"undo and redo with nothing to take fail",
     "abc",
     {Do(Op::Undo, false), Do(Op::Redo, false)},
     "abc",
     0},
    {"edits past the end are refused and change nothing",
     "abc",
     {Ins(4, "x", false), Del(3, 1, false), Del(2, 2, false), Del(1, 0, false),
      Rep(4, 1, "x", false)},
     "abc",
     0},
    {"a replace past the end erases what there is", "abcdef", {Rep(4, 10, "XYZ")}, "abcdXYZ", 2},
    {"a replace with nothing to insert is an erase",
     "abcdef",
     {Rep(1, 2, ""), Rep(1, 1, "")},
     "aef",
     2},
    {"a replace that inserted nothing is no place for the next one's bytes to join",
     "abcdef",
     {Ins(1, "x"), Rep(2, 1, ""), Rep(2, 1, "y"), Rep(3, 1, "z")},
     "axyzef",
     4},
    {"a replace whose insert cannot be done leaves the text and no event",
     "abcdef",
     {Rep(2, 2, "x"), Do(Op::Break), {Op::Replace, 1, 3, nullptr, false}},
     "abxef",
     2},
    {"an insert into an empty document", "", {Ins(0, "abc"), Del(0, 1), Ins(2, "d")}, "bcd", 3},
    {"after saving the document is not modified; one undo makes it so; a redo not",
     "abc",
     {Ins(3, "d"), Do(Op::Save), Do(Op::Undo), Do(Op::Redo)},
     "abcd",
     1,
     0},
    {"undo past the saved state then a new edit: modified until the next save",
     "abc",
     {Ins(3, "d"), Do(Op::Break), Ins(4, "e"), Do(Op::Save), Do(Op::Undo), Ins(0, "x"),
      Do(Op::Undo), Do(Op::Undo), Do(Op::Redo), Do(Op::Redo)},
     "xabcd",
     2,
     1},
    {"undone to the saved state after a new edit: not modified",
     "abc",
     {Ins(3, "d"), Do(Op::Save), Ins(0, "x"), Do(Op::Undo)},
     "abcd",
     1,
     0},
};

class EditSequenceCases : public ::testing::TestWithParam<Case>
{
};

// Each case runs its steps and checks the document and the events; then
// everything is redone, undone (back to the initial bytes) and redone again
// (back to the same bytes).
TEST_P(EditSequenceCases, StepsUndoAllRedoAll)
{
    const Case& c = GetParam();
    // Used only by Save steps. It is declared before the sequence, so the sequence is destroyed
    // first.
    TempTree t;
    EditSequence seq;
    const std::string initial = c.initial;
    ASSERT_TRUE(seq.OpenBytes(initial.data(), initial.size(), false));
    EXPECT_FALSE(seq.IsModified());
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
        const Step& s = c.steps[i];
        // Building a std::string from a null pointer is undefined, so null becomes empty here and
        // the Replace branch looks at s.text itself.
        const std::string text = s.text ? s.text : "";
        bool ok = false;
        switch (s.op)
        {
        case Op::Insert:
            ok = seq.Insert(s.position, text.data(), text.size());
            break;
        case Op::Erase:
            ok = seq.Erase(s.position, s.count);
            break;
        case Op::Replace:
            // A null text stands for more bytes than any buffer takes.
            ok = s.text ? seq.Replace(s.position, s.count, text.data(), text.size())
                        : seq.Replace(s.position, s.count, "", uint64_t(1) << 41);
            break;
        case Op::Undo:
            ok = seq.Undo();
            break;
        case Op::Redo:
            ok = seq.Redo();
            break;
        case Op::Begin:
            seq.BeginGroup();
            ok = true;
            break;
        case Op::End:
            seq.EndGroup();
            ok = true;
            break;
        case Op::Break:
            seq.BreakMerge();
            ok = true;
            break;
        case Op::Save:
            ok = seq.Save(W(t.Path("saved")));
            break;
        }
        // A wrong result does not stop the case; the steps after it still run. The step number
        // counts from 0.
        EXPECT_EQ(ok, s.ok) << "step " << i;
    }
    EXPECT_EQ(Contents(seq), c.expected);
    EXPECT_EQ(seq.GetLength(), std::string(c.expected).size());
    EXPECT_EQ(seq.GetUndoCount(), c.undoEvents);
    if (c.modified >= 0)
    {
        EXPECT_EQ(seq.IsModified(), c.modified == 1);
    }
    // Must be read before the loops below, since each undo or redo there may set a new change
    // position.
    if (c.changePosition >= 0)
    {
        EXPECT_EQ(seq.GetLastChangePosition(), uint64_t(c.changePosition));
        EXPECT_EQ(seq.GetLastChangeLength(), uint64_t(c.changeLength));
    }
    // Steps that ended in an undo leave something to redo, so the text kept here may differ from
    // c.expected: "undo of an insert selects nothing" expects "abc" but is redone to "aXYbc".
    while (seq.Redo())
        ;
    const std::string redone = Contents(seq);
    while (seq.Undo())
        ;
    EXPECT_EQ(Contents(seq), initial);
    EXPECT_EQ(seq.GetLength(), initial.size());
    while (seq.Redo())
        ;
    EXPECT_EQ(Contents(seq), redone);
    EXPECT_EQ(seq.GetLength(), redone.size());
}

// The number at the end of a test's name is the index of its case in kCases, so inserting a case
// in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(EditSequence, EditSequenceCases, ::testing::ValuesIn(kCases));
} // namespace

// One undo of a merged group takes the whole overwrite back; the merged
// erase event gets the replace's erased bytes.
TEST(EditSequence, OverwriteUndoesAsOne)
{
    EditSequence seq;
    ASSERT_TRUE(seq.OpenBytes("abcdefgh", 8, false));
    // Positions 2 to 6 overwrite "cdefg" one byte at a time, each right after the last, which is
    // what lets the replaces merge into one erase and one insert.
    for (uint64_t i = 0; i < 5; ++i)
        ASSERT_TRUE(seq.Replace(2 + i, 1, "Z", 1));
    EXPECT_EQ(Contents(seq), "abZZZZZh");
    EXPECT_EQ(seq.GetUndoCount(), 2u);
    EXPECT_TRUE(seq.Undo());
    EXPECT_EQ(Contents(seq), "abcdefgh");
    EXPECT_FALSE(seq.CanUndo());
}

// Long typing at the end grows one span and one event for each buffer of
// inserted bytes (a new one starts every 64 KiB).
TEST(EditSequence, LongTypingGrowsOneSpanPerBuffer)
{
    EditSequence seq;
    ASSERT_TRUE(seq.Init());
    for (int i = 0; i < 200000; ++i)
    {
        const char c = char('a' + i % 26);
        // Inserting at the current length keeps each byte next to the one before, so only a full
        // buffer can start a new event or span.
        ASSERT_TRUE(seq.Insert(seq.GetLength(), &c, 1));
    }
    EXPECT_EQ(seq.GetUndoCount(), seq.GetBufferCount());
    EXPECT_EQ(seq.GetSpanCount(), seq.GetBufferCount());
    // 200000 / 65536 is a little over 3, so a fourth buffer is needed and a fifth would mean
    // wasted room.
    EXPECT_LE(seq.GetBufferCount(), 4u);
    // 199990 % 26 is 24, which is "y"; the four bytes run over the end of the alphabet.
    EXPECT_EQ(Contents(seq, 199990, 4), "yzab");
}

// A read-only document reads straight from its content; an edit of it reads
// through the chain again.
TEST(EditSequence, ReadOnlyDocumentReadsItsContent)
{
    EditSequence seq;
    ASSERT_TRUE(seq.OpenBytes("hello world", 11, true));
    // Asks for 100 bytes with only 5 left: the read is cut at the end of the document.
    EXPECT_EQ(Contents(seq, 6, 100), "world");
    // Position 11 is the end, so nothing is copied and the null buffer is not touched.
    EXPECT_EQ(seq.Read(11, nullptr, 5), 0u);
    ASSERT_TRUE(seq.Insert(5, ",", 1));
    EXPECT_EQ(Contents(seq), "hello, world");
}

// The insert splits the original span, giving "abc" at 0, "XY" at 3 and "def" at 5. A position on
// a border belongs to the span that starts there, so 3 finds "XY" and not "abc".
TEST(EditSequence, FindSpanAnswersStartsTailAndNone)
{
    EditSequence seq;
    ASSERT_TRUE(seq.OpenBytes("abcdef", 6, false));
    ASSERT_TRUE(seq.Insert(3, "XY", 2));
    struct Case
    {
        uint64_t position;
        uint64_t start;
        uint64_t length;
    } cases[] = {{0, 0, 3}, {2, 0, 3}, {3, 3, 2}, {4, 3, 2}, {5, 5, 3}, {7, 5, 3}};
    for (const auto& c : cases)
    {
        // A value no case expects, so a lookup that fails to set the start is noticed even where
        // the right answer is 0.
        uint64_t start = 99;
        const Span* span = seq.FindSpan(c.position, start);
        ASSERT_NE(span, nullptr) << c.position;
        EXPECT_EQ(start, c.start) << c.position;
        EXPECT_EQ(span->getLength(), c.length) << c.position;
    }
    uint64_t start = 0;
    // 8 is the length (3 + 2 + 3), the one position without a byte that still gets an answer; 9
    // gets none.
    const Span* end = seq.FindSpan(8, start);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->next, nullptr); // the tail
    EXPECT_EQ(start, 8u);
    EXPECT_EQ(seq.FindSpan(9, start), nullptr);
}
