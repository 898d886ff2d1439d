// One program per user opens what later starts name. The first start holds
// the user's program lock and listens on a local channel in the private
// runtime folder; a later `varkel PATH` hands the path over there and ends,
// and the running program opens it as its own command line would (a
// folder in a whole two-panel window), in front. Both ends check that the
// other runs as the same user, and what arrives is taken as one absolute
// path, never as a command.
#pragma once

#include <QObject>

#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

class CRunningProgram : public QObject
{
public:
    CRunningProgram();
    ~CRunningProgram() override;
    CRunningProgram(const CRunningProgram&) = delete;
    CRunningProgram& operator=(const CRunningProgram&) = delete;

    // Takes the user's program lock: true when no other program of the
    // user holds it (or there is no runtime folder to hold it in).
    bool TakeLock();
    // Hands an absolute path to the program that holds the lock, waiting up
    // to waitMs for it to listen and take it; false when it did not.
    static bool HandOver(const std::string& path, int waitMs);
    // While the lock is held: listens for paths handed over; each one is
    // given to `open` on the window's thread.
    bool Listen(std::function<void(const std::string& path)> open);

    // The most a path handed over may take, with its ending NUL.
    static constexpr qint64 kMaxRequestBytes = 16 * 1024;
    // The channel's path in the runtime folder; empty without one.
    static std::string ChannelPath();

private:
    void OnConnection();
    void OnRequestBytes(QLocalSocket* socket);

    int m_nLock = -1;
    QLocalServer* m_pServer = nullptr;
    std::function<void(const std::string&)> m_open;
};
