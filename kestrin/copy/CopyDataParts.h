// The inner pieces of CopyDataI that its two source files share: the state
// of the current target, the records kept for the end of the job, and the
// path helpers. Not for use outside CopyDataI.
#pragma once

#include "base/ErrorPrompt.h"
#include "kestrin/copy/CopyDataI.h"
#include "platform/FileCopy.h"
#include "platform/FileTimes.h"
#include "platform/SmbClient.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>

namespace CopyParts
{
// Message-box types the copy asks with (all with the error icon).
constexpr UINT kBoxOk = MB_OK | MB_ICONERROR;                             // 16
constexpr UINT kBoxAbortRetryIgnore = MB_ABORTRETRYIGNORE | MB_ICONERROR; // 18
constexpr UINT kBoxRetryCancel = MB_RETRYCANCEL | MB_ICONERROR;           // 21

// A block goes out in writes of this size: one write of several MiB was
// measured two to four times slower than the same bytes in writes of
// 128 to 512 KiB.
constexpr uint32_t kWritePortion = 256u << 10;
// A move's sources are removed in batches, each after one flush of the
// target file system: this many files, or this many bytes.
constexpr size_t kRemovalBatchFiles = 1000;
constexpr uint64_t kRemovalBatchBytes = 256ull << 20;
// Files that replace existing ones wait in batches of the same size, each
// put in place after one flush; a batch holds at most this many folders
// open.
constexpr size_t kReplacementBatchFolders = 64;

inline std::string Native(const WString& path)
{
    return WideToUtf8(path);
}

// The part of `path` strictly below `base`, starting with '/'; false when
// the path is not below it (an empty base has nothing below it).
bool RelativeBelow(const WString& path, const WString& base, WString& rel);
// base + rel, where rel starts with '/' ("/" + "/x" gives "/x").
WString JoinPath(const WString& base, const WString& rel);
// The folder a path lies in: "/" for "/x", "." for a bare name.
WString ParentPath(const WString& path);
// True when every component of rel (which starts with '/') is a real name:
// not empty, not "." or "..". An empty rel is clean.
bool IsCleanRelative(const WString& rel);

// The length of "smb://host/share" in an address inside a share: folders
// above it cannot be made.
inline size_t ShareRootLength(const WString& address)
{
    constexpr size_t kScheme = 6; // "smb://"
    const size_t host = address.find(u'/', kScheme);
    if (host == WString::npos)
        return address.size();
    const size_t share = address.find(u'/', host + 1);
    return share == WString::npos ? address.size() : share;
}

// Whether the times to the nanosecond are the instants `accessTime` and
// `writeTime` (Windows file times) name: the copy then keeps them as
// exactly as cp -a does.
inline bool SameInstants(const timespec& access, const timespec& write, uint64_t accessTime,
                         uint64_t writeTime)
{
    return TimespecToFileTime(access) == accessTime && TimespecToFileTime(write) == writeTime;
}

// The times of a local item to the nanosecond, when they are the instants
// `accessTime` and `writeTime` name.
inline bool GetExactTimes(const std::string& item, uint64_t accessTime, uint64_t writeTime,
                          timespec& access, timespec& write)
{
    CopiedItemStatus status;
    if (!GetEntryCopyStatus(AT_FDCWD, item, status) ||
        !SameInstants(status.accessTime, status.writeTime, accessTime, writeTime))
        return false;
    access = status.accessTime;
    write = status.writeTime;
    return true;
}

inline bool SameItem(const FileStatus& a, const FileStatus& b)
{
    return a.device == b.device && a.inode == b.inode;
}

// Device and inode mixed into one key.
inline uint64_t ItemKey(const FileStatus& st)
{
    return (st.inode * 0x9E3779B97F4A7C15ull) ^ st.device;
}
} // namespace CopyParts

struct CopyDataI::Target
{
    enum class Kind
    {
        None, // nothing is written (skipped, refused, or not opened)
        NewFile,
        TempFile,
        Append,
        Stream,
        Ftp,
        SmbNew,  // a new file on a share
        SmbTemp, // written beside a share file it then replaces
        SmbAppend,
    };
    Kind kind = Kind::None;
    WString file;   // the target file
    WString stream; // the stream of it that receives the data (empty: the file)
    WString folder; // the folder the target file lies in
    std::string name;
    std::string tempName;
    FileHandle fd;
    bool ftp = false;
    bool smb = false;
    SmbWriteFile smbFile;
    uint64_t smbInode = 0; // of a new share file, to remove only that one
    bool targetExists = false;
    FileStatus targetStatus;
    bool mayReplace = true;
    bool append = false;
    // The copy itself, once opened (device and inode for the written set).
    FileStatus written;
    uint64_t start = 0;     // an append's old size
    uint64_t expected = 0;  // bytes the source gives
    bool failed = false;    // given up: discarded at the close
    bool errorLeft = false; // an error was given up: a move keeps the source
    bool streamsCopied = false;
    std::string data;     // a stream target's bytes
    WString sourceFile;   // the source, or the file of a source stream
    WString sourceStream; // the source stream, empty for a file
    std::string nativeSource; // of a source the walk did not open
    bool sourceKnown = false;
    // The source's streams and rights, read through the file the walk opened
    // while it was open (empty: read by its path when they are applied).
    std::optional<ItemExtras> sourceExtras;
    // A file of a share: `source` holds its size, write time and identity.
    bool smbSource = false;
    FileStatus source;
    // A local source's times to the nanosecond, read with `source`.
    timespec sourceAccess{};
    timespec sourceWrite{};
};

struct CopyDataI::FolderDone
{
    std::string path;
    uint32_t permissions = 0;
    std::string acl;
    uint64_t accessTime = 0;
    uint64_t writeTime = 0;
    // The same times to the nanosecond, when the template is a local folder.
    bool exact = false;
    timespec exactAccess{};
    timespec exactWrite{};
};

struct CopyDataI::Removal
{
    WString file;
    WString stream;
    FileStatus status;
    uint64_t size = 0;
};

struct CopyDataI::Replacement
{
    std::shared_ptr<FileHandle> folder;
    std::string tempName;
    std::string name;
    WString shown; // the target, for messages
    uint64_t device = 0;
    uint64_t size = 0;
    // A move's source, removed once the replacement is on the disk.
    bool removeSource = false;
    Removal removal;
};

template <class Call>
CopyDataI::Outcome CopyDataI::Attempt(const WChar* api, const WString& path, UINT type, Call&& call)
{
    for (;;)
    {
        errno = 0;
        if (call())
            return Outcome::Done;
        const int code = errno;
        // A call that fails without a code counts as done.
        if (code == 0)
            return Outcome::Done;
        const int answer = OnError(api, path, code, type);
        if (answer == IDRETRY)
            continue;
        if (answer == IDABORT)
        {
            Abort();
            return Outcome::Aborted;
        }
        return Outcome::GaveUp;
    }
}

template <class Call>
bool CopyDataI::WithSmbLogin(const WString& address, Call&& call)
{
    for (;;)
    {
        if (call())
            return true;
        const int code = errno;
        if ((code != EACCES && code != EPERM) ||
            !AskSmbLogin(address.substr(0, CopyParts::ShareRootLength(address))))
        {
            errno = code;
            return false;
        }
    }
}
