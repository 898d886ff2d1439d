// One FTP control connection, over libcurl.
//
// A connection belongs to one server and login: host, port, user, password
// and the transfer mode (FtpServerKey). It logs in once and keeps its
// control connection for every later request (libcurl's connection cache of
// the connection's own multi handle), so a walk over a whole server logs in
// once. Requests run one at a time: a listing is read whole before the next
// request; a file is pulled block by block (Read) and the transfer is held
// back while the reader does not ask for more, so at most a few hundred KiB
// of it are ever in memory.
//
// Paths are server paths relative to the login folder, as an address holds
// them after its host ("pub/dir/file"); they go to the server as they are
// (libcurl sends whole paths, never changes folder). Connect and reply
// time-outs, a transfer that stalls and the caller's stop request end a
// request with a failure. Passwords are never logged.
#pragma once

#include "base/Types.h"

#include <memory>
#include <string>

class IStopEnum;

struct FtpServerKey
{
    WString host;
    uint16_t port = 21;
    WString user;
    WString password;
    bool active = false;

    // Host (without regard to case), port, user, password and mode.
    bool SameLogin(const FtpServerKey& other) const;
};

// Time-outs and listing caps. Tests shorten them.
struct FtpLimits
{
    long connectTimeoutSeconds = 20;
    // A reply that does not come, and a transfer that moves no byte.
    long stallTimeoutSeconds = 30;
    size_t maxListingBytes = size_t(64) << 20;
    size_t maxListingEntries = size_t(1) << 20;
};
FtpLimits GetFtpLimits();
void SetFtpLimits(const FtpLimits& limits);

class FtpConnection
{
public:
    explicit FtpConnection(const FtpServerKey& key);
    ~FtpConnection();
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    const FtpServerKey& GetKey() const { return m_key; }

    // Reaches the server and logs in; false when it cannot.
    bool Connect(IStopEnum* stop);
    // The LIST of a folder (path ending in '/', or empty for the login
    // folder) or of one item (any other path), read whole. True when the
    // server answered with a listing; `truncated` when it ran past the
    // byte cap and was cut there.
    bool List(const std::string& path, std::string& text, bool& truncated, IStopEnum* stop);
    // The size the server gives for a file (SIZE).
    bool QuerySize(const std::string& path, uint64_t& size, IStopEnum* stop);
    // Starts reading a file at an offset; false when the server refuses.
    bool OpenRead(const std::string& path, uint64_t offset, IStopEnum* stop);
    // Up to size bytes of the open file; fewer only at its end, on a
    // failure or a stop.
    size_t Read(BYTE* out, size_t size, IStopEnum* stop);
    // Ends the read, also in its middle.
    void CloseRead();
    bool IsReading() const { return m_reading; }
    // The read ended with a failure (dropped, timed out, stopped).
    bool ReadFailed() const { return m_readFailed; }
    // One command on a path ("DELE", "RMD", "MKD"): the server's reply code,
    // 0 when none came.
    int Command(const char* verb, const std::string& path, IStopEnum* stop);
    // Stores an empty file.
    bool StoreEmpty(const std::string& path, IStopEnum* stop);
    // Starts storing a file (STOR, or APPE when appending) whose bytes are
    // handed over by Write; false when it cannot start.
    bool OpenWrite(const std::string& path, bool append, IStopEnum* stop);
    // Sends the bytes; false once the transfer failed or was stopped.
    bool Write(const BYTE* bytes, size_t size, IStopEnum* stop);
    // Ends the file: with `complete`, true only once the server confirmed
    // the whole file; without, the transfer is cut off where it stands.
    bool CloseWrite(bool complete, IStopEnum* stop);
    bool IsWriting() const { return m_writing; }

    // How many times the connection logged in (a new control connection).
    uint32_t GetLoginCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    FtpServerKey m_key;
    bool m_reading = false;
    bool m_readFailed = false;
    bool m_writing = false;
};

// A path fit to send: no CR, LF or NUL.
bool IsSendableFtpPath(const std::string& path);
