// The open, view, edit and external-program rules over real folders listed
// as a panel lists them: how a selection splits, which paths programs get,
// which settings name a program, what F3 and F4 decide, how the console
// starts and what an item added to the external commands holds.
#include "filemanager/operations/PanelOpenRules.h"
#include "base/PathNames.h"
#include "tests/filemanager/operations/OperationsFixture.h"

#include <sys/stat.h>

namespace
{
// Gives each test a folder p with two sub-folders and three files. Row numbers are looked up in
// the listing, so the tests do not depend on how folders and files are sorted against each other.
class PanelOpenRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDiskEngine();
        m_tree.Folder("p/d1");
        m_tree.Folder("p/d2");
        m_tree.File("p/a.txt", "a");
        m_tree.File("p/b.txt", "b");
        m_tree.File("p/c.txt", "c");
    }

    // Full path of an item in the tree as a WString, the form in which the rules return paths.
    WString P(const std::string& rel) const { return Utf8ToWide(m_tree.Path(rel)); }

    // Blocks of single rows, as the rows are given (already in row order).
    static SelectedBlocks Rows(std::initializer_list<int32_t> rows)
    {
        SelectedBlocks blocks;
        // The end row of a block is not included, so row 3 becomes {3, 4}.
        for (int32_t row : rows)
            blocks.push_back({uint32_t(row), uint32_t(row) + 1});
        return blocks;
    }

    TempTree m_tree;
};

TEST_F(PanelOpenRules, SplitsSelectionsIntoFoldersAndFilesWithRows)
{
    ListedFolder listed(m_tree.Path("p"));
    const int32_t d1 = listed.Row("d1"), d2 = listed.Row("d2"), a = listed.Row("a.txt"),
                  b = listed.Row("b.txt");
    // Row 0 is the parent row, so a real item must have a row above it. Stopping here keeps the
    // later blocks from being built on a wrong row.
    ASSERT_TRUE(d1 > 0 && d2 > 0 && a > 0 && b > 0);
    // Selections come in ascending row order. Sorting the looked-up rows keeps that rule without
    // assuming that folders are listed before files.
    const auto rowOrder = [](std::vector<int32_t> rows)
    {
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    struct Case
    {
        const char* what;
        std::vector<int32_t> rows;
        std::vector<SelectedPathRow> folders;
        std::vector<SelectedPathRow> files;
    };
    // The parent row counts as a folder whose path is the location itself, with row 0. Each result
    // carries its row, so a caller can get back from a path to the line in the panel.
    const std::vector<Case> cases = {
        {"parent row is the location", {0}, {{P("p"), 0}}, {}},
        {"a folder and a file", rowOrder({d1, a}), {{P("p/d1"), d1}}, {{P("p/a.txt"), a}}},
        {"one row", {b}, {}, {{P("p/b.txt"), b}}},
    };
    for (const Case& c : cases)
    {
        SelectedBlocks blocks;
        for (int32_t row : c.rows)
            blocks.push_back({uint32_t(row), uint32_t(row) + 1});
        std::vector<SelectedPathRow> folders, files;
        SplitSelectionWithRows(blocks, listed.model, folders, files);
        EXPECT_EQ(folders, c.folders) << c.what;
        EXPECT_EQ(files, c.files) << c.what;
    }

    // The blocks are walked from the last one back; rows ascend inside one.
    const int32_t c = listed.Row("c.txt");
    // The next block runs from b up to and including c. It holds exactly those two files only if
    // the three names are neighbours, so the test stops if anything sorts between them.
    ASSERT_TRUE(a + 1 == b && b + 1 == c) << "names sort in row order";
    std::vector<SelectedPathRow> folders, files;
    SplitSelectionWithRows({{uint32_t(a), uint32_t(a) + 1}, {uint32_t(b), uint32_t(c) + 1}},
                           listed.model, folders, files);
    const std::vector<SelectedPathRow> walked = {
        {P("p/b.txt"), b}, {P("p/c.txt"), c}, {P("p/a.txt"), a}};
    EXPECT_EQ(files, walked);

    // A row past the list and a model without a result give nothing.
    folders.clear();
    files.clear();
    // GetItemCount is one past the last row, so this block begins exactly where the list ends and
    // none of its five rows exists.
    SplitSelectionWithRows({{listed.model.GetItemCount(), listed.model.GetItemCount() + 5}},
                           listed.model, folders, files);
    EXPECT_TRUE(folders.empty() && files.empty());
    // This model has no listing behind it, so even row 0, which otherwise stands for the location,
    // yields nothing.
    CDataDisplay4Shell empty{{}, {}};
    SplitSelectionWithRows(Rows({0, 1}), empty, folders, files);
    EXPECT_TRUE(folders.empty() && files.empty());
}

TEST_F(PanelOpenRules, SplitSelectionTakesTheLocationAloneWhenTheParentRowLeads)
{
    ListedFolder listed(m_tree.Path("p"));
    const int32_t d1 = listed.Row("d1"), a = listed.Row("a.txt");
    std::vector<WString> folders, files;
    // The block covers the whole list from row 0. Because the parent row comes first, the result
    // is the location alone, and neither its sub-folders nor its files are added; otherwise a
    // command would handle them twice.
    SplitSelection({{0, uint32_t(listed.model.GetItemCount())}}, listed.model, folders, files);
    EXPECT_EQ(folders, std::vector<WString>{P("p")});
    EXPECT_TRUE(files.empty());

    // The list still holds the location from the first call, so it is emptied before the second
    // comparison. The files list was just shown to be empty.
    folders.clear();
    SplitSelection(Rows({d1, a}), listed.model, folders, files);
    EXPECT_EQ(folders, std::vector<WString>{P("p/d1")});
    EXPECT_EQ(files, std::vector<WString>{P("p/a.txt")});
}

TEST_F(PanelOpenRules, ProgramsGetTheFirstPathsInRowOrder)
{
    ListedFolder listed(m_tree.Path("p"));
    const int32_t a = listed.Row("a.txt"), b = listed.Row("b.txt"), c = listed.Row("c.txt");
    // Every row, parent row included. The cases use it to show that the parent row is handed over
    // as the location's path.
    const SelectedBlocks all = {{0, listed.model.GetItemCount()}};
    struct Case
    {
        SelectedBlocks blocks;
        size_t count;
        std::vector<WString> paths;
    };
    // The count is an upper limit on paths: three selected rows with a count of 2 give the first
    // two, one row with a count of 10 gives one, and a count of 0 gives none.
    const std::vector<Case> cases = {
        {Rows({a, b, c}), 2, {P("p/a.txt"), P("p/b.txt")}},
        {Rows({c}), 1, {P("p/c.txt")}},
        {Rows({0}), 10, {P("p")}},
        {all, 1, {P("p")}},
        {Rows({a}), 0, {}},
    };
    for (const Case& t : cases)
        EXPECT_EQ(GetSelectedPathsArgs(t.blocks, listed.model, t.count), t.paths);
    // The parent row does not push the others out here, as it does in SplitSelection. The folder
    // has five entries, so with the parent row there are six paths, well below the limit of 100.
    EXPECT_EQ(GetSelectedPathsArgs(all, listed.model, 100).size(), listed.model.GetItemCount());

    EXPECT_EQ(GetRowCommandPath(listed.model, 0), P("p"));
    EXPECT_EQ(GetRowCommandPath(listed.model, a), P("p/a.txt"));
    // Rows outside the list, one past the end or -1 for no row, give an empty path. Callers can
    // test for that without checking the range first.
    EXPECT_EQ(GetRowCommandPath(listed.model, int32_t(listed.model.GetItemCount())), WString());
    EXPECT_EQ(GetRowCommandPath(listed.model, -1), WString());

    // Each path gets its own pair of double quotes with a single blank between paths, so the blank
    // inside "/a b/c" does not split it. No paths give an empty string, not an empty pair of
    // quotes.
    EXPECT_EQ(JoinQuotedPaths({u"/a b/c", u"/d"}), WString(u"\"/a b/c\" \"/d\""));
    EXPECT_EQ(JoinQuotedPaths({}), WString());
}

TEST_F(PanelOpenRules, OnlyExecutableRegularFilesAreProgramSettings)
{
    m_tree.Folder("bin");
    m_tree.File("bin/tool", "#!/bin/sh\n", 0755);
    m_tree.File("bin/plain.txt", "text", 0644);
    // The name holds blanks, quotes and shell syntax. The setting is a path and not a command
    // line, so it has to come back unchanged and must not be split or expanded.
    m_tree.File("bin/odd name \"q\" ;$(touch x)", "#!/bin/sh\n", 0755);
    m_tree.Folder("bin/folder.d");
    // The pipe has its execute bits set, as folders normally do, so a test of the permission bits
    // alone would accept both. The file type has to be checked as well.
    ASSERT_EQ(::mkfifo(m_tree.Path("bin/fifo").c_str(), 0755), 0);
    struct Case
    {
        WString setting;
        WString resolved;
    };
    // An empty result means that the setting names no usable program. A path that resolves comes
    // back exactly as it was written.
    const std::vector<Case> cases = {
        {P("bin/tool"), P("bin/tool")},
        {P("bin/odd name \"q\" ;$(touch x)"), P("bin/odd name \"q\" ;$(touch x)")},
        {P("bin/plain.txt"), u""},
        {P("bin/folder.d"), u""},
        {P("bin/fifo"), u""},
        {P("bin/missing"), u""},
        {u"bin/tool", u""},
        {u"", u""},
        {u"no-such-program-anywhere-81", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveProgramSetting(c.setting), c.resolved) << WideToUtf8(c.setting);
    // A bare name is found in $PATH, as its full path.
    const WString sh = ResolveProgramSetting(u"sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_EQ(sh.front(), u'/');
    EXPECT_FALSE(m_tree.Exists("x"));
}

// Decisions are made from a filled-in input alone, so the paths below need not exist. Selected
// folders are looked at before files, and files before the configured program.
TEST(PanelOpenDecision, ViewAndEditDecideByWhatIsSelected)
{
    using A = ViewEditAction;
    const std::vector<SelectedPathRow> twoFolders = {{u"/p/d1", 1}, {u"/p/d2", 2}};
    const std::vector<SelectedPathRow> oneFile = {{u"/p/a", 3}};
    // More files than may be started at once, with rows 3 to 17, so the cases can show where the
    // list is cut.
    std::vector<SelectedPathRow> fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.push_back({u"/p/f" + Utf8ToWide(std::to_string(i)), 3 + i});
    struct Case
    {
        const char* what;
        ViewEditInput input;
        A action;
        WString path;
        size_t folders;
        size_t starts;
    };
    const auto in = [](bool edit, std::vector<SelectedPathRow> folders,
                       std::vector<SelectedPathRow> files, bool driveRoot, WString program)
    {
        ViewEditInput input;
        input.edit = edit;
        input.folders = std::move(folders);
        input.files = std::move(files);
        input.location = driveRoot ? u"/" : u"/p";
        input.locationIsDriveRoot = driveRoot;
        input.program = std::move(program);
        // Differs from the location and from the selected paths, so a result of /p/focused proves
        // that the built-in viewer or editor took the focused item.
        input.focusedPath = u"/p/focused";
        return input;
    };
    const std::vector<SelectedPathRow> rootRow = {{u"/", 0}};
    const std::vector<SelectedPathRow> folderRow = {{u"/p", 0}};
    // Folders win over files: F3 measures them and F4 shows their attributes, even with a file
    // also selected. Fifteen files with a program set start ten, and the rest are dropped. A drive
    // root goes to the viewer or editor with the path "/", although a program is set, while the
    // parent row of an ordinary location is handled as a folder.
    const std::vector<Case> cases = {
        {"F3 folders and a file", in(false, twoFolders, oneFile, false, u"/bin/ed"),
         A::FolderSizes, u"", 2, 0},
        {"F3 fifteen files", in(false, {}, fifteen, false, u"/bin/ed"), A::StartPrograms, u"", 0,
         10},
        {"F4 fifteen files", in(true, {}, fifteen, false, u"/bin/ed"), A::StartPrograms, u"", 0,
         10},
        {"F3 no program", in(false, {}, fifteen, false, u""), A::Viewer, u"/p/focused", 0, 0},
        {"F4 no program", in(true, {}, oneFile, false, u""), A::Editor, u"/p/focused", 0, 0},
        {"F3 drive root", in(false, rootRow, {}, true, u"/bin/ed"), A::Viewer, u"/", 0, 0},
        {"F4 drive root", in(true, rootRow, {}, true, u"/bin/ed"), A::Editor, u"/", 0, 0},
        {"F3 ordinary parent row", in(false, folderRow, {}, false, u""), A::FolderSizes, u"", 1,
         0},
        {"F4 ordinary parent row", in(true, folderRow, {}, false, u""), A::Attributes, u"", 0, 0},
        {"F4 folders", in(true, twoFolders, oneFile, false, u"/bin/ed"), A::Attributes, u"", 0,
         0},
        {"nothing", in(false, {}, {}, false, u"/bin/ed"), A::None, u"", 0, 0},
    };
    for (const Case& c : cases)
    {
        const ViewEditDecision d = DecideViewEdit(c.input);
        EXPECT_EQ(d.action, c.action) << c.what;
        EXPECT_EQ(d.path, c.path) << c.what;
        EXPECT_EQ(d.folders.size(), c.folders) << c.what;
        EXPECT_EQ(d.files.size(), c.starts) << c.what;
        // The cases that start programs all use the fifteen files, so the first and last starts
        // must be entries 0 and 9. This shows that the cut keeps the front of the list and its
        // order.
        if (c.starts)
        {
            EXPECT_EQ(d.program, WString(u"/bin/ed"));
            EXPECT_EQ(d.files.front(), fifteen.front().path) << c.what;
            EXPECT_EQ(d.files.back(), fifteen[9].path) << c.what;
        }
    }
    // Folder sizes keep each folder's row.
    EXPECT_EQ(DecideViewEdit(in(false, twoFolders, {}, false, u"")).folders, twoFolders);

    // F3 on tables opens the table window for each, ahead of the editor
    // program; F4 edits them as text, and a table among other files is
    // viewed as the others are.
    const std::vector<SelectedPathRow> tables = {{u"/p/a.csv", 3}, {u"/p/b.TSV", 4}};
    // A program is set here and is still passed over, which shows that the table check comes
    // before the program check for F3.
    const ViewEditDecision viewed = DecideViewEdit(in(false, {}, tables, false, u"/bin/ed"));
    EXPECT_EQ(viewed.action, A::Tables);
    EXPECT_EQ(viewed.files, (std::vector<WString>{u"/p/a.csv", u"/p/b.TSV"}));
    EXPECT_EQ(DecideViewEdit(in(true, {}, tables, false, u"")).action, A::Editor);
    // A single file that is not a table is enough to turn the whole selection away from the table
    // window.
    std::vector<SelectedPathRow> mixed = tables;
    mixed.push_back({u"/p/c.txt", 5});
    EXPECT_EQ(DecideViewEdit(in(false, {}, mixed, false, u"")).action, A::Viewer);
    // Only the end of the last path part counts, in any letter case. "/p.csv/a" fails because the
    // extension belongs to the folder, "/p/csv" has no dot, and "/p/.tsv" passes although nothing
    // stands before the dot.
    for (const auto& [path, table] : std::vector<std::pair<WString, bool>>{
             {u"/p/a.csv", true}, {u"/p/a.Tsv", true}, {u"/p/a.csv.txt", false},
             {u"/p/csv", false}, {u"/p.csv/a", false}, {u"/p/.tsv", true}, {u"/p/a.csvx", false}})
        EXPECT_EQ(IsTableFileName(path), table) << WideToUtf8(path);
}

TEST(PanelOpenDecision, ConsoleStartsInTheItemsFolder)
{
    struct Case
    {
        const char* what;
        ConsoleInput input;
        ConsoleStart start;
    };
    const WString term = u"/usr/bin/x-terminal-emulator";
    // Fills the input in the order path, folder, program item, console, console is a shell,
    // terminal. The two flags about the path and the one about the console are given by the case
    // and not looked up on disk.
    const auto in = [&](WString path, bool folder, bool program, WString console, bool shell,
                        WString terminal)
    {
        ConsoleInput input;
        input.path = std::move(path);
        input.pathIsFolder = folder;
        input.pathIsProgram = program;
        input.console = std::move(console);
        input.consoleIsShell = shell;
        input.terminal = std::move(terminal);
        return input;
    };
    // A shell has no window of its own, so it is started through the terminal with -e, and a
    // program item takes the shell's place there. A console that is itself a terminal starts
    // directly without arguments. The start folder is the item when it is a folder and its parent
    // otherwise. When nothing can be started, the program stays empty and the problem text says
    // why, but the folder is still filled in.
    const std::vector<Case> cases = {
        {"program item", in(u"/p/tool", false, true, u"/bin/bash", true, term),
         {term, {u"-e", u"/p/tool"}, u"/p", u""}},
        {"text file, shell", in(u"/p/a.txt", false, false, u"/bin/bash", true, term),
         {term, {u"-e", u"/bin/bash"}, u"/p", u""}},
        {"folder, terminal program", in(u"/p/d", true, false, u"/usr/bin/xterm", false, term),
         {u"/usr/bin/xterm", {}, u"/p/d", u""}},
        {"shell without a terminal", in(u"/p/a.txt", false, false, u"/bin/bash", true, u""),
         {u"", {}, u"/p", u"Console: no terminal (x-terminal-emulator) to run /bin/bash"}},
        {"no console program", in(u"/p/a.txt", false, false, u"", false, term),
         {u"", {}, u"/p", u"Console: no console program is set"}},
    };
    for (const Case& c : cases)
    {
        const ConsoleStart start = PlanConsoleStart(c.input);
        EXPECT_EQ(start.program, c.start.program) << c.what;
        EXPECT_EQ(start.args, c.start.args) << c.what;
        EXPECT_EQ(start.folder, c.start.folder) << c.what;
        EXPECT_EQ(start.problem, c.start.problem) << c.what;
    }
}

TEST(PanelOpenDecision, EmailOpensOnlyEmlFiles)
{
    struct Case
    {
        WString path;
        bool parentRow;
        bool folder;
        bool open;
    };
    // The name must end in ".eml" in any letter case, dot included, so "eml" fails and ".eml"
    // passes. A folder or the parent row is refused whatever its name, as the first two cases show
    // with x.eml.
    const std::vector<Case> cases = {
        {u"/p/x.eml", false, true, false}, {u"/p/x.eml", true, false, false},
        {u"/p/a.EML", false, false, true}, {u"eml", false, false, false},
        {u".eml", false, false, true},     {u"/p/a.emlx", false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsEmailOpenable(c.path, c.parentRow, c.folder), c.open)
            << WideToUtf8(c.path) << c.parentRow << c.folder;
}

TEST(PanelOpenDecision, AddedItemsBecomePlainExternalCommands)
{
    // A file starts in its parent folder, so tool.sh in /p/q gets /p/q. A folder starts in itself,
    // so the last check expects /p/q for /p/q and not /p.
    const ExternalCommand file = MakeExternalCommandForItem(u"/p/q/tool.sh", false);
    EXPECT_EQ(file.m_strTitle, ExtractFileTitle(u"/p/q/tool.sh"));
    EXPECT_EQ(file.m_strCommand, WString(u"/p/q/tool.sh"));
    EXPECT_EQ(file.m_strArguments, WString());
    EXPECT_EQ(file.m_strStartFolder, WString(u"/p/q"));
    // The three shell options are joined with "or", so a single one that is set fails the check.
    EXPECT_FALSE(file.m_bRunThroughShell || file.m_bKeepShellWindow || file.m_bCloseShellWindow);
    EXPECT_EQ(MakeExternalCommandForItem(u"/p/q", true).m_strStartFolder, WString(u"/p/q"));
}
} // namespace
