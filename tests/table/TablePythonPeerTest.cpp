// Table files kept as Python's csv module reads them: each file is read by
// the table and by Python (the peer), their cells compared; then the table
// is saved and Python reads the saved file, which must give the rows it
// gave for the file itself. UTF-16 files are saved in their own byte order,
// with their mark or without it as they had it.
#include "table/DataDisplay4Table.h"
#include "table/TableCodePage.h"
#include "table/TableWriters.h"
#include "tests/support/TempTree.h"
#include "tests/table/TableModelSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace table_test;

namespace
{
// python3 peer.py FILE READ-ENCODING DELIMITER CELL-ENCODING OUT: one line
// per row, each cell's bytes in hex ("-" for an empty cell), an empty line
// for a row of no cells (an empty line of the file).
const char kPeer[] = R"PY(import csv, sys
path, encoding, delimiter, cells, out = sys.argv[1:6]
csv.field_size_limit(sys.maxsize)
with open(path, newline='', encoding=encoding) as f:
    rows = list(csv.reader(f, delimiter='\t' if delimiter == 'tab' else ','))
with open(out, 'w') as f:
    for row in rows:
        f.write(' '.join(cell.encode(cells).hex() or '-' for cell in row) + '\n')
)PY";

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char b : bytes)
    {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::vector<int32_t> AllColumns(const CDataDisplay4Table& model)
{
    std::vector<int32_t> ids;
    for (const auto& [position, id] : model.GetPositions())
        ids.push_back(id);
    return ids;
}

// The table's rows as the peer writes them: the cells' bytes in the file's
// 8-bit page, or their UTF-16LE units.
std::string OurRows(CDataDisplay4Table& model)
{
    const CTableStructure& table = *model.GetTable();
    const bool utf16 = IsTableUtf16Family(table.m_nCodePage);
    std::string text;
    for (uint32_t i = 0; i + 1 < model.GetItemCount(); ++i)
    {
        const uint32_t row = model.GetItemIndex(i);
        std::vector<std::string> cells;
        bool any = false;
        for (const int32_t id : AllColumns(model))
        {
            const WChar* cell = model.GetRawCellText(row, id);
            any = any || cell;
            std::string bytes;
            if (cell)
                AppendEncoded(cell, utf16 ? kCodePageUtf16 : GetAnsiLosslessPage().codePage, bytes);
            cells.push_back(bytes.empty() ? "-" : Hex(bytes));
        }
        for (size_t k = 0; any && k < cells.size(); ++k)
            text += (k > 0 ? " " : "") + cells[k];
        text += "\n";
    }
    return text;
}

struct PeerCase
{
    const char* what;
    std::string name;
    std::string bytes;
    // How Python opens the file, and how a cell is told as bytes.
    const char* encoding = "latin-1";
    const char* cells = "latin-1";
};

std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::vector<PeerCase> PeerCases()
{
    std::string manyLines = "\"start\r\n";
    for (int i = 0; i < 12000; ++i)
        manyLines += "line " + std::to_string(i) + "\r\n";
    manyLines += "end\",z\r\nq,r\r\n";
    const std::string piece(400 * 1024, 'p');
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += (b % 8 ? "," : b ? "\r\n" : "") + Quoted(std::string("v") + char(b) + "w");
    everyByte += "\r\n";
    static const char nul[] = "a\0b,\"c\0\r\nd\"\r\n\0,x\r\n";
    const std::u16string wide =
        u"\u0418\u0432\u0430\u043D,\"\u041D,\r\n\u0418\"\r\nx,\"\"\"y\"\"\"\r\n";
    return {
        {"a cell of 12,000 lines", "many.csv", manyLines},
        {"a cell of 1.2 MB over three lines", "mb.csv",
         "a,\"" + piece + "\r\n" + piece + "\n" + piece + "\",b\r\nc,d,e\r\n"},
        {"a quoted line of 1.5 MB", "long.csv", "x," + Quoted(std::string(3 << 19, 'q')) + "\r\n"},
        {"NUL bytes", "nul.csv", std::string(nul, sizeof nul - 1)},
        {"every byte in a cell", "bytes.csv", everyByte},
        {"a row of one empty cell", "empty-cell.csv", "\"\"\r\nx\r\n"},
        {"empty lines before and between rows", "empty-lines.csv", "\r\n\na,b\r\n\r\nc,d\r\n"},
        {"a quote left open at the end", "open.csv", "a,\"open\r\nrest"},
        {"a quote left open and a last line break", "open-break.csv", "a,\"open\r\nrest\n"},
        {"line feeds alone", "lf.csv", "a,b\nc,\"d\ne\"\n"},
        {"text after a closing quote, up to the separator", "after.csv",
         "\"id\" ,\"name\"\r\n\"1\" ,\"Ann\"\r\n\"2\" ,\"Bob\"\r\n\"3\" ,\"Cy\"\r\n"},
        {"text after a closing quote in the last field", "after-last.csv", "\"a\" ,b\r\n"},
        {"text and quotes after a closing quote", "after-quotes.csv",
         "\"a\"b\"c\",d\r\n\"x\"\"y\" z\",w\r\n"},
        {"UTF-8 with its mark", "mark8.csv", "\xEF\xBB\xBF\xD0\x98,\"a\r\nb\"\r\n", "utf-8-sig",
         "utf-8"},
        {"tab-separated values", "t.tsv", "a\t\"b\tc\"\t\"d\"\"e\"\r\n1\t2\t\"x\r\ny\"\r\n"},
        {"tab-separated values with quotes inside fields", "q.tsv",
         "5\" pipe\tsays \"hi\", twice\t\"a\"b\"c\r\nx\"\ty\tz\r\n"},
        {"UTF-16 with its mark", "w16.csv", Utf16Bytes(wide), "utf-16", "utf-16-le"},
        {"UTF-16 without a mark", "w16le.csv", Utf16Bytes(wide, false), "utf-16-le", "utf-16-le"},
        {"UTF-16BE with its mark", "w16be.csv", Utf16Bytes(wide, true, true), "utf-16",
         "utf-16-le"},
        {"UTF-16BE without a mark", "w16be-bare.csv", Utf16Bytes(wide, false, true), "utf-16-be",
         "utf-16-le"},
    };
}

std::string RunPeer(const TempTree& tree, const std::string& path, const PeerCase& c)
{
    const std::string script = tree.Path("peer.py");
    WriteBytes(script, kPeer);
    const std::string out = tree.Path("peer-rows.txt");
    const bool tsv = c.name.size() > 4 && c.name.substr(c.name.size() - 4) == ".tsv";
    const std::string line = "/usr/bin/python3 " + script + " '" + path + "' " + c.encoding +
                             (tsv ? " tab " : " comma ") + c.cells + " " + out;
    if (std::system(line.c_str()) != 0)
        return "(the peer failed)";
    return ReadBytes(out);
}
} // namespace

TEST(TablePythonPeer, FilesAreReadAndSavedAsPythonReadsThem)
{
    TempTree tree;
    for (const PeerCase& c : PeerCases())
    {
        const std::string path = tree.Path(c.name);
        WriteBytes(path, c.bytes);
        const std::string expected = RunPeer(tree, path, c);

        ScriptedSink sink;
        CDataDisplay4Table model(&sink, W(path));
        ASSERT_TRUE(LoadWhole(model, sink)) << c.what;
        EXPECT_EQ(OurRows(model), expected) << c.what;

        const std::string saved = tree.Path("saved-" + c.name);
        TableWriteError error;
        const bool tsv = c.name.find(".tsv") != std::string::npos;
        ASSERT_TRUE(WriteCsv(model, AllColumns(model), W(saved), model.GetTable()->m_nCodePage,
                             error, tsv ? u'\t' : u','))
            << c.what;
        EXPECT_EQ(RunPeer(tree, saved, c), expected) << c.what;
        // A UTF-16 file keeps its byte order and its mark, or its lack of one.
        if (std::string(c.cells) == "utf-16-le")
        {
            EXPECT_EQ(ReadBytes(saved).substr(0, 4), c.bytes.substr(0, 4)) << c.what;
        }
    }
}

namespace
{
// A generated table file: rows of cells written as Python's csv writer
// writes them (quotes only where a cell needs them), in one of the line
// ends and one of the encodings, so that a save of the table unchanged must
// give the very same bytes.
struct GeneratedFile
{
    std::string name;
    std::string bytes;
    const char* encoding;
};

std::vector<GeneratedFile> GenerateFiles()
{
    std::mt19937 random(29);
    const auto pick = [&](size_t n) { return size_t(random() % n); };
    const char* const lineEnds[] = {"\r\n", "\n", "\r"};
    struct Encoding
    {
        const char* python;
        bool utf16;
        bool mark;
        bool bigEndian;
    } const encodings[] = {
        {"latin-1", false, false, false},
        {"utf-16-le", true, false, false},
        {"utf-16-be", true, false, true},
        {"utf-16", true, true, false},
    };
    const std::u16string ascii = u"abcXYZ019 .;-\"\",,";
    const std::u16string wide = u"\u0100\u3000\u4E00\u4E0A\u0418\u00E9\u0D0A";
    std::vector<GeneratedFile> files;
    for (int n = 0; n < 96; ++n)
    {
        const Encoding& encoding = encodings[n % 4];
        const std::string lineEnd = lineEnds[(n / 4) % 3];
        // Half the files end their rows in any of the line ends, and every
        // fifth has none after its last row.
        const bool mixed = (n / 12) % 2 == 1;
        const bool lastEnded = n % 5 != 0;
        const size_t cols = 1 + pick(4);
        const size_t rows = 1 + pick(12);
        std::u16string text;
        for (size_t r = 0; r < rows; ++r)
        {
            for (size_t c = 0; c < cols; ++c)
            {
                std::u16string cell;
                const size_t length = pick(7);
                for (size_t k = 0; k < length; ++k)
                {
                    const size_t kind = pick(20);
                    if (kind == 0)
                        cell += lineEnd == "\r" ? u'\r' : u'\n';
                    else if (kind < 6)
                        cell += encoding.utf16 ? wide[pick(wide.size())] : u'\u00E9';
                    else
                        cell += ascii[pick(ascii.size())];
                }
                // A row of one empty cell would be an empty line.
                if (cols == 1 && cell.empty())
                    cell = u"e";
                const bool quote = cell.find_first_of(u",\"\r\n") != std::u16string::npos;
                if (c > 0)
                    text += u',';
                if (quote)
                {
                    text += u'"';
                    for (const char16_t ch : cell)
                        text += ch == u'"' ? std::u16string(u"\"\"") : std::u16string(1, ch);
                    text += u'"';
                }
                else
                    text += cell;
            }
            if (r + 1 == rows && !lastEnded)
                break;
            for (const char ch : mixed ? std::string(lineEnds[pick(3)]) : lineEnd)
                text += char16_t(ch);
        }
        std::string bytes;
        if (encoding.utf16)
            bytes = Utf16Bytes(text, encoding.mark, encoding.bigEndian);
        else
            for (const char16_t ch : text)
                bytes += char(ch);
        files.push_back({"gen" + std::to_string(n) + ".csv", bytes, encoding.python});
    }
    return files;
}
} // namespace

// Generated files in every line end (CR alone too), with rows of mixed line
// ends and without a last line end, and in UTF-16 without a mark holding
// characters whose low byte is 0: read as Python reads them, and saved
// unchanged, byte for byte.
TEST(TablePythonPeer, GeneratedFilesAreReadAsPythonReadsThemAndSavedUnchanged)
{
    TempTree tree;
    for (const GeneratedFile& file : GenerateFiles())
    {
        const std::string path = tree.Path(file.name);
        WriteBytes(path, file.bytes);
        const bool utf16 = std::string(file.encoding) != "latin-1";
        const PeerCase peer{file.name.c_str(), file.name, file.bytes, file.encoding,
                            utf16 ? "utf-16-le" : "latin-1"};
        const std::string expected = RunPeer(tree, path, peer);

        ScriptedSink sink;
        CDataDisplay4Table model(&sink, W(path));
        ASSERT_TRUE(LoadWhole(model, sink)) << file.name;
        EXPECT_EQ(OurRows(model), expected) << file.name;

        const std::string saved = tree.Path("saved-" + file.name);
        TableWriteError error;
        ASSERT_TRUE(
            WriteCsv(model, AllColumns(model), W(saved), model.GetTable()->m_nCodePage, error))
            << file.name;
        EXPECT_EQ(Hex(ReadBytes(saved)), Hex(file.bytes)) << file.name;
    }
}
