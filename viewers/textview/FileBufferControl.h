// A read-only view of a file through one window of at most 10 MiB, or the
// whole file when it fits (read once at construction and never again).
//
// The file is opened by its path for each read and closed again, so that
// other programs may replace or extend it; a caller that walks the whole
// file passes keepOpen to SpanAt and closes the buffer when done. The
// window always starts at a multiple of 512 bytes where the range asked for
// allows. Small reads away from the window (a line at the top of the file
// measured again while the caret's lines are redrawn) go to a few small
// side windows while the main one is in use, so that reads taking turns
// between places do not read the main window anew each time. A block
// device shows the device; folders, FIFOs, sockets and character devices
// cannot be opened.
//
// A file that grows while it is shown keeps serving the bytes it had. One
// that is cut short, or replaced by another file under the same name, is
// noticed on the next open (or on a read that comes back short): the
// buffer then serves none of its bytes, so nothing of another file or past
// the new end is shown, found or saved, and says so (HasSourceChanged).
#pragma once

#include "platform/WinFileConstants.h"
#include "viewers/textview/BufferControl.h"

#include <vector>

class FileBufferControl : public BufferControl
{
public:
    static constexpr uint64_t kWindowSize = 0xA00000;
    static constexpr uint64_t kUnknown = ~uint64_t(0);

    FileBufferControl(const WString& path, uint32_t id);
    ~FileBufferControl() override;

    void Close() override;
    WString GetFileName() const override;
    WIN32_FIND_DATAW GetFileFindData() const override;
    bool IsOpen() const override;
    bool IsWhole() const override;
    bool CanAppend(uint64_t count) const override;
    void Append(const void* bytes, uint64_t count) override;
    const uint8_t* DataAt(uint64_t offset, uint64_t count) override;
    const uint8_t* SpanAt(uint64_t offset, uint64_t& available, bool keepOpen) override;
    uint64_t CopyToFile(uint64_t offset, uint64_t count, int out) override;
    bool HasSourceChanged() const override { return m_bSourceChanged; }

    // kUnknown until the file was found.
    uint64_t GetFileSize() const { return m_fileSize; }
    // File offset of the window's first byte; kUnknown while the window
    // holds nothing.
    uint64_t GetWindowOffset() const { return m_offset; }
    // Opens and closes the file: whether it can be read at all (a file too
    // large to be held whole is not read when the buffer is made).
    bool CanOpen();

private:
    void SetWindow(uint64_t size);
    bool Open();
    // Positions the open file at start and reads count bytes into the
    // storage; the window then holds them, or nothing when that failed.
    bool ReadWindow(uint64_t start, uint64_t count);
    // Reads count bytes from start of the open file into destination.
    bool ReadAt(uint64_t start, uint8_t* destination, uint64_t count);
    const uint8_t* InWindow(uint64_t offset, uint64_t count) const;
    // The bytes from one of the side windows, or (read) from the one used
    // longest ago; null when they cannot be had.
    const uint8_t* InSideWindow(uint64_t offset, uint64_t count);
    const uint8_t* ReadSideWindow(uint64_t offset, uint64_t count);

    struct SideWindow
    {
        uint64_t offset = kUnknown;
        uint64_t bytes = 0;
        uint64_t lastUse = 0;
        std::vector<uint8_t> data;
    };
    static constexpr size_t kSideWindows = 4;
    static constexpr uint64_t kSideWindowSize = 0x20000;

    // Whether the file now open is still the one first opened: the same
    // inode, no shorter than it was.
    bool IsSameSource();

    WString m_path;
    WIN32_FIND_DATAW m_findData;
    // The file as first found.
    bool m_bSourceKnown = false;
    uint64_t m_sourceDevice = 0;
    uint64_t m_sourceInode = 0;
    uint64_t m_sourceSize = 0;
    bool m_bSourceIsDevice = false;
    bool m_bSourceChanged = false;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    uint64_t m_fileSize = kUnknown;
    uint64_t m_offset = kUnknown;
    // How many bytes of the file the window holds from m_offset.
    uint64_t m_windowBytes = 0;
    DWORD m_creationDisposition = OPEN_EXISTING;
    DWORD m_flagsAndAttributes = 0;
    bool m_whole = false;
    SideWindow m_side[kSideWindows];
    uint64_t m_useClock = 0;
    // When the main window last answered a read: a small read that misses
    // every window moves the main one only when all side windows were used
    // since (it is then the one used longest ago).
    uint64_t m_mainLastUse = 0;
};
