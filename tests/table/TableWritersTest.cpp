// Writing tables: what a save writes (columns, rows, escapes, code pages),
// files read and written again byte for byte, Python's csv module as a
// peer, and saves that fail without touching the old file.
#include "table/TableWriters.h"

#include "table/DataDisplay4Table.h"
#include "base/Strings.h"
#include "table/TableCodePage.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HeldTemporary.h"
#include "tests/support/TempTree.h"
#include "tests/table/TableModelSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace table_test;

namespace table_writers_test
{
namespace
{
constexpr int32_t kA = CDataDisplay4Table::kFirstColumnId;

std::vector<int32_t> AllColumns(const CDataDisplay4Table& model)
{
    std::vector<int32_t> ids;
    for (const auto& [position, id] : model.GetPositions())
        ids.push_back(id);
    return ids;
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A model read whole from a file made of the bytes.
struct Loaded
{
    ScriptedSink sink;
    std::unique_ptr<CDataDisplay4Table> model;

    Loaded(const std::string& path, const std::string& bytes)
    {
        WriteBytes(path, bytes);
        model = std::make_unique<CDataDisplay4Table>(&sink, W(path));
        EXPECT_TRUE(LoadWhole(*model, sink)) << path;
    }
};

// One CSV field as a writer that quotes only what must be quoted writes it.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of("\",\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
    {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Every byte 1..255 in a cell between two letters (but those given).
std::vector<std::string> ByteCells(const std::string& without)
{
    std::vector<std::string> cells;
    for (int b = 1; b < 256; ++b)
        if (without.find(char(b)) == std::string::npos)
            cells.push_back(std::string("v") + char(b) + "w");
    return cells;
}

} // namespace

TEST(TableWriters, SaveInCsvFileUtilQuotesWhatMustBeQuoted)
{
    const struct
    {
        const char16_t* cell; // null: a null cell
        const char16_t* written;
    } cases[] = {
        {nullptr, u""},
        {u"", u""},
        {u"15", u"15"},
        {u"1,5", u"\"1,5\""},
        {u"say \"hi\"", u"\"say \"\"hi\"\"\""},
        {u"two\r\nlines", u"\"two\r\nlines\""},
        {u"line\nfeed", u"\"line\nfeed\""},
        {u" spaces ", u" spaces "},
    };
    for (const auto& c : cases)
    {
        WString line = u"x";
        WString scratch;
        SaveInCSVFileUtil(line, c.cell, scratch);
        EXPECT_EQ(line, u"x" + WString(c.written));
    }
}

// A file read and written in the page it was read in gives its bytes back.
TEST(TableWriters, RoundTripsGiveTheInputsBytes)
{
    struct Case
    {
        const char* what;
        std::string name;
        std::string bytes;
        bool csv;
        uint32_t codePage;
        std::u16string delimiter;
        char16_t separator = u',';
    };
    std::vector<Case> cases;

    // CSV in the ANSI page: every byte but NUL, quoted where it must be.
    {
        std::string csv;
        const auto cells = ByteCells("");
        for (size_t i = 0; i < cells.size(); i += 5)
        {
            for (size_t k = i; k < i + 5; ++k)
                csv += (k > i ? "," : "") + (k < cells.size() ? CsvField(cells[k]) : std::string());
            csv += "\r\n";
        }
        cases.push_back({"CSV, ANSI page, bytes 1-255", "ansi.csv", csv, true, 1252, u""});
    }
    // Table text with ';', every byte that is no delimiter or line end, read
    // as 1252 and shown in 1251.
    for (uint32_t page : {1252u, 1251u})
    {
        const auto cells = ByteCells(";\r\n");
        std::string text = "table;4;" + std::to_string((cells.size() + 3) / 4) + ";" +
                           std::to_string(page) + ";A;B;C;D;\r\n";
        for (size_t i = 0; i < cells.size(); i += 4)
        {
            for (size_t k = i; k < i + 4; ++k)
                text += (k < cells.size() ? cells[k] : std::string()) + ";";
            text += "\r\n";
        }
        cases.push_back({page == 1252 ? "table text ';', ANSI page" : "table text ';', shown in 1251",
                         "semi.txt", text, false, page, u";"});
    }
    cases.push_back({"table text, tab, empty cells first and last", "tab.txt",
                     "table\t3\t3\t1252\tA\tB\tC\t\r\n\tb\tc\t\r\nx\t\tz\t\r\n\t\t\t\r\n", false, 1252,
                     u"\t"});
    cases.push_back({"table text, tab, UTF-16", "u16.txt",
                     Utf16Bytes(u"table\t2\t2\t1200\t\u0418\u043C\u044F\t\u0413\u043E\u0440\u043E\u0434\t\r\n"
                                u"\u0418\u0432\u0430\u043D\tZ\u00FCrich\t\r\n\t\u041D\t\r\n"),
                     false, 1200, u"\t"});
    cases.push_back({"CSV, UTF-16", "u16.csv",
                     Utf16Bytes(u"\u0418,\"a,b\",\"q\"\"q\"\r\n,,\u041D\r\n"), true, 1200, u""});
    const std::string utf8Csv = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD,\"\xD0\x9D, \xD0\x98\",x\r\n"
                                "a,,\"\xD0\x9D\r\n\xD0\x98\"\r\n";
    cases.push_back({"CSV, UTF-8 without a mark", "u8.csv", utf8Csv, true, 65001, u""});
    cases.push_back({"CSV, UTF-8 with a mark", "u8m.csv", "\xEF\xBB\xBF" + utf8Csv, true, 65001, u""});
    cases.push_back({"table text ';', UTF-8", "u8.txt",
                     "table;2;1;65001;\xD0\x98;\xD0\x9D;\r\n\xD0\x98\xD0\x9D;\xD0\x9D\xD0\x98;\r\n",
                     false, 65001, u";"});
    // Lines that end in a line feed alone end so again.
    cases.push_back({"CSV, line feeds alone", "lf.csv", "a,b\nc,\"d\ne\"\n,\n", true, 1252, u""});
    cases.push_back({"TSV, line feeds alone", "lf.tsv", "name\tcity\nAnn\tOslo\n\"x\ty\"\tz\n",
                     true, 1252, u"", u'\t'});
    cases.push_back({"table text, tab, line feeds alone", "lf.txt",
                     "table\t2\t2\t1252\tA\tB\t\na\tb\t\nc\td\t\n", false, 1252, u"\t"});
    cases.push_back({"CSV, UTF-16, line feeds alone", "lf16.csv",
                     Utf16Bytes(u"\u0418,\"a\nb\"\n,\u041D\n"), true, 1200, u""});
    // Each row keeps its own line end, and a file without a last one stays
    // without.
    cases.push_back({"CSV, CR LF, LF and CR rows", "mixed.csv", "a,b\r\nc,d\ne,f\rg,h\r\n", true,
                     1252, u""});
    cases.push_back({"CSV, no last line end", "open-end.csv", "a,b\r\nc,d", true, 1252, u""});
    cases.push_back({"CSV, empty lines of their own line ends first", "lead.csv",
                     "\n\r\na,\"x\r\ny\"\rb,\n\r\nc,d", true, 1252, u""});
    cases.push_back({"TSV, mixed, no last line end", "mixed.tsv", "a\tb\nc\td\r\ne\tf", true, 1252,
                     u"", u'\t'});
    cases.push_back({"table text, mixed line ends", "mixed.txt",
                     "table;2;3;1252;A;B;\r\na;b;\nc;d;\re;f;", false, 1252, u";"});
    cases.push_back({"CSV, UTF-16, mixed line ends", "mixed16.csv",
                     Utf16Bytes(u"\u0418,a\rb,\u041D\r\nc,d\n"), true, 1200, u""});

    TempTree tree;
    for (const Case& c : cases)
    {
        Loaded loaded(tree.Path(c.name), c.bytes);
        CDataDisplay4Table& model = *loaded.model;
        ASSERT_EQ(model.GetTable()->m_nCodePage, c.codePage) << c.what;
        TableWriteError error;
        const std::string out = tree.Path("out-" + c.name);
        const bool written =
            c.csv ? WriteCsv(model, AllColumns(model), W(out), c.codePage, error, c.separator)
                  : WriteTableText(model, AllColumns(model), W(out), c.codePage, c.delimiter, error);
        ASSERT_TRUE(written) << c.what << ": " << WideToUtf8(error.Describe(W(out)));
        EXPECT_EQ(ReadBytes(out), c.bytes) << c.what;
    }
}

// The file's page may differ from the table's: each cell is written as the
// list shows it, in the file's page.
TEST(TableWriters, CellsAreWrittenAsShown)
{
    TempTree tree;
    // "Жук;Ёж" in cp1251, read in the ANSI page, shown in 1251.
    Loaded loaded(tree.Path("k.txt"), "table;2;1;1251;\xC8\xEC\xFF;X;\r\n\xC6\xF3\xEA;\xA8\xE6;\r\n");
    CDataDisplay4Table& model = *loaded.model;
    const struct
    {
        uint32_t codePage;
        std::string bytes;
    } cases[] = {
        {1200, Utf16Bytes(u"table;2;1;1200;\u0418\u043C\u044F;X;\r\n\u0416\u0443\u043A;\u0401\u0436;\r\n")},
        {1201, Utf16Bytes(u"table;2;1;1201;\u0418\u043C\u044F;X;\r\n\u0416\u0443\u043A;\u0401\u0436;\r\n",
                          true, true)},
        {65001, "table;2;1;65001;\xD0\x98\xD0\xBC\xD1\x8F;X;\r\n"
                "\xD0\x96\xD1\x83\xD0\xBA;\xD0\x81\xD0\xB6;\r\n"},
        {1251, "table;2;1;1251;\xC8\xEC\xFF;X;\r\n\xC6\xF3\xEA;\xA8\xE6;\r\n"},
        // A page that lacks the letters writes '#' for each.
        {1252, "table;2;1;1252;###;X;\r\n###;##;\r\n"},
    };
    for (const auto& c : cases)
    {
        TableWriteError error;
        const std::string out = tree.Path("out.txt");
        ASSERT_TRUE(WriteTableText(model, AllColumns(model), W(out), c.codePage, u"", error))
            << c.codePage;
        EXPECT_EQ(ReadBytes(out), c.bytes) << c.codePage;
    }
}

// Only the shown rows in their order, the given columns in the given order;
// never the final empty row.
TEST(TableWriters, WriteWhatTheListShows)
{
    TempTree tree;
    Loaded loaded(tree.Path("s.csv"), "b,2,x\r\na,1,y\r\nc,3,z\r\n");
    CDataDisplay4Table& model = *loaded.model;
    model.Sort(true, kA);
    TableWriteError error;
    const std::string out = tree.Path("out.csv");
    ASSERT_TRUE(WriteCsv(model, {kA + 2, kA}, W(out), 1252, error));
    EXPECT_EQ(ReadBytes(out), "y,a\r\nx,b\r\nz,c\r\n");

    // Filtered: the rows kept (the final empty row among them), with a row
    // inserted at the top.
    model.InsertRow(u"d;4;w", 0);
    uint8_t stop = 0;
    uint32_t count = model.GetRowCount();
    uint32_t* rows = model.GetIndexOrder();
    ASSERT_TRUE(model.FilterColumn(&stop, kA + 2, u"/!x;y", &count, &rows, nullptr, nullptr,
                                   nullptr, 0, 0));
    model.SetFilteredCount(count);
    ASSERT_EQ(model.GetItemCount(), 3u);
    ASSERT_TRUE(WriteCsv(model, AllColumns(model), W(out), 1252, error));
    EXPECT_EQ(ReadBytes(out), "d,4,w\r\nc,3,z\r\n");
}

// An edited row keeps its line end; a row the file did not have ends as the
// row written before it; the last row of a file that had no last line end
// gets none, whichever row it is.
TEST(TableWriters, EditedAndAddedRowsKeepTheLineEndsAroundThem)
{
    TempTree tree;
    struct Case
    {
        const char* what;
        std::string bytes;
        std::function<void(CDataDisplay4Table&)> edit;
        std::string saved;
    } const cases[] = {
        {"a cell edited", "a\r\nb\nc\rd",
         [](CDataDisplay4Table& m) { m.SetCellText(m.GetItemIndex(1), kA, u"B"); },
         "a\r\nB\nc\rd"},
        {"a row inserted after a CR row", "a\r\nb\nc\rd",
         [](CDataDisplay4Table& m) { m.InsertRow(u"new", 3); }, "a\r\nb\nc\rnew\rd"},
        {"a row added at the end", "a\nb",
         [](CDataDisplay4Table& m) { m.InsertRow(u"c", 2); }, "a\nb\nc"},
        {"sorted", "b\r\nc\na",
         [](CDataDisplay4Table& m) { m.Sort(true, kA); }, "a\r\nb\r\nc"},
        // After a CR, an empty line's LF alone would read as the CR's.
        {"an empty line sorted after a CR row", "b\r\n\na\r",
         [](CDataDisplay4Table& m) { m.Sort(false, kA); }, "b\r\na\r\r"},
    };
    for (const Case& c : cases)
    {
        Loaded loaded(tree.Path("e.csv"), c.bytes);
        c.edit(*loaded.model);
        TableWriteError error;
        const std::string out = tree.Path("out.csv");
        ASSERT_TRUE(WriteCsv(*loaded.model, AllColumns(*loaded.model), W(out), 1252, error))
            << c.what;
        EXPECT_EQ(ReadBytes(out), c.saved) << c.what;
    }
}

TEST(TableWriters, TableTextOfNoRowsIsItsHeader)
{
    TempTree tree;
    Loaded loaded(tree.Path("h.txt"), "table;2;;;P;Q;\r\n");
    TableWriteError error;
    ASSERT_TRUE(WriteTableText(*loaded.model, AllColumns(*loaded.model), W(tree.Path("o.txt")),
                               1252, u"", error));
    EXPECT_EQ(ReadBytes(tree.Path("o.txt")), "table;2;0;1252;P;Q;\r\n");
}

// Table text has no quoting: a cell or title holding the delimiter or a line
// break is refused with its place named, and nothing is written.
TEST(TableWriters, TableTextRefusesCellsItCannotHold)
{
    const struct
    {
        const char* what;
        uint32_t row;
        int32_t column;
        std::u16string text;
        uint64_t shownRow;
        std::u16string title;
    } cases[] = {
        {"a delimiter", 1, kA + 1, u"x;y", 2, u"B"},
        {"a carriage return", 0, kA, u"x\ry", 1, u"A"},
        {"a line feed", 2, kA + 1, u"x\ny", 3, u"B"},
    };
    for (const auto& c : cases)
    {
        TempTree tree;
        Loaded loaded(tree.Path("r.txt"), "a;b\r\nc;d\r\ne;f\r\n");
        CDataDisplay4Table& model = *loaded.model;
        model.SetCellText(c.row, c.column, c.text);
        TableWriteError error;
        tree.File("out.txt", "old");
        EXPECT_FALSE(WriteTableText(model, AllColumns(model), W(tree.Path("out.txt")), 1252, u";",
                                    error))
            << c.what;
        EXPECT_EQ(error.kind, TableWriteError::Kind::CellHoldsDelimiter) << c.what;
        EXPECT_EQ(error.row, c.shownRow) << c.what;
        EXPECT_EQ(error.column, c.title) << c.what;
        EXPECT_NE(error.Describe(u"/x").find(u"row " + UInt64ToStr(c.shownRow)), WString::npos);
        EXPECT_EQ(ReadBytes(tree.Path("out.txt")), "old") << c.what;
        EXPECT_EQ(Names(tree.Root()), (std::vector<std::string>{"out.txt", "r.txt"})) << c.what;
        // CSV quotes them.
        EXPECT_TRUE(WriteCsv(model, AllColumns(model), W(tree.Path("out.csv")), 1252, error));
    }

    TempTree tree;
    Loaded loaded(tree.Path("t.txt"), "table;2;1;;A;B b;\r\nx;y;\r\n");
    TableWriteError error;
    EXPECT_FALSE(WriteTableText(*loaded.model, AllColumns(*loaded.model),
                                W(tree.Path("o.txt")), 1252, u" ", error));
    EXPECT_EQ(error.kind, TableWriteError::Kind::CellHoldsDelimiter);
    EXPECT_EQ(error.row, 0u) << "a title";
    EXPECT_EQ(error.column, u"B b");
}

// While the rest of the file is read, or after that failed, the table shown
// is not the file: a save would write its first rows over the whole file.
TEST(TableWriters, AnIncompleteTableIsNotWritten)
{
    TempTree tree;
    std::string lines;
    for (int i = 0; i < 3000; ++i)
        lines += "r" + std::to_string(i) + "\r\n";
    WriteBytes(tree.Path("big.txt"), lines);
    ScriptedSink sink;
    CDataDisplay4Table model(&sink, W(tree.Path("big.txt")));
    ASSERT_TRUE(model.StartLoad());
    TableWriteError error;
    EXPECT_FALSE(WriteCsv(model, AllColumns(model), W(tree.Path("big.txt")), 1252, error));
    EXPECT_EQ(error.kind, TableWriteError::Kind::Incomplete);
    EXPECT_FALSE(WriteTableText(model, AllColumns(model), W(tree.Path("big.txt")), 1252, u";",
                                error));
    EXPECT_EQ(error.kind, TableWriteError::Kind::Incomplete);
    EXPECT_EQ(ReadBytes(tree.Path("big.txt")), lines);
    ASSERT_TRUE(sink.WaitFor(1));
    ASSERT_TRUE(model.TakeLoadedTable());
    EXPECT_TRUE(WriteCsv(model, AllColumns(model), W(tree.Path("big.txt")), 1252, error));
    EXPECT_EQ(ReadBytes(tree.Path("big.txt")), lines);
}

// A save that cannot finish leaves the old file as it was, byte for byte,
// with its mode, and no new file beside it.
TEST(TableWriters, FailedSavesKeepTheOldFile)
{
    std::string lines;
    for (int i = 0; i < 20000; ++i)
        lines += "row" + std::to_string(i) + ",some text\r\n";
    const std::string old = "old,file\r\n";

    {
        // The disk fills midway.
        TempTree tree;
        Loaded loaded(tree.Path("in.csv"), lines);
        tree.File("t.csv", old, 0640);
        TableWriteError error;
        {
            FileSizeLimit limit(64 * 1024);
            EXPECT_FALSE(WriteCsv(*loaded.model, AllColumns(*loaded.model), W(tree.Path("t.csv")),
                                  1252, error));
        }
        EXPECT_EQ(error.kind, TableWriteError::Kind::WriteFailed);
        EXPECT_EQ(error.error, EFBIG);
        EXPECT_EQ(ReadBytes(tree.Path("t.csv")), old);
        EXPECT_EQ(tree.Mode("t.csv") & 07777, 0640u);
        EXPECT_EQ(Names(tree.Root()), (std::vector<std::string>{"in.csv", "t.csv"}));
        // With room again, the next save succeeds.
        EXPECT_TRUE(WriteCsv(*loaded.model, AllColumns(*loaded.model), W(tree.Path("t.csv")), 1252,
                             error));
        EXPECT_EQ(ReadBytes(tree.Path("t.csv")).size(), lines.size());
        EXPECT_EQ(Names(tree.Root()), (std::vector<std::string>{"in.csv", "t.csv"}));
    }
    {
        // A read-only folder (as nobody when the test runs as root).
        TempTree tree;
        Loaded loaded(tree.Path("in.csv"), lines);
        tree.Folder("ro");
        tree.File("ro/t.csv", old, 0644);
        ::chmod(tree.Path("ro").c_str(), 0555);
        ::chmod(tree.Root().c_str(), 0755);
        EXPECT_TRUE(InChild(BecomeNobody,
                            [&]
                            {
                                TableWriteError error;
                                return !WriteCsv(*loaded.model, AllColumns(*loaded.model),
                                                 W(tree.Path("ro/t.csv")), 1252, error) &&
                                       error.kind == TableWriteError::Kind::CannotCreate &&
                                       error.error == EACCES;
                            }));
        EXPECT_EQ(ReadBytes(tree.Path("ro/t.csv")), old);
        EXPECT_EQ(Names(tree.Path("ro")), std::vector<std::string>{"t.csv"});
        ::chmod(tree.Path("ro").c_str(), 0755);
    }
}

TEST(TableWriters, SavesReplaceTheOldFileInOneStep)
{
    TempTree tree;
    Loaded loaded(tree.Path("in.txt"), "a;b\r\n");
    CDataDisplay4Table& model = *loaded.model;
    TableWriteError error;

    // A temporary name that another save still writes is passed over and
    // left alone.
    tree.File("t.txt", "old", 0640);
    tree.File(".t.txt.held00.tmp", "someone's");
    {
        const HeldTemporary held(tree.Path(".t.txt.held00.tmp"));
        ASSERT_TRUE(
            WriteTableText(model, AllColumns(model), W(tree.Path("t.txt")), 1252, u";", error));
    }
    EXPECT_EQ(ReadBytes(tree.Path("t.txt")), "table;2;1;1252;A;B;\r\na;b;\r\n");
    EXPECT_EQ(tree.Mode("t.txt") & 07777, 0640u);
    EXPECT_EQ(ReadBytes(tree.Path(".t.txt.held00.tmp")), "someone's");
    EXPECT_EQ(Names(tree.Root()),
              (std::vector<std::string>{".t.txt.held00.tmp", "in.txt", "t.txt"}));
    // Once its writer is gone (a save that died) it is taken over: saves do
    // not pile up leftovers.
    ASSERT_TRUE(WriteTableText(model, AllColumns(model), W(tree.Path("t.txt")), 1252, u";", error));
    EXPECT_EQ(ReadBytes(tree.Path("t.txt")), "table;2;1;1252;A;B;\r\na;b;\r\n");
    EXPECT_EQ(Names(tree.Root()), (std::vector<std::string>{"in.txt", "t.txt"}));

    // A new file; a symlink's target is replaced and the link stays.
    tree.Folder("real");
    tree.File("real/l.csv", "old");
    tree.Link("l.csv", "real/l.csv");
    for (const char* name : {"new.csv", "l.csv"})
        ASSERT_TRUE(WriteCsv(model, AllColumns(model), W(tree.Path(name)), 1252, error)) << name;
    EXPECT_EQ(ReadBytes(tree.Path("new.csv")), "a,b\r\n");
    EXPECT_TRUE(S_ISLNK(tree.Mode("l.csv")));
    EXPECT_EQ(ReadBytes(tree.Path("real/l.csv")), "a,b\r\n");

    // Nothing can be made over a folder.
    tree.Folder("dir.csv");
    EXPECT_FALSE(WriteCsv(model, AllColumns(model), W(tree.Path("dir.csv")), 1252, error));
    EXPECT_EQ(error.kind, TableWriteError::Kind::CannotCreate);
    EXPECT_EQ(error.error, EISDIR);
    EXPECT_FALSE(WriteCsv(model, AllColumns(model), W(tree.Path("none/x.csv")), 1252, error));
    EXPECT_EQ(error.error, ENOENT);
    EXPECT_EQ(error.Describe(u"/p/x.csv"), u"Cannot open '/p/x.csv': No such file or directory");
}

// Python's csv module: what its writer writes loads into the same cells, and
// what we write its reader reads back as the same rows.
TEST(TableWriters, PythonsCsvModuleAgrees)
{
    TempTree tree;
    const std::string script = tree.Path("peer.py");
    WriteBytes(script, R"PY(import csv, random, sys
mode, path, expected = sys.argv[1], sys.argv[2], sys.argv[3]
rng = random.Random(7)
pieces = ['a', 'b,c', 'say "hi"', '', 'two\r\nlines', 'lf\nonly', ' pad ', 'Иван', 'Ж,"у"к', '""', ',']
rows = [[rng.choice(pieces) + rng.choice(pieces) for _ in range(4)] for _ in range(200)]
if mode == 'write':
    with open(path, 'w', newline='', encoding='utf-8') as f:
        csv.writer(f, lineterminator='\r\n').writerows(rows)
    with open(expected, 'w', encoding='utf-8') as f:
        for row in rows:
            f.write(' '.join(cell.encode('utf-8').hex() or '-' for cell in row) + '\n')
else:
    with open(path, newline='', encoding='utf-8') as f:
        read = list(csv.reader(f))
    sys.exit(0 if read == rows else 1)
)PY");
    const std::string in = tree.Path("peer.csv");
    const std::string expected = tree.Path("expected.txt");
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " write " + in + " " + expected).c_str()), 0);

    ScriptedSink sink;
    CDataDisplay4Table model(&sink, W(in));
    ASSERT_TRUE(LoadWhole(model, sink));
    ASSERT_EQ(model.GetTable()->m_nCodePage, 65001u);
    std::vector<std::string> rows;
    for (uint32_t i = 0; i + 1 < model.GetItemCount(); ++i)
    {
        std::string line;
        for (int32_t id : AllColumns(model))
        {
            const std::string cell =
                WideToUtf8(CDataDisplay4Table::RecodeCellText(model.GetCellText(i, id), 65001));
            std::string hex;
            for (const unsigned char b : cell)
            {
                const char digits[] = "0123456789abcdef";
                hex += digits[b >> 4];
                hex += digits[b & 15];
            }
            line += (line.empty() ? "" : " ") + (hex.empty() ? std::string("-") : hex);
        }
        rows.push_back(line);
    }
    std::string joined;
    for (const std::string& row : rows)
        joined += row + "\n";
    EXPECT_EQ(joined, ReadBytes(expected));

    TableWriteError error;
    const std::string out = tree.Path("ours.csv");
    ASSERT_TRUE(WriteCsv(model, AllColumns(model), W(out), 65001, error));
    EXPECT_EQ(std::system(("/usr/bin/python3 " + script + " read " + out + " " + expected).c_str()), 0);
}
} // namespace table_writers_test
