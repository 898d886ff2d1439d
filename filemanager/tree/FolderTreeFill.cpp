/*
 * Reads one level of the tree into a TreeFillResult. SystemTreeLister opens the level and returns
 * an enumerator, and FillFolderItems pulls entries from it until the level ends, a limit is
 * reached or the caller cancels. Local folders are read entry by entry, so the limits really cut
 * the reading short. Network levels and share folders are fetched whole inside Open, where neither
 * the limits nor the cancel flag apply, and are then handed out from memory.
 */
#include "filemanager/tree/FolderTreeFill.h"

#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"
#include "platform/FolderListing.h"
#include "platform/SmbClient.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <sys/stat.h>

// The clock has no fixed starting point, so only differences between two readings mean something;
// changes to the system time don't affect it.
TreeClock SteadyTreeClock()
{
    return []
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

TreeFillResult FillFolderItems(ITreeEnumerator& enumerator, bool showFiles, const TreeClock& clock,
                               const std::atomic<bool>* cancel, const TreeFillLimits& limits)
{
    TreeFillResult result;
    result.opened = true;
    const double start = clock();
    TreeEntry entry;
    for (;;)
    {
        // Looked at before each read, so a flag set beforehand yields an empty, cancelled result.
        // A Next() that blocks is not interrupted. Relaxed order is enough, as no other data is
        // passed through the flag.
        if (cancel && cancel->load(std::memory_order_relaxed))
        {
            result.cancelled = true;
            break;
        }
        if (!enumerator.Next(entry))
            break;
        ++result.read;
        if (entry.folder || showFiles)
            result.entries.push_back(std::move(entry));
        // The old entry may have been moved from, and LocalEnumerator fills only name, folder and
        // link; a new one keeps leftovers out of the next round.
        entry = TreeEntry();
        // With the default of 500 the clock is read at entries 500, 1000 and so on. A value of 0
        // switches the time limit off and also avoids a division by zero.
        if (limits.timeCheckEvery && result.read % limits.timeCheckEvery == 0 &&
            clock() - start > limits.maxSeconds)
        {
            result.stoppedByTime = true;
            break;
        }
        // Tested after the entry was stored: with a limit of 5000, a level of exactly 5000 entries
        // ends normally, while the 5001st is still kept and then stops the fill.
        if (result.read > limits.maxChildren)
        {
            result.stoppedByCount = true;
            break;
        }
    }
    return result;
}

namespace
{
// A local folder read entry by entry. A link is kept as a link; it counts as
// a folder when its target is one, so that it can be opened on request.
class LocalEnumerator : public ITreeEnumerator
{
public:
    explicit LocalEnumerator(FileHandle folder) : m_folder(std::move(folder)), m_reader(m_folder.Get())
    {
    }

    bool Next(TreeEntry& entry) override
    {
        FolderEntry listed;
        if (!m_reader.Next(listed))
            return false;
        entry.name = std::move(listed.name);
        entry.folder = listed.type == DT_DIR;
        entry.link = listed.type == DT_LNK;
        // Some file systems don't report a type, and for a link the type says nothing about its
        // target, so only these two cases cost a status call. When that call fails, the entry is
        // still delivered, as no folder.
        if (listed.type == DT_UNKNOWN || listed.type == DT_LNK)
        {
            FileStatus status;
            if (GetEntryStatus(m_folder.Get(), entry.name, status))
            {
                entry.link = status.IsLink();
                entry.folder = status.IsFolder();
                struct stat target;
                // Flag 0 makes fstatat follow the link. For a broken link the call fails, and
                // `folder` keeps the value from the entry's own status.
                if (entry.link &&
                    ::fstatat(m_folder.Get(), entry.name.c_str(), &target, 0) == 0)
                    entry.folder = S_ISDIR(target.st_mode);
            }
        }
        return true;
    }

private:
    // Must stay declared before m_reader: members are built in this order, and the reader is made
    // from this handle.
    FileHandle m_folder;
    FolderReader m_reader;
};

// A level read whole first (the network calls answer whole lists).
class ListEnumerator : public ITreeEnumerator
{
public:
    explicit ListEnumerator(std::vector<TreeEntry> entries) : m_entries(std::move(entries)) {}

    bool Next(TreeEntry& entry) override
    {
        if (m_next >= m_entries.size())
            return false;
        entry = std::move(m_entries[m_next++]);
        return true;
    }

private:
    std::vector<TreeEntry> m_entries;
    size_t m_next = 0;
};

// The name a network record shows: the last component of its address.
std::string NetDisplayName(const NETRESOURCEW& net)
{
    std::string address;
    if (!GetNetResourceAddress(net, address))
        return WideToUtf8(net.lpRemoteName);
    while (address.size() > 6 && address.back() == '/')
        address.pop_back();
    if (net.dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK)
        return {};
    const size_t slash = address.rfind('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

class SystemTreeLister : public ITreeLister
{
public:
    std::unique_ptr<ITreeEnumerator> Open(const TreeLevel& level, int& error) override
    {
        error = 0;
        switch (level.kind)
        {
        case TreeLevel::Kind::Local:
        {
            // The user asked for this level: a link to a folder lists its
            // target, one level.
            FileHandle folder(OpenFolder(PathRef(level.path), true));
            if (!folder.IsValid())
            {
                // errno can be 0 here, so EIO stands in: a null result must come with an error
                // other than 0.
                error = errno ? errno : EIO;
                return nullptr;
            }
            return std::make_unique<LocalEnumerator>(std::move(folder));
        }
        case TreeLevel::Kind::Network:
        case TreeLevel::Kind::NetLevel:
        {
            std::vector<NETRESOURCEW> records;
            error = EnumNetResources(level.kind == TreeLevel::Kind::Network ? nullptr : &level.net,
                                     records);
            if (error != 0)
                return nullptr;
            std::vector<TreeEntry> entries;
            for (NETRESOURCEW& record : records)
            {
                TreeEntry e;
                e.network = true;
                // A disk share counts as a folder even without the container flag, since the tree
                // opens it like one. Other shares without that flag, printers for example, are
                // treated like files and show only when files do.
                e.folder = (record.dwUsage & RESOURCEUSAGE_CONTAINER) != 0 ||
                           (record.dwDisplayType == RESOURCEDISPLAYTYPE_SHARE &&
                            record.dwType == RESOURCETYPE_DISK);
                e.name = record.dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK
                             ? std::string("Microsoft Windows Network")
                             : NetDisplayName(record);
                if (e.name.empty())
                    continue;
                // The record is moved last, because the folder flag and the name are read from it
                // above.
                e.net = std::move(record);
                entries.push_back(std::move(e));
            }
            return std::make_unique<ListEnumerator>(std::move(entries));
        }
        case TreeLevel::Kind::ShareFolder:
        {
            std::vector<SmbEntry> listed;
            if (!ListSmbFolder(level.path, listed))
            {
                error = errno ? errno : EIO;
                return nullptr;
            }
            std::vector<TreeEntry> entries;
            for (SmbEntry& item : listed)
            {
                TreeEntry e;
                e.network = true;
                e.name = std::move(item.name);
                // A link inside a share is not followed, so it doesn't count as a folder, whatever
                // it points to; local links are resolved.
                e.folder = item.kind == SmbEntryKind::Folder;
                e.link = item.kind == SmbEntryKind::Link;
                entries.push_back(std::move(e));
            }
            return std::make_unique<ListEnumerator>(std::move(entries));
        }
        }
        // Reached only when `kind` holds a value outside the enumeration.
        error = EINVAL;
        return nullptr;
    }
};
} // namespace

std::shared_ptr<ITreeLister> MakeSystemTreeLister()
{
    return std::make_shared<SystemTreeLister>();
}
