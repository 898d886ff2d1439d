/*
 * Runs the attribute code against real files in a temporary tree. A listed folder supplies rows,
 * the rows are combined into box states, and a change built from those states is applied to the
 * same rows. Results are mostly read back from disk, so they show what was written and not just
 * what the model holds. The tests cover mixed selections, times, the parent row, whole subtrees
 * and a write that fails part way. Steps that make a folder read-only give its write bit back
 * before going on.
 */
#include "filemanager/operations/ChangeAttributes.h"

#include "base/ErrorPrompt.h"
#include "platform/FileFaults.h"
#include "tests/filemanager/operations/OperationsFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
class ChangeAttributes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDiskEngine();
        m_tree.Folder("p");
        // The two files start out different, 0444 against 0644, so selecting both gives a
        // read-only state that is neither set nor clear.
        m_tree.File("p/a", "a", 0444);
        m_tree.File("p/b", "b", 0644);
        m_tree.Folder("p/sub");
        m_tree.File("p/sub/inner", "i", 0644);
        m_tree.Folder("outside");
        m_tree.File("outside/target", "t", 0644);
        // The link sits inside p/sub but leads to a folder beside p. A tree walk that followed it
        // would change outside and its target.
        m_tree.Link("p/sub/link", m_tree.Path("outside"));
    }

    bool Writable(const std::string& rel) const
    {
        // The mode bit is read instead of asking access(), which grants root writing to a
        // read-only file. lstat describes a link itself, not its target. A path that can't be read
        // also gives false.
        struct stat st{};
        return ::lstat(m_tree.Path(rel).c_str(), &st) == 0 && (st.st_mode & S_IWUSR);
    }
    time_t Modified(const std::string& rel) const
    {
        // Zeroed first, so a failing lstat yields time 0, which cannot match the expected
        // 1500000000.
        struct stat st{};
        ::lstat(m_tree.Path(rel).c_str(), &st);
        return st.st_mtime;
    }

    TempTree m_tree;
};

TEST_F(ChangeAttributes, BoxesCombineAndOkWritesOnlyWhatWasDecided)
{
    struct Case
    {
        const char* what;
        DWORD ticked;
        // True hands the mixed bit back as still undecided; false means the user settled the box
        // one way or the other.
        bool leaveMixed;
        bool aWritable;
        bool bWritable;
    };
    const Case cases[] = {
        {"a mixed box left alone keeps each item's own bit", 0, true, false, true},
        {"ticked makes both read-only", FILE_ATTRIBUTE_READONLY, false, false, false},
        {"cleared makes both writable", 0, false, true, true},
    };
    for (const Case& c : cases)
    {
        // The modes are set again for each case because the one before may have left both files
        // alike, and then nothing would be mixed. The folder is listed after that, so the rows
        // carry the fresh bits.
        SCOPED_TRACE(c.what);
        ::chmod(m_tree.Path("p/a").c_str(), 0444);
        ::chmod(m_tree.Path("p/b").c_str(), 0644);
        ListedFolder listed(m_tree.Path("p"));
        const std::vector<AttributeRow> rows =
            CollectAttributeRows(listed.Blocks({"a", "b"}), listed.model);
        ASSERT_EQ(rows.size(), 2u);
        const AttributeBoxes boxes = CombineAttributeRows(rows);
        EXPECT_EQ(boxes.mixed & FILE_ATTRIBUTE_READONLY, DWORD(FILE_ATTRIBUTE_READONLY));
        // Both rows are files, so there is no subtree to offer.
        EXPECT_FALSE(CanIncludeSubfolders(rows));
        AttributeChange change;
        change.ticked = c.ticked;
        // A bit left in mixed is not written, whatever ticked says. With ticked 0, the first case
        // passes the read-only bit here and the files stay 0444 and 0644; the last case passes 0,
        // so the bit is cleared and both become writable.
        change.mixed = c.leaveMixed ? boxes.mixed : 0;
        EXPECT_TRUE(ApplyAttributeChange(rows, change, listed.model, nullptr));
        EXPECT_EQ(Writable("p/a"), c.aWritable);
        EXPECT_EQ(Writable("p/b"), c.bWritable);
        // The rows show what the disk now says.
        const uint32_t a = listed.model.GetItemIndex(uint32_t(listed.Row("a")));
        // The folder is not listed again between the write and this check, so applying the change
        // has to update the model's row itself.
        EXPECT_EQ((listed.model.GetItemAttributes(a) & FILE_ATTRIBUTE_READONLY) == 0, c.aWritable);
    }
}

TEST_F(ChangeAttributes, TimesParentRowSubfoldersAndStreams)
{
    // Modified shown and written back unchanged keeps the time to the second.
    struct timespec times[2] = {{1000000000, 0}, {1500000000, 0}};
    ::utimensat(AT_FDCWD, m_tree.Path("p/b").c_str(), times, 0);
    // Listed only after the times were set, so the row holds the modification time 1500000000, the
    // second entry of the pair; the first is the access time.
    ListedFolder listed(m_tree.Path("p"));
    std::vector<AttributeRow> rows = CollectAttributeRows(listed.Blocks({"b"}), listed.model);
    ASSERT_EQ(rows.size(), 1u);
    const AttributeBoxes boxes = CombineAttributeRows(rows);
    AttributeChange change;
    // Taking over the set bits as shown makes this a change that alters nothing, so a different
    // time afterwards could only come from converting it to the listing's form and back.
    change.ticked = boxes.set;
    change.lastWrite = boxes.lastWrite;
    ApplyAttributeChange(rows, change, listed.model, nullptr);
    EXPECT_EQ(Modified("p/b"), 1500000000);

    // The parent row stands for the shown folder itself.
    rows = CollectAttributeRows(listed.Blocks({".."}), listed.model);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(WideToUtf8(rows[0].path), m_tree.Path("p"));
    // Starting from an empty change drops the time taken from b, which would otherwise be written
    // to the folder as well.
    change = AttributeChange{};
    change.ticked = FILE_ATTRIBUTE_READONLY;
    ApplyAttributeChange(rows, change, listed.model, nullptr);
    // The write bit is restored right after this check, since entries cannot be created or removed
    // in a folder without it unless the caller is root.
    EXPECT_FALSE(Writable("p"));
    ::chmod(m_tree.Path("p").c_str(), 0755);

    // One folder row: the whole tree, never through a link out of it.
    rows = CollectAttributeRows(listed.Blocks({"sub"}), listed.model);
    ASSERT_TRUE(CanIncludeSubfolders(rows));
    // The change still carries the read-only tick from the parent row step, so the subtree is made
    // read-only too.
    change.includeSubfolders = true;
    ApplyAttributeChange(rows, change, listed.model, nullptr);
    EXPECT_FALSE(Writable("p/sub"));
    EXPECT_FALSE(Writable("p/sub/inner"));
    // Reachable from p/sub only through the link, so a cleared write bit here would mean the walk
    // had left the chosen tree.
    EXPECT_TRUE(Writable("outside/target"));
    EXPECT_TRUE(Writable("outside"));
    ::chmod(m_tree.Path("p/sub").c_str(), 0755);

    // Stream rows are neither read nor written.
    const uint32_t b = listed.model.GetItemIndex(uint32_t(listed.Row("b")));
    // Only the model is marked; p/b on disk remains an ordinary file. The row is therefore left
    // out because of the attribute its listing holds.
    listed.model.SetItemAttributes(b, FILE_ATTRIBUTE_STREAM_ITEM);
    EXPECT_TRUE(CollectAttributeRows(listed.Blocks({"b"}), listed.model).empty());
}

TEST_F(ChangeAttributes, AbortLeavesTheRestUntouched)
{
    ListedFolder listed(m_tree.Path("p"));
    const std::vector<AttributeRow> rows =
        CollectAttributeRows(listed.Blocks({"a", "b"}), listed.model);
    // A nonzero return is the error the operation fails with, and 0 lets it go ahead. Only setting
    // attributes on p/a fails, so b would be written normally if it were reached.
    ScopedFileFault fault([](FileOp op, std::string_view name)
                          { return op == FileOp::SetAttributes && name.ends_with("/a") ? EPERM : 0; });
    // One scripted answer is enough, because the abort must end the run before a second question.
    ScriptedErrorPrompt prompt({IDABORT});
    ScopedErrorPrompt scoped(&prompt);
    AttributeChange change;
    change.ticked = FILE_ATTRIBUTE_READONLY;
    // False tells the caller that the run was cut short. The file b starts as 0644, so its write
    // bit below would be gone had the loop carried on to it.
    EXPECT_FALSE(ApplyAttributeChange(rows, change, listed.model, nullptr));
    EXPECT_EQ(prompt.GetRequestCount(), 1u);
    EXPECT_TRUE(Writable("p/b")) << "the row after the abort is left alone";
}
} // namespace
