/*
 * Shows the nodes of a FolderTree in a QTreeView and fills them as they are opened. The model
 * translates between nodes and Qt indexes and turns the tree's change calls into row signals.
 * Expanding a folder starts a listing and notes its id in m_pending; the result is posted to the
 * window's thread, where OnListing merges it unless a collapse or a removal has struck the id out.
 * A change of the current row, by the user or by TunnelToPath, goes to the owner window as a path.
 */
#include "filemanager/tree/ui/ShellTreeCtrl.h"

#include "base/LogManager.h"
#include "mainframe/ui/ExtentionIconManager.h"
#include "platform/FileStatus.h"
#include "platform/Utf8.h"
#include "platform/WindowMessages.h"
#include "platform/ui/GuiThread.h"
#include "app/ui/PaneViewInterfaces.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_set>

namespace
{
QString NodeText(const TreeNode& node)
{
    return QString::fromStdU16String(Utf8ToWide(node.name));
}

// A placeholder row's id: its parent's address with the low bit set.
constexpr quintptr kPlaceholderBit = 1;
} // namespace

// The rows of the tree's nodes, following the tree's changes; a node whose
// listing is under way and that has no children yet shows one placeholder
// row.
class FolderTreeModel : public QAbstractItemModel, public ITreeChangeSink
{
public:
    FolderTreeModel(FolderTree& tree, QObject* parent) : QAbstractItemModel(parent), m_tree(tree)
    {
        m_tree.SetSink(this);
    }
    ~FolderTreeModel() override { m_tree.SetSink(nullptr); }

    // Told of nodes that leave, so their listings can be dropped.
    std::function<void(TreeNode&)> m_onRemove;

    // The invalid index, which Qt uses for the root, gives the top node; a placeholder row gives
    // null, so callers must test the result.
    TreeNode* NodeOf(const QModelIndex& index) const
    {
        if (!index.isValid())
            return &m_tree.Top();
        if (index.internalId() & kPlaceholderBit)
            return nullptr;
        return static_cast<TreeNode*>(index.internalPointer());
    }
    // The top node has no row and maps to the invalid index, the parent of the first level in Qt.
    // An index made here is good only until rows are next inserted or removed.
    QModelIndex IndexOf(const TreeNode* node) const
    {
        if (!node || node->kind == TreeNodeKind::Top || !node->parent)
            return {};
        return createIndex(node->Row(), 0, const_cast<TreeNode*>(node));
    }
    bool HasPlaceholder(const TreeNode& node) const { return m_placeholders.count(&node) != 0; }

    // The row exists only in m_placeholders, not in node.children, so it is shown just for a node
    // without children; otherwise the model's row numbers would no longer match the tree's.
    void ShowPlaceholder(TreeNode& node)
    {
        if (HasPlaceholder(node) || !node.children.empty())
            return;
        beginInsertRows(IndexOf(&node), 0, 0);
        m_placeholders.insert(&node);
        endInsertRows();
    }
    void HidePlaceholder(TreeNode& node)
    {
        if (!HasPlaceholder(node))
            return;
        beginRemoveRows(IndexOf(&node), 0, 0);
        m_placeholders.erase(&node);
        endRemoveRows();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        TreeNode* node = NodeOf(parent);
        if (!node || column != 0 || row < 0)
            return {};
        // The placeholder's id is its parent's address with the low bit set, which alignment
        // leaves free: a parent at 0x5000 gives 0x5001, and parent() masks the bit off to get
        // 0x5000 back.
        if (HasPlaceholder(*node) && node->children.empty())
            return row == 0 ? createIndex(0, 0, reinterpret_cast<quintptr>(node) | kPlaceholderBit)
                            : QModelIndex();
        if (size_t(row) >= node->children.size())
            return {};
        return createIndex(row, 0, node->children[size_t(row)].get());
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid())
            return {};
        if (child.internalId() & kPlaceholderBit)
            return IndexOf(reinterpret_cast<TreeNode*>(child.internalId() & ~kPlaceholderBit));
        auto* node = static_cast<TreeNode*>(child.internalPointer());
        return IndexOf(node->parent);
    }
    int rowCount(const QModelIndex& parent) const override
    {
        TreeNode* node = NodeOf(parent);
        if (!node)
            return 0;
        if (node->children.empty())
            return HasPlaceholder(*node) ? 1 : 0;
        return int(node->children.size());
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    bool hasChildren(const QModelIndex& parent) const override
    {
        TreeNode* node = NodeOf(parent);
        if (!node)
            return false;
        // A folder not listed yet can have no rows and still answer true, which gives it the
        // expander that starts its listing.
        return node->kind == TreeNodeKind::Top || node->hasChildren || !node->children.empty() ||
               HasPlaceholder(*node);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (index.isValid() && !NodeOf(index))
            return Qt::ItemIsEnabled;
        return QAbstractItemModel::flags(index);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        TreeNode* node = NodeOf(index);
        // NodeOf turns an invalid index into the top node, so that case has to be caught here.
        if (!index.isValid())
            return {};
        if (!node)
            return role == Qt::DisplayRole ? QVariant(QStringLiteral("...")) : QVariant();
        switch (role)
        {
        case Qt::DisplayRole:
            return NodeText(*node);
        case Qt::ToolTipRole:
            return QString::fromStdU16String(Utf8ToWide(FolderTree::SelectionPath(*node)));
        case Qt::DecorationRole:
            return Icon(*node);
        default:
            return {};
        }
    }

    // ITreeChangeSink
    void BeginInsert(TreeNode& parent, int first, int last) override
    {
        // The placeholder goes in a removal of its own before the insertion begins: Qt does not
        // let the two nest, and the new rows are numbered as if it were not there.
        HidePlaceholder(parent);
        beginInsertRows(IndexOf(&parent), first, last);
    }
    void EndInsert() override { endInsertRows(); }
    void BeginRemove(TreeNode& parent, int first, int last) override
    {
        if (m_onRemove)
            for (int i = first; i <= last; ++i)
                Forget(*parent.children[size_t(i)]);
        beginRemoveRows(IndexOf(&parent), first, last);
    }
    void EndRemove() override { endRemoveRows(); }
    void Changed(TreeNode& node) override
    {
        const QModelIndex at = IndexOf(&node);
        if (at.isValid())
            emit dataChanged(at, at);
    }

private:
    // Goes down the whole subtree, as BeginRemove is given only the rows at its top. A listing
    // missed here would leave m_pending pointing to a deleted node.
    void Forget(TreeNode& node)
    {
        m_onRemove(node);
        // No row signals are needed, as the parent row leaves too. A stale address could later
        // match a new node allocated at the same place.
        m_placeholders.erase(&node);
        for (auto& child : node.children)
            Forget(*child);
    }

    QIcon Icon(const TreeNode& node) const
    {
        // Icons by name only: asking the desktop about each item would
        // touch the file system on the window's thread.
        ExtentionIconManager& icons = ExtentionIconManager::GetInstance();
        const std::shared_ptr<IconImageManager> images = icons.GetImageManager();
        QString name;
        switch (node.kind)
        {
        case TreeNodeKind::Home:
            name = QStringLiteral("user-home");
            break;
        case TreeNodeKind::FsRoot:
        case TreeNodeKind::Drive:
            name = QStringLiteral("drive-harddisk");
            break;
        case TreeNodeKind::Network:
        case TreeNodeKind::NetLevel:
            name = node.net.dwDisplayType == RESOURCEDISPLAYTYPE_SERVER
                       ? QStringLiteral("network-server")
                       : QStringLiteral("network-workgroup");
            break;
        case TreeNodeKind::NetShare:
            name = QStringLiteral("folder-remote");
            break;
        default:
            if (node.folder)
                name = node.link ? QStringLiteral("inode-symlink") : QStringLiteral("folder");
            break;
        }
        // Themes without the place's own icon show it as a folder.
        if (!name.isEmpty() && node.kind != TreeNodeKind::Local && !QIcon::hasThemeIcon(name))
            name = QStringLiteral("folder");
        int image = -1;
        if (!name.isEmpty())
            image = images->GetIndexForName(name);
        if (image == -1 && node.folder && !name.isEmpty())
            image = images->GetIndexForName(QStringLiteral("folder"));
        if (image == -1 && !node.folder)
        {
            // The text after the last dot counts: archive.tar.gz gives gz, .profile gives profile,
            // and Makefile, with no dot, gives an empty extension.
            const size_t dot = node.name.rfind('.');
            image = icons.GetIconIndexForExtension(
                dot == std::string::npos ? WString() : Utf8ToWide(node.name.substr(dot + 1)));
        }
        if (image != -1)
            return images->GetIcon(image);
        return QApplication::style()->standardIcon(node.folder ? QStyle::SP_DirIcon
                                                               : QStyle::SP_FileIcon);
    }

    FolderTree& m_tree;
    std::unordered_set<const TreeNode*> m_placeholders;
};

namespace
{
std::unique_ptr<FolderTree> MachineTree()
{
    const char* home = std::getenv("HOME");
    return std::make_unique<FolderTree>(home ? std::string(home) : std::string(),
                                        ReadMountTable());
}
} // namespace

CShellTreeCtrl::CShellTreeCtrl(QWidget* pParent, std::shared_ptr<ITreeLister> lister,
                               std::unique_ptr<FolderTree> tree)
    : QTreeView(pParent), m_pTree(tree ? std::move(tree) : MachineTree())
{
    setObjectName(QStringLiteral("CShellTreeCtrl"));
    EnsureGuiMessageQueue();
    m_listings = std::make_unique<FolderTreeListings>(lister ? lister : MakeSystemTreeLister(),
                                                      SteadyTreeClock());
    m_pModel = new FolderTreeModel(*m_pTree, this);
    m_pModel->m_onRemove = [this](TreeNode& node) { CancelListing(node); };
    setModel(m_pModel);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(true);
    connect(this, &QTreeView::expanded, this, &CShellTreeCtrl::OnExpanded);
    connect(this, &QTreeView::collapsed, this, &CShellTreeCtrl::OnCollapsed);
    // The selection model comes with setModel, so this connection has to be made after it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { OnCurrentChanged(current); });
    connect(this, &QAbstractItemView::clicked, this, &CShellTreeCtrl::OnClicked);
}

CShellTreeCtrl::~CShellTreeCtrl()
{
    // Listings still running are dropped, never waited for.
    m_listings->CancelAll();
    m_pending.clear();
    // The model goes before the nodes it shows.
    setModel(nullptr);
    // Deleted by hand because, as a child object, it would otherwise live until the QObject base
    // is destroyed, after m_pTree is gone, and its destructor still calls SetSink on that tree.
    delete m_pModel;
}

// Unlike the model's NodeOf, this gives null for an invalid index, so a missing row is not taken
// for the whole tree.
TreeNode* CShellTreeCtrl::NodeOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    return m_pModel->NodeOf(index);
}

QModelIndex CShellTreeCtrl::IndexOf(const TreeNode* node) const
{
    return m_pModel->IndexOf(node);
}

int CShellTreeCtrl::PendingListings() const
{
    return int(m_pending.size());
}

// Returns false for a file or for a node whose listing is still running, so a node has at most one
// id in m_pending. Only a first listing shows the placeholder; a level listed again keeps its rows
// until the result is merged.
bool CShellTreeCtrl::FillFolderItems(TreeNode& node)
{
    if (node.listingId || !node.folder)
        return false;
    const bool first = node.fill == TreeFillState::NotListed;
    node.fill = TreeFillState::Listing;
    if (first)
        m_pModel->ShowPlaceholder(node);
    QPointer<CShellTreeCtrl> self(this);
    node.listingId = m_listings->Start(
        FolderTree::LevelOf(node), m_bShowFiles,
        [self](uint64_t id, TreeFillResult result)
        {
            auto shared = std::make_shared<TreeFillResult>(std::move(result));
            PostToGuiThread(
                [self, id, shared]
                {
                    // Tested on the window's thread, where the control is also destroyed, so it
                    // cannot go between the test and the call.
                    if (self)
                        self->OnListing(id, shared);
                });
        });
    // The worker may deliver before this line runs, but its result is only posted, and OnListing
    // looks the id up once the window's thread gets to it.
    m_pending[node.listingId] = &node;
    return true;
}

// An id missing from m_pending means the listing was cancelled after its result had been posted.
// The node must then not be touched, as it may be deleted.
void CShellTreeCtrl::OnListing(uint64_t id, std::shared_ptr<TreeFillResult> result)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    TreeNode* node = it->second;
    m_pending.erase(it);
    m_listings->Cancel(id);
    // Cleared before the merge, so that m_onLevelFilled may ask for the node again;
    // FillFolderItems refuses a node with an id.
    node->listingId = 0;
    if (!result->opened)
    {
        const TreeLevel level = FolderTree::LevelOf(*node);
        LogLine(u"Cannot list the folder " +
                    Utf8ToWide(level.path.empty() ? node->name : level.path) + u": " +
                    Utf8ToWide(std::strerror(result->error)),
                LOG_ERROR);
    }
    // BeginInsert would do this too, but a result without entries inserts nothing and the
    // placeholder would stay.
    m_pModel->HidePlaceholder(*node);
    m_pTree->ApplyListing(*node, std::move(*result), m_bShowFiles);
    // A level that proved empty is closed again. Its listingId is 0 by now, so OnCollapsed finds
    // nothing to cancel.
    if (!node->hasChildren)
        setExpanded(IndexOf(node), false);
    if (m_onLevelFilled)
        m_onLevelFilled(*node);
}

void CShellTreeCtrl::CancelListing(TreeNode& node)
{
    if (!node.listingId)
        return;
    m_listings->Cancel(node.listingId);
    m_pending.erase(node.listingId);
    node.listingId = 0;
    // A node without children counts as never listed, so its next expansion asks again.
    if (node.fill == TreeFillState::Listing)
        node.fill = node.children.empty() ? TreeFillState::NotListed : TreeFillState::Listed;
}

void CShellTreeCtrl::OnExpanded(const QModelIndex& index)
{
    TreeNode* node = NodeOf(index);
    if (!node)
        return;
    node->expanded = true;
    if (node->fill == TreeFillState::NotListed)
        FillFolderItems(*node);
}

void CShellTreeCtrl::OnCollapsed(const QModelIndex& index)
{
    TreeNode* node = NodeOf(index);
    if (!node)
        return;
    node->expanded = false;
    if (node->listingId)
    {
        CancelListing(*node);
        m_pModel->HidePlaceholder(*node);
    }
}

void CShellTreeCtrl::focusInEvent(QFocusEvent* pEvent)
{
    // A view without a current row makes its first row current as it takes
    // the focus (the pane opening): the owner must not go there.
    m_bTakingFocus = true;
    // The row change is signalled from within this call, so the flag needs to stand only around
    // it.
    QTreeView::focusInEvent(pEvent);
    m_bTakingFocus = false;
}

void CShellTreeCtrl::OnCurrentChanged(const QModelIndex& current)
{
    if (!m_bTakingFocus)
        SendSelection(current);
}

// An ordinary click sends nothing here: the press has already made the row current, and
// OnCurrentChanged has sent it and set m_sent. As m_sent is persistent, it still matches after a
// listing has moved the row.
void CShellTreeCtrl::OnClicked(const QModelIndex& index)
{
    // The row made current on the focus is chosen by its first click.
    if (index == currentIndex() && index != m_sent)
        SendSelection(index);
}

void CShellTreeCtrl::SendSelection(const QModelIndex& index)
{
    TreeNode* node = NodeOf(index);
    if (!node || !m_hOwner)
        return;
    m_sent = index;
    // The record lives on this stack frame. SendMessage returns once the owner has handled it, so
    // the owner must copy the path to keep it.
    FolderTreeSelection record{Utf8ToWide(FolderTree::SelectionPath(*node))};
    ::SendMessage(m_hOwner, WM_FOLDERTREE_SELECT, 0, LPARAM(&record));
}

TreeNode* CShellTreeCtrl::GetSelectedNode() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.size() != 1)
        return nullptr;
    return NodeOf(selected.front());
}

WString CShellTreeCtrl::GetSelectedPath() const
{
    const TreeNode* node = GetSelectedNode();
    return node ? Utf8ToWide(FolderTree::SelectionPath(*node)) : WString();
}

bool CShellTreeCtrl::IsSelectedFolder() const
{
    const TreeNode* node = GetSelectedNode();
    return node && node->folder;
}

bool CShellTreeCtrl::TunnelToPath(const WString& path)
{
    // Paths compare exactly: another letter case is another folder here.
    const TreeNode* selected = GetSelectedNode();
    if (selected && selected->kind != TreeNodeKind::Network &&
        Utf8ToWide(FolderTree::SelectionPath(*selected)) == path)
        return false;
    const std::string bytes = WideToUtf8(path);
    bool folder = true;
    if (bytes.rfind("smb://", 0) != 0)
    {
        FileStatus status;
        if (!GetFileStatus(PathRef(bytes), status, true))
            return false;
        folder = status.IsFolder();
        if (!folder && !m_bShowFiles)
            return false;
    }
    TreeNode* node = m_pTree->MakeChain(bytes, folder);
    if (!node)
        return false;
    // Gathered from the inside out and walked backwards: for a chain /, srv, data, logs it holds
    // data, srv, / and opens / first. Opening a closed level runs OnExpanded, which starts its
    // listing if it has none yet. The end node is selected but not expanded.
    std::vector<TreeNode*> chain;
    for (TreeNode* up = node->parent; up && up->kind != TreeNodeKind::Top; up = up->parent)
        chain.push_back(up);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        setExpanded(IndexOf(*it), true);
    const QModelIndex at = IndexOf(node);
    // If this changes the current row, OnCurrentChanged sends the path to the owner before the
    // call returns.
    setCurrentIndex(at);
    scrollTo(at);
    return true;
}

void CShellTreeCtrl::CollapseAll(TreeNode* pItem)
{
    TreeNode& from = pItem ? *pItem : m_pTree->Top();
    // Closing an open node runs OnCollapsed, so a listing under way there is dropped as well.
    FolderTree::CollapseAll(from, [this](TreeNode& node) { collapse(IndexOf(&node)); });
}

void CShellTreeCtrl::SetShowFiles(bool bShowFiles)
{
    if (m_bShowFiles == bShowFiles)
        return;
    m_bShowFiles = bShowFiles;
    for (TreeNode* node : m_pTree->SetShowFiles(bShowFiles))
        FillFolderItems(*node);
}
