// The files of an index build.
//
// IndexOutFile is an output (the .idx, or one of the separate files, and the
// .rslt of a results document): it is readable by its owner alone (0600),
// written front to back under a fresh name in the target's folder and only
// Commit puts it in place, synced and renamed over the old file in one step,
// so a failed or abandoned build leaves the old index as it was.
//
// IndexTempFile is a temporary file of the posting store (the run file and
// the block file), read and written at explicit positions. RegionReader
// reads such a file back during the merge, which visits every region (what
// one flush wrote) front to back but jumps from region to region: one
// window per region keeps the reads sequential.
//
// MakePrivateFolder makes the folder the temporary files live in: new,
// owner-only, never one that already existed.
//
// Every failure is kept as an IndexBuildError: the operation, the system's
// error code and the path, as the job shows it.
#pragma once

#include "base/ByteStream.h"
#include "base/Types.h"
#include "platform/FileHandle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Positions that the index format records are unsigned 32-bit, and cUIMax
// means none: this is the last one a file may use.
constexpr uint64_t kMaxIndexPosition = 0xFFFFFFFEull;

// The operations the index's file faults name.
constexpr const WChar* kIndexOpSaveDir = u"index.SetSaveDir";
constexpr const WChar* kIndexOpWrite = u"index.Write";

struct IndexBuildError
{
    WString m_strOperation;
    int m_nCode = 0;
    WString m_strPath;

    bool IsSet() const { return m_nCode != 0; }
    // The first failure is the one worth showing; later ones follow from it.
    void Set(const WString& operation, int code, const WString& path);
};

// Logs that a build is refused because path would need a position past
// kMaxIndexPosition.
void LogIndexTooLarge(const WString& path);

// Creates a new folder with mode 0700 and a fresh hidden name made from
// prefix in parent (which ends with '/'); answers its path with a trailing
// '/', or empty with errno set.
WString MakePrivateFolder(const WString& parent, const WString& prefix);

class IndexTempFile
{
public:
    IndexTempFile() = default;
    ~IndexTempFile() { Remove(); }
    IndexTempFile(const IndexTempFile&) = delete;
    IndexTempFile& operator=(const IndexTempFile&) = delete;

    // A new file, owner-only; false with GetError.
    bool Create(const WString& path);
    bool WriteAt(uint64_t pos, const void* data, size_t size);
    // All bytes or false.
    bool ReadAt(uint64_t pos, void* data, size_t size);
    // Closes and deletes the file.
    void Remove();

    bool IsOpen() const { return m_fd.IsValid(); }
    // One past the last byte written.
    uint64_t GetSize() const { return m_nSize; }
    int GetError() const { return m_nError; }
    const WString& GetPath() const { return m_strPath; }

private:
    FileHandle m_fd;
    WString m_strPath;
    uint64_t m_nSize = 0;
    int m_nError = 0;
};

class RegionReader
{
public:
    // regionStarts ascending; the windows share about budget bytes.
    RegionReader(IndexTempFile& file, const std::vector<uint64_t>& regionStarts, size_t budget);

    // All bytes or false (the file's error tells why).
    bool Read(uint64_t pos, void* data, size_t size);
    // Up to size bytes, fewer at the end of the file; answers the count.
    size_t ReadSome(uint64_t pos, void* data, size_t size);

private:
    struct Window
    {
        uint64_t m_nStart = 0;
        size_t m_nLength = 0;
        std::unique_ptr<unsigned char[]> m_pData;
    };
    Window& WindowFor(uint64_t pos);

    IndexTempFile& m_file;
    const std::vector<uint64_t>& m_vecStarts;
    std::vector<Window> m_vecWindows;
    size_t m_nWindowSize;
};

class IndexOutFile : public ByteOutStream
{
public:
    IndexOutFile() = default;
    ~IndexOutFile() override { Abandon(); }
    IndexOutFile(const IndexOutFile&) = delete;
    IndexOutFile& operator=(const IndexOutFile&) = delete;

    // Starts the file that will replace path; false with GetError.
    bool Create(const WString& path);
    // Buffered; false once anything failed.
    bool Write(const void* data, size_t size) override;
    // Overwrites bytes already written.
    bool PatchAt(uint64_t pos, const void* data, size_t size);
    // Writes out, syncs, and renames the file over its target.
    bool Commit();
    // Removes the unfinished file; the target is untouched.
    void Abandon();

    uint64_t GetPosition() const { return m_nPos; }
    bool Failed() const { return m_nError != 0; }
    int GetError() const { return m_nError; }
    const WString& GetPath() const { return m_strPath; }

private:
    bool FlushBuffer();
    bool Fail(int code);

    FileHandle m_folder;
    FileHandle m_fd;
    WString m_strPath;
    // The target's and the unfinished file's names in the folder.
    std::string m_strName;
    std::string m_strTempName;
    std::vector<unsigned char> m_buffer;
    // Bytes of the file written out before the buffer.
    uint64_t m_nWritten = 0;
    uint64_t m_nPos = 0;
    int m_nError = 0;
};
