// The folder tree's nodes without a window: the top level (the home folder,
// "/", the drives and the network), the children a listing brings, the
// chain of nodes down to a path, and the collapse-all walk.
//
// A node starts unlisted and shows an expander until its first listing says
// it has no children; grandchildren are never listed ahead. Listings are
// merged: a node already in the tree keeps its subtree, new names come in
// sorted as the panels sort them (folders first, then names without case,
// then exactly), names that went away leave. Nodes made by a tunnel to a path
// stay until a listing of their parent shows them.
//
// Changes are announced to an optional sink before and after they happen,
// so a view model can follow them row by row.
#pragma once

#include "filemanager/tree/FolderTreeFill.h"
#include "platform/MountTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class TreeNodeKind
{
    Top,      // the invisible node above the top level
    Home,     // the home folder
    FsRoot,   // "/"
    Drive,    // a mount point
    Local,    // a folder (or, when files are shown, a file) below those
    Network,  // the network neighbourhood
    NetLevel, // a provider, workgroup or server
    NetShare, // a file share, read as a folder
    ShareItem // a folder or file inside a share
};

enum class TreeFillState
{
    NotListed,
    Listing,
    Listed
};

struct TreeNode
{
    TreeNodeKind kind = TreeNodeKind::Local;
    std::string name; // what the node shows (bytes as listed)
    std::string path; // local path, or smb:// address of a share item
    NETRESOURCEW net; // network levels and shares
    bool folder = true;
    bool link = false;
    bool hasChildren = true;
    bool expanded = false;
    bool pinned = false; // made by a tunnel, not yet seen in a listing
    TreeFillState fill = TreeFillState::NotListed;
    uint64_t listingId = 0; // the running listing, 0 when none
    TreeNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children;

    int Row() const;
    bool IsLocal() const;
};

class ITreeChangeSink
{
public:
    virtual void BeginInsert(TreeNode& parent, int first, int last) = 0;
    virtual void EndInsert() = 0;
    virtual void BeginRemove(TreeNode& parent, int first, int last) = 0;
    virtual void EndRemove() = 0;
    // The node's own look changed (expander, kind).
    virtual void Changed(TreeNode& node) = 0;

protected:
    ~ITreeChangeSink() = default;
};

class FolderTree
{
public:
    // The top level: home, "/", the mount points of drives (IsDriveMount)
    // that are neither of those, then "Network".
    FolderTree(const std::string& home, const std::vector<MountEntry>& mounts);

    TreeNode& Top() { return m_top; }
    void SetSink(ITreeChangeSink* sink) { m_sink = sink; }

    // What a node's listing reads.
    static TreeLevel LevelOf(const TreeNode& node);
    // The path a selection of the node reports: a local item's path, a
    // network item's smb:// address, nothing for "Network" itself.
    static std::string SelectionPath(const TreeNode& node);

    // Merges a finished listing into the node's children (see above); a
    // listing that failed leaves the node listed and without children.
    void ApplyListing(TreeNode& node, TreeFillResult result, bool showFiles);

    // The chain of nodes down to a local path ("/a/b") or a network
    // address ("smb://host[:port]/share/dir"), made where missing; the last
    // node, or null for a path that is not absolute or holds "." or "..".
    // Links are never resolved: the components are taken as written.
    TreeNode* MakeChain(const std::string& path, bool lastIsFolder);
    // The node of exactly that path, or null.
    TreeNode* Find(const std::string& path);

    // Every node below the node, deepest first, is collapsed; the node keeps
    // its state. `collapse` is told each node that was expanded.
    static void CollapseAll(TreeNode& node, const std::function<void(TreeNode&)>& collapse);

    // Files shown or hidden: hidden files leave the listed nodes; for shown
    // ones every listed node is marked unlisted again and its folders get
    // their expanders back. Answers the expanded nodes to list again.
    std::vector<TreeNode*> SetShowFiles(bool showFiles);

private:
    TreeNode* AddChild(TreeNode& parent, std::unique_ptr<TreeNode> child);
    std::unique_ptr<TreeNode> MakeNode(const TreeNode& parent, TreeEntry entry) const;
    TreeNode* ChildNamed(TreeNode& parent, const std::string& name);
    TreeNode* NetworkChain(const std::string& address);

    TreeNode m_top;
    TreeNode* m_network = nullptr;
    ITreeChangeSink* m_sink = nullptr;
};

// Panel order of two children: folders first, then names without case,
// then exactly.
bool TreeNodeLess(const TreeNode& a, const TreeNode& b);
