// Text files read and written line by line.
//
// CStdioFile is a buffered file with the open flags, seek origins and string
// calls of the MFC class of that name; its own string calls move raw UTF-16
// units. CStdioFileEx converts: a file is either UTF-16LE with the mark
// FF FE, or 8-bit text in a chosen code page (UTF-8 with the mark EF BB BF
// for code page 65001; the process's ANSI code page when none is chosen).
// The settings, translation and bookmarks files, the table editor's text
// import and export and the e-mail files use it.
//
//   CStdioFileEx f;
//   f.SetCodePage(65001);
//   if (f.Open(path, CStdioFile::modeRead | CStdioFile::typeText))
//       for (WString line; f.ReadString(line);) ...
//
// Lines end at a line feed; one carriage return before it is dropped too;
// the last line may end without one. Lines may be of any length.
#pragma once

#include "base/CodePageConverter.h"
#include "platform/StdioFile.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Why an open failed: the system's error number and the name.
struct CFileException
{
    int m_lOsError = 0;
    WString m_strFileName;
};

class CStdioFile
{
public:
    enum OpenFlags : uint32_t
    {
        modeRead = 0x0,
        modeWrite = 0x1,
        modeReadWrite = 0x2,
        shareCompat = 0x0,
        shareExclusive = 0x10,
        shareDenyWrite = 0x20,
        shareDenyRead = 0x30,
        shareDenyNone = 0x40,
        modeNoInherit = 0x80,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : int
    {
        begin = 0,
        current = 1,
        end = 2,
    };

    CStdioFile();
    virtual ~CStdioFile();
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    // The name is converted to the file system's bytes losslessly. Sharing
    // flags have no meaning here; line ends are never translated.
    virtual bool Open(const WString& fileName, uint32_t openFlags, CFileException* error = nullptr);
    // Writes what is buffered; false when that fails.
    virtual bool Close();
    bool IsOpen() const { return m_file.IsOpen(); }

    // Bytes read, 0 at the end of the file or on error.
    uint32_t Read(void* buffer, uint32_t count);
    bool Write(const void* data, uint32_t count);
    // The new position, or -1 (position unchanged) for a position before the start.
    virtual int64_t Seek(int64_t offset, int from);
    void SeekToBegin() { Seek(0, begin); }
    uint64_t GetPosition() const { return m_nPos; }
    uint64_t GetLength();
    bool SetLength(uint64_t length);
    bool Flush();

    // Raw UTF-16 lines: ReadString drops the line feed; the buffer form keeps
    // it and reads at most maxChars - 1 units (null at the end of the file).
    virtual bool WriteString(const WChar* text);
    virtual bool ReadString(WString& line);
    virtual WChar* ReadString(WChar* buffer, uint32_t maxChars);

    int GetLastError() const { return m_nLastError; }
    const WString& GetFilePath() const { return m_strFileName; }
    // Whether any write since the file was opened failed (also one that
    // failed while buffered bytes went out).
    bool HasWriteFailed() const { return m_bWriteFailed; }

    // Bounds what one line may cost a reader of a file from outside: the
    // bytes of a line past `bytes` are read and dropped (0, the default, keeps
    // every byte). WasLineCut tells whether the last line read lost bytes.
    void SetMaxLineLength(size_t bytes) { m_nMaxLineBytes = bytes; }
    bool WasLineCut() const { return m_bLineCut; }

protected:
    // Opens the system file behind an Open and answers 0, or the errno of the
    // failure. A derived class may put another file in its place (a new file
    // that is to replace the named one).
    virtual int OpenHandle(StdioFileHandle& file, const WString& fileName,
                           StdioFileHandle::Access access, bool create, bool truncate);
    int GetDescriptor() const { return m_file.GetDescriptor(); }

    // Bytes up to and including the next line feed (a byte 0x0A, or for
    // unitSize 2 the unit 0A 00 at an even distance from the start). False
    // at the end of the file before any byte.
    bool ReadRawLine(std::string& line, unsigned unitSize);

private:
    enum class BufferMode
    {
        None,
        Reading,
        Writing
    };
    bool FillBuffer();
    bool FlushWrite();
    void DropBuffer();

    StdioFileHandle m_file;
    WString m_strFileName;
    std::vector<char> m_buffer;
    BufferMode m_mode = BufferMode::None;
    uint64_t m_nBufStart = 0; // file offset of m_buffer[0]
    size_t m_nBufLen = 0;     // bytes read into, or waiting in, the buffer
    uint64_t m_nPos = 0;      // the logical position
    int m_nLastError = 0;
    bool m_bWriteFailed = false;
    size_t m_nMaxLineBytes = 0;
    bool m_bLineCut = false;
};

class CStdioFileEx : public CStdioFile
{
public:
    // Open flag (outside MFC's own) asking for a UTF-16 file.
    static constexpr uint32_t modeWriteUnicode = 0x200000;

    CStdioFileEx() = default;

    // A file opened neither to create nor to write only is UTF-16 exactly
    // when it starts with FF FE, whatever the flag said.
    bool Open(const WString& fileName, uint32_t openFlags,
              CFileException* error = nullptr) override;
    // Re-arms the skip of the byte-order mark for a read at position 0.
    int64_t Seek(int64_t offset, int from) override;
    // Converts and writes the text (no line end added); at position 0 the
    // byte-order mark goes first when that is on.
    bool WriteString(const WChar* text) override;
    // The next line, converted; false with an empty line at the end of the file.
    bool ReadString(WString& line) override;
    // Unsupported (no conversion): reports it and reads raw UTF-16 units.
    WChar* ReadString(WChar* buffer, uint32_t maxChars) override;

    // Characters in a UTF-16 file, bytes in an 8-bit one; 0 when closed.
    uint64_t GetCharCount();
    bool IsFileUnicodeText() const { return m_bIsUnicodeText; }

    // -1 is the process's ANSI code page, looked up at each conversion.
    // False (nothing changes) for a page that no converter supports or that
    // is not 8-bit based (UTF-16 and UTF-32).
    bool SetCodePage(int codePage);
    int GetCodePage() const { return m_nFileCodePage; }
    // Written for every character the code page lacks (not for UTF-8).
    void SetDefaultChar(char c) { m_chDefault = c; }
    void SetWriteBOM(bool write) { m_bWriteBOM = write; }

private:
    void SkipByteOrderMark();
    bool ToWide(const std::string& bytes, WString& out);
    bool FromWide(WStringView text, std::string& out);
    bool PrepareConverter(uint32_t codePage);

    bool m_bIsUnicodeText = false;
    uint32_t m_nFlags = 0;
    int m_nFileCodePage = -1;
    char m_chDefault = '#';
    bool m_bWriteBOM = true;
    bool m_bAtStart = true;
    std::string m_narrow;
    CodePageConverter m_converter;
};
