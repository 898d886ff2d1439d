// CShellTreeCtrl: the folder tree as users see it, a QTreeView over the
// tree's nodes (filemanager/tree). Folders list when they are first
// expanded, each on a worker, so that a stalled mount or server never holds
// the window: the node shows a placeholder row until its entries arrive,
// and collapsing it or closing the tree drops the listing.
//
// TunnelToPath makes the chain of nodes down to a path at once and selects
// its end; each level's siblings come with its listing. A choice of the
// user's (or of a tunnel) is sent to the owner window as 0x273C with the
// item's path (FolderTreeSelection). The row the view makes current by
// itself when it takes the focus is no choice: it is sent only once the
// user clicks it.
#pragma once

#include "filemanager/tree/FolderTree.h"
#include "filemanager/tree/FolderTreeListings.h"
#include "platform/WinTypes.h"

#include <QPersistentModelIndex>
#include <QTreeView>

#include <functional>
#include <memory>
#include <unordered_map>

class FolderTreeModel;

class CShellTreeCtrl : public QTreeView
{
public:
    // The lister and the top level are given by tests; by default the
    // system's and this machine's.
    explicit CShellTreeCtrl(QWidget* pParent = nullptr,
                            std::shared_ptr<ITreeLister> lister = nullptr,
                            std::unique_ptr<FolderTree> tree = nullptr);
    ~CShellTreeCtrl() override;

    // Expands the tree down to the path and selects it. False, with nothing
    // changed, when the path is the one selected already (compared exactly),
    // or is neither a folder nor (with files shown) a file.
    bool TunnelToPath(const WString& path);
    // Asks for the children of one node (the expansion does it).
    bool FillFolderItems(TreeNode& node);
    // Collapses every node below the item (null: the whole tree).
    void CollapseAll(TreeNode* pItem = nullptr);

    void SetShowFiles(bool bShowFiles);
    bool GetShowFiles() const { return m_bShowFiles; }

    // The selected item's path (FolderTree::SelectionPath), empty when
    // nothing is selected.
    WString GetSelectedPath() const;
    TreeNode* GetSelectedNode() const;
    bool IsSelectedFolder() const;

    // Where selections are sent (0: nowhere).
    void SetOwnerWindow(HWND hOwner) { m_hOwner = hOwner; }

    FolderTree& GetTree() { return *m_pTree; }
    QModelIndex IndexOf(const TreeNode* node) const;
    TreeNode* NodeOf(const QModelIndex& index) const;
    // Listings asked for and not yet in.
    int PendingListings() const;

    // Told after a listing arrived and was merged (tests and benchmarks
    // wait on it).
    std::function<void(TreeNode&)> m_onLevelFilled;

protected:
    void focusInEvent(QFocusEvent* pEvent) override;

private:
    void OnExpanded(const QModelIndex& index);
    void OnCollapsed(const QModelIndex& index);
    void OnCurrentChanged(const QModelIndex& current);
    void OnClicked(const QModelIndex& index);
    void SendSelection(const QModelIndex& index);
    void OnListing(uint64_t id, std::shared_ptr<TreeFillResult> result);
    void CancelListing(TreeNode& node);

    std::unique_ptr<FolderTree> m_pTree;
    FolderTreeModel* m_pModel = nullptr;
    std::unique_ptr<FolderTreeListings> m_listings;
    // The node of each listing under way: a result whose id is no longer
    // here belongs to a node that was collapsed or left the tree.
    std::unordered_map<uint64_t, TreeNode*> m_pending;
    bool m_bShowFiles = false;
    HWND m_hOwner = nullptr;
    // Set while the view takes the focus (and may make a row current).
    bool m_bTakingFocus = false;
    // The row last sent to the owner.
    QPersistentModelIndex m_sent;
};
