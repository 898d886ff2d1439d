// The index search: against the search without an index over the same
// folders, the score arithmetic on hand-made indexes, strict and tolerant
// intersection, several indexes at once, long posting lists, the word
// kind's saved dictionary, and damaged index files that must be passed
// over without harm to the others.
#include "kestrin/search/SSearch_N.h"

#include "tests/kestrin/DiskEngine.h"
#include "tests/kestrin/IdxImage.h"

#include "base/AnsiCodePage.h"
#include "kestrin/counting/SymbolsMapperFactory.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/IndexSource.h"
#include "kestrin/tree/Index2File.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>

namespace
{
using Paths = std::set<std::string>;

// The rows' paths, relative to base when they lie below it.
Paths RowPaths(ResultStructure& result, const std::string& base = "")
{
    Paths found;
    WString p;
    // Row ids start at 1 and GetResult() is one past the last, so a result with no rows skips the
    // loop and gives an empty set.
    for (uint32_t r = 1; r < result.GetResult(); ++r)
    {
        result.GetResourcePath(p, r);
        std::string path = WideToUtf8(p);
        // The base has to end in a slash, or the paths keep a leading one: with base "/t/docs/"
        // the path "/t/docs/sub/3.txt" becomes "sub/3.txt". A path outside the base stays whole,
        // so a stray row shows up in a comparison instead of being dropped.
        if (!base.empty() && path.compare(0, base.size(), base) == 0)
            path = path.substr(base.size());
        found.insert(path);
    }
    return found;
}

// An index search together with the result it fills. Building one mounts the given files in their
// order; Find then runs a query and returns the paths of its rows. The members stay open to the
// tests, which also look at the messages, the mounted count and the scores.
struct IndexSearch
{
    explicit IndexSearch(const std::vector<std::string>& indexes, uint32_t missing = 0)
        : m_search(0, WString(), false)
    {
        std::vector<WString> paths;
        for (const auto& i : indexes)
            paths.push_back(Utf8ToWide(i));
        // The order matters here: the file list and the result holder are set before MountIndexes,
        // which works from them. Files that cannot be mounted leave their message already at this
        // stage, so a test can read the messages before any query.
        m_search.Clear();
        m_search.SetIndexFiles(paths);
        m_search.SetResultHolder(&m_result);
        m_search.MountIndexes();
        // The number of query symbols a resource may lack and still be a row; the default of 0 is
        // the strict search, where it must hold them all.
        m_search.SetMaxMissing(missing);
    }

    Paths Find(const std::string& query, const std::string& base = "")
    {
        m_search.Search(query);
        return RowPaths(m_result, base);
    }

    // Declared before m_search, which is given its address: members are destroyed in reverse
    // order, so the result outlives the search that writes to it.
    ResultStructure m_result;
    SSearch_N m_search;
};

// The search without an index over a folder, as the yardstick for IndexSearch::Find. It strips the
// folder and a slash from the paths, so Find must be given the same folder with a slash as its
// base for the two sets to compare equal.
Paths Scan(const std::string& folder, const std::string& query, bool matchCase = false,
           bool wholeWord = false)
{
    ResultStructure result;
    SpiderProcessor spider(nullptr);
    spider.SetStartPaths({Utf8ToWide(folder)});
    DiskEngine().Scan(result, query, spider, matchCase, wholeWord);
    return RowPaths(result, folder + "/");
}

void WriteFile(const std::string& path, const IdxBytes& bytes)
{
    // Binary mode keeps the bytes untouched on every platform. Opening truncates an older file of
    // that name, and the temporary stream closes at the end of the statement, so the file is
    // complete when the function returns and can be mounted at once.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The kind-1 symbol of a letter.
uint32_t SymbolOf(char c)
{
    SymbolsMapperFactory mappers;
    // Without the cast a byte above 127 would be negative where char is signed, and would reach
    // the mapper as a huge number.
    return mappers.Get(WString())->GetSymbol(static_cast<unsigned char>(c));
}

// A word as the word kind keeps it: its mapped symbols.
std::string Mapped(const std::string& word)
{
    std::string m;
    // Each symbol is cut to one byte, so this holds for symbols below 256.
    for (char c : word)
        m += char(SymbolOf(c));
    return m;
}

// One result row as the tests compare it. The score is split into p * 8^k, so that values far
// beyond the range of a double can still be held; missing is the number of query symbols the
// resource lacks.
struct Row
{
    std::string name;
    uint32_t k;
    double p;
    uint32_t missing;
};

// Declared ahead of its definition because SearchSource calls it.
std::map<std::string, Row> Rows(ResultStructure& result);

// What SearchSource copies out of the search and the result before both go out of scope. The row
// count is kept apart from the map of rows, where rows of the same name fall together.
struct Outcome
{
    std::vector<WString> messages;
    uint32_t bufferSize = 0;
    uint32_t rows = 0;
};

// One search over an index source; its rows by name.
std::map<std::string, Row> SearchSource(std::unique_ptr<IndexSource> source,
                                        const std::string& query, uint32_t missing = 0,
                                        Outcome* outcome = nullptr)
{
    ResultStructure result;
    SSearch_N search(0, WString(), false);
    search.SetResultHolder(&result);
    // The source is moved into the search, so each call needs a new one. A refused mount fails the
    // test but does not stop the function, which goes on to search with nothing mounted.
    EXPECT_TRUE(search.MountSource(std::move(source), u"/mem.idx"));
    search.SetMaxMissing(missing);
    search.Search(query);
    // GetResult() counts one more than there are rows, hence the subtraction.
    if (outcome)
        *outcome = {search.GetMessages(), search.GetDecodeBufferSize(), result.GetResult() - 1};
    return Rows(result);
}

// One search over an index image in memory.
std::map<std::string, Row> SearchImage(const IdxBytes& image, const std::string& query,
                                       uint32_t missing = 0, Outcome* outcome = nullptr)
{
    // The source is built from a pointer and a size, so the image must stay alive until the search
    // returns. An image built right in the call does, since temporaries last to the end of the
    // full expression.
    return SearchSource(std::make_unique<IndexMemorySource>(image.data(), image.size()), query,
                        missing, outcome);
}

std::set<std::string> NamesOf(const std::map<std::string, Row>& rows)
{
    std::set<std::string> names;
    for (const auto& [name, row] : rows)
        names.insert(name);
    return names;
}

std::map<std::string, Row> Rows(ResultStructure& result)
{
    std::map<std::string, Row> rows;
    for (uint32_t r = 1; r < result.GetResult(); ++r)
    {
        const std::string name = WideToUtf8(result.GetResourceName(r));
        // Rows are keyed by name, so a later row replaces an earlier one of the same name. A
        // result without the extra key column counts as lacking nothing.
        rows[name] = {name, result.GetK(r), result.GetProb(r),
                      result.HasExtraKey() ? result.GetExtraKey(r) : 0};
    }
    return rows;
}

// The shortest of these words has six letters, so each is longer than one n-gram of the kinds 3
// and 4 built below, and none is part of another.
const char* const kWords[] = {"needle",  "haystack", "printer", "kestrel", "lantern",
                              "quartz",  "meadow",   "harbour", "saffron", "thimble",
                              "orchard", "velvet",   "compass", "glacier", "parcel"};
} // namespace

// Where every n-gram of a single word lies inside one run of the text,
// containment of the n-grams follows from containment of the word: the
// index finds every file the scan finds (and may find a few more).
TEST(SSearch_N, FindsWhatTheSearchWithoutIndexFinds)
{
    TempTree tmp;
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    tmp.Folder("docs/sub");
    for (int f = 0; f < 40; ++f)
    {
        std::string text;
        for (int w = 0; w < 30; ++w)
        {
            std::string word = kWords[rng() % std::size(kWords)];
            // Capitals test that both searches fold case: the queries are all lower case.
            if (rng() % 4 == 0)
                word[0] = char(std::toupper(word[0]));
            // The word then sits inside a longer one, as needle does in "xneedles". Neither search
            // asks for whole words, so such a file counts as a hit too.
            if (rng() % 6 == 0)
                word = "x" + word + "s";
            text += word + (rng() % 3 ? " " : ",\n");
        }
        // File numbers divisible by three go to the subfolder, which makes both searches descend
        // and puts a folder into the compared paths.
        tmp.File((f % 3 ? "docs/" : "docs/sub/") + std::to_string(f) + ".txt", text);
    }
    for (uint8_t kind : {uint8_t(3), uint8_t(4)})
    {
        const std::string idx =
            DiskEngine().BuildIndex(tmp, "docs", "k" + std::to_string(kind) + ".idx", kind);
        for (const char* word : kWords)
        {
            const Paths scanned = Scan(tmp.Path("docs"), word);
            const Paths indexed = IndexSearch({idx}).Find(word, tmp.Path("docs") + "/");
            // Checked in one direction only: a file that just the index finds is no failure, since
            // n-grams of the query may come together from different words.
            for (const std::string& p : scanned)
                EXPECT_TRUE(indexed.count(p))
                    << "kind " << int(kind) << ": " << word << " in " << p;
            // An empty scan would let the loop above pass without checking anything. With 1,200
            // words drawn from fifteen, each turns up about 80 times.
            EXPECT_FALSE(scanned.empty()) << word;
        }
    }
}

namespace
{
// Bytes in memory that cannot be kept in view: the tree is then loaded
// whole through a stream, as before trees were read in place.
class StreamOnlySource : public IndexSource
{
public:
    // Keeps a reference and copies nothing, so the bytes must outlive the source and the search it
    // is moved into.
    explicit StreamOnlySource(const IdxBytes& bytes) : m_bytes(bytes) {}
    uint64_t GetSize() const override { return m_bytes.size(); }
    bool ReadAt(uint64_t pos, void* data, size_t size) override
    {
        // Testing the position first keeps the subtraction from wrapping below zero, and comparing
        // with the rest avoids a sum that could overflow. Of 10 bytes, 2 can be read at position
        // 8, but 3 are refused; reading 0 bytes at position 10 succeeds.
        if (pos > m_bytes.size() || size > m_bytes.size() - pos)
            return false;
        std::copy_n(m_bytes.data() + pos, size, static_cast<uint8_t*>(data));
        return true;
    }

private:
    const IdxBytes& m_bytes;
};

// Every row in rank order: path and score keys.
std::vector<std::string> RankedRows(std::unique_ptr<IndexSource> source, const std::string& query,
                                    uint32_t missing)
{
    ResultStructure result;
    SSearch_N search(0, WString(), false);
    search.SetResultHolder(&result);
    EXPECT_TRUE(search.MountSource(std::move(source), u"/tree.idx"));
    search.SetMaxMissing(missing);
    search.Search(query);
    EXPECT_TRUE(search.GetMessages().empty()) << query;
    // An empty query lists records without scores, so there is no rank to sort by and kind and
    // name give the order instead. A result without rows is not sorted at all.
    if (result.GetResult() > 1)
    {
        if (query.empty())
            result.SortByKindAndName();
        else
            result.SortByRank();
    }
    std::vector<std::string> rows;
    WString path;
    for (uint32_t r = 1; r < result.GetResult(); ++r)
    {
        result.GetResourcePath(path, r);
        // The score goes in as text with six decimals, so two rows count as equal when their k
        // agrees and their p agrees to that precision. The extra key shows whether the tolerant
        // search counted the missing symbols alike.
        rows.push_back(WideToUtf8(path) + " " + std::to_string(result.GetK(r)) + " " +
                       std::to_string(result.GetProb(r)) + " " +
                       std::to_string(result.HasExtraKey() ? result.GetExtraKey(r) : 0));
    }
    return rows;
}
} // namespace

// The tree read in place, record by record as the hits need them, gives
// the rows the tree loaded whole gives, in the same order.
TEST(SSearch_N, TreeReadInPlaceGivesTheRowsOfTheWholeTree)
{
    TempTree tmp;
    tmp.Folder("tree/a");
    tmp.Folder("tree/b/c");
    std::mt19937 rng(5);
    for (int f = 0; f < 60; ++f)
    {
        std::string text;
        for (int w = 0; w < 12; ++w)
            text += std::string(kWords[rng() % std::size(kWords)]) + " ";
        tmp.File("tree/" + std::string(f % 2 ? "a/" : "b/c/") + std::to_string(f) + ".txt", text);
    }
    const std::string idx = DiskEngine().BuildIndex(tmp, "tree", "tree.idx", 3);
    std::ifstream in(idx, std::ios::binary);
    // The inner parentheses are needed: without them the line would declare a function instead of
    // filling the bytes. The whole file is read once, so that the sources compared below deliver
    // the same bytes.
    const IdxBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    // The queries cover one word, two words, a word that is longer than the one in the texts,
    // letters that no text holds together, and the listing of every record.
    for (const char* query : {"needle", "quartz meadow", "thimbles", "zzzzqq", ""})
        for (uint32_t missing : {0u, 2u})
        {
            SCOPED_TRACE(std::string(query) + " missing " + std::to_string(missing));
            // The stream-only source sets the expected rows; the file and the memory source must
            // then give the same strings in the same order.
            const auto whole =
                RankedRows(std::make_unique<StreamOnlySource>(bytes), query, missing);
            auto file = std::make_unique<IndexFileSource>();
            ASSERT_TRUE(file->Open(Utf8ToWide(idx)));
            EXPECT_EQ(RankedRows(std::move(file), query, missing), whole);
            EXPECT_EQ(RankedRows(std::make_unique<IndexMemorySource>(bytes.data(), bytes.size()),
                                 query, missing),
                      whole);
            // Two empty lists would also be equal, so the queries sure to have hits must show
            // some. The others may rightly come back empty, above all when nothing may be missing.
            if (std::string(query) == "needle" || *query == 0)
            {
                EXPECT_FALSE(whole.empty());
            }
        }
}

// Where the two searches differ by design: the index compares n-grams, not
// the text, and folds case.
TEST(SSearch_N, DiffersFromTheScanByDesign)
{
    // One text and one query, with the answer expected from each search. The flags for case and
    // whole words go to the scan alone; the index search has no such setting here.
    struct Case
    {
        const char* what;
        std::string text;
        std::string query;
        bool matchCase;
        bool wholeWord;
        bool scanFinds;
        bool indexFinds;
    };
    // The first case by its four-letter n-grams: needlework has need, eedl, edle, dlew, lewo, ewor
    // and work. The word needle supplies the first three and dlework the other four, so the index
    // sees all seven although the text never holds the whole word. A query of three letters such
    // as cat has no n-gram to look up.
    const Case cases[] = {
        {"n-grams split over two words", "needle dlework", "needlework", false, false, false, true},
        {"match case", "a needle here", "Needle", true, false, false, true},
        {"whole word", "needles here", "needle", false, true, false, true},
        {"a query shorter than one n-gram", "concatenate", "cat", false, false, true, false},
        {"the word itself", "a needle here", "needle", false, false, true, true},
    };
    // Each case gets its own folder and index, so a hit can only come from its one text.
    for (const Case& c : cases)
    {
        TempTree tmp;
        tmp.Folder("docs");
        tmp.File("docs/f.txt", c.text);
        const std::string idx = DiskEngine().BuildIndex(tmp, "docs", "x.idx", 4);
        EXPECT_EQ(!Scan(tmp.Path("docs"), c.query, c.matchCase, c.wholeWord).empty(), c.scanFinds)
            << c.what;
        EXPECT_EQ(!IndexSearch({idx}).Find(c.query).empty(), c.indexFinds) << c.what;
    }
}

// (N / c - 1)^q as p * 8^k, on a kind-1 index where N and c are set.
TEST(SSearch_N, ScoresAsTheFormulaGives)
{
    const uint32_t a = SymbolOf('a');
    IdxContents contents;
    contents.m_names = {u"r1", u"r101", u"zero", u"half", u"equal"};
    // Totals are indexed by resource id, and ids start at 1, so the first entry is a filler.
    contents.m_totals = {0, 101, 101, 0, 150, 7};
    // With N from the totals and c from these postings, the base N / c - 1 comes out as 101 / 1 -
    // 1 = 100 for r1, 0 for r101, 150 / 100 - 1 = 0.5 for half and 0 for equal. The resource zero
    // has a total of 0.
    contents.m_lists = {{a, {{1, 1}, {2, 101}, {3, 4}, {4, 100}, {5, 7}}}};
    const IdxBytes image = MakeIdxImage(contents);

    struct Case
    {
        const char* what;
        uint32_t q;
        std::string name;
        uint32_t k;
        double p;
    };
    // The value of 0.5^400, written as a power of 8 with the exponent -133.3. Since k is unsigned
    // it cannot carry that sign: k stays 0 and p takes the whole tiny value.
    const double half400 = std::pow(8.0, 400 * std::log(0.5) / std::log(8.0));
    // 100^400 is 10^800, far above what a double holds, so the expected score is worked out from
    // its exponent to base 8. That is about 885.85: the whole part is k, and 8^0.85 is p.
    const double e400 = 400 * std::log(100.0) / std::log(8.0);
    const Case cases[] = {
        {"t = 100 -> 12.5 -> 1.5625", 1, "r1", 2, 1.5625},
        {"count = total", 1, "r101", 0, 0.0},
        {"squared: 1.5625^2 = 2.44140625", 2, "r1", 4, 2.44140625},
        // Mended: an unwritten total gave (-1)^q.
        {"unwritten total", 1, "zero", 0, 0.0},
        {"unwritten total, odd q", 3, "zero", 0, 0.0},
        // q above 341: the logarithm; 100^400 = 8^885.85...
        {"logarithm", 400, "r1", uint32_t(std::floor(e400)),
         std::pow(8.0, e400 - std::floor(e400))},
        // Mended: a base below 1 gave a negative exponent to an unsigned k.
        {"logarithm of a base below 1", 400, "half", 0, half400},
        // Mended: log(0).
        {"logarithm of 0", 400, "equal", 0, 0.0},
    };
    for (const Case& c : cases)
    {
        // Repeating the letter sets q, the number of symbols in the query: "aaa" looks up one list
        // but raises the base to the third power.
        const auto rows = SearchImage(image, std::string(c.q, 'a'));
        // A score of 0 does not remove a row: all five resources hold the letter, so all five must
        // be there.
        ASSERT_EQ(rows.size(), 5u) << c.what;
        const Row& row = rows.at(c.name);
        EXPECT_EQ(row.k, c.k) << c.what;
        EXPECT_NEAR(row.p, c.p, 1e-6) << c.what;
        // The limits on p hold whatever the case. A value that is not a number fails them too, as
        // every comparison with it is false.
        EXPECT_GE(row.p, 0.0) << c.what;
        EXPECT_LE(row.p, 8.0) << c.what;
    }
}

// Strict search keeps the resources holding every query symbol; tolerant search also keeps those
// lacking up to the given number, and reports how many each one lacks.
TEST(SSearch_N, StrictAndTolerant)
{
    const uint32_t a = SymbolOf('a'), b = SymbolOf('b'), c = SymbolOf('c');
    IdxContents contents;
    // Each name spells the letters its resource holds in the lists below. The last one is in no
    // list and must never turn up, however many symbols may be missing.
    contents.m_names = {u"abc", u"ab", u"a", u"c", u"none"};
    contents.m_totals = {0, 30, 20, 10, 10, 10};
    contents.m_lists = {
        {a, {{1, 1}, {2, 1}, {3, 1}}}, {b, {{1, 1}, {2, 1}}}, {c, {{1, 1}, {4, 1}}}};
    const IdxBytes image = MakeIdxImage(contents);

    struct Case
    {
        const char* what;
        std::string query;
        uint32_t missing;
        std::map<std::string, uint32_t> expected; // name -> missing symbols
    };
    // For abc with two allowed to be missing, ab lacks c, a lacks b and c, and c lacks a and b. An
    // unknown symbol counts as missing for every resource: in abcz the z uses up the one allowed,
    // so ab, which would lack two, drops out. With zy nothing is known, and no row comes even
    // though two may be missing.
    const Case cases[] = {
        {"strict", "abc", 0, {{"abc", 0}}},
        {"one may lack", "abc", 1, {{"abc", 0}, {"ab", 1}}},
        {"two may lack", "abc", 2, {{"abc", 0}, {"ab", 1}, {"a", 2}, {"c", 2}}},
        {"strict, a symbol no resource has", "abcz", 0, {}},
        // Mended: a symbol the index lacks used to empty the tolerant search.
        {"tolerant, a symbol no resource has", "abcz", 1, {{"abc", 1}}},
        {"tolerant, two unknown symbols", "abczy", 1, {}},
        {"tolerant, nothing known", "zy", 2, {}},
    };
    for (const Case& t : cases)
    {
        std::map<std::string, uint32_t> got;
        for (const auto& [name, row] : SearchImage(image, t.query, t.missing))
            got[name] = row.missing;
        // Comparing whole maps also catches rows that should not be there.
        EXPECT_EQ(got, t.expected) << t.what;
    }
}

// Two indexes at once: each contributes its block of rows under its own
// tree; one that lacks a query symbol contributes none; an empty query
// lists every record of both, unscored; a missing file is skipped.
TEST(SSearch_N, SeveralIndexes)
{
    TempTree tmp;
    tmp.Folder("one");
    tmp.Folder("two");
    tmp.File("one/a.txt", "the harbour lantern");
    tmp.File("one/b.txt", "an orchard");
    tmp.File("two/c.txt", "lantern and compass");
    // The two indexes are of different kinds, so the same query has to be cut into symbols for
    // each of them separately.
    const std::string i1 = DiskEngine().BuildIndex(tmp, "one", "one.idx", 4);
    const std::string i2 = DiskEngine().BuildIndex(tmp, "two", "two.idx", 3);
    const std::string root = tmp.Root() + "/";

    // The missing file stands between the two good ones, which shows that mounting goes on after a
    // failure.
    IndexSearch both({i1, tmp.Path("missing.idx"), i2});
    EXPECT_EQ(both.m_search.GetMountedCount(), 2u);
    ASSERT_EQ(both.m_search.GetMessages().size(), 1u);
    EXPECT_NE(WideToUtf8(both.m_search.GetMessages()[0]).find("missing.idx"), std::string::npos);
    EXPECT_EQ(both.Find("lantern", root), (Paths{"one/a.txt", "two/c.txt"}));
    WString indexName;
    // Row 1 must lead back to the first file in the list, so the rows of one index come before
    // those of the next.
    both.m_result.GetIndexName(indexName, 1);
    EXPECT_EQ(WideToUtf8(indexName), i1);

    IndexSearch harbour({i1, i2});
    // The text under two has no harbour, so the second index lacks query symbols and must add no
    // rows, without emptying those of the first.
    EXPECT_EQ(harbour.Find("harbour", root), (Paths{"one/a.txt"}));
    // The loaded trees renumber and save with the rows as a walk's do.
    both.m_result.RemapResourceIds();
    EXPECT_EQ(RowPaths(both.m_result, root), (Paths{"one/a.txt", "two/c.txt"}));
    // The reloaded result has to give the same paths without the search or its indexes, which
    // shows that the trees were saved along with the rows.
    MemoryOutStream saved;
    ASSERT_TRUE(both.m_result.Save(saved));
    ResultStructure loaded;
    MemoryInStream in(saved.GetData());
    ASSERT_TRUE(loaded.Load(in));
    EXPECT_EQ(RowPaths(loaded, root), (Paths{"one/a.txt", "two/c.txt"}));

    IndexSearch all({i1, i2});
    const Paths everything = all.Find("", root);
    EXPECT_TRUE(everything.count("one/a.txt") && everything.count("one/b.txt") &&
                everything.count("two/c.txt"));
    EXPECT_EQ(all.m_result.GetResult() - 1, 5u); // two roots and three files
    EXPECT_FALSE(all.m_result.HasScores());
}

// A posting list longer than the 1,500,000-byte decode buffer: the buffer
// grows and every posting is decoded.
TEST(SSearch_N, LongPostingListIsDecodedWhole)
{
    const uint32_t a = SymbolOf('a');
    // At six bytes a posting, 260,000 of them take 1,560,000 bytes, just over the buffer's
    // 1,500,000.
    constexpr uint32_t kResources = 260000;
    IdxContents contents;
    // With no count bits there is no room for a small count beside the id, so each count follows
    // as a number of its own.
    contents.m_nBits = 0;
    contents.m_names.assign(kResources, u"f");
    // One more entry than there are resources, as ids start at 1. The total lies above every
    // count, so that N / c - 1 stays positive.
    contents.m_totals.assign(kResources + 1, 0xFFFFFFF0u);
    IdxList list{a, {}};
    // Counts of 2^28 take five bytes: six bytes a posting.
    for (uint32_t r = 1; r <= kResources; ++r)
        list.m_postings.push_back({r, (1u << 28) + r});
    contents.m_lists = {list};
    IdxLayout layout;
    const IdxBytes image = MakeIdxImage(contents, &layout);
    // There is one list and the directory follows it, so the difference is at least the list's
    // length. If the layout ever became more compact, this stops the test rather than letting it
    // pass without the buffer having to grow.
    ASSERT_GT(layout.m_nDirectoryPos - layout.m_listPos[0], SSearchBase::kDecodeBufferSize);

    Outcome outcome;
    SearchImage(image, "a", 0, &outcome);
    // The row count comes from the outcome because all resources are named f, and the returned map
    // holds just one of them.
    EXPECT_EQ(outcome.rows, kResources);
    EXPECT_GT(outcome.bufferSize, SSearchBase::kDecodeBufferSize);
    EXPECT_TRUE(outcome.messages.empty());
}

// A directory long enough to be read in parts side by side: a symbol's
// first entry counts wherever the parts meet, a later duplicate (here a
// damaged one) is never used, and a symbol found only near the end is
// found.
TEST(SSearch_N, ConcurrentPartsOfALongDirectory)
{
    const uint32_t a = SymbolOf('a'), b = SymbolOf('b'), c = SymbolOf('c');
    IdxContents contents;
    contents.m_names = {u"a", u"abc"};
    contents.m_totals = {0, 10, 10};
    contents.m_nFillerBefore = 300000;
    contents.m_lists = {{a, {{1, 1}, {2, 1}}}, {b, {{2, 1}}}, {c, {{2, 1}}, true}};
    // These symbols start far above those of the letters and differ from one another, so no query
    // asks for them. At 16 bytes an entry they add 6.4 MB to the directory.
    for (uint32_t i = 0; i < 400000; ++i)
        contents.m_after.push_back({0x20000000u + i, 0, 0, cUIMax});
    // A second entry for a, with a list position far past the end of the file. If it won over the
    // first, the search would leave a message and lose its rows, which is what the checks below
    // look for.
    contents.m_after.push_back({a, 1, 1, 0xFFFFFFF0u});
    const IdxBytes built = MakeIdxImage(contents);
    // The same bytes in memory (scanned in place), from a file and from a
    // source that can only copy them out (both read in pieces): a piece's
    // border must not hide an entry, nor let the later entry of a symbol win.
    TempTree tmp;
    tmp.File("long.idx", std::string(built.begin(), built.end()));
    // Functions instead of finished sources, since every search takes over the one it is given and
    // each query needs a new one.
    const std::function<std::unique_ptr<IndexSource>()> sources[] = {
        [&] { return std::make_unique<IndexMemorySource>(built.data(), built.size()); },
        [&]
        {
            auto file = std::make_unique<IndexFileSource>();
            EXPECT_TRUE(file->Open(Utf8ToWide(tmp.Path("long.idx"))));
            return file;
        },
        [&] { return std::make_unique<StreamOnlySource>(built); }};
    for (size_t k = 0; k < std::size(sources); ++k)
        for (const auto& [query, expected] :
             std::vector<std::pair<std::string, std::set<std::string>>>{
                 {"a", {"a", "abc"}}, {"ab", {"abc"}}, {"abc", {"abc"}}, {"c", {"abc"}}})
        {
            SCOPED_TRACE("source " + std::to_string(k) + " query " + query);
            Outcome outcome;
            EXPECT_EQ(NamesOf(SearchSource(sources[k](), query, 0, &outcome)), expected);
            EXPECT_TRUE(outcome.messages.empty());
        }
}

// The word kind: query words take the ids of the index's own saved
// dictionary, which this process never built; the process-wide dictionary
// is left as it was.
TEST(SSearch_N, WordIndexUsesItsSavedDictionary)
{
    IdxContents contents;
    contents.m_nKind = 5;
    // A word's id is its place in this list, counted from 0: quince is 1, needle 2 and hay 3. The
    // lists below use these ids, and the filler at 0 has no list, so being off by one would find
    // the wrong resource or none.
    contents.m_terms = {Mapped("zzfiller"), Mapped("quince"), Mapped("needle"), Mapped("hay")};
    contents.m_names = {u"needle-and-hay", u"quince-only"};
    contents.m_totals = {0, 2, 1};
    contents.m_lists = {{2, {{1, 1}}}, {3, {{1, 1}}}, {1, {{2, 1}}}};
    const IdxBytes image = MakeIdxImage(contents);
    const uint32_t before = TermDictionary::GetInstance().GetCount();

    struct Case
    {
        std::string query;
        uint32_t missing;
        std::set<std::string> expected;
    };
    // The order of the words does not matter, and capitals are folded before the lookup. A word
    // the dictionary lacks counts as one missing symbol: it empties the strict search, but not the
    // one where one may be missing.
    const Case cases[] = {
        {"needle", 0, {"needle-and-hay"}},
        {"hay needle", 0, {"needle-and-hay"}},
        {"QUINCE", 0, {"quince-only"}},
        {"needle unknownword", 0, {}},
        {"needle unknownword", 1, {"needle-and-hay"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(NamesOf(SearchImage(image, c.query, c.missing)), c.expected) << c.query;
    }
    // Looking up unknownword must not add it to the shared dictionary, and neither may mounting an
    // index with terms of its own.
    EXPECT_EQ(TermDictionary::GetInstance().GetCount(), before);
}

// Covers two settings: an index with any stored segment mode still mounts and answers, and paths
// beginning with a dot and a slash of either kind are taken relative to the program's folder,
// while all others stay as given.
TEST(SSearch_N, SegmentModeAndProgramRelativePaths)
{
    const uint32_t a = SymbolOf('a');
    // Modes other than 1 and 2 mount as 0.
    for (uint32_t stored : {1u, 2u, 7u, 0x1000u})
    {
        IdxContents contents;
        contents.m_nMode = stored;
        contents.m_names = {u"f"};
        contents.m_totals = {0, 3};
        contents.m_lists = {{a, {{1, 1}}}};
        EXPECT_EQ(SearchImage(MakeIdxImage(contents), "a").size(), 1u) << stored;
    }
    SSearch_N search(0, WString(), false);
    // An empty list is refused, which the return value tells.
    EXPECT_FALSE(search.SetIndexFiles({}));
    ASSERT_TRUE(search.SetIndexFiles({u"./a.idx", u".\\b.idx", u"c.idx", u"/d.idx"}));
    const auto& p = search.GetIndexFiles();
    EXPECT_EQ(p[0], GetProgramDir() + u"/a.idx");
    EXPECT_EQ(p[1], GetProgramDir() + u"/b.idx");
    EXPECT_EQ(p[2], u"c.idx");
    EXPECT_EQ(p[3], u"/d.idx");
}

// Damaged index files, each made from a sound image with one fault: the
// damaged one is skipped with a message naming it, and the sound index
// mounted beside it still answers.
TEST(SSearch_N, DamagedIndexesAreSkipped)
{
    const uint32_t a = SymbolOf('a'), b = SymbolOf('b');
    IdxContents contents;
    contents.m_names = {u"one", u"two", u"three"};
    contents.m_totals = {0, 10, 10, 10};
    contents.m_lists = {{a, {{1, 1}, {2, 5}, {3, 1}}}, {b, {{2, 1}}}};
    // Receives where each part of the image begins, so that the damages below can aim at a single
    // field.
    IdxLayout at;
    const IdxBytes sound = MakeIdxImage(contents, &at);
    IdxContents words = contents;
    words.m_nKind = 5;
    // The dictionary's table ends right before the last four bytes, which hold the segment mode.
    // Two terms take 12 bytes each with the id first, and the term count stands before them; the
    // damages to the word kind count back from the end of the file by these sizes.
    words.m_terms = {"x", "y"};
    IdxLayout wordsAt;
    const IdxBytes soundWords = MakeIdxImage(words, &wordsAt);
    // A directory entry has 16 bytes: the symbol at 0, the number of resources at 4 and the
    // position of the list at 12. The entry of b follows that of a.
    const uint32_t dirA = at.m_nDirectoryPos, dirB = at.m_nDirectoryPos + 16;

    // One fault to apply to a copy of an image. The base is the sound letter index unless a case
    // names the word index.
    struct Case
    {
        const char* what;
        std::function<void(IdxBytes&)> damage;
        const IdxBytes* base = nullptr;
    };
    // The header fields aimed at are the kind at byte 0, the count bits at 11, and the positions
    // of the directory at 19, of the tree at 23 and of the tree's end at 27. In the lists a small
    // posting is one byte, the step from the previous id shifted left by three with the count in
    // the low bits: the list of a is 9, 13, 9 for the counts 1, 5 and 1.
    const Case cases[] = {
        {"kind 0", [](IdxBytes& f) { f[0] = 0; }},
        {"kind 6", [](IdxBytes& f) { f[0] = 6; }},
        {"eight count bits", [](IdxBytes& f) { PutIdxU32(f, 11, 8); }},
        {"huge count bits", [](IdxBytes& f) { PutIdxU32(f, 11, 0xFFFFFFFF); }},
        {"cut inside the header", [](IdxBytes& f) { f.resize(20); }},
        {"cut in half", [](IdxBytes& f) { f.resize(f.size() / 2); }},
        {"no segment mode", [](IdxBytes& f) { f.erase(f.end() - 4, f.end()); }},
        {"directory after the tree", [&](IdxBytes& f) { PutIdxU32(f, 19, at.m_nTreePos + 16); }},
        {"directory before the lists", [](IdxBytes& f) { PutIdxU32(f, 19, 7); }},
        {"positions past the end", [](IdxBytes& f) { PutIdxU32(f, 27, 0xFFFFFFF0); }},
        {"tree position past the end", [](IdxBytes& f) { PutIdxU32(f, 23, 0xFFFFFFF0); }},
        {"directory of a partial entry", [&](IdxBytes& f) { PutIdxU32(f, 19, dirA + 4); }},
        {"no tree", [&](IdxBytes& f) { PutIdxU32(f, at.m_nTreePos, 0); }},
        {"100 words per record", [&](IdxBytes& f) { PutIdxU32(f, at.m_nTreePos, 100); }},
        {"huge record count", [&](IdxBytes& f) { PutIdxU32(f, at.m_nRecordsAt - 8, 0x7FFFFFFF); }},
        {"huge block count", [&](IdxBytes& f) { PutIdxU32(f, at.m_nTreePos + 4, 0xFFFFFFF0); }},
        {"parent cycle",
         [&](IdxBytes& f)
         {
             // Records 1 and 2 become each other's parent, so following parents upwards would
             // never reach a root.
             PutIdxU32(f, at.RecordAt(1), 2);
             PutIdxU32(f, at.RecordAt(2), 1);
         }},
        {"parent out of range", [&](IdxBytes& f) { PutIdxU32(f, at.RecordAt(3), 99); }},
        {"pool block out of range", [&](IdxBytes& f) { PutIdxU32(f, at.RecordAt(1) + 4, 77); }},
        {"pool offset out of range",
         [&](IdxBytes& f) { PutIdxU32(f, at.RecordAt(1) + 8, 0x7FFFFFFF); }},
        {"tree longer than its part", [&](IdxBytes& f) { PutIdxU32(f, 27, at.m_nTermsPos - 4); }},
        {"no symbol totals", [&](IdxBytes& f) { f[at.m_nTreePos + 20] = 'X'; }},
        {"list past the postings", [&](IdxBytes& f) { PutIdxU32(f, dirA + 12, dirA); }},
        {"list position near 4 GiB", [&](IdxBytes& f) { PutIdxU32(f, dirA + 12, 0xFFFFFFF0); }},
        {"more resources than bytes", [&](IdxBytes& f) { PutIdxU32(f, dirA + 4, 0x7FFFFFFF); }},
        {"more resources than records", [&](IdxBytes& f) { PutIdxU32(f, dirB + 4, 5); }},
        {"more postings than counted", [&](IdxBytes& f) { PutIdxU32(f, dirA + 4, 2); }},
        {"a list without postings", [&](IdxBytes& f) { PutIdxU32(f, dirB + 4, 0); }},
        {"broken varint", [&](IdxBytes& f) { f[at.m_listPos[0] + 2] = 0x80; }},
        {"resource id out of range", [&](IdxBytes& f) { f[at.m_listPos[1]] = 9 << 3 | 1; }},
        {"postings out of order", [&](IdxBytes& f) { f[at.m_listPos[0] + 1] = 0 << 3 | 1; }},
        {"count of 0",
         [&](IdxBytes& f)
         {
             // Low bits of 0 say that the count follows as the next number, and that number is
             // then set to 0: the one way to write a count of 0.
             f[at.m_listPos[0]] = 1 << 3;
             f[at.m_listPos[0] + 1] = 0;
         }},
        {"word kind: ids out of order", [&](IdxBytes& f) { PutIdxU32(f, f.size() - 4 - 12, 5); },
         &soundWords},
        {"word kind: word outside the pool",
         [&](IdxBytes& f) { PutIdxU32(f, f.size() - 4 - 4, 0x10000); }, &soundWords},
        {"word kind: huge term count",
         [&](IdxBytes& f) { PutIdxU32(f, f.size() - 4 - 24 - 4, 0x7FFFFFFF); }, &soundWords},
        {"word kind: huge pool chunk",
         [&](IdxBytes& f) { PutIdxU32(f, wordsAt.m_nTermsPos, 0xFFFFFFF0); }, &soundWords},
    };

    // Each refusal says why, in the same words whichever way the file is read.
    const std::map<std::string, std::string> reasons = {
        {"kind 0", "index kind 0 is unknown"},
        {"kind 6", "index kind 6 is unknown"},
        {"eight count bits", "posting lists with 8 count bits"},
        {"huge count bits", "posting lists with 4294967295 count bits"},
        {"cut inside the header", "too short for an index header"},
        {"cut in half", "part positions out of order or past the end of the file"},
        {"no segment mode", "part positions out of order or past the end of the file"},
        {"directory after the tree", "part positions out of order or past the end of the file"},
        {"directory before the lists", "part positions out of order or past the end of the file"},
        {"positions past the end", "part positions out of order or past the end of the file"},
        {"tree position past the end", "part positions out of order or past the end of the file"},
        {"directory of a partial entry", "the directory is not a whole number of entries"},
        {"no tree", "no resource tree"},
        {"100 words per record", "resource tree with 100 words per record"},
        {"huge record count", "damaged resource tree"},
        {"huge block count", "damaged resource tree"},
        {"parent cycle", "damaged resource tree"},
        {"parent out of range", "damaged resource tree"},
        {"pool block out of range", "damaged resource tree"},
        {"pool offset out of range", "damaged resource tree"},
        {"tree longer than its part", "damaged resource tree"},
        {"no symbol totals", "the resource tree has no symbol totals"},
        {"list past the postings", "the directory entry of symbol 1 does not fit the file"},
        {"list position near 4 GiB", "the directory entry of symbol 1 does not fit the file"},
        {"more resources than bytes", "the directory entry of symbol 1 does not fit the file"},
        {"more resources than records", "the directory entry of symbol 2 does not fit the file"},
        {"more postings than counted", "the posting list of symbol 1 holds more postings than its directory entry says"},
        {"a list without postings", "the directory entry of symbol 2 does not fit the file"},
        {"broken varint", "the posting list of symbol 1 has a broken number"},
        {"resource id out of range", "the posting list of symbol 2 names a resource outside the tree"},
        {"postings out of order", "the posting list of symbol 1 is not in ascending order"},
        {"count of 0", "the posting list of symbol 1 has a count of 0"},
        {"word kind: ids out of order", "damaged term dictionary"},
        {"word kind: word outside the pool", "damaged term dictionary"},
        {"word kind: huge term count", "damaged term dictionary"},
        {"word kind: huge pool chunk", "damaged term dictionary"},
    };

    TempTree tmp;
    const std::string good = tmp.Path("good.idx");
    WriteFile(good, sound);
    for (const Case& c : cases)
    {
        // A new copy for each case, so that the faults do not add up.
        IdxBytes damaged = c.base ? *c.base : sound;
        c.damage(damaged);
        const std::string bad = tmp.Path("bad.idx");
        WriteFile(bad, damaged);
        // The damaged file comes first, so the sound one has to be mounted and searched after the
        // failure.
        IndexSearch search({bad, good});
        // The query ab reads the lists of both letters, which is needed for the faults inside a
        // list to come to light. The faults of the word kind lie in its dictionary and show
        // without any list being read, so the empty query will do.
        const Paths found = search.Find(c.base ? "" : "ab");
        const auto& messages = search.m_search.GetMessages();
        // Exactly one message: the fault is reported once, and the sound index adds none.
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_NE(WideToUtf8(messages[0]).find("bad.idx: "), std::string::npos) << c.what;
        // The whole text is compared, so a fault caught by a different check than the intended one
        // fails too. A case without an entry in the table of reasons makes at() throw.
        EXPECT_EQ(WideToUtf8(messages[0]), "Index skipped: " + bad + ": " + reasons.at(c.what));
        if (!c.base)
        {
            // Of the three resources only two holds both letters. The set has one path, the sound
            // index's own; any other row would mean that part of the damaged index had been used.
            EXPECT_EQ(found, (Paths{"/idx/two"})) << c.what;
        }
    }
}
