/*
 * Keeps a tree of folders whose top level is fixed at construction and whose lower levels come
 * from two sources: listings merged by ApplyListing and chains made by MakeChain for a path that
 * has to be shown. Both work on the same child vectors, so both keep them in the order of
 * KeyedLess; AddChild's binary search depends on that. The pinned flag links the two: MakeChain
 * sets it on what it makes, and the next listing of the parent that holds the name clears it. Row
 * changes go to m_sink in Begin/End pairs around the change to the vector, with row numbers that
 * are valid at that moment.
 */
#include "filemanager/tree/FolderTree.h"

#include "base/Strings.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <unordered_map>

namespace
{
constexpr const char kNetworkName[] = "Network";

// The network kinds are named one by one, and IsLocal() is the negation of this test. A new
// network kind has to be added here, or its nodes would be treated as local paths.
bool IsNetworkKind(TreeNodeKind kind)
{
    return kind == TreeNodeKind::Network || kind == TreeNodeKind::NetLevel ||
           kind == TreeNodeKind::NetShare || kind == TreeNodeKind::ShareItem;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The components of the path after `skip` bytes; false when one is "." or
// "..", which a tunnel never resolves.
bool SplitComponents(const std::string& path, size_t skip, std::vector<std::string>& parts)
{
    // Empty components are dropped, so doubled and trailing slashes do no harm: "/home/u//docs/"
    // with skip 7 gives just "docs". On a false return `parts` may already hold the components
    // before the refused one.
    size_t pos = skip;
    while (pos < path.size())
    {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        if (end > pos)
        {
            std::string part = path.substr(pos, end - pos);
            if (part == "." || part == "..")
                return false;
            parts.push_back(std::move(part));
        }
        pos = end + 1;
    }
    return true;
}

// Whether `prefix` is `path` or a folder above it, component-wise.
bool IsPathPrefix(const std::string& prefix, const std::string& path)
{
    // "/" ends in the separator itself, so the boundary test below would look at the wrong
    // character and refuse "/etc".
    if (prefix == "/")
        return !path.empty() && path[0] == '/';
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    // The next character must be a slash, or "/home/u" would count as a folder above "/home/user".
    // The index is in range: the compare succeeded and the sizes differ.
    return path.size() == prefix.size() || path[prefix.size()] == '/';
}

// Sort keys made once per listing: the wide names for the case-blind compare.
struct Keyed
{
    WString key;
    TreeNode* node;
};

// A server or share named by an address tunnelled to, before any listing
// has shown it.
std::unique_ptr<TreeNode> MakeNetNode(TreeNodeKind kind, const std::string& name,
                                      const std::string& path, DWORD displayType, DWORD usage,
                                      const std::string& remote)
{
    auto made = std::make_unique<TreeNode>();
    made->kind = kind;
    made->name = name;
    made->path = path;
    made->net.dwScope = RESOURCE_GLOBALNET;
    made->net.dwType = RESOURCETYPE_DISK;
    made->net.dwDisplayType = displayType;
    made->net.dwUsage = usage;
    made->net.lpRemoteName = Utf8ToWide(remote);
    made->net.lpProvider = kWindowsNetworkProvider;
    // Pinned, so that a listing of the parent which doesn't bring this name leaves the node in
    // place.
    made->pinned = true;
    return made;
}

// Strict order for std::sort and lower_bound. Names that differ only in case are decided by their
// bytes, so two different names never tie and their order doesn't depend on the order of the
// listing.
bool KeyedLess(const Keyed& a, const Keyed& b)
{
    if (a.node->folder != b.node->folder)
        return a.node->folder;
    const int c = CompareNoCase(a.key, b.key);
    if (c != 0)
        return c < 0;
    return a.node->name < b.node->name;
}
} // namespace

int TreeNode::Row() const
{
    // The row is searched for among the siblings, so the cost grows with their number; callers
    // that walk many children keep their own index. The top node has no parent and answers 0.
    if (!parent)
        return 0;
    const auto& siblings = parent->children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return int(i);
    return 0;
}

bool TreeNode::IsLocal() const
{
    return !IsNetworkKind(kind) && kind != TreeNodeKind::Top;
}

bool TreeNodeLess(const TreeNode& a, const TreeNode& b)
{
    // The cast only fits Keyed's pointer type; KeyedLess reads the nodes and changes nothing. Both
    // names are converted on each call, which is why ApplyListing sorts with prepared keys
    // instead.
    return KeyedLess(Keyed{Utf8ToWide(a.name), const_cast<TreeNode*>(&a)},
                     Keyed{Utf8ToWide(b.name), const_cast<TreeNode*>(&b)});
}

// The top level counts as listed from the start, and its children are appended in a fixed order
// rather than sorted. They hold the address of m_top as their parent, so the tree object must stay
// where it was built.
FolderTree::FolderTree(const std::string& home, const std::vector<MountEntry>& mounts)
{
    m_top.kind = TreeNodeKind::Top;
    m_top.fill = TreeFillState::Listed;
    auto add = [this](TreeNodeKind kind, const std::string& name, const std::string& path)
    {
        auto node = std::make_unique<TreeNode>();
        node->kind = kind;
        node->name = name;
        node->path = path;
        node->parent = &m_top;
        // The raw pointer stays good after the move into the vector, even when the vector grows,
        // because the node itself lives on the heap.
        TreeNode* raw = node.get();
        m_top.children.push_back(std::move(node));
        return raw;
    };
    // "/" counts as seen from the start, so a mount at "/" doesn't show up again as a drive. A
    // home that is empty, relative or "/" itself gets no node of its own.
    std::vector<std::string> seen = {"/"};
    if (!home.empty() && home[0] == '/' && home != "/")
    {
        add(TreeNodeKind::Home, home, home);
        seen.push_back(home);
    }
    add(TreeNodeKind::FsRoot, "/", "/");
    std::vector<std::string> drives;
    for (const MountEntry& mount : mounts)
        if (IsDriveMount(mount) &&
            std::find(seen.begin(), seen.end(), mount.mountPoint) == seen.end() &&
            std::find(drives.begin(), drives.end(), mount.mountPoint) == drives.end())
            drives.push_back(mount.mountPoint);
    std::sort(drives.begin(), drives.end());
    for (const std::string& drive : drives)
        add(TreeNodeKind::Drive, drive, drive);
    m_network = add(TreeNodeKind::Network, kNetworkName, std::string());
}

TreeLevel FolderTree::LevelOf(const TreeNode& node)
{
    TreeLevel level;
    switch (node.kind)
    {
    case TreeNodeKind::Network:
        level.kind = TreeLevel::Kind::Network;
        break;
    case TreeNodeKind::NetLevel:
        level.kind = TreeLevel::Kind::NetLevel;
        level.net = node.net;
        break;
    case TreeNodeKind::NetShare:
    case TreeNodeKind::ShareItem:
        level.kind = TreeLevel::Kind::ShareFolder;
        level.path = node.path;
        if (level.path.empty() || level.path.back() != '/')
            level.path += '/';
        break;
    default:
        level.kind = TreeLevel::Kind::Local;
        level.path = node.path;
        break;
    }
    return level;
}

std::string FolderTree::SelectionPath(const TreeNode& node)
{
    return node.kind == TreeNodeKind::Network ? std::string() : node.path;
}

// The parent's kind decides what the child is, so one entry type serves the local, network and
// share levels. The node gets its parent pointer here but isn't in the parent's children yet;
// ApplyListing puts it there.
std::unique_ptr<TreeNode> FolderTree::MakeNode(const TreeNode& parent, TreeEntry entry) const
{
    auto node = std::make_unique<TreeNode>();
    node->folder = entry.folder;
    node->link = entry.link;
    // A folder gets an expander on trust, without a look inside; ApplyListing corrects that once
    // the folder itself is listed.
    node->hasChildren = entry.folder;
    if (parent.kind == TreeNodeKind::Network || parent.kind == TreeNodeKind::NetLevel)
    {
        const bool share = entry.net.dwDisplayType == RESOURCEDISPLAYTYPE_SHARE;
        node->kind = share ? TreeNodeKind::NetShare : TreeNodeKind::NetLevel;
        GetNetResourceAddress(entry.net, node->path);
        if (share && entry.folder)
            node->path += '/';
        node->net = std::move(entry.net);
    }
    else
    {
        node->kind = parent.IsLocal() ? TreeNodeKind::Local : TreeNodeKind::ShareItem;
        node->path = JoinPath(parent.path, entry.name);
    }
    node->name = std::move(entry.name);
    node->parent = const_cast<TreeNode*>(&parent);
    return node;
}

// Works in three steps: match the entries to children by name, remove the children nobody claimed,
// then insert the new ones where they sort. Matched nodes keep their address, their subtree and
// their expanded state. An empty result removes all children except the pinned ones.
void FolderTree::ApplyListing(TreeNode& node, TreeFillResult result, bool showFiles)
{
    node.fill = TreeFillState::Listed;
    node.listingId = 0;
    std::unordered_map<std::string, TreeNode*> existing;
    for (auto& child : node.children)
        existing.emplace(child->name, child.get());

    // The children after the merge: kept nodes and new ones.
    std::vector<std::unique_ptr<TreeNode>> fresh;
    std::unordered_map<TreeNode*, bool> keep;
    std::unordered_map<std::string, bool> listed;
    listed.reserve(result.entries.size());
    for (TreeEntry& entry : result.entries)
    {
        // A name that comes twice in one listing counts once; a second node of the same name could
        // not be told apart by ChildNamed.
        if (!listed.emplace(entry.name, true).second)
            continue;
        auto it = existing.find(entry.name);
        if (it != existing.end())
        {
            // The listing has now confirmed the node, so from here on it leaves as soon as a later
            // listing lacks it.
            it->second->pinned = false;
            it->second->link = entry.link;
            // The same name can return as another kind, a file replaced by a folder for example.
            // The expander follows the new kind, and the changed flag moves the node in the sort
            // below.
            if (it->second->folder != entry.folder)
            {
                it->second->folder = entry.folder;
                it->second->hasChildren = entry.folder;
            }
            keep[it->second] = true;
            continue;
        }
        if (!entry.folder && !showFiles)
            continue;
        fresh.push_back(MakeNode(node, std::move(entry)));
    }
    // Pinned children the listing didn't name stay as well, for instance those beyond the point
    // where a bounded listing stopped.
    for (auto& child : node.children)
        if (child->pinned)
            keep[child.get()] = true;

    // Names that went away leave, in runs from the end.
    for (int i = int(node.children.size()) - 1; i >= 0;)
    {
        if (keep.count(node.children[size_t(i)].get()))
        {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !keep.count(node.children[size_t(first - 1)].get()))
            --first;
        if (m_sink)
            m_sink->BeginRemove(node, first, i);
        node.children.erase(node.children.begin() + first, node.children.begin() + i + 1);
        if (m_sink)
            m_sink->EndRemove();
        i = first - 1;
    }

    // The new ones go in where they sort, in runs between kept nodes.
    std::vector<Keyed> order;
    order.reserve(node.children.size() + fresh.size());
    for (auto& child : node.children)
        order.push_back({Utf8ToWide(child->name), child.get()});
    for (auto& child : fresh)
        order.push_back({Utf8ToWide(child->name), child.get()});
    std::sort(order.begin(), order.end(), KeyedLess);
    // Maps a node still waiting for insertion to its slot in `fresh`. Being in this map is what
    // marks a node as new in the loop below, so entries must leave it once they are inserted.
    std::unordered_map<TreeNode*, std::unique_ptr<TreeNode>*> owners;
    for (auto& child : fresh)
        owners.emplace(child.get(), &child);

    // `i` walks the wanted order and `row` the present children; the rows before `row` are already
    // final. With a and d kept and a, b, c, d wanted, a is passed over, then b and c go in as rows
    // 1 to 2, and d is found at row 3.
    size_t row = 0;
    for (size_t i = 0; i < order.size();)
    {
        if (!owners.count(order[i].node))
        {
            // A kept node: it must be where the old order has it.
            if (row < node.children.size() && node.children[row].get() == order[i].node)
            {
                ++row;
                ++i;
                continue;
            }
            // Its place changed (it turned from file to folder): it goes
            // again and comes back where it sorts.
            const int at = order[i].node->Row();
            if (m_sink)
                m_sink->BeginRemove(node, at, at);
            std::unique_ptr<TreeNode> moved = std::move(node.children[size_t(at)]);
            node.children.erase(node.children.begin() + at);
            if (m_sink)
                m_sink->EndRemove();
            // Taking out a row before the insertion point shifts that point down by one.
            if (size_t(at) < row)
                --row;
            TreeNode* raw = moved.get();
            fresh.push_back(std::move(moved));
            owners.emplace(raw, &fresh.back());
            // `fresh` may have moved its elements: refresh the owners.
            owners.clear();
            // Slots whose node has already gone into the tree are null and are skipped. `i`
            // doesn't advance: the moved node now has an owner, so the next round treats it as new
            // and inserts it.
            for (auto& child : fresh)
                if (child)
                    owners.emplace(child.get(), &child);
            continue;
        }
        size_t end = i;
        while (end < order.size() && owners.count(order[end].node))
            ++end;
        if (m_sink)
            m_sink->BeginInsert(node, int(row), int(row + (end - i) - 1));
        std::vector<std::unique_ptr<TreeNode>> run;
        run.reserve(end - i);
        for (size_t k = i; k < end; ++k)
        {
            auto* owner = owners[order[k].node];
            run.push_back(std::move(*owner));
            owners.erase(order[k].node);
        }
        // Ownership passes by move, as unique_ptr can't be copied. The whole run goes in with one
        // insert, so that it matches the single range announced to the sink.
        node.children.insert(node.children.begin() + long(row), std::make_move_iterator(run.begin()),
                             std::make_move_iterator(run.end()));
        if (m_sink)
            m_sink->EndInsert();
        row += end - i;
        i = end;
    }
    // Now the expander tells the truth: a folder that turned out empty, or holds only files while
    // these are hidden, loses it.
    node.hasChildren = !node.children.empty();
    if (m_sink)
        m_sink->Changed(node);
}

// The comparison is byte by byte, so "Docs" and "docs" are two children.
TreeNode* FolderTree::ChildNamed(TreeNode& parent, const std::string& name)
{
    for (auto& child : parent.children)
        if (child->name == name)
            return child.get();
    return nullptr;
}

// Inserts a single node at its sorted place and returns it, still owned by the tree. The row is
// worked out before the announcement and used after it, so the sink must not change the parent's
// children in BeginInsert.
TreeNode* FolderTree::AddChild(TreeNode& parent, std::unique_ptr<TreeNode> child)
{
    child->parent = &parent;
    const auto at = std::lower_bound(parent.children.begin(), parent.children.end(), child,
                                     [](const std::unique_ptr<TreeNode>& a,
                                        const std::unique_ptr<TreeNode>& b)
                                     { return TreeNodeLess(*a, *b); });
    const int row = int(at - parent.children.begin());
    if (m_sink)
        m_sink->BeginInsert(parent, row, row);
    TreeNode* raw = child.get();
    parent.children.insert(at, std::move(child));
    if (m_sink)
        m_sink->EndInsert();
    // A parent that was listed as empty has no expander, and the new child could not be reached
    // without one.
    if (!parent.hasChildren)
    {
        parent.hasChildren = true;
        if (m_sink)
            m_sink->Changed(parent);
    }
    return raw;
}

TreeNode* FolderTree::MakeChain(const std::string& path, bool lastIsFolder)
{
    if (path.rfind("smb://", 0) == 0)
    {
        TreeNode* node = NetworkChain(path);
        if (node && !lastIsFolder && node->kind == TreeNodeKind::ShareItem)
            node->folder = node->folder && lastIsFolder;
        return node;
    }
    if (path.empty() || path[0] != '/')
        return nullptr;
    // The deepest matching root wins: "/home/u/docs" lies below both "/" and the home "/home/u",
    // and the longer path is taken, so the chain starts at the home node.
    TreeNode* best = nullptr;
    for (auto& root : m_top.children)
        if (root->IsLocal() && IsPathPrefix(root->path, path) &&
            (!best || root->path.size() > best->path.size()))
            best = root.get();
    if (!best)
        return nullptr;
    std::vector<std::string> parts;
    // The path is split completely before the first node is made, so one refused for "." or ".."
    // leaves the tree unchanged.
    if (!SplitComponents(path, best->path == "/" ? 1 : best->path.size(), parts))
        return nullptr;
    TreeNode* node = best;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        TreeNode* child = ChildNamed(*node, parts[i]);
        if (!child)
        {
            auto made = std::make_unique<TreeNode>();
            made->kind = TreeNodeKind::Local;
            made->name = parts[i];
            made->path = JoinPath(node->path, parts[i]);
            // Everything before the last component has to be a folder; only the last one follows
            // the caller's flag. An existing child is used as it is.
            made->folder = i + 1 < parts.size() || lastIsFolder;
            made->hasChildren = made->folder;
            made->pinned = true;
            child = AddChild(*node, std::move(made));
        }
        node = child;
    }
    return node;
}

TreeNode* FolderTree::NetworkChain(const std::string& address)
{
    std::vector<std::string> parts;
    if (!SplitComponents(address, 6, parts))
        return nullptr;
    TreeNode* node = m_network;
    if (parts.empty())
        return node;
    // A server already listed under a workgroup is taken where it is.
    const std::string serverPath = "smb://" + parts[0];
    TreeNode* server = nullptr;
    // Servers can sit at different depths, below providers and workgroups, so the search goes down
    // through the network levels. Both path and display type must match, and `server` ends the
    // walk once it is set.
    std::function<void(TreeNode&)> look = [&](TreeNode& at)
    {
        for (auto& child : at.children)
        {
            if (server)
                return;
            if (child->kind == TreeNodeKind::NetLevel)
            {
                if (child->path == serverPath &&
                    child->net.dwDisplayType == RESOURCEDISPLAYTYPE_SERVER)
                    server = child.get();
                else
                    look(*child);
            }
        }
    };
    look(*m_network);
    if (!server)
    {
        server = AddChild(*m_network, MakeNetNode(TreeNodeKind::NetLevel, parts[0], serverPath,
                                                  RESOURCEDISPLAYTYPE_SERVER,
                                                  RESOURCEUSAGE_CONTAINER, serverPath));
    }
    node = server;
    if (parts.size() == 1)
        return node;
    // Written with the closing slash MakeNode gives a listed share, so that an existing share is
    // found and not made a second time.
    const std::string sharePath = serverPath + "/" + parts[1] + "/";
    TreeNode* share = nullptr;
    for (auto& child : server->children)
        if (child->path == sharePath)
            share = child.get();
    if (!share)
    {
        share = AddChild(*server, MakeNetNode(TreeNodeKind::NetShare, parts[1], sharePath,
                                              RESOURCEDISPLAYTYPE_SHARE,
                                              RESOURCEUSAGE_CONNECTABLE,
                                              serverPath + "/" + parts[1]));
    }
    node = share;
    for (size_t i = 2; i < parts.size(); ++i)
    {
        TreeNode* child = ChildNamed(*node, parts[i]);
        if (!child)
        {
            auto made = std::make_unique<TreeNode>();
            made->kind = TreeNodeKind::ShareItem;
            made->name = parts[i];
            made->path = JoinPath(node->path, parts[i]);
            made->pinned = true;
            child = AddChild(*node, std::move(made));
        }
        node = child;
    }
    return node;
}

// The same folder can have a node below the home and another below "/"; the first one in child
// order is returned. Nothing is made here, unlike in MakeChain.
TreeNode* FolderTree::Find(const std::string& path)
{
    std::function<TreeNode*(TreeNode&)> look = [&](TreeNode& at) -> TreeNode*
    {
        for (auto& child : at.children)
        {
            // The network node's path is empty, so without the kind test a search for an empty
            // path would find it.
            if (child->path == path && child->kind != TreeNodeKind::Network)
                return child.get();
            // Network levels are entered regardless of the path, since a workgroup's address is no
            // prefix of its servers' addresses. For share items a plain text prefix is enough:
            // "dir" is also entered for "dir2", which costs a walk but can't give a wrong node,
            // because a match needs the exact path.
            const bool below = child->IsLocal()
                                   ? IsPathPrefix(child->path, path)
                                   : (child->kind == TreeNodeKind::Network ||
                                      child->kind == TreeNodeKind::NetLevel ||
                                      path.rfind(child->path, 0) == 0);
            // A branch without a match doesn't end the search; the next sibling gets its turn, as
            // when a path lies below the home but its chain exists only below "/".
            if (below)
                if (TreeNode* found = look(*child))
                    return found;
        }
        return nullptr;
    };
    return look(m_top);
}

void FolderTree::CollapseAll(TreeNode& node, const std::function<void(TreeNode&)>& collapse)
{
    for (auto& child : node.children)
    {
        CollapseAll(*child, collapse);
        if (child->expanded)
        {
            // The flag is cleared before the callback, so `collapse` sees the node, and the levels
            // below it, already collapsed.
            child->expanded = false;
            if (collapse)
                collapse(*child);
        }
    }
}

std::vector<TreeNode*> FolderTree::SetShowFiles(bool showFiles)
{
    std::vector<TreeNode*> relist;
    std::function<void(TreeNode&)> visit = [&](TreeNode& node)
    {
        // The top node is passed over because its children come from the constructor and no
        // listing could bring them back. Nodes not listed yet need no change of their own, but
        // their children are still visited, since a chain may have been made below them.
        if (node.kind != TreeNodeKind::Top && node.fill == TreeFillState::Listed)
        {
            if (!showFiles)
            {
                // Backwards, so that an erase doesn't shift the rows still to be checked. Files
                // leave here whether pinned or not.
                for (int i = int(node.children.size()) - 1; i >= 0; --i)
                {
                    if (node.children[size_t(i)]->folder)
                        continue;
                    if (m_sink)
                        m_sink->BeginRemove(node, i, i);
                    node.children.erase(node.children.begin() + i);
                    if (m_sink)
                        m_sink->EndRemove();
                }
                const bool had = node.hasChildren;
                node.hasChildren = !node.children.empty();
                if (had != node.hasChildren && m_sink)
                    m_sink->Changed(node);
            }
            else if (node.expanded)
                relist.push_back(&node);
            else
            {
                node.fill = TreeFillState::NotListed;
                // The folder may have lost its expander only because its files were hidden, so it
                // gets one again until a new listing decides.
                if (node.folder && !node.hasChildren)
                {
                    node.hasChildren = true;
                    if (m_sink)
                        m_sink->Changed(node);
                }
            }
        }
        for (auto& child : node.children)
            visit(*child);
    };
    visit(m_top);
    return relist;
}
