// The stream of one FTP file.
//
// IfStreamInternet reads the file named by an address over a shared
// connection: it retrieves it from the start (or from an offset, for the
// C-style seeks) and fills the stream's locked buffer in 64 KiB portions,
// so the file is never held whole in memory. Sizes and offsets are 64-bit.
// A listed size of 0 is asked from the server; a size of exactly
// 0xFFFFFFFF (the old "unknown" mark) refuses the file.
//
// The C-style reads (Read, ReadChar, StepBack, Seek, Tell) work on the
// reader's offset, as in the plain-file stream; a seek backwards or far
// ahead retrieves the file again from there. GetChar and Write are not
// offered.
#pragma once

#include "kestrin/streams/DataStreamI.h"
#include "sources/ftp/FtpConnectionHolder.h"

#include <string>

class IStopEnum;

class IfStreamInternet
{
public:
    static constexpr uint32_t kPortion = 0x10000;

    IfStreamInternet();
    ~IfStreamInternet() { Close(); }

    // The file at the address on the holder's connection; knownSize 0 asks
    // the server.
    bool Open(const FtpConnectionHolder& connection, const WString& address, uint64_t knownSize,
              IStopEnum* stop);
    void Close();
    bool IsOpen() const { return m_pInternetFile; }
    bool PrepareBuffer(LockedBuffer* buffer);
    // Fills the buffer from its start; the byte count.
    uint32_t ReadBlock();
    // Up to size bytes at the offset (null: skipped); the bytes read.
    size_t ReadDirect(BYTE* buffer, size_t size);
    // Moves the offset; false when the file cannot be retrieved from there.
    bool MoveTo(uint64_t offset);

    FtpConnectionHolder m_connection;
    uint64_t m_nSize = 0;
    uint64_t m_nPosition = 0;
    uint32_t m_nBytes = 0;
    bool m_bFailed = false;
    uint32_t m_nOnceRead;
    // The transfer ended before the size was reached.
    bool m_bEndedEarly = false;

private:
    bool Retrieve(uint64_t offset);

    bool m_pInternetFile = false;
    LockedBuffer* m_pBuff = nullptr;
    std::string m_path;
    IStopEnum* m_pStop = nullptr;
    // The last byte handed out (for one StepBack without a new retrieve),
    // and that byte once given back; -1 none.
    int m_nLastByte = -1;
    int m_nPushedBack = -1;
};

class DataStreamFtp : public DataStreamI
{
public:
    // The connection the stream reads over (a share of the enumerator's).
    DataStreamFtp(const FtpConnectionHolder& connection, IStopEnum* stop);
    ~DataStreamFtp() override;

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

    const FtpConnectionHolder& GetConnection() const { return m_connection; }

private:
    IfStreamInternet m_reader;
    FtpConnectionHolder m_connection;
    IStopEnum* m_pStop;
};
