// The panel commands over real folders: which rows take part, the delete
// question, typed destinations, renames done at once and the jobs started.
#include "filemanager/operations/PanelCommands.h"
#include "base/ErrorPrompt.h"
#include "base/PathNames.h"
#include "tests/filemanager/operations/OperationsFixture.h"

#include <cerrno>
#include <cstdlib>
#include <functional>

namespace
{
// Plays the user: typed destinations are handed out in order, each message is recorded with its
// type flags, and all messages get the same answer. The seams capture a pointer to this object, so
// it has to outlive them.
struct Script
{
    std::vector<WString> destinations;
    std::vector<WString> messages;
    std::vector<unsigned> types;
    int messageAnswer = IDYES;
    // Runs once, while the next question is open (another program
    // changing the folder).
    std::function<void()> whileAsked;

    void RunWhileAsked()
    {
        // The callback is taken out and cleared before it runs, so a question opened from inside
        // it cannot start it again. The explicit null is needed because a moved-from std::function
        // has an unspecified value.
        const std::function<void()> run = std::move(whileAsked);
        whileAsked = nullptr;
        if (run)
            run();
    }

    FileOperationSeams Seams()
    {
        FileOperationSeams seams;
        // The folder changes first and the answer comes after, as when the dialog stays open
        // meanwhile. An empty queue returns false, which is how a test presses Cancel.
        seams.askDestination = [this](bool, const WString&, CopyDestination& answer)
        {
            RunWhileAsked();
            if (destinations.empty())
                return false;
            answer.text = destinations.front();
            destinations.erase(destinations.begin());
            return true;
        };
        seams.messageBox = [this](const WString& text, const WString&, unsigned type)
        {
            // Recorded before the callback runs, so the text is kept as it was when the question
            // opened.
            messages.push_back(text);
            types.push_back(type);
            RunWhileAsked();
            return messageAnswer;
        };
        return seams;
    }
};

class Commands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDiskEngine();
        m_tree.Folder("p/sub");
        m_tree.File("p/sub/in.txt", "in");
        // Each file contains its own name, so reading a copy tells which source it came from.
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
            m_tree.File(std::string("p/") + name, name);
        m_tree.Folder("other");
    }

    // The context points into the listing and the fixture's jobs without owning them, so the
    // listing must live as long as the context is used. The selection is in half-open row blocks,
    // while focused is a single row.
    PanelCommandContext Context(ListedFolder& listed, SelectedBlocks selected, int32_t focused)
    {
        PanelCommandContext context;
        context.model = &listed.model;
        context.selected = std::move(selected);
        context.focused = focused;
        context.opposite = Utf8ToWide(m_tree.Path("other"));
        context.jobs = &m_jobs.jobs;
        return context;
    }

    // False when no job was started, without waiting. Asserting on it therefore demands both that
    // a job exists and that waiting for it succeeds.
    bool Finish(const PanelCommandResult& result)
    {
        return result.jobId != PanelCommandResult::kNoJob && m_jobs.Wait(result.jobId);
    }

    TempTree m_tree;
    OperationJobs m_jobs;
    Script m_script;
};

TEST_F(Commands, DeleteRowsAndQuestions)
{
    ScopedSeams seams(m_script.Seams());
    // A listing without times holds no attributes: the disk tells.
    ListedFolder listed(m_tree.Path("p"), false);
    const struct
    {
        const char* what;
        std::vector<std::string> selected; // ".." is the parent row
        const char* focused;
        // True acts on the focused row and ignores the selection: with c.txt and d.txt selected
        // and e.txt focused, only e.txt is deleted.
        bool focusedOnly;
        // The parent row is not counted: three selected rows, one of them "..", ask about 2 items.
        // A single item is named on the last line instead of being counted.
        const char* question; // null: nothing asked
        std::vector<std::string> gone;
    } cases[] = {
        {"parent row alone", {".."}, "..", false, nullptr, {}},
        {"parent row and two files", {"..", "a.txt", "b.txt"}, "a.txt", false,
         "Delete Multiple Items\n\n\n\n\nAre you sure you want to permanently delete these 2 "
         "items?\n",
         {"a.txt", "b.txt"}},
        {"focused only", {"c.txt", "d.txt"}, "e.txt", true,
         "Delete File\n\n\n\n\nAre you sure you want to permanently delete this file?\ne.txt",
         {"e.txt"}},
        {"focused parent row only", {"c.txt"}, "..", true, nullptr, {}},
        {"a folder", {"sub"}, "sub", false,
         "Delete Folder\n\n\n\n\nAre you sure you want to permanently delete this folder?\nsub",
         {"sub"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Earlier cases have deleted files, so rows from the previous listing would no longer
        // match the folder.
        listed.Relist();
        m_script.messages.clear();
        std::vector<std::string> names = c.selected;
        SelectedBlocks blocks;
        for (const std::string& name : names)
        {
            const SelectedBlocks one = listed.Blocks({name});
            blocks.insert(blocks.end(), one.begin(), one.end());
        }
        // The blocks were gathered in the order the names were written, which need not be the
        // order of rows. Sorting by first row hands the command an ascending selection, as a panel
        // would hold it.
        std::sort(blocks.begin(), blocks.end(), [](auto& x, auto& y)
                  { return x.nIndexBegin < y.nIndexBegin; });
        // The parent row is row 0, so it needs no lookup by name.
        const int32_t focused = std::string(c.focused) == ".." ? 0 : listed.Row(c.focused);
        const PanelCommandResult result =
            RunDeleteCommand(Context(listed, blocks, focused), c.focusedOnly);
        if (!c.question)
        {
            // Where only the parent row would be affected, the command ends before the question,
            // and no job may exist either.
            EXPECT_TRUE(m_script.messages.empty());
            EXPECT_EQ(result.jobId, PanelCommandResult::kNoJob);
            continue;
        }
        ASSERT_EQ(m_script.messages.size(), 1u);
        EXPECT_EQ(WideToUtf8(m_script.messages[0]), c.question);
        // Deletion happens in the job, so the disk can be checked only once the job has finished.
        ASSERT_TRUE(Finish(result));
        EXPECT_TRUE(result.clearSelection);
        for (const std::string& name : c.gone)
            EXPECT_FALSE(m_tree.Exists("p/" + name)) << name;
    }
    // Everything not chosen is still there.
    EXPECT_TRUE(m_tree.Exists("p/c.txt"));
    EXPECT_TRUE(m_tree.Exists("p/d.txt"));

    // No: nothing goes.
    listed.Relist();
    m_script.messageAnswer = IDNO;
    const PanelCommandResult no =
        RunDeleteCommand(Context(listed, listed.Blocks({"c.txt"}), listed.Row("c.txt")), false);
    EXPECT_EQ(no.jobId, PanelCommandResult::kNoJob);
    EXPECT_TRUE(m_tree.Exists("p/c.txt"));
}

// Pins down that a block's end row is excluded: {3, 5} deletes rows 3 and 4 and leaves row 5.
TEST_F(Commands, ABlockDeletesExactlyItsRows)
{
    ScopedSeams seams(m_script.Seams());
    ListedFolder listed(m_tree.Path("p"));
    // The names are saved before the delete, so the check afterwards does not depend on what the
    // model holds by then. Row 0 is the parent and is skipped, which puts row n at names[n - 1].
    std::vector<std::string> names;
    for (uint32_t row = 1; row < listed.model.GetItemCount(); ++row)
        names.push_back(WideToUtf8(listed.model.GetItemName(listed.model.GetItemIndex(row))));
    const PanelCommandResult result = RunDeleteCommand(Context(listed, {{3, 5}}, 3), false);
    ASSERT_TRUE(Finish(result));
    for (uint32_t row = 1; row <= names.size(); ++row)
        EXPECT_EQ(m_tree.Exists("p/" + names[row - 1]), row != 3 && row != 4) << names[row - 1];
}

TEST_F(Commands, AFolderWithContentMakesNoTheDefaultAnswer)
{
    ScopedSeams seams(m_script.Seams());
    m_tree.Folder("p/empty");
    ListedFolder listed(m_tree.Path("p"));
    // With No as the answer nothing is deleted, so one listing serves all the cases.
    m_script.messageAnswer = IDNO;
    const struct
    {
        std::vector<std::string> selected;
        // A single folder with content is enough, even among plain files; an empty folder does not
        // count.
        bool noByDefault;
    } cases[] = {
        {{"a.txt"}, false},
        {{"empty"}, false},
        {{"sub"}, true},
        {{"a.txt", "b.txt", "sub"}, true},
        {{"empty", "a.txt"}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.selected.front() + " and " + std::to_string(c.selected.size() - 1) + " more");
        m_script.types.clear();
        SelectedBlocks blocks;
        for (const std::string& name : c.selected)
        {
            const SelectedBlocks one = listed.Blocks({name});
            blocks.insert(blocks.end(), one.begin(), one.end());
        }
        std::sort(blocks.begin(), blocks.end(),
                  [](auto& x, auto& y) { return x.nIndexBegin < y.nIndexBegin; });
        RunDeleteCommand(Context(listed, blocks, int32_t(blocks[0].nIndexBegin)), false);
        ASSERT_EQ(m_script.types.size(), 1u);
        // The mask picks the default-button bits out of the type, which also carries icon and
        // button flags. The second button is No in a Yes/No question.
        EXPECT_EQ((m_script.types[0] & MB_DEFMASK) == MB_DEFBUTTON2, c.noByDefault);
    }
    EXPECT_TRUE(m_tree.Exists("p/sub/in.txt"));
}

// Another program removes files while the question is open and the panel
// lists its folder anew: the command acts on the rows it asked about, found
// by what they held, never on the rows that slid into their places.
TEST_F(Commands, RowsListedAnewWhileAskedAreFoundAgain)
{
    ScopedSeams seams(m_script.Seams());
    ListedFolder listed(m_tree.Path("p"));
    // Goes up with each new listing. A command that sees another value after its question than
    // before it knows that its row numbers are out of date.
    uint64_t listings = 0;
    m_script.whileAsked = [&]
    {
        // With files in name order, taking away a.txt and b.txt moves the rest up by two, so e.txt
        // lands on the row c.txt had. Going by the old row numbers would delete e.txt, which is
        // why its survival is checked below.
        std::filesystem::remove(m_tree.Path("p/a.txt"));
        std::filesystem::remove(m_tree.Path("p/b.txt"));
        listed.Relist();
        ++listings;
    };
    PanelCommandContext context = Context(listed, listed.Blocks({"c.txt", "d.txt"}), 0);
    context.listings = [&] { return listings; };
    ASSERT_TRUE(Finish(RunDeleteCommand(context, false)));
    EXPECT_FALSE(m_tree.Exists("p/c.txt"));
    EXPECT_FALSE(m_tree.Exists("p/d.txt"));
    EXPECT_TRUE(m_tree.Exists("p/e.txt"));
    EXPECT_TRUE(m_tree.Exists("p/sub/in.txt"));

    // F6: the destination dialog open while the folder changes; one of the
    // chosen files is gone by then and goes nowhere.
    m_tree.File("p/a.txt", "a");
    m_tree.File("p/b.txt", "b");
    m_tree.File("p/c.txt", "c");
    listed.Relist();
    m_script.whileAsked = [&]
    {
        // Here b.txt moves up one row, and with c.txt gone and d.txt deleted earlier, e.txt takes
        // the row b.txt had. Old row numbers would move e.txt in place of b.txt.
        std::filesystem::remove(m_tree.Path("p/a.txt"));
        std::filesystem::remove(m_tree.Path("p/c.txt"));
        listed.Relist();
        ++listings;
    };
    m_script.destinations = {Utf8ToWide(m_tree.Path("other"))};
    context = Context(listed, listed.Blocks({"b.txt", "c.txt"}), 0);
    context.listings = [&] { return listings; };
    // The first flag chooses copy over move, the second the in-place form used with Shift. Neither
    // is set for F6.
    const PanelCommandResult moved = RunCopyMoveCommand(context, false, false);
    // Both folders are on one device, so the rename is done within the command and leaves nothing
    // for a job.
    EXPECT_EQ(moved.jobId, PanelCommandResult::kNoJob);
    EXPECT_TRUE(m_tree.Exists("other/b.txt"));
    EXPECT_FALSE(m_tree.Exists("other/e.txt"));
    EXPECT_TRUE(m_tree.Exists("p/e.txt"));
}

// A move whose renames fail for one item, with the folder listed anew while
// the failure is asked about: the items after it are still the chosen ones.
TEST_F(Commands, AFailedRenameAskedWhileTheFolderChanges)
{
    ScopedSeams seams(m_script.Seams());
    // The only answer is Ignore, which skips b.txt and lets the move go on to the items after it.
    ScriptedErrorPrompt prompt({IDIGNORE});
    ScopedErrorPrompt scope(&prompt);
    ListedFolder listed(m_tree.Path("p"));
    uint64_t listings = 0;
    m_script.destinations = {Utf8ToWide(m_tree.Path("other"))};
    PanelCommandContext context = Context(listed, listed.Blocks({"b.txt", "c.txt", "e.txt"}), 0);
    context.listings = [&] { return listings; };
    // Replaces the rename step and returns an error number. Only b.txt fails; the other names go
    // through the real rename.
    context.rename = [&](const WString& from, const WString& to)
    {
        if (ExtractFileName(from) != u"b.txt")
            return RenameNoReplace(from, to);
        // The folder changes before the failure is returned, so the rows are already out of date
        // when the error question appears. Without a.txt the rest move up one and d.txt takes the
        // row of c.txt, so a move by old row numbers would carry off d.txt.
        std::filesystem::remove(m_tree.Path("p/a.txt"));
        listed.Relist();
        ++listings;
        return EACCES;
    };
    const PanelCommandResult result = RunCopyMoveCommand(context, false, false);
    EXPECT_EQ(result.jobId, PanelCommandResult::kNoJob);
    EXPECT_TRUE(m_tree.Exists("p/b.txt"));
    EXPECT_TRUE(m_tree.Exists("other/c.txt"));
    EXPECT_TRUE(m_tree.Exists("other/e.txt"));
    EXPECT_TRUE(m_tree.Exists("p/d.txt"));
    EXPECT_FALSE(m_tree.Exists("other/d.txt"));
}

TEST_F(Commands, StreamQuestionNamesTheStream)
{
    ListedFolder listed(m_tree.Path("p"));
    const int32_t row = listed.Row("a.txt");
    // Marks the row in the model only; the file on disk stays an ordinary one. The wording thus
    // follows the attribute the listing holds.
    listed.model.SetItemAttributes(listed.model.GetItemIndex(uint32_t(row)),
                                   FILE_ATTRIBUTE_STREAM_ITEM);
    DeletePlan plan;
    // Planning only fills in the header and body. It is called directly, so no question opens and
    // nothing is deleted.
    ASSERT_TRUE(PlanDelete({{uint32_t(row), uint32_t(row) + 1}}, listed.model, plan));
    EXPECT_EQ(WideToUtf8(plan.header), "Delete Stream");
    EXPECT_EQ(WideToUtf8(plan.body), "Are you sure you want to permanently delete this stream?");
}

TEST_F(Commands, CopyDestinations)
{
    ScopedSeams seams(m_script.Seams());
    ListedFolder listed(m_tree.Path("p"));
    const int32_t a = listed.Row("a.txt");

    // F5 with an empty destination is refused.
    m_script.destinations = {u""};
    // Nothing is selected, so the command falls back on the focused row.
    PanelCommandResult result = RunCopyMoveCommand(Context(listed, {}, a), true, false);
    EXPECT_EQ(result.jobId, PanelCommandResult::kNoJob);
    ASSERT_EQ(m_script.messages.size(), 1u);
    EXPECT_EQ(WideToUtf8(m_script.messages[0]), "Cannot copy the folder  onto itself.");

    // No destination given (Cancel): nothing.
    m_script.messages.clear();
    // The queue was used up by the call before, so the destination question now returns false.
    // Cancelling is silent: neither a message nor a job.
    result = RunCopyMoveCommand(Context(listed, {}, a), true, false);
    EXPECT_EQ(result.jobId, PanelCommandResult::kNoJob);
    EXPECT_TRUE(m_script.messages.empty());

    // Shift+F5 with a bare name copies in place, as one file.
    m_script.destinations = {u"copy.txt"};
    // The selection holds b.txt but the focus is on a.txt. The in-place form takes the focused
    // row, and the copy's content, "a.txt", proves it.
    result = RunCopyMoveCommand(Context(listed, listed.Blocks({"b.txt"}), a), true, true);
    ASSERT_NE(result.jobId, PanelCommandResult::kNoJob);
    // Kind 1 marks a single file as the source, so the typed name is taken as the name of the copy
    // and not as a folder to put it in.
    EXPECT_EQ(m_jobs.StartInfo<CCopyInfo>(result.jobId)->m_nSourceKind, 1);
    ASSERT_TRUE(m_jobs.Wait(result.jobId));
    EXPECT_EQ(ReadAll(m_tree.Path("p/copy.txt")), "a.txt");

    EXPECT_TRUE(m_tree.Exists("p/a.txt"));

    // F5 to the other panel copies the selection.
    m_script.destinations = {Utf8ToWide(m_tree.Path("other"))};
    // Unlike the in-place form, this one uses the selection: c.txt and sub are copied although
    // a.txt has the focus.
    result = RunCopyMoveCommand(Context(listed, listed.Blocks({"c.txt", "sub"}), a), true, false);
    ASSERT_TRUE(Finish(result));
    EXPECT_EQ(ReadAll(m_tree.Path("other/c.txt")), "c.txt");
    EXPECT_EQ(ReadAll(m_tree.Path("other/sub/in.txt")), "in");
    EXPECT_TRUE(m_tree.Exists("p/c.txt"));
}

TEST_F(Commands, MoveInPlaceRenames)
{
    ScopedSeams seams(m_script.Seams());
    // A typed name is resolved against the shown folder, so "../up.txt" leaves p and ends up
    // beside it. A name that differs only in case, C.txt for c.txt, counts as a new name.
    const struct
    {
        const char16_t* typed;
        const char* from;
        const char* to;
    } cases[] = {
        {u"renamed.txt", "p/a.txt", "p/renamed.txt"},
        {u"../up.txt", "p/b.txt", "up.txt"},
        {u"C.txt", "p/c.txt", "p/C.txt"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(WideToUtf8(c.typed));
        ListedFolder listed(m_tree.Path("p"));
        // Drops the leading "p/", two characters, to get the name as the listing shows it.
        const std::string name = std::string(c.from).substr(2);
        const int32_t row = listed.Row(name);
        // Taken before the move. The same inode under the new name shows a rename, since a copy
        // would have got a new one.
        const ino_t inode = InodeOf(m_tree.Path(c.from));
        m_script.destinations = {c.typed};
        // The watcher has to be stopped and started exactly once for each rename; a missing resume
        // would leave it suspended after the command.
        int suspended = 0, resumed = 0;
        PanelCommandContext context = Context(listed, {}, row);
        context.suspendWatcher = [&] { ++suspended; };
        context.resumeWatcher = [&] { ++resumed; };
        const PanelCommandResult result = RunCopyMoveCommand(context, false, true);
        EXPECT_EQ(result.jobId, PanelCommandResult::kNoJob);
        EXPECT_TRUE(result.renamedFocused);
        EXPECT_FALSE(m_tree.Exists(c.from));
        EXPECT_EQ(InodeOf(m_tree.Path(c.to)), inode);
        EXPECT_EQ(suspended, 1);
        EXPECT_EQ(resumed, 1);
        // The row is renamed in the model without a new listing, and it shows just the last part
        // of the path: "../up.txt" gives "up.txt".
        EXPECT_EQ(WideToUtf8(listed.model.GetItemName(listed.model.GetItemIndex(uint32_t(row)))),
                  std::string(c.to).substr(std::string(c.to).rfind('/') + 1));
    }
    // The old name itself is refused.
    ListedFolder listed(m_tree.Path("p"));
    m_script.messages.clear();
    m_script.destinations = {u"d.txt"};
    RunCopyMoveCommand(Context(listed, {}, listed.Row("d.txt")), false, true);
    ASSERT_EQ(m_script.messages.size(), 1u);
    EXPECT_EQ(WideToUtf8(m_script.messages[0]), "Cannot move the file d.txt onto itself.");
}

TEST_F(Commands, MoveRenamesOnOneDeviceAndCopiesAcross)
{
    ShmFolder shm;
    // On a single device every item could simply be renamed, and the copying half of the move
    // would not be exercised.
    if (shm.Root().empty() || DeviceOf(shm.Root()) == DeviceOf(m_tree.Root()))
        GTEST_SKIP() << "needs /dev/shm on a device of its own";
    ScopedSeams seams(m_script.Seams());
    std::filesystem::create_directories(shm.Path("s"));
    std::ofstream(shm.Path("s/x1.txt")) << "x1";
    std::ofstream(shm.Path("s/x2.txt")) << "x2";

    // A search over both devices lists rows of each.
    ThreadInfo search(1, threadSearcher, &m_jobs.windows);
    search.m_params.m_nDepth = 1;
    search.m_params.bUseEnum = true;
    search.m_params.m_vecPaths = {Utf8ToWide(m_tree.Path("p")), Utf8ToWide(shm.Path("s"))};
    // Called directly on this thread, so the result is complete when it returns.
    SearcherMain(&search);
    // The result now belongs to this pointer, while the model below gets only the raw address.
    // Being declared first, it is destroyed after the model.
    std::unique_ptr<ResultStructure> found(search.ReleaseJobResult());
    ASSERT_NE(found, nullptr);
    CDataDisplay4Shell model{{}, {}};
    // One head row is reserved as row 0, so the selection and the loop below both start at 1.
    model.m_nHeadRows = 1;
    model.SetResultStructure(found.get());
    SelectedBlocks all = {{1, model.GetItemCount()}};
    std::map<std::string, ino_t> diskInodes;
    for (uint32_t row = 1; row < model.GetItemCount(); ++row)
    {
        const std::string path = WideToUtf8(model.GetItemPath(model.GetItemIndex(row)));
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the path begins with the tree's root. Rows from the other device are left out, as their
        // inodes will not survive the move.
        if (path.rfind(m_tree.Root(), 0) == 0)
            diskInodes[path.substr(path.rfind('/') + 1)] = InodeOf(path);
    }
    // Guards against an empty or nearly empty map, with which the inode loop below would pass
    // while checking next to nothing.
    ASSERT_GE(diskInodes.size(), 2u);

    m_script.destinations = {Utf8ToWide(m_tree.Path("other"))};
    PanelCommandContext context;
    context.model = &model;
    context.selected = all;
    context.focused = 1;
    context.jobs = &m_jobs.jobs;
    const PanelCommandResult result = RunCopyMoveCommand(context, false, false);
    // A job is expected because the rows on the other device cannot be renamed across.
    ASSERT_TRUE(Finish(result));
    // Kept inodes show that the rows on the destination's device were renamed even though the same
    // selection also needed a job.
    for (const auto& [name, inode] : diskInodes)
        EXPECT_EQ(InodeOf(m_tree.Path("other/" + name)), inode) << name;
    EXPECT_EQ(ReadAll(m_tree.Path("other/x1.txt")), "x1");
    EXPECT_EQ(ReadAll(m_tree.Path("other/x2.txt")), "x2");
    // The sources must be gone too, or the move across devices would have been a mere copy.
    EXPECT_FALSE(std::filesystem::exists(shm.Path("s/x1.txt")));
    EXPECT_FALSE(std::filesystem::exists(shm.Path("s/x2.txt")));

    // All rows on the destination's device: renames only, no job.
    ListedFolder listed(m_tree.Path("other"));
    m_tree.Folder("third");
    m_script.destinations = {Utf8ToWide(m_tree.Path("third"))};
    // Relies on the move above having brought a.txt and sub into other.
    PanelCommandContext again = Context(listed, listed.Blocks({"a.txt", "sub"}), 1);
    const PanelCommandResult none = RunCopyMoveCommand(again, false, false);
    EXPECT_EQ(none.jobId, PanelCommandResult::kNoJob);
    // The selection is cleared even though no job was started, because the chosen rows have left
    // the folder.
    EXPECT_TRUE(none.clearSelection);
    EXPECT_TRUE(m_tree.Exists("third/a.txt"));
    EXPECT_TRUE(m_tree.Exists("third/sub/in.txt"));
}
} // namespace

namespace
{
TEST_F(Commands, MaskOrSeveralRowsChangeWhatIsDoneAtOnce)
{
    ListedFolder listed(m_tree.Path("p"));
    const SelectedBlocks rows = listed.Blocks({"a.txt", "b.txt"});
    // With a file mask nothing is renamed at once: the job applies the mask.
    const ino_t inode = InodeOf(m_tree.Path("p/a.txt"));
    // The split renames what it can at once, counts those items and returns the remaining rows as
    // blocks for a job. The two calls that must rename nothing come first, since the plain call
    // takes the files away.
    const MoveSplit masked =
        SplitMoveRows(rows, listed.model, Utf8ToWide(m_tree.Path("other")), true, nullptr);
    EXPECT_EQ(masked.renamed, 0u);
    // The rows come back as the same blocks, so the job gets the whole selection.
    EXPECT_EQ(masked.jobBlocks, rows);
    EXPECT_TRUE(m_tree.Exists("p/a.txt"));
    // A share is another file system: nothing is renamed at once.
    const MoveSplit toShare =
        SplitMoveRows(rows, listed.model, u"smb://127.0.0.1:1/share/in", false, nullptr);
    EXPECT_EQ(toShare.renamed, 0u);
    EXPECT_EQ(toShare.jobBlocks, rows);
    EXPECT_TRUE(m_tree.Exists("p/a.txt"));
    // Without one, both go at once.
    const MoveSplit plain =
        SplitMoveRows(rows, listed.model, Utf8ToWide(m_tree.Path("other")), false, nullptr);
    EXPECT_EQ(plain.renamed, 2u);
    EXPECT_TRUE(plain.jobBlocks.empty());
    EXPECT_EQ(InodeOf(m_tree.Path("other/a.txt")), inode);

    // A relative destination names one item only when one row is chosen.
    listed.Relist();
    // Looked up after the new listing, because a.txt and b.txt have left the folder and the rows
    // below them have moved up.
    const int32_t c = listed.Row("c.txt");
    const int32_t sub = listed.Row("sub");
    // A lone row gives 1 for a file and 2 for a folder. Without the in-place flag, or with two
    // rows as in {1, 3}, the answer is 0.
    EXPECT_EQ(GetSourceKind(true, {{uint32_t(c), uint32_t(c) + 1}}, listed.model), 1);
    EXPECT_EQ(GetSourceKind(true, {{uint32_t(sub), uint32_t(sub) + 1}}, listed.model), 2);
    EXPECT_EQ(GetSourceKind(false, {{uint32_t(c), uint32_t(c) + 1}}, listed.model), 0);
    EXPECT_EQ(GetSourceKind(true, {{1, 3}}, listed.model), 0);
    const struct
    {
        int32_t kind;
        // Kinds 0 to 2 map to themselves, while kind 3 shares layout 1 with the single file.
        int32_t layout;
    } layouts[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}};
    for (const auto& l : layouts)
        EXPECT_EQ(LayoutOfSourceKind(l.kind), l.layout) << l.kind;
}
} // namespace
