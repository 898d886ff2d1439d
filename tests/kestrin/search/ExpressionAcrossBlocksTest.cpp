// The search without an index by regular expression over files read in
// several blocks: a match across the edge of a read portion, of a thread's
// own buffer or of a block is found, and a match that the next block undoes
// is not, on the walk that reads every status and on the walk on one and
// four threads. grep, which reads each file whole, is the oracle.
#include "tests/kestrin/SearchOutcome.h"

#include "tests/support/Command.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace expression_across_blocks_test
{
namespace
{
std::set<std::string> Paths(const std::vector<std::string>& rows)
{
    std::set<std::string> paths;
    for (const std::string& row : rows)
        paths.insert(row.substr(0, row.find(' ')));
    return paths;
}
} // namespace

TEST(ExpressionAcrossBlocks, FindsWhatGrepFindsInTheWholeFile)
{
    std::string version;
    if (RunCommand({"grep", "--version"}, &version) != 0)
        GTEST_SKIP() << "grep is not installed";
    // A file is read in blocks of 8 MiB; one that fits a thread's own
    // buffer is read there in portions.
    constexpr size_t kPortion = 64u << 10, kOwn = 1u << 20, kBlock = 8u << 20;
    // Each token is put across an edge: `before` of its bytes ahead of it.
    const struct
    {
        const char* token;
        size_t before;
    } tokens[] = {
        {" kmalloc_array(x", 9},   // the expression, across the edge
        {" KMALLOC_Array(x", 3},   // only without regard to case
        {" kmalloc_array(", 15},   // ends at the edge
        {" kmalloc_arr", 7},       // begins across, cut short: no "("
        {" alloc_zone 1", 5},      // a whole word
        {" alloc_zone1", 11},      // not a whole word: the next block says so
        {"\n caf\xc3\xa9_bar(", 6}, // UTF-8, transcoded, cut inside a character
    };
    const size_t edges[] = {kPortion, kOwn, kBlock};
    TempTree t;
    // Lines that match none of the expressions.
    std::string filler;
    while (filler.size() < kBlock + 200)
        filler += "static int alloc(struct page *k); /* tea */\n";
    size_t planted = 0;
    for (size_t e = 0; e < std::size(edges); ++e)
        for (size_t k = 0; k < std::size(tokens); ++k)
        {
            const std::string token = tokens[k].token;
            std::string text = filler.substr(0, edges[e] + 100);
            text.replace(edges[e] - tokens[k].before, token.size(), token);
            // Other text than ASCII before it: the file is read transcoded.
            if (token.find('\xc3') != std::string::npos)
                text.replace(0, 11, "caf\xc3\xa9 caf\xc3\xa9");
            t.File("f" + std::to_string(e) + "_" + std::to_string(k) + ".c", text);
            ++planted;
        }
    t.File("whole.c", "int kmalloc_array(n);\n alloc_zone \n caf\xc3\xa9_bar(\n");
    t.File("none.c", filler.substr(0, kOwn + 5));

    const struct
    {
        SearchQuery query;
        std::vector<std::string> grep;
    } cases[] = {
        {{"kmalloc_[a-z]+\\(", true, false, 1, u"*"}, {"-E", "kmalloc_[a-z]+\\("}},
        {{"kmalloc_[a-z]+\\(", false, false, 1, u"*"}, {"-i", "-E", "kmalloc_[a-z]+\\("}},
        {{"alloc_[a-z]+", false, true, 1, u"*"}, {"-w", "-E", "alloc_[a-z]+"}},
        {{"caf\xe9_[a-z]+\\(", true, false, 1, u"*"}, {"-E", "caf\xc3\xa9_[a-z]+\\("}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.query.text + std::string(c.query.wholeWord ? " word" : "") +
                     (c.query.matchCase ? " case" : ""));
        std::vector<std::string> args = {"env", "LC_ALL=C", "grep", "-r", "-l", "-a"};
        args.insert(args.end(), c.grep.begin(), c.grep.end());
        args.push_back(t.Root());
        std::string listed;
        ASSERT_EQ(RunCommand(args, &listed), 0);
        std::set<std::string> expected;
        std::istringstream lines(listed);
        for (std::string line; std::getline(lines, line);)
            expected.insert(line);
        // The whole file and some across edges, not all of them.
        ASSERT_GT(expected.size(), 2u);
        ASSERT_LT(expected.size(), planted);
        {
            DiskEngine engine;
            const SearchOutcome serial =
                RunSearch(engine, t.Root() + "/", c.query, 1, true, /*withTimes=*/false);
            EXPECT_EQ(Paths(serial.rows), expected) << "serial";
            EXPECT_EQ(serial.rows.size(), expected.size());
        }
        for (uint32_t threads : {1u, 4u})
        {
            DiskEngine engine;
            const SearchOutcome shared =
                RunSearch(engine, t.Root() + "/", c.query, threads, false, /*withTimes=*/false);
            EXPECT_EQ(Paths(shared.rows), expected) << threads << " threads";
            EXPECT_EQ(shared.rows.size(), expected.size());
        }
    }
}
} // namespace expression_across_blocks_test
