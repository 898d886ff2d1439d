// The stream of a plain file (or of one named stream of a file).
//
// IfStreamPlain is the native reader: it opens the file by its full name
// for reading (never a FIFO or a device, never through a final symlink) and
// fills the stream's locked buffer in 64 KiB positioned reads, up to the
// whole buffer (8 MiB with 4 KiB pages) per block. A full name of the form
// "file:stream" that names no file is read from the file's stream instead.
// C-style reads (Read, ReadChar) go straight to the reader at its offset.
// A file of an SMB share ("smb://host/share/...") is read through the SMB
// layer the same way.
//
// A file opened ahead of its read without its status (a walk that needs no
// file details, on a file system where a short read is the file's end) is
// read to its end instead: its size is known once a read comes back short,
// or from the open file when the first block fills the buffer. The blocks are those of a read that knew the size at opening:
// when the file turns out larger than the buffer holds whole, a larger one
// (SetLargerBuffer) takes over the bytes read and the rest of the block.
//
// A read error asks the error prompt (Retry, Cancel): Retry reads the same
// portion again, Cancel ends the resource.
#pragma once

#include "kestrin/streams/DataStreamI.h"
#include "platform/FileHandle.h"
#include "platform/SmbClient.h"

#include <functional>
#include <memory>
#include <string>

class IfStreamPlain
{
public:
    static constexpr uint32_t kPortion = 0x10000;

    IfStreamPlain();
    ~IfStreamPlain() { Close(); }

    // size: what is known already (0 when not known). With a folder, the
    // file is its entry nameInFolder (fullName is what the log names); a
    // valid `opened` is that entry opened already, taken over, and read to
    // its end without asking its size first when `toEnd` (size 0 only).
    bool Open(const WString& fullName, uint64_t size, const FileHandle* folder = nullptr,
              const std::string& nameInFolder = std::string(), FileHandle* opened = nullptr,
              bool toEnd = false);
    void Close();
    bool IsOpen() const { return m_hFile.IsValid() || m_bStream || m_smbFile.IsOpen(); }
    // Fills the buffer from its start; the byte count.
    uint32_t ReadBlock();
    // One direct read at the offset; the bytes read.
    size_t ReadDirect(void* buffer, size_t size);
    // Makes sure the buffer holds a whole block; false without a buffer.
    bool PrepareBuffer(LockedBuffer* buffer);
    LockedBuffer* GetBuffer() const { return m_pBuff; }
    // Whether the size is still to be learnt from the reads (see Open).
    bool SizeUnknown() const { return m_bToEnd; }
    // The descriptor of a local file being read, else -1.
    int LocalFile() const { return m_bStream || m_bError ? -1 : m_hFile.Get(); }

    uint64_t m_nSize = 0;
    uint64_t m_nOffset = 0;
    uint32_t m_nBytes = 0;
    bool m_bError = false;
    // Why the last Open failed (errno), 0 when it did not.
    int m_nOpenError = 0;
    uint32_t m_nOnceRead;
    // Where a file read to its end that is larger than the buffer holds
    // whole gets the buffer a read that knew its size would have had.
    std::function<LockedBuffer*()> m_larger;

private:
    // The size of a file read to its end, from the open file: after a block
    // filled the buffer, or after a read error (then false when the file is
    // not a regular file at all).
    bool LearnSize();
    // Moves the `got` bytes read into the larger buffer, when there is one
    // and the file needs it; the new capacity, else the old one.
    uint32_t MoveToLarger(uint32_t got, uint32_t capacity);

    // The bytes of [offset, offset + size) of the source; -1 on an error.
    int64_t ReadSource(BYTE* buffer, size_t size, uint64_t offset);
    bool OpenSmb(const std::string& address);

    FileHandle m_hFile;
    LockedBuffer* m_pBuff = nullptr;
    WString m_strPath;
    // A named stream is read whole when it is opened (streams are small).
    bool m_bStream = false;
    // Read to its end: m_nSize is a bound until the size is known.
    bool m_bToEnd = false;
    std::string m_streamData;
    SmbFile m_smbFile;
};

class DataStreamPlain : public DataStreamI
{
public:
    DataStreamPlain() = default;

    int64_t Tell() override;
    size_t Read(void* buffer, size_t elementSize, size_t count) override;
    int GetChar() override;
    int ReadChar() override;
    size_t Write(const void* buffer, size_t elementSize, size_t count) override;
    int StepBack(int value) override;
    int Seek(int64_t offset, int origin) override;
    bool Open() override;
    bool Close(bool completed) override;
    bool HasMore() override;
    bool KnowsItsEnd() const override { return true; }
    bool EndedEarly() override;
    uint32_t ReadBlock(uint64_t& requested, int flag) override;
    void SetBuffer(LockedBuffer* buffer) override;
    int64_t PassBlockToCopy() override;
    // Local files only: a share's files are read through its one session.
    std::unique_ptr<DataStreamI>
    CloneDetached(std::unique_ptr<DataStreamI> spent = nullptr) override;
    void Spend() override;
    int GetLocalFile() override { return m_reader.LocalFile(); }
    // The file is the entry name of this open folder: it is opened there
    // rather than by its full name, which spares the walk of the whole path
    // for every file a walk reads. Null: opened by its full name. Kept by
    // the detached copies, so the folder stays open until they are read.
    // Assigned, not taken by value: the files of one folder come one after
    // another, and neither the folder's count nor the name's memory changes
    // between them.
    void SetFolder(const std::shared_ptr<const FileHandle>& folder, const std::string& name)
    {
        m_folder = folder;
        if (m_folder)
            m_nameInFolder = name;
        else
            m_nameInFolder.clear();
        m_opened.Reset();
        m_bOpenedToEnd = false;
    }
    // The folder entry already opened for reading (OpenFolderEntryWithStatus),
    // taken by the next Open instead of opening it again; with `toEnd`, one
    // whose status was not read (OpenListedFile), read to its end. Never
    // copied to detached streams.
    void SetOpenedFile(FileHandle file, bool toEnd = false)
    {
        m_opened = std::move(file);
        m_bOpenedToEnd = toEnd;
    }
    // The buffer a file read to its end moves to when it proves larger than
    // the stream's buffer holds whole (null: it stays, and reads in blocks
    // of that buffer's size).
    void SetLargerBuffer(std::function<LockedBuffer*()> larger)
    {
        m_reader.m_larger = std::move(larger);
    }
    // Closes the file given by SetOpenedFile when no Open took it; true then.
    bool DropOpenedFile()
    {
        const bool held = m_opened.IsValid();
        m_opened.Reset();
        m_bOpenedToEnd = false;
        return held;
    }

private:
    IfStreamPlain m_reader;
    std::shared_ptr<const FileHandle> m_folder;
    std::string m_nameInFolder;
    FileHandle m_opened;
    bool m_bOpenedToEnd = false;
    // The stream's size is not known before the reads find it.
    bool m_bSizeUnknown = false;
    // The copy hook refused a block of this resource: the rest is read.
    bool m_bReadForCopy = false;
};
