// Replace in Files one match at a time over real files, with a viewer of
// the test's own that holds each file's text in memory as an editor would:
// Find Next, Replace and Skip File select the matches in the walk's order,
// files are looked at as they are when the steps reach them, each file's
// edits are saved (or left unsaved) as the steps move past it, a file
// changed on disk meanwhile is never written over, and stepping through
// every match gives what Replace All gives.
#include "jobs/find/ReplaceStep.h"

#include "jobs/find/FileText.h"
#include "jobs/find/TextReplacer.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace
{
// Opens in binary mode so that NUL bytes and line ends compare byte for byte. A file that cannot
// be opened gives an empty string, the same as an empty file.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each file's text in memory, as the editor holds it: edits stay there
// until it is saved.
class MemoryViewer : public IReplaceStepViewer
{
public:
    // start and end are offsets into text.text with end exclusive, so an equal pair is a caret
    // with nothing selected.
    struct Shown
    {
        FileText text;
        uint64_t start = 0;
        uint64_t end = 0;
        bool modified = false;
    };

    bool OpenFile(const std::string& path, WString&) override
    {
        // A file is decoded on its first opening only. Opening it again keeps the edits and the
        // selection made so far, so a later change on disk does not show up here.
        if (!m_files.count(path))
            DecodeFileText(Read(path), 1251, true, m_files[path].text);
        m_current = path;
        return true;
    }
    bool GetText(WString& text) override
    {
        // Current() would add an entry under the empty path, so the check has to come before it.
        if (m_current.empty())
            return false;
        text = Current().text.text;
        return true;
    }
    void GetSelection(uint64_t& start, uint64_t& end) override
    {
        start = Current().start;
        end = Current().end;
    }
    void Select(uint64_t start, uint64_t end) override
    {
        Current().start = start;
        Current().end = end;
    }
    bool ReplaceRange(uint64_t start, uint64_t end, const WString& text) override
    {
        Shown& s = Current();
        // The range has to lie inside the text as it is now, because std::string style replace
        // throws when start is past the end.
        s.text.text.replace(size_t(start), size_t(end - start), text);
        // Leaves a caret just after the inserted text. Putting "barbaz" over 0 to 3 of "foo x foo"
        // leaves it at 6, and the match that was at 6 to 9 is then at 9 to 12.
        s.start = s.end = start + text.size();
        s.modified = true;
        return true;
    }
    // The path is tested first so that asking before a file is open answers false and adds no
    // entry to the map.
    bool IsModified() override { return !m_current.empty() && Current().modified; }
    bool Save() override
    {
        std::string bytes;
        // Encoding comes before the file is opened for writing, since opening it truncates it.
        // Text that the file's encoding cannot hold leaves both the disk and the modified flag as
        // they were.
        if (!EncodeFileText(Current().text.encoding, Current().text.codePage, Current().text.text, bytes))
            return false;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the bytes can be read back from disk straight after Save.
        std::ofstream(m_current, std::ios::binary | std::ios::trunc) << bytes;
        Current().modified = false;
        return true;
    }

    // Indexing the map creates a missing entry, so callers open a file first or check m_current.
    Shown& Current() { return m_files[m_current]; }
    std::string m_current;
    std::map<std::string, Shown> m_files;
};

// Passes the same code page that MemoryViewer::OpenFile decodes with, so that the session and the
// viewer read the same bytes as the same text and their offsets agree.
ReplaceInFilesOptions Options(const std::u16string& find, const std::u16string& with,
                              uint32_t kind = FIND_PLAIN_TEXT, bool wholeWord = false)
{
    ReplaceInFilesOptions o;
    o.request = FindReplaceRequest(find, with, false, wholeWord, false, false, kind, false, 0);
    o.codePage = 1251;
    return o;
}

StepResult Press(ReplaceStepSession& session, MemoryViewer& viewer, char button)
{
    // Find Next is the default, so 'F' has no case of its own and a mistyped letter would also act
    // as Find Next.
    switch (button)
    {
    case 'R':
        return session.Replace(viewer);
    case 'S':
        return session.SkipFile(viewer);
    default:
        return session.FindNext(viewer);
    }
}

// The walk's files, in its order: two that are stepped into, one without a
// match, two that Replace All would leave (named) and a link (passed over).
const char* const kWalk[] = {"a.txt", "b.bin", "c.txt", "d.txt", "e.txt", "link.txt"};

// The tests count on these contents: a.txt has its matches at 0 to 3 and 6 to 9, and e.txt has one
// at 4 to 7. The mode 0444 is what makes d.txt read-only. The link leads back to a.txt, so
// stepping into it would offer the same file twice.
void MakeWalk(const TempTree& tree)
{
    tree.File("a.txt", "foo x foo\n");
    // The length is given because a plain literal would end at the NUL, which has to be in the
    // file.
    tree.File("b.bin", std::string("foo\0bin", 7));
    tree.File("c.txt", "nothing here\n");
    tree.File("d.txt", "foo\n", 0444);
    tree.File("e.txt", "the foo\n");
    tree.Link("link.txt", tree.Path("a.txt"));
}

// Keeps the order of kWalk, which is the order the steps are expected to follow.
std::vector<std::string> WalkPaths(const TempTree& tree)
{
    std::vector<std::string> paths;
    for (const char* name : kWalk)
        paths.push_back(tree.Path(name));
    return paths;
}
} // namespace

// Each case gets a fresh tree, session and viewer, presses its buttons in turn and checks the
// selection after each one. The bytes on disk and the closing message are checked once the presses
// are done.
TEST(ReplaceStep, StepsThroughTheWalkAndSavesAsItMovesOn)
{
    struct Step
    {
        char button;       // F(ind Next), R(eplace), S(kip File)
        const char* file;  // the file selected in, null at the end of the files
        // Offsets in the viewer's text after the press, so they include the shift from
        // replacements already made in that file.
        uint64_t start, end;
        // Done before the press, as another program or the user would.
        std::function<void(const TempTree&, MemoryViewer&)> before = nullptr;
    };
    struct Case
    {
        const char* name;
        bool saveOnMove;
        std::vector<Step> steps;
        // Only the files a case is about are listed; b.bin and d.txt are checked after every case.
        std::map<std::string, std::string> disk; // the files afterwards
        // Each entry is looked for as a part of the message, so the rest of the wording is free to
        // differ.
        std::vector<const char*> said;           // in the message at the end
    };
    // "barbaz" is three units longer than "foo", so once the first match in a.txt is replaced the
    // second is expected at 9 to 12 and no longer at 6 to 9. A Replace pressed with no match
    // selected only selects one, which is why four presses of R in the unsaved case count three
    // replacements. Each case ends with a step that has no file, so the summary is read at the end
    // of the walk.
    const Case cases[] = {
        {"next match in the same file, then the next file; the files it would not change are named",
         true,
         {{'F', "a.txt", 0, 3}, {'F', "a.txt", 6, 9}, {'F', "e.txt", 4, 7}, {'F', nullptr, 0, 0}},
         {{"a.txt", "foo x foo\n"}, {"e.txt", "the foo\n"}},
         {"No more matches", "0 matches replaced; 0 files saved", "2 files skipped",
          "b.bin: a binary file", "d.txt: a read-only file"}},
        {"replace selects the next match, moves on to the next file and saves the one left",
         true,
         {{'F', "a.txt", 0, 3}, {'R', "a.txt", 9, 12}, {'R', "e.txt", 4, 7}, {'R', nullptr, 0, 0}},
         {{"a.txt", "barbaz x barbaz\n"}, {"e.txt", "the barbaz\n"}},
         {"3 matches replaced; 2 files saved"}},
        {"skip file saves what was replaced and leaves the rest of the file",
         true,
         {{'F', "a.txt", 0, 3}, {'R', "a.txt", 9, 12}, {'S', "e.txt", 4, 7}, {'S', nullptr, 0, 0}},
         {{"a.txt", "barbaz x foo\n"}, {"e.txt", "the foo\n"}},
         {"1 match replaced; 1 file saved"}},
        {"without save on move the edits stay in the viewers only",
         false,
         {{'R', "a.txt", 0, 3}, {'R', "a.txt", 9, 12}, {'R', "e.txt", 4, 7}, {'R', nullptr, 0, 0}},
         {{"a.txt", "foo x foo\n"}, {"e.txt", "the foo\n"}},
         {"3 matches replaced; 0 files saved", "2 files not saved", "a.txt: left unsaved"}},
        {"files are looked at as they are when the steps reach them",
         true,
         {{'F', "a.txt", 0, 3,
           [](const TempTree& t, MemoryViewer&)
           {
               // The two files trade places while a.txt is still shown: c.txt gains a match and
               // e.txt loses its own. A session that had looked for matches up front would pass
               // c.txt by and stop in e.txt.
               t.File("c.txt", "foo now\n");
               t.File("e.txt", "gone\n");
           }},
          {'F', "a.txt", 6, 9},
          {'F', "c.txt", 0, 3},
          {'F', nullptr, 0, 0}},
         {{"c.txt", "foo now\n"}, {"e.txt", "gone\n"}},
         {"0 matches replaced"}},
        {"a file changed on disk while it was shown is not written over",
         true,
         {{'F', "a.txt", 0, 3},
          {'R', "a.txt", 9, 12},
          {'R', "e.txt", 4, 7,
           [](const TempTree& t, MemoryViewer&) { t.File("a.txt", "changed elsewhere\n"); }},
          {'F', nullptr, 0, 0}},
         {{"a.txt", "changed elsewhere\n"}, {"e.txt", "the foo\n"}},
         {"2 matches replaced; 0 files saved", "a.txt: changed by another program"}},
        {"replace over a selection that is no match only selects the next one",
         true,
         {{'F', "a.txt", 0, 3},
          {'R', "a.txt", 6, 9, [](const TempTree&, MemoryViewer& v) { v.Select(1, 1); }},
          {'R', "e.txt", 4, 7},
          {'S', nullptr, 0, 0}},
         {{"a.txt", "foo x barbaz\n"}, {"e.txt", "the foo\n"}},
         {"1 match replaced; 1 file saved"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempTree tree;
        MakeWalk(tree);
        // Built after the files are made and before the first press, so the changes made by a
        // step's own function happen while the session is already under way.
        ReplaceStepSession session(WalkPaths(tree), Options(u"foo", u"barbaz"));
        session.SetSaveOnMove(c.saveOnMove);
        MemoryViewer viewer;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i) + " " + step.button);
            // Runs before the press so that the press itself meets the changed file or selection.
            if (step.before)
                step.before(tree, viewer);
            const StepResult result = Press(session, viewer, step.button);
            if (!step.file)
            {
                EXPECT_EQ(result, StepResult::EndOfFiles);
                EXPECT_TRUE(session.IsAtEnd());
                continue;
            }
            // A wrong result ends the whole test here, since the offsets below mean nothing
            // without a selected match.
            ASSERT_EQ(result, StepResult::Selected);
            EXPECT_EQ(viewer.m_current, tree.Path(step.file));
            EXPECT_EQ(viewer.Current().start, step.start);
            EXPECT_EQ(viewer.Current().end, step.end);
        }
        for (const auto& [file, bytes] : c.disk)
            EXPECT_EQ(Read(tree.Path(file)), bytes) << file;
        // Neither file may change in any case: one is binary and the other is read-only.
        EXPECT_EQ(Read(tree.Path("d.txt")), "foo\n");
        EXPECT_EQ(Read(tree.Path("b.bin")), std::string("foo\0bin", 7));
        const std::string said = WideToUtf8(FormatStepEnd(session.GetSummary()));
        for (const char* text : c.said)
            EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
    }
}

// The same text goes into two files. One is changed in a single pass by ReplaceInFile, the other
// by pressing Replace until no match is selected, and the bytes must come out equal.
TEST(ReplaceStep, ReplacingEveryMatchGivesWhatReplaceAllGives)
{
    // Holds a match at the very start, one inside a word, one in another case, one with an extra
    // letter after it, and an empty line at the end, the places where the two ways could drift
    // apart.
    const std::string text = "foo xfoo Foo\nab fooo\n\n";
    const struct
    {
        std::u16string find, with;
        uint32_t kind;
        bool wholeWord;
    } patterns[] = {
        {u"foo", u"barbaz", FIND_PLAIN_TEXT, false},
        {u"foo", u"", FIND_PLAIN_TEXT, false},
        {u"foo", u"f", FIND_PLAIN_TEXT, true},
        {u"f{o+}", u"<\\0\\0>", FIND_REGULAR_EXPRESSION, false},
        // Empty matches: each place once, as Replace All takes them.
        {u"x*", u"-", FIND_REGULAR_EXPRESSION, false},
        {u"o*", u"", FIND_REGULAR_EXPRESSION, false},
        {u"f*o", u"0", FIND_WILDCARDS, false},
    };
    for (const auto& p : patterns)
    {
        SCOPED_TRACE(WideToUtf8(p.find) + " -> " + WideToUtf8(p.with));
        TempTree tree;
        tree.File("step.txt", text);
        tree.File("all.txt", text);
        const ReplaceInFilesOptions o = Options(p.find, p.with, p.kind, p.wholeWord);
        TextReplacer replacer;
        // The replacer has to accept the request before ReplaceInFile can use it, so a refused
        // pattern stops the test here.
        ASSERT_TRUE(replacer.Prepare(o.request));
        ReplaceInFile(tree.Path("all.txt"), replacer, o, nullptr);

        // SetSaveOnMove is not called, so the comparison below also depends on the session saving
        // by default.
        ReplaceStepSession session({tree.Path("step.txt")}, o);
        MemoryViewer viewer;
        int presses = 0;
        // The first press has nothing selected and only finds the first match. The text has 22
        // characters, so there are at most 23 places to match, and 100 presses are reached only if
        // the steps go round in circles.
        while (Press(session, viewer, 'R') == StepResult::Selected)
            ASSERT_LT(++presses, 100) << "the steps do not come to an end";
        EXPECT_EQ(Read(tree.Path("step.txt")), Read(tree.Path("all.txt")));
    }
}

TEST(ReplaceStep, AReplacementTheFileCannotHoldIsRefused)
{
    TempTree tree;
    // The three letters take one byte each and decode to one unit each, so "foo" is at 4 to 7 in
    // the text as well as in the bytes.
    tree.File("cp.txt", "\xCF\xF0\xE8 foo\n"); // code page 1251
    ReplaceStepSession session({tree.Path("cp.txt")}, Options(u"foo", u"日本"));
    MemoryViewer viewer;
    ASSERT_EQ(session.FindNext(viewer), StepResult::Selected);
    // The text is to stay unmodified and the match selected, so the user can change the
    // replacement and press Replace again.
    EXPECT_EQ(session.Replace(viewer), StepResult::Refused);
    EXPECT_NE(WideToUtf8(session.GetRefusal()).find("code page 1251"), std::string::npos);
    EXPECT_FALSE(viewer.IsModified());
    EXPECT_EQ(viewer.Current().start, 4u);
    EXPECT_EQ(viewer.Current().end, 7u);
    // Another replacement is taken.
    session.SetRequest(Options(u"foo", u"бар").request);
    // The only match is replaced, so the same press reaches the end of the files and saves cp.txt.
    EXPECT_EQ(session.Replace(viewer), StepResult::EndOfFiles);
    // The new letters are single bytes of code page 1251, so the file kept its encoding when it
    // was saved.
    EXPECT_EQ(Read(tree.Path("cp.txt")), "\xCF\xF0\xE8 \xE1\xE0\xF0\n");
}

// An empty search text is turned down before the viewer is asked to open a file, which the empty
// m_current shows.
TEST(ReplaceStep, NothingToFindIsSaid)
{
    TempTree tree;
    tree.File("a.txt", "foo\n");
    ReplaceStepSession session({tree.Path("a.txt")}, Options(u"", u"x"));
    MemoryViewer viewer;
    EXPECT_EQ(session.FindNext(viewer), StepResult::BadPattern);
    EXPECT_TRUE(viewer.m_current.empty());
}
