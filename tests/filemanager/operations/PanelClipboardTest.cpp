/*
 * Checks how a panel selection becomes clipboard text or a list of drop paths, and how URI blocks
 * become local paths again. The fixture tests write real files, list their folder as a model, and
 * pass row blocks whose end row is not included. Row 0 is the parent row, so expected rows are
 * counted from the row of the first file. The URI tests need neither a folder nor the fixture,
 * because they go straight from a byte block to paths.
 */
#include "filemanager/operations/PanelClipboard.h"

#include "tests/filemanager/operations/OperationsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class PanelClipboard : public ::testing::Test
{
protected:
    void SetUp() override { RegisterDiskEngine(); }

    // Builds the expected clipboard text: the full path of each name under p, with ";" between
    // paths and none at the end. The names f000 and f003 give "<p>/f000;<p>/f003", and an empty
    // list gives "".
    std::string Joined(const std::vector<std::string>& names) const
    {
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "" : ";") + m_tree.Path("p/" + name);
        return text;
    }

    // GoogleTest builds a new fixture object for each test, so each one starts with its own tree
    // and can create p again.
    TempTree m_tree;
};

// Both overloads turn results into UTF-8, so they compare directly with the std::string paths of
// the temp tree.
std::string Utf8(const WString& text) { return WideToUtf8(text); }

std::vector<std::string> Utf8(const std::vector<WString>& paths)
{
    std::vector<std::string> out;
    for (const WString& path : paths)
        out.push_back(WideToUtf8(path));
    return out;
}

TEST_F(PanelClipboard, SelectionPathsTextByRowsLimitAndParentRow)
{
    m_tree.Folder("p");
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i)
    {
        // Adding 1000 and dropping the first digit pads the number with zeros: i = 7 gives "1007",
        // then "007", then f007. With equal lengths, sorting by name is also sorting by number.
        names.push_back("f" + std::to_string(1000 + i).substr(1));
        m_tree.File("p/" + names.back());
    }
    ListedFolder listed(m_tree.Path("p"));
    const uint32_t first = uint32_t(listed.Row("f000"));
    // The cases address file n as row first + n. That holds only if the 150 files fill consecutive
    // rows, so the test stops here if they do not.
    ASSERT_EQ(listed.Row("f149"), int32_t(first + 149));

    struct Case
    {
        const char* what;
        SelectedBlocks blocks;
        size_t limit;
        std::string expected;
    };
    const std::vector<std::string> first100(names.begin(), names.begin() + 100);
    // The limit counts paths over all blocks together. With a limit of 2, the one-row block gives
    // f000 and the six-row block adds just f003. Block {0, 3} covers three rows, yet the parent
    // row at its start reduces the text to the folder's own path.
    const Case cases[] = {
        {"150 rows give the first 100", {{first, first + 150}}, 100, Joined(first100)},
        {"blocks in order", {{first + 2, first + 3}, {first + 5, first + 7}}, 100,
         Joined({"f002", "f005", "f006"})},
        {"the limit cuts inside a block", {{first, first + 1}, {first + 3, first + 9}}, 2,
         Joined({"f000", "f003"})},
        {"the parent row stands for the location alone", {{0, 3}}, 100, m_tree.Path("p")},
        {"no blocks", {}, 100, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starting from old text shows that the function replaces its output and does not append,
        // even when there are no blocks to copy.
        WString text = u"stale";
        GetSelectionPathsText(c.blocks, &listed.model, text, c.limit);
        EXPECT_EQ(Utf8(text), c.expected);
    }
    WString text = u"stale";
    GetSelectionPathsText({{first, first + 1}}, nullptr, text, 100);
    EXPECT_TRUE(text.empty()) << "no model";
}

// Marking the row as a stream makes the panel's location count as the file and the row's name as
// the stream, so the two are joined with ":" where an ordinary row gets "/".
TEST_F(PanelClipboard, StreamRowsUseTheColonForm)
{
    m_tree.Folder("p");
    m_tree.File("p/doc");
    ListedFolder listed(m_tree.Path("p"));
    const int32_t row = listed.Row("doc");
    ASSERT_GT(row, 0);
    // The row as a stream listing shows it: "file/stream".
    listed.model.SetItemAttributes(listed.model.GetItemIndex(uint32_t(row)),
                                   FILE_ATTRIBUTE_STREAM_ITEM);
    WString text;
    GetSelectionPathsText({{uint32_t(row), uint32_t(row) + 1}}, &listed.model, text, 100);
    EXPECT_EQ(Utf8(text), m_tree.Path("p") + ":doc");
    std::vector<WString> paths;
    // With no selected blocks the focused row supplies the path, so this also covers the colon
    // form on the focus route.
    ASSERT_TRUE(CollectDropFilePaths({}, row, &listed.model, paths));
    EXPECT_EQ(Utf8(paths), std::vector<std::string>{m_tree.Path("p") + ":doc"});
}

TEST_F(PanelClipboard, DropFilePathsOfSelectionFocusAndLimit)
{
    m_tree.Folder("p");
    // The names run from f10000 to f11000, all with five digits, so name order and number order
    // agree and first + n is file 10000 + n.
    for (int i = 0; i < 1001; ++i)
        m_tree.File("p/f" + std::to_string(10000 + i));
    ListedFolder listed(m_tree.Path("p"));
    const uint32_t first = uint32_t(listed.Row("f10000"));
    struct Case
    {
        const char* what;
        SelectedBlocks selected;
        int32_t focused;
        bool ok;
        std::vector<std::string> expected;
    };
    // The focused row counts only when nothing is selected: the first case focuses first + 9 and
    // still gets the two selected files. Unlike in the text form, a parent row does not replace
    // its neighbours here; it is dropped and the remaining rows are kept. A selection over 1000
    // rows fails as a whole and is not shortened.
    const Case cases[] = {
        {"the selection", {{first, first + 2}}, int32_t(first + 9), true,
         {m_tree.Path("p/f10000"), m_tree.Path("p/f10001")}},
        {"the focused row without a selection", {}, int32_t(first + 3), true,
         {m_tree.Path("p/f10003")}},
        {"the parent row alone gives nothing", {{0, 1}}, 0, true, {}},
        {"the parent row among others is left out", {{0, 2}}, 0, true, {m_tree.Path("p/f10000")}},
        {"1000 rows go", {{first, first + 1000}}, 0, true, {}},
        {"1001 rows are refused", {{first, first + 1001}}, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<WString> paths;
        EXPECT_EQ(CollectDropFilePaths(c.selected, c.focused, &listed.model, paths), c.ok);
        // The block of exactly 1000 rows is checked by its count, because its table entry leaves
        // the expected list empty to avoid spelling out 1000 paths.
        if (c.selected.size() == 1 && c.selected[0].nIndexEnd - c.selected[0].nIndexBegin == 1000)
            EXPECT_EQ(paths.size(), 1000u);
        else
            EXPECT_EQ(Utf8(paths), c.expected);
    }
}

TEST(PanelClipboardUris, LocalFileUrisOnlyNamesByteExact)
{
    struct Case
    {
        const char* what;
        std::string block;
        std::vector<std::string> expected;
    };
    // Lines are split before escapes are decoded, so %0A ends up inside a name and does not end
    // the URI. The bytes FF FE are not valid UTF-8 and still have to survive the trip through
    // WString. In the refused group, %4 lacks its second digit, G is not a hex digit, and %00
    // would put a NUL into a path.
    const Case cases[] = {
        {"CR LF lines, comments and blanks", "# a comment\r\nfile:///a/b\r\n\r\nfile:///c\r\n",
         {"/a/b", "/c"}},
        {"LF lines, last without an end", "file:///a\nfile:///b", {"/a", "/b"}},
        {"escapes give the name's bytes",
         "file:///t/new%0Aline\nfile:///t/100%25\nfile:///t/%23hash\nfile:///t/-lead\n"
         "file:///t/bad%FF%FE\nfile:///t/%E4%B8%AD",
         {"/t/new\nline", "/t/100%", "/t/#hash", "/t/-lead", "/t/bad\xFF\xFE", "/t/\xE4\xB8\xAD"}},
        {"localhost and scheme case", "FILE://localhost/x\nfile://LocalHost/y", {"/x", "/y"}},
        {"other hosts, schemes and relative references are left out",
         "file://otherhost/x\nhttp://127.0.0.1/y\nrelative/z\nfile:relative\nfile://\n", {}},
        {"a query or fragment is not part of the name", "file:///q?x=1\nfile:///r#frag", {"/q", "/r"}},
        {"broken escapes and NUL bytes are refused", "file:///a%4\nfile:///b%G0\nfile:///c%00d",
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8(ParseUriList(c.block)), c.expected);
    }
}

TEST(PanelClipboardUris, GnomeCopiedFilesBothWaysAndHostileBlocks)
{
    const std::string uriList = "file:///a%20b\r\n# note\r\nfile:///c\r\n";
    const std::string gnome = MakeGnomeCopiedFiles(uriList);
    // The first line is the action and the URIs follow, separated by a bare "\n" with none at the
    // end. Comment lines are dropped, and escapes such as %20 stay encoded until the block is
    // parsed.
    EXPECT_EQ(gnome, "copy\nfile:///a%20b\nfile:///c");
    EXPECT_EQ(Utf8(ParseGnomeCopiedFiles(gnome)), (std::vector<std::string>{"/a b", "/c"}));
    EXPECT_EQ(Utf8(ParseGnomeCopiedFiles("cut\r\nfile:///x")), std::vector<std::string>{"/x"});
    EXPECT_TRUE(ParseGnomeCopiedFiles("file:///x\nfile:///y").empty()) << "no action line";

    // Ten megabytes of garbage and a hundred thousand URIs come back cleanly.
    std::string garbage(10 << 20, '\0');
    // The bytes are computed from the index, so each run sees the same block and a failure can be
    // repeated.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 2654435761u) >> 13);
    EXPECT_NO_FATAL_FAILURE(ParseUriList(garbage));
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "file:///d/" + std::to_string(i) + "\r\n";
    const std::vector<WString> paths = ParseUriList(many);
    // The count has to stop the test when it is wrong, because back() on an empty vector is
    // undefined.
    ASSERT_EQ(paths.size(), 100000u);
    EXPECT_EQ(Utf8(paths.back()), "/d/99999");
}
} // namespace
