// The entries of one folder.
//
// A folder entry becomes a nested ResourceEnumFolder (path + name + "/"); a
// file entry gets both a nested enumerator chosen by its extension (an
// archive), or the "*?file" one that lists its named streams, and its own
// content through the filter of its extension. Symlinks, FIFOs, sockets and
// devices are listed with no content read and are never descended: a link
// is never a folder here, whatever it points at. A folder that is already
// one of the enumerator's ancestors (a bind mount of an upper folder) is not
// listed again. The file filter sees files only, never folders.
//
// A folder of an SMB share ("smb://host/share/dir/") is listed through the
// SMB layer, whole when it is opened, and its entries carry their find data;
// the server resolves links itself, so loops are caught by the identities it
// gives its folders.
//
// With a FolderPrefetch, the folders below are listed ahead on its threads:
// each nested folder asks for its listing as it is made, and takes it when
// the walk opens it.
//
// ResourceEnumFolderFactory ("*?folder") makes them.
#pragma once

#include "kestrin/streams/CopyHookI.h"
#include "kestrin/walk/FolderPrefetch.h"
#include "kestrin/walk/ResourceEnumI.h"
#include "platform/FileHandle.h"
#include "platform/FolderListing.h"
#include "platform/SmbClient.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class StreamSupport;

class ResourceEnumFolder : public ResourceEnumI
{
public:
    // What the registries answer for the files of one extension, kept by
    // one walking thread for the whole walk (see SetExtensionLookups).
    class ExtensionLookups
    {
    public:
        struct Answer
        {
            // The registry has an enumerator for the extension's key.
            bool enumerator = false;
            // The filter chosen for a file that can be opened.
            FilterI* filter = nullptr;
        };
        const Answer* Find(const WString& extension)
        {
            // Files of one extension mostly come one after another.
            if (m_pLast && extension == *m_pLastKey)
                return m_pLast;
            const auto it = m_answers.find(extension);
            if (it == m_answers.end())
                return nullptr;
            m_pLastKey = &it->first;
            m_pLast = &it->second;
            return m_pLast;
        }
        void Add(const WString& extension, const Answer& answer)
        {
            // A walk meets few extensions; an unusual one meets many, which
            // are then asked for again, file by file.
            if (m_answers.size() < kMaxAnswers)
                m_answers.emplace(extension, answer);
        }

    private:
        static constexpr size_t kMaxAnswers = 4096;
        std::unordered_map<WString, Answer> m_answers;
        // The last answer found (the map's elements stay where they are).
        const WString* m_pLastKey = nullptr;
        const Answer* m_pLast = nullptr;
    };

    ResourceEnumFolder() = default;
    ~ResourceEnumFolder() override;

    bool First() override;
    bool WasListedEmpty() const override { return m_bListedEmpty; }
    bool Close() override;
    void getObjectName(WString& name) override;
    bool OpenCurrent(ResourceEnumI*& nested) override;
    bool Next() override;
    FilterI* GetFilter() override { return m_pCurrentFilter; }
    WIN32_FIND_DATAW* GetFindData() override { return &m_current; }
    void SetFindData(const WIN32_FIND_DATAW& data) override { m_current = data; }
    DataStreamI* GetDataStream() override;
    // The path ends with '/' (one is added when missing).
    void SetPath(const WString& path) override;
    // The pool that lists the folders below this one ahead of the walk, and
    // the walk's record of the file systems without named streams (both
    // handed down).
    void SetPrefetch(std::shared_ptr<FolderPrefetch> prefetch,
                     std::shared_ptr<StreamSupport> streams);
    // A start path that is a link to a folder is listed as that folder
    // (the folders below never follow links).
    void SetFollowLink(bool follow) { m_bFollowLink = follow; }
    // A file known to have no named streams (listed ahead with none, or on a
    // file system that keeps none) is given as a bare item instead of with a
    // "*?file" enumerator that would list nothing: the walk records and
    // shows it the same, without making, queueing and deleting one per
    // file. Handed down to the folders below.
    void SetBareItems(bool bare) { m_bBareItems = bare; }
    // For a walk that reads its files on the walking thread, as it lists
    // them: a regular file is opened as it is listed and its find data read
    // through the open file, which the read then takes over (one call fewer
    // per file). Handed down to the folders below.
    void SetOpenAhead(bool on);
    // For a walk whose processor and file filter read no file details (a
    // search): a regular file opened ahead is opened without reading its
    // status. Its find data hold its name and the bits its name and the
    // listing give; the rest is read when something needs it (an archive's
    // or its streams' enumerator, a filter other than the plain bytes one),
    // and its read learns its size from the reads. Only on file systems
    // where a short read is the end of the file (ShortReadsOnlyAtEnd). A
    // folder the listing calls one is given with the bits its name and the
    // listing give, on any file system. Handed down to the folders below.
    void SetDetailsWhenNeeded(bool on) { m_bDetailsWhenNeeded = on; }
    // For a walk whose filters and enumerator registry stay as they are
    // while it walks: the answers by extension are taken from `lookups`
    // once they are in it, not asked of the shared registries again (every
    // reading thread would take their locks for every file). The lookups
    // belong to the thread that walks this folder; handed down to the
    // folders below (a thread that takes one sets its own). Null: asked.
    void SetExtensionLookups(ExtensionLookups* lookups) { m_pLookups = lookups; }
    // A copy's hook, told of each entry that is gone by the time the walk
    // comes to it. Handed down to the folders below.
    void SetCopyHook(CopyHookI* hook) { m_pCopyHook = hook; }
    // Folders the walk does not list (the kernel's own file systems, see
    // GetFoldersLeftOut): such a folder is an item of its parent like any
    // other, with nothing below it. Native paths ending with '/', sorted;
    // handed down to the folders below.
    void SetFoldersLeftOut(std::shared_ptr<const std::vector<std::string>> folders)
    {
        m_leftOut = std::move(folders);
    }
    // For a walk that shares a folder's files among its threads, between
    // items: a new enumerator of this folder (its path, depth, open folder
    // and settings) that lists the later half of the entries after the
    // current one, those this one would have listed last, which it then no
    // longer lists; its First stands on the first of them that it gives.
    // `kept` is how many entries after the current one this one still
    // lists. Null when there is nothing to share (the last entry, a folder
    // of a share, entries listed ahead with their status, none open).
    ResourceEnumFolder* SplitRest(uint32_t& kept);

private:
    // A folder being listed and the folders above it, by device and inode.
    struct Ancestor
    {
        uint64_t device;
        uint64_t inode;
        std::shared_ptr<const Ancestor> parent;
    };

    // How the files opened ahead fared: after one that was not read, the
    // next ones are listed by name, more of them each time, so a walk that
    // reads few of its files (a file filter, an archive's own enumerator)
    // soon stops paying an open and a close for each of the others.
    struct OpenAheadRecord
    {
        uint32_t skip = 0;
        uint32_t backoff = 0;
    };

    // Moves to the next entry the file filter accepts.
    bool Settle();
    // The next entry of the listing read by name (m_entry): those taken
    // from it for a split first, then the rest of the listing.
    bool NextEntry();
    // The current entry, a regular file, opened and its find data read
    // through it; false when it is to be listed by name.
    bool OpenAhead();
    // Closes the current entry's file opened ahead when its read did not
    // take it, and learns from it.
    void LetGoOfOpenedAhead();
    void NoteOpenedAhead(bool read);
    // Reads the current file's status where it was left unread.
    void ReadDetails();
    // The current entry's find data from what the listing tells, when it is
    // a folder and no details are needed: its status is not read.
    bool FolderFromListing();
    // Lists the current file's named streams, when the folder is open and
    // the file system may keep them; a walk on one thread gets no listings
    // made ahead.
    void ListStreamsInFolder();
    bool SettleSmb();
    bool FirstSmb();
    // Records the folder being opened among its ancestors; false when it is
    // one of them already (a loop).
    bool EnterFolder(uint64_t device, uint64_t inode);
    // The single "." item of a folder that cannot be listed; false when the
    // folder is not there at all.
    bool MakeDotItem();

    std::string m_nativePath;
    // The current entry's name and path, kept between entries.
    WString m_name;
    WString m_fullName;
    bool m_bFollowLink = false;
    bool m_bBareItems = false;
    CopyHookI* m_pCopyHook = nullptr;
    // The folder, open while it is listed and while reads of its files are
    // still to come (its files are opened relative to it); null while a
    // listing made ahead is given out, when the walk holds too many.
    std::shared_ptr<const FileHandle> m_dir;
    // The open folder this one is an entry of, and its name there, until
    // it is opened: a folder below is opened there, not by a walk of its
    // whole path (null for a start folder).
    std::shared_ptr<const FileHandle> m_parentDir;
    std::string m_nameInParent;
    std::unique_ptr<FolderReader> m_reader;
    // Entries read from m_reader ahead of their turn, to be split (given
    // before what m_reader still reads).
    std::vector<FolderEntry> m_given;
    size_t m_nGiven = 0;
    // A part of a folder another enumerator listed (SplitRest): First gives
    // its entries without listing the folder.
    bool m_bPart = false;
    // The entries listed ahead, given before those m_reader still reads.
    std::vector<FolderPrefetch::Entry> m_listed;
    size_t m_nListed = 0;
    FolderEntry m_entry;
    // The current entry's named streams, when they were listed ahead.
    bool m_bStreamsListed = false;
    std::unique_ptr<std::vector<StreamInfo>> m_streams;
    WIN32_FIND_DATAW m_current;
    // The single "." item of a folder that cannot be listed.
    bool m_bDotItem = false;
    bool m_bListedEmpty = false;
    FilterI* m_pCurrentFilter = nullptr;
    std::shared_ptr<const Ancestor> m_ancestors;
    // A folder of an SMB share: its listing and the next entry to give.
    bool m_bSmb = false;
    bool m_bSmbListed = false;
    std::vector<SmbEntry> m_smbEntries;
    size_t m_nSmbNext = 0;
    // The identity its parent's listing gave the folder (0 when not known).
    uint64_t m_nSmbDevice = 0;
    uint64_t m_nSmbInode = 0;
    // The device of the folder, and what the walk learnt of the file
    // systems it met (made by the first folder, handed down).
    uint64_t m_nDevice = 0;
    std::shared_ptr<StreamSupport> m_streamSupport;
    std::shared_ptr<FolderPrefetch> m_prefetch;
    // This folder's listing, asked for ahead (empty: listed when opened),
    // and the one the current entry's listing carried for it.
    FolderPrefetch::TicketHold m_ticket;
    FolderPrefetch::TicketHold m_entryTicket;
    // Shared by the folders of the walk (null: no file is opened ahead);
    // the current entry's file opened ahead, until its stream takes it.
    std::shared_ptr<OpenAheadRecord> m_openAhead;
    FileHandle m_openedAhead;
    bool m_bOpenedAhead = false;
    bool m_bDetailsWhenNeeded = false;
    // A short read of a file of this folder's file system is its end
    // (ShortReadsOnlyAtEnd), asked when details are read when needed.
    bool m_bShortReadsEnd = false;
    // The file system's answer to that, asked once along a path: a folder
    // on the device its parent asked about takes the parent's answer.
    bool m_bShortReadsAsked = false;
    bool m_bShortReadsAnswer = false;
    uint64_t m_nShortReadsDevice = 0;
    // The current entry's status is still to be read (m_openedAhead).
    bool m_bDetailsUnread = false;
    std::shared_ptr<const std::vector<std::string>> m_leftOut;
    ExtensionLookups* m_pLookups = nullptr;
};

class ResourceEnumFolderFactory : public ResourceEnumFactoryI
{
public:
    ResourceEnumI* Create() override;
    void GetMask(WString& mask) const override { mask = GetDefaultKey(); }
    void GetName(WString& name) const override { name = u"folder"; }

    // "*?folder", the key the factory is registered under.
    static const WString& GetDefaultKey();
};
