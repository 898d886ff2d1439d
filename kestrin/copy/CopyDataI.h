// The copy hook of a walk: copies or moves the resources the walk reads.
//
// A job that copies puts a CopyDataI into the spider's parameters (name
// "CopyDataI"). The spider calls BeginFolder for every folder it records, so
// that empty folders are reproduced; each data stream calls CreateTargetFile
// when it opens, WriteData for every block it reads and CloseTargetFile when
// it closes. The result is a copy of exactly what the walk and its file
// filter selected, with times, access rights, owner (where the process may
// set it) and streams; in move mode each source goes once its copy is safe.
//
// Where a copy lands (folderTo is the base target, folderFrom the base
// source):
//   layout 0  the source's path below folderFrom, repeated below folderTo;
//   layout 1  folderTo is the target file itself;
//   layout 2  as 0 without the first component below folderFrom: the
//             contents of each first-level item go straight into folderTo.
// folderTo ending with ':' (or naming an existing file) sends the data into
// named streams of that file.
//
// What keeps data safe:
//   - every file is written under a temporary name in its folder and takes
//     its final name only once it is complete: a new one by a rename that
//     never replaces anything, one that replaces an existing file by a
//     rename that waits until its bytes are flushed to the disk (in
//     batches, with the folder flushed after the renames), so a failed,
//     killed or cut-off copy leaves the old file as it was and nothing
//     under the final name that looks whole; an append that fails is cut
//     back to the old size; stale temporary files of a run that died are
//     removed when their target is written again;
//   - a copy counts as complete only when every byte of the source was
//     written and the file closed without an error; only then is a move's
//     source removed, after the written data was flushed to the target's
//     file system and the source was seen unchanged;
//   - target names are checked and opened relative to the target folder
//     without following links, so no name (".." or "/" from an archive, a
//     link planted in the target) sends a write outside it;
//   - a file is never copied onto itself, a folder never into its own
//     subtree, and one job never writes two sources onto one target.
//
// The owner (the file manager's copy job, or a test) derives from it to ask
// the overwrite question, show progress and reach FTP servers, fills the
// public members before the walk and calls CompleteFolders after it.
// Everything runs on the job's worker thread, except that CopyLocalTrees
// copies plain local items on several threads first (TreeCopy) and leaves
// the rest to the walk: during it AddBytes, FileDone and ShowCurrentItems
// are also called from those threads (one at a time).
#pragma once

#include "base/ErrorPrompt.h"
#include "base/OperationProgress.h"
#include "kestrin/copy/TreeCopy.h"
#include "kestrin/core/ParamsHolder.h"
#include "kestrin/streams/CopyHookI.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct ItemExtras;

class CopyDataI : public ParamsI, public CopyHookI, private TreeCopyOwner
{
public:
    // m_nToDoTask values.
    enum ToDo
    {
        ToDoUndecided = 0,
        ToDoOverwrite = 1,
        ToDoSkip = 2,
        ToDoAppend = 3,
        ToDoCancel = 5,
    };
    // m_nSecurityMode values.
    enum SecurityMode
    {
        SecurityDefault = 0,    // the source's permission bits
        SecuritySource = 1,     // ... and its access list
        SecurityBaseTarget = 2, // the permission bits and access list of folderTo
    };
    // m_nLayout values.
    enum Layout
    {
        LayoutMirror = 0,
        LayoutSingleFile = 1,
        LayoutMirrorContents = 2,
    };

    CopyDataI();
    ~CopyDataI() override;
    CopyDataI(const CopyDataI&) = delete;
    CopyDataI& operator=(const CopyDataI&) = delete;

    void GetName(WString& name) const override;
    // Decides m_nToDoTask (and m_bForAll) for m_strFilePathTo; answers
    // whether the target exists. The base does not look: it overwrites unless
    // a decision for all stands, and answers true.
    virtual bool AskOverwrite();
    virtual void AddBytes(uint64_t count);
    virtual void FileDone();
    virtual void ShowCurrentFiles();
    // The same for items the members do not hold (TreeCopy's).
    virtual void ShowCurrentItems(const WString& source, const WString& target);
    // The error box of a failed call: answers the button (IDOK, IDCANCEL,
    // IDABORT, IDRETRY, IDIGNORE). Box types: 18 Abort/Retry/Ignore, 21
    // Retry/Cancel, 16 OK, each with the error icon.
    virtual int OnError(const WString& api, const WString& path, int code, UINT type);
    // FTP targets; without an FTP-capable owner they answer false.
    virtual bool ConnectFtp();
    virtual bool CreateFtpFolders(const WString& sourceFolder, const WString& targetFolder);
    virtual bool OpenFtpFile();
    virtual bool WriteFtp(uint32_t& size, const BYTE* bytes);
    // Ends the file opened by OpenFtpFile: with `complete`, true only once
    // the server holds all of it; without, the transfer is dropped. The
    // default answers `complete`.
    virtual bool CloseFtp(bool complete);
    // Removes a moved source that is no local item (an FTP address) after
    // its copy was flushed: a file only while its size is still `size`, a
    // folder only when it is empty. False when the user aborted. The
    // default keeps it.
    virtual bool RemoveUrlSource(const WString& address, bool folder, uint64_t size);
    // A share that refused the walk's credentials: true once the owner holds
    // others for its server (the call is then tried again), false when
    // there are none to try. The default has none.
    virtual bool AskSmbLogin(const WString& share);

    void SetFolderFrom(const WString& path);
    void SetFolderTo(const WString& path);

    // The calls of the walk and the data streams (CopyHookI).
    bool BeginFolder(const WString& sourceFolder) override;
    bool CreateTargetFile(const WString& fullName, const WString& name,
                          const WIN32_FIND_DATAW& findData, int sourceFd) override;
    bool WriteData(uint32_t& size, const BYTE* bytes) override;
    bool CloseTargetFile() override;
    // Said in an error box (OK), and counted as a failure.
    void SourceNotRead(const WString& fullName, int error) override;
    // An item that was gone when the copy came to it (removed or renamed
    // after it was listed or chosen): counted and named as a failure,
    // without a box of its own.
    void SourceGone(const WString& path) override;
    // A plain file into a plain file is copied by the kernel; streams and
    // FTP targets take their bytes through WriteData.
    int64_t CopyFromFile(int sourceFd, uint64_t offset, uint64_t length) override;
    // Writes at once (there are no pending writes here) and answers null.
    void* WriteSectorsAsync(uint32_t& size, const BYTE* bytes) override;

    // Copies the plain local items among `sources` (files, folders, links
    // below folderFrom, bound for a local folder) on `threads` threads, as
    // TreeCopy does; `sources` is left with what the walk is to copy: the
    // other items and those TreeCopy left over. An existing target is
    // handled as `existing` says (TreeCopy::Existing::LeaveOver: the walk
    // asks). Does nothing for targets it does not take (streams, shares,
    // FTP, the base target's rights).
    void CopyLocalTrees(std::vector<WString>& sources, uint32_t threads,
                        TreeCopy::Existing existing);

    // Makes sure the target folder exists, creating what is missing with
    // the matching source folders as templates. False when it cannot.
    bool EnsureTargetFolder(const WString& sourceFolder, const WString& targetFolder);
    // The access rights an item hands on: its permission bits and access
    // list. Not present when the item has none to give (missing, or a file
    // system without them). False only when the user aborted.
    struct Security
    {
        bool present = false;
        uint32_t permissions = 0;
        std::string acl;
    };
    bool LoadSecurity(const WString& path, Security& security);

    // After the walk: the folders this job created get their times and
    // permission bits (set last, so that writing into them never failed on
    // a read-only template), a move's pending removals are done, and its
    // source folders that are left empty are removed. Called by the
    // destructor when the owner did not.
    void CompleteFolders();

    // Whether the current target (file or stream) exists; for AskOverwrite.
    bool TargetExists() const;

    // Set by the owner before the walk.
    WString m_strFolderFrom;
    DWORD m_dwBaseCopyFrom = 0;
    WString m_strFolderTo;
    DWORD m_dwBaseCopyTo = 0;
    int32_t m_nToDoTask = ToDoUndecided;
    bool m_bForAll = false;
    int32_t m_nSecurityMode = SecurityDefault;
    int32_t m_nLayout = LayoutMirror;
    bool m_bKeepSource = true;
    HWND m_hParent = nullptr;
    IStopEnum* m_pStopEnum = nullptr;
    // How many items the user chose to copy (0 not known). A missing folderTo
    // is taken as the new name of the copy only for a single file; otherwise
    // it is created as a folder, so several files never land on one name.
    uint32_t m_nSourceItems = 0;

    // The current item, for display and for AskOverwrite.
    WString m_strFilePathFrom;
    WIN32_FIND_DATAW m_findData;
    WString m_strFilePathTo;
    // Bytes written into the current target (an append counts the old size).
    uint64_t m_nWritten = 0;

    // Totals over the whole job. The bytes of a copy given up are taken
    // back. Failures: items not copied (or sources not removed) because of
    // an error, each one said in a box or the log; the texts of the first
    // kKeptFailures of them (what failed, where and why) are kept for the
    // job's end.
    static constexpr size_t kKeptFailures = 10000;
    std::atomic<uint64_t> m_nCopiedBytes{0};
    std::atomic<uint64_t> m_nCopiedFiles{0};
    uint64_t m_nFailures = 0;
    std::vector<WString> m_vecFailures;
    // Counts one failure and keeps its text; `log` when no box or log line
    // has said it yet. The passes after the walk (links, special files)
    // count theirs here too.
    void CountFailure(const WString& text, bool log);
    // Time a move spent flushing the copies before their sources went.
    uint64_t m_nFlushMicros = 0;

private:
    struct Target;
    struct FolderDone;
    struct Removal;
    struct Replacement;
    enum class Outcome
    {
        Done,
        Aborted,
        GaveUp, // Ignore, Cancel or OK: the call is given up, the job goes on
    };

    // Repeats `call` while it fails and the user answers Retry.
    template <class Call>
    Outcome Attempt(const WChar* api, const WString& path, UINT type, Call&& call);
    void Abort();
    bool ComputeTarget(const WString& fullName, const WString& name, bool streamItem);
    void LookAtTarget();
    bool RefuseTarget();
    Outcome OpenTarget();
    bool FinishFile();
    bool PlaceNewTarget();
    bool ApplySourceMetadata();
    bool TakeSourceExtras(ItemExtras& extras);
    bool SetTimes();
    void DiscardTarget();

    bool IsRefusedSource(const WString& path) const;
    bool RefuseFolderIntoItself(const WString& sourceFolder, const WString& targetFolder);
    Outcome OpenFolderChain(const WString& sourceFolder, const WString& targetFolder);
    void CloseOpenFolders();
    Outcome OpenTrustedFolder(const WString& sourceFolder, const WString& folder, FileHandle& out);
    Outcome OpenOrMakeFolder(int parentFd, const WString& folder, const WString& templateFolder,
                             FileHandle& out);
    void QueueSourceRemoval();
    // A move's source, removed once the copy on the file system of `device`
    // (where `folderFd` is a folder) is flushed.
    void QueueRemoval(Removal&& removal, uint64_t device, int folderFd);
    void FlushRemovals();
    // Puts the waiting temporary files over their targets, after a flush.
    void CommitReplacements();
    void QueueReplacement(Replacement&& replacement);
    // The stale temporary files of `name` in the open target folder go.
    void RemoveStaleTemporariesFor(const std::string& name);

    // TreeCopyOwner.
    void TreeProgress(const std::string& source, const std::string& target,
                      uint64_t bytes) override;
    void TreeBytesDropped(uint64_t bytes) override;
    void TreeFileDone() override;
    void TreeFinished(TreeCopyFinished&& finished) override;
    bool TopTarget(const WString& source, bool folder, WString& target);

    // Writes a block in portions through `write` (bytes, length, offset in
    // the target), asking about a failure; one given up fails the file.
    using PortionWriter = std::function<bool(const BYTE*, uint32_t, uint64_t)>;
    bool WriteInPortions(uint32_t& size, const BYTE* bytes, const PortionWriter& write);

    // Share targets.
    bool BeginSmbFolder(const WString& sourceFolder, const WString& targetFolder, bool moved);
    Outcome MakeSmbFolders(const WString& folder);
    // Runs a share call, again after each login the share's refusal asks for.
    template <class Call>
    bool WithSmbLogin(const WString& address, Call&& call);
    void LookAtSmbTarget();
    bool RefuseSmbTarget();
    Outcome OpenSmbTarget();
    bool WriteSmb(uint32_t& size, const BYTE* bytes);
    bool FinishSmbFile();
    void DiscardSmbTarget();
    bool RemoveSource(const Removal& removal);
    // Share sources.
    void LookAtSmbSource();
    bool RemoveSmbSource(const Removal& removal);
    void RemoveSmbSourceFolder(const WString& folder);

    std::unique_ptr<Target> m_cur;
    // The open target folder and its path.
    WString m_strOpenFolder;
    FileHandle m_folderFd;
    // The folders above it, from the base down, open (OpenFolderChain), and
    // its own path as that chain names it.
    std::vector<std::pair<WString, FileHandle>> m_openChain;
    WString m_strOpenChainPath;
    // folderTo had a trailing ':' or names a file: the data goes into its streams.
    bool m_bStreamBase = false;
    bool m_bStopped = false;
    // The rights of folderTo, for SecurityBaseTarget.
    Security m_baseSecurity;
    bool m_bBaseSecurityKnown = false;
    bool m_bCompleted = false;
    // Targets written by this job (device and inode, mixed into one key).
    std::unordered_set<uint64_t> m_setWritten;
    // Sources whose streams went with the file; their stream items are done.
    std::unordered_set<WString> m_setCopiedWithStreams;
    // Source folders given up (copying into themselves).
    std::vector<WString> m_vecRefused;
    std::vector<FolderDone> m_vecFoldersMade;
    // A move's source folders, in the order they were begun.
    std::vector<WString> m_vecSourceFolders;
    std::vector<Removal> m_vecRemovals;
    uint64_t m_nRemovalBytes = 0;
    // One open folder per target file system, to flush it before removals.
    std::vector<std::pair<uint64_t, FileHandle>> m_vecFlushFolders;
    // Temporary files waiting to replace their targets, and those targets.
    std::vector<Replacement> m_vecReplacements;
    std::unordered_set<WString> m_setReplaced;
    std::unordered_set<const FileHandle*> m_setReplacementFolders;
    uint64_t m_nReplacementBytes = 0;
    // The open target folder shared with the replacements that wait in it.
    std::shared_ptr<FileHandle> m_sharedFolder;
    // The stale temporary files in the open target folder, by the name they
    // were for (read when the folder is first written to).
    bool m_bStaleRead = false;
    std::unordered_map<std::string, std::vector<std::string>> m_mapStale;
    // The local items copied on several threads.
    std::unique_ptr<TreeCopy> m_tree;
    // Share folders seen or made by this job, and the share files it wrote.
    std::unordered_set<WString> m_setSmbFolders;
    std::unordered_set<WString> m_setSmbWritten;
};
