// Rewriting a file in place, the way the viewer saves: the whole file is
// read with what is known of it, the new bytes go to a temporary file in the
// same folder that takes the original's mode, owner and access time, and
// the temporary file is renamed over the original. Until the rename the
// original is untouched; a failure on the way removes the temporary file.
//
// Nothing here follows a symlink, and a file the rename would change in a
// way its user cannot undo (other hard links to it, an owner the process
// cannot give the new file) is refused before anything is written.
//
//   RewriteSnapshot before;
//   std::string bytes;
//   RewriteFault fault;
//   if (ReadForRewrite(path, kMaxBytes, before, bytes, fault))
//       WriteRewrite(path, before, newBytes, fault);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// What a rewrite keeps of a file and what tells that it changed meanwhile.
struct RewriteSnapshot
{
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t mtimeSec = 0;
    int64_t mtimeNsec = 0;
    int64_t atimeSec = 0;
    int64_t atimeNsec = 0;
    uint32_t mode = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint32_t links = 0;

    // The same file with the same size and modification time.
    bool SameContentAs(const RewriteSnapshot& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               mtimeSec == other.mtimeSec && mtimeNsec == other.mtimeNsec;
    }
};

enum class RewriteFaultKind
{
    None,
    Vanished,      // the file is not there (any more)
    Link,          // a symlink: never followed
    NotRegular,    // a folder, FIFO, device or socket
    NotChangeable, // inside an archive or not a local file
    ReadOnlyFs,
    ReadOnlyFile,  // no write bit for its owner, or not writable by this user
    Access,        // no permission to read it or to write its folder
    TooLarge,      // larger than the caller's bound
    HardLinks,     // other names share it: a rename would part them
    OwnerNotKept,  // the new file could not be given the original's owner
    Changed,       // another program changed it since it was read
    Io             // reading or writing failed (a full disk, an I/O error)
};

struct RewriteFault
{
    RewriteFaultKind kind = RewriteFaultKind::None;
    int error = 0; // errno where one applies
};

// Reads the whole regular file, at most maxSize bytes.
bool ReadForRewrite(const std::string& path, uint64_t maxSize, RewriteSnapshot& snapshot,
                    std::string& bytes, RewriteFault& fault);

// The memory a caller that reads many files reads them into: grown to the
// largest file read and never cleared, so a small file costs no new memory.
class RewriteBuffer
{
public:
    // Room for at least size bytes; what was in it is not kept.
    char* Room(size_t size);
    size_t Capacity() const { return m_capacity; }
    void Release();

private:
    std::unique_ptr<char[]> m_data;
    size_t m_capacity = 0;
};

// How a caller that reads many files passes over most of them: take is
// shown the file in pieces of kRewritePieceBytes, each beginning with the
// last overlap bytes of the one before (first: the piece that begins the
// file), and a file none of whose pieces it takes is not read further.
// Before a taken file is read whole, wholeSize (when set) is told its size.
struct RewritePrefilter
{
    std::function<bool(std::string_view piece, bool first)> take;
    size_t overlap = 0;
    std::function<void(uint64_t size)> wholeSize;
};
constexpr size_t kRewritePieceBytes = size_t(128) << 10;

// Reads the whole regular file into buffer (bytes views it). With a
// prefilter, a file it does not take gives true with passedOver set and no
// bytes.
bool ReadForRewrite(const std::string& path, uint64_t maxSize, RewriteSnapshot& snapshot,
                    RewriteBuffer& buffer, std::string_view& bytes, RewriteFault& fault,
                    const RewritePrefilter* prefilter = nullptr, bool* passedOver = nullptr);
// Replaces the file's content by bytes, provided it is still the file of
// the snapshot with the same size and modification time. On success after
// (when given) describes the new file. The new file gets the access time of
// the snapshot and a new modification time, or with times (a file put back
// as it was) both times of that snapshot.
bool WriteRewrite(const std::string& path, const RewriteSnapshot& snapshot, std::string_view bytes,
                  RewriteFault& fault, RewriteSnapshot* after = nullptr,
                  const RewriteSnapshot* times = nullptr);
// The file as it is now (never through a symlink); false when it is gone.
bool TakeRewriteSnapshot(const std::string& path, RewriteSnapshot& snapshot);
// Whether WriteRewrite would write the file now, without writing it: still
// the file of the snapshot, no other hard links, writable by its owner and
// this user, in a folder this user may write. With plainWriter the writer
// is one that hands on no owner (a new file simply replaces it, as the
// viewer saves): the file must then already have the owner and group such
// a new file gets.
bool CheckRewritable(const std::string& path, const RewriteSnapshot& snapshot, bool plainWriter,
                     RewriteFault& fault);
