// The tree's nodes: the top level, merging listings, the chain to a path,
// the collapse-all walk and the files switch; then listings on workers.
#include "filemanager/tree/FolderTree.h"
#include "filemanager/tree/FolderTreeListings.h"
#include "tests/filemanager/tree/BlockingLister.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace
{
// Names come back in child order, so comparing the result with a vector checks the sorting as well
// as the content.
std::vector<std::string> Names(const TreeNode& node)
{
    std::vector<std::string> names;
    for (const auto& child : node.children)
        names.push_back(child->name);
    return names;
}

// Builds a successful listing by hand, so a test needs no real folder. Since opened is true, an
// empty list means a folder that was read and held nothing, not one that failed to open.
TreeFillResult Listing(std::vector<std::pair<std::string, bool>> entries)
{
    TreeFillResult r;
    r.opened = true;
    for (auto& [name, folder] : entries)
    {
        TreeEntry e;
        e.name = name;
        e.folder = folder;
        r.entries.push_back(e);
    }
    return r;
}

MountEntry Mount(const std::string& point, const std::string& type)
{
    MountEntry m;
    m.mountPoint = point;
    m.fsType = type;
    m.source = "/dev/sda1";
    return m;
}

// Checks that every announced change keeps the rows the sink was told.
struct CountingSink : ITreeChangeSink
{
    // Runs before the children change, so it can note the old count. With 2 children, an insert of
    // rows 2 to 3 sets pending to 2, and EndInsert then expects 4 children under the same parent.
    void BeginInsert(TreeNode& parent, int first, int last) override
    {
        // first may equal the child count, which is an append; a larger value would leave a gap in
        // the rows.
        EXPECT_LE(first, int(parent.children.size()));
        pending = last - first + 1;
        before = parent.children.size();
        at = &parent;
    }
    void EndInsert() override
    {
        EXPECT_EQ(at->children.size(), before + size_t(pending));
        ++inserts;
    }
    void BeginRemove(TreeNode& parent, int first, int last) override
    {
        // Unlike an insert, a removal must name rows that exist, so last has to be strictly below
        // the count.
        EXPECT_LT(last, int(parent.children.size()));
        pending = last - first + 1;
        before = parent.children.size();
        at = &parent;
    }
    void EndRemove() override
    {
        EXPECT_EQ(at->children.size() + size_t(pending), before);
        ++removes;
    }
    void Changed(TreeNode&) override { ++changes; }
    TreeNode* at = nullptr;
    int pending = 0;
    size_t before = 0;
    int inserts = 0, removes = 0, changes = 0;
};
} // namespace

TEST(FolderTreeTest, TopLevelIsHomeRootDrivesAndNetwork)
{
    // The list is unsorted and holds entries that must not add a row: "/" and the home folder are
    // top-level rows already, "/proc" is no drive, and "/mnt/a" comes twice. Two drives remain,
    // shown sorted although "/mnt/b" was given first.
    const std::vector<MountEntry> mounts = {Mount("/", "ext4"), Mount("/mnt/b", "ext4"),
                                            Mount("/proc", "proc"), Mount("/mnt/a", "xfs"),
                                            Mount("/home/u", "ext4"), Mount("/mnt/a", "xfs")};
    FolderTree tree("/home/u", mounts);
    EXPECT_EQ(Names(tree.Top()),
              (std::vector<std::string>{"/home/u", "/", "/mnt/a", "/mnt/b", "Network"}));
    for (const auto& root : tree.Top().children)
    {
        // A root has its expander before anything was read: hasChildren is a guess until a listing
        // confirms or clears it.
        EXPECT_TRUE(root->hasChildren) << root->name;
        EXPECT_EQ(root->fill, TreeFillState::NotListed);
    }
    EXPECT_EQ(FolderTree::SelectionPath(*tree.Top().children.back()), "")
        << "\"Network\" itself reports nothing";
    EXPECT_EQ(FolderTree::LevelOf(*tree.Top().children.back()).kind, TreeLevel::Kind::Network);
}

TEST(FolderTreeTest, ListingsMergeSortedAndKeepSubtrees)
{
    FolderTree tree("/h", {});
    CountingSink sink;
    tree.SetSink(&sink);
    // With no mounts the top level is home, "/", "Network", so index 1 is "/". The path check
    // below stops the test if that order changes.
    TreeNode& root = *tree.Top().children[1];
    ASSERT_EQ(root.path, "/");
    // The order given differs from the order expected. "A" and "a" are equal without case, so the
    // exact comparison puts the capital first; the file "f" is left out because the last argument
    // is false.
    tree.ApplyListing(root, Listing({{"b", true}, {"A", true}, {".dot", true}, {"f", false}, {"a", true}}),
                      false);
    EXPECT_EQ(Names(root), (std::vector<std::string>{".dot", "A", "a", "b"}))
        << "files hidden; names without case, then exactly; dot names listed";
    // The child of "/" joins its name without a second slash.
    EXPECT_EQ(root.children[2]->path, "/a");

    // A grandchild listed under "b" survives a new listing of "/".
    TreeNode& b = *root.children[3];
    tree.ApplyListing(b, Listing({{"inner", true}}), false);
    // "b" is in the old and the new listing, so its node must be kept, while ".dot", "A" and "a"
    // go and "0" and "c" come in around it.
    tree.ApplyListing(root, Listing({{"c", true}, {"b", true}, {"0", true}}), false);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"0", "b", "c"}));
    // Compares addresses, not names: a node made anew under the same name would have lost "inner",
    // and the reference b would dangle.
    EXPECT_EQ(root.children[1].get(), &b);
    EXPECT_EQ(Names(b), (std::vector<std::string>{"inner"}));

    // An empty listing takes the expander away; files shown come after folders.
    TreeNode& c = *root.children[2];
    tree.ApplyListing(c, Listing({}), false);
    EXPECT_FALSE(c.hasChildren);
    // "afile" sorts before "z" by name, so finding it last shows that folders are put ahead of
    // files. "inner" is not in this listing and goes.
    tree.ApplyListing(b, Listing({{"z", true}, {"afile", false}}), true);
    EXPECT_EQ(Names(b), (std::vector<std::string>{"z", "afile"}));
    EXPECT_FALSE(b.children[1]->hasChildren);
    // The sink's checks run inside its callbacks; without these counts the test would also pass if
    // the tree announced nothing.
    EXPECT_GT(sink.inserts, 0);
    EXPECT_GT(sink.removes, 0);
}

TEST(FolderTreeTest, ChainToAPathIsMadeFromItsComponents)
{
    FolderTree tree("/home/u", {Mount("/mnt/d", "ext4")});
    CountingSink sink;
    tree.SetSink(&sink);
    struct Case
    {
        std::string path;
        const char* root; // null: refused
        size_t depth;
    };
    // The root chosen is the deepest top-level folder that contains the path by whole components.
    // "/home/user2" starts with the text "/home/u" but is not inside it, so it hangs two levels
    // below "/". Repeated and trailing slashes add no level, "." and ".." are refused, and odd
    // bytes are ordinary name characters.
    const Case cases[] = {
        {"/t/b", "/", 2},
        {"/t/b/", "/", 2},
        {"//t//b", "/", 2},
        {"/home/u/docs", "/home/u", 1},
        {"/home/user2", "/", 2},
        {"/mnt/d", "/mnt/d", 0},
        {"/", "/", 0},
        {"relative/path", nullptr, 0},
        {"/t/../b", nullptr, 0},
        {"/t/./b", nullptr, 0},
        {"", nullptr, 0},
        {"/we\nird/\t\\:/\xff", "/", 3},
    };
    for (const Case& c : cases)
    {
        TreeNode* node = tree.MakeChain(c.path, true);
        if (!c.root)
        {
            EXPECT_EQ(node, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(node, nullptr) << c.path;
        size_t depth = 0;
        const TreeNode* top = node;
        // Climbs to the top-level node, whose parent is the Top node, counting the steps. "/mnt/d"
        // is such a node itself, so its depth is 0.
        while (top->parent && top->parent->kind != TreeNodeKind::Top)
        {
            top = top->parent;
            ++depth;
        }
        EXPECT_EQ(top->path, c.root) << c.path;
        EXPECT_EQ(depth, c.depth) << c.path;
        // Looks up the path the node carries, not the text passed in, which may have extra
        // slashes.
        EXPECT_EQ(tree.Find(node->path), node) << c.path;
    }
    // The same path again makes nothing new; a 4,000-character path works.
    TreeNode* tb = tree.MakeChain("/t/b", true);
    EXPECT_EQ(tree.MakeChain("/t/b", true), tb);
    EXPECT_EQ(tb->path, "/t/b");
    std::string deep;
    // "/component" is 10 characters, so 400 of them make the 4,000.
    for (int i = 0; i < 400; ++i)
        deep += "/component";
    TreeNode* d = tree.MakeChain(deep, true);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->path, deep);

    // A pinned chain node stays when its parent's listing does not show it
    // (yet), and is unpinned once a listing does.
    TreeNode* t = tb->parent;
    tree.ApplyListing(*t, Listing({{"a", true}}), false);
    EXPECT_EQ(Names(*t), (std::vector<std::string>{"a", "b"}));
    tree.ApplyListing(*t, Listing({{"a", true}, {"b", true}}), false);
    EXPECT_FALSE(tb->pinned);
    // The same listing as the first one now removes "b", because the listing in between unpinned
    // it. tb must not be used after this line.
    tree.ApplyListing(*t, Listing({{"a", true}}), false);
    EXPECT_EQ(Names(*t), (std::vector<std::string>{"a"})) << "a folder deleted since goes";
}

TEST(FolderTreeTest, NetworkAddressesAndSelectionRecords)
{
    FolderTree tree("/h", {});
    TreeNode* share = tree.MakeChain("smb://127.0.0.1:4455/pub/", true);
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->kind, TreeNodeKind::NetShare);
    // A share's address ends in a slash, while those of the server above it and the folder below
    // it do not.
    EXPECT_EQ(FolderTree::SelectionPath(*share), "smb://127.0.0.1:4455/pub/");
    EXPECT_EQ(FolderTree::LevelOf(*share).kind, TreeLevel::Kind::ShareFolder);
    TreeNode* server = share->parent;
    EXPECT_EQ(FolderTree::SelectionPath(*server), "smb://127.0.0.1:4455");
    EXPECT_EQ(FolderTree::LevelOf(*server).kind, TreeLevel::Kind::NetLevel);
    EXPECT_EQ(server->parent->kind, TreeNodeKind::Network);
    TreeNode* dir = tree.MakeChain("smb://127.0.0.1:4455/pub/dir", true);
    ASSERT_NE(dir, nullptr);
    // The second chain goes through the share node already there instead of making another beside
    // it.
    EXPECT_EQ(dir->parent, share);
    EXPECT_EQ(FolderTree::SelectionPath(*dir), "smb://127.0.0.1:4455/pub/dir");
    EXPECT_EQ(tree.Find("smb://127.0.0.1:4455/pub/"), share);
}

TEST(FolderTreeTest, CollapseAllFoldsEveryLevelBelowDeepestFirst)
{
    FolderTree tree("/h", {});
    TreeNode* deep = tree.MakeChain("/a/b/c", true);
    TreeNode* other = tree.MakeChain("/x", true);
    // Marks "/a/b/c" and its ancestors up to and including "/", stopping before the Top node,
    // which is no row of its own.
    for (TreeNode* n = deep; n->kind != TreeNodeKind::Top; n = n->parent)
        n->expanded = true;
    other->expanded = true;
    std::vector<std::string> order;
    // The callback sees children before their parent, and siblings in order: all of "/a" is folded
    // before "/x", and "/" comes last. Home and "Network" were not expanded and are not reported.
    FolderTree::CollapseAll(tree.Top(), [&](TreeNode& n) { order.push_back(n.path); });
    EXPECT_EQ(order, (std::vector<std::string>{"/a/b/c", "/a/b", "/a", "/x", "/"}));
    // A std::function, because the lambda has to call itself by name.
    std::function<void(TreeNode&)> none = [&](TreeNode& n)
    {
        for (auto& child : n.children)
        {
            EXPECT_FALSE(child->expanded) << child->path;
            none(*child);
        }
    };
    none(tree.Top());
}

TEST(FolderTreeTest, FilesSwitchDropsFilesOrAsksForListingsAgain)
{
    FolderTree tree("/h", {});
    TreeNode& root = *tree.Top().children[1];
    tree.ApplyListing(root, Listing({{"d", true}, {"f", false}}), true);
    root.expanded = true;
    TreeNode& d = *root.children[0];
    tree.ApplyListing(d, Listing({{"only-file", false}}), true);
    // Hiding files needs no new listing: they are dropped from the nodes in place, so nothing is
    // returned to list again. "d" held just a file and loses its expander.
    EXPECT_EQ(tree.SetShowFiles(false).size(), 0u);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"d"}));
    EXPECT_FALSE(d.hasChildren);
    const std::vector<TreeNode*> relist = tree.SetShowFiles(true);
    // Only the expanded "/" has to be listed at once. The collapsed "d" is set back to NotListed
    // instead, to be read when it is next opened.
    EXPECT_EQ(relist, (std::vector<TreeNode*>{&root}));
    EXPECT_TRUE(d.hasChildren) << "a collapsed folder may hold files now shown";
    EXPECT_EQ(d.fill, TreeFillState::NotListed);
}


TEST(FolderTreeListingsTest, ResultsArriveOnWorkersAndCancelledOnesNever)
{
    auto system = MakeSystemTreeLister();
    FolderTreeListings listings(system, SteadyTreeClock());
    std::promise<TreeFillResult> done;
    TreeLevel level;
    level.path = "/";
    listings.Start(level, false, [&](uint64_t, TreeFillResult r) { done.set_value(std::move(r)); });
    // Taking the future after Start is fine: a result set earlier stays in the promise's shared
    // state.
    auto future = done.get_future();
    // The limit turns a result that does not arrive into a failed test instead of a hang.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_GT(future.get().entries.size(), 0u);

    auto blocking = std::make_shared<BlockingLister>();
    std::atomic<int> delivered{0};
    {
        // The inner scope ends the listings object while its workers are still stalled. Releasing
        // them before that could let the second listing deliver its result.
        FolderTreeListings stalled(blocking, SteadyTreeClock());
        const uint64_t a = stalled.Start(level, false, [&](uint64_t, TreeFillResult) { ++delivered; });
        stalled.Start(level, false, [&](uint64_t, TreeFillResult) { ++delivered; });
        stalled.Cancel(a);
        // The destructor cancels the other without waiting for the stall.
    }
    blocking->Release();
    // The workers end by themselves; give them the moment they need.
    for (int i = 0; i < 100 && blocking.use_count() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(delivered.load(), 0);
}
