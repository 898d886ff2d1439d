#include "app/shell/RunningProgram.h"

#include "base/LogManager.h"
#include "platform/ProgramInstance.h"
#include "platform/RuntimeFolder.h"
#include "platform/Utf8.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>

namespace
{
// The answer of a program that took the path.
constexpr char kTaken = '\1';

std::string LockPath()
{
    const std::string folder = GetPrivateRuntimeFolder();
    return folder.empty() ? std::string() : folder + "/varkel-open.lock";
}
} // namespace

std::string CRunningProgram::ChannelPath()
{
    const std::string folder = GetPrivateRuntimeFolder();
    return folder.empty() ? std::string() : folder + "/varkel-open";
}

CRunningProgram::CRunningProgram() = default;

CRunningProgram::~CRunningProgram()
{
    if (m_pServer)
        m_pServer->close();
    ReleaseProgramLock(m_nLock);
}

bool CRunningProgram::TakeLock()
{
    const std::string path = LockPath();
    if (path.empty())
        return true;
    m_nLock = TakeProgramLock(path);
    return m_nLock >= 0 || errno != EWOULDBLOCK;
}

bool CRunningProgram::HandOver(const std::string& path, int waitMs)
{
    const std::string channel = ChannelPath();
    if (channel.empty() || path.empty() || path[0] != '/' ||
        path.find('\0') != std::string::npos || qint64(path.size()) >= kMaxRequestBytes)
        return false;
    const QDeadlineTimer deadline(waitMs);
    QLocalSocket socket;
    // The running program may still be starting: it listens once its
    // window is up.
    for (;;)
    {
        socket.connectToServer(QString::fromStdString(channel));
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    if (!IsPeerOfThisUser(int(socket.socketDescriptor())))
        return false;
    socket.write(path.data(), qint64(path.size()));
    socket.write("", 1);
    socket.flush();
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))) ||
            deadline.hasExpired())
            return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kTaken;
}

bool CRunningProgram::Listen(std::function<void(const std::string& path)> open)
{
    if (m_nLock < 0)
        return false;
    const QString channel = QString::fromStdString(ChannelPath());
    m_open = std::move(open);
    m_pServer = new QLocalServer(this);
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock proves that no program of the user listens there now: a
    // channel left by one that was killed is taken over.
    QLocalServer::removeServer(channel);
    if (!m_pServer->listen(channel))
    {
        LogLine(u"Paths named by later starts cannot be taken: " +
                    m_pServer->errorString().toStdU16String(),
                LOG_ERROR);
        return false;
    }
    connect(m_pServer, &QLocalServer::newConnection, this, [this] { OnConnection(); });
    return true;
}

void CRunningProgram::OnConnection()
{
    while (QLocalSocket* socket = m_pServer->nextPendingConnection())
    {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!IsPeerOfThisUser(int(socket->socketDescriptor())))
        {
            LogLine(u"A start of another user was refused", LOG_ERROR);
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnRequestBytes(socket); });
        OnRequestBytes(socket);
    }
}

void CRunningProgram::OnRequestBytes(QLocalSocket* socket)
{
    // The request is one path ended by a NUL: nothing is taken until it is
    // whole, and one too long ends the connection.
    const QByteArray bytes = socket->peek(kMaxRequestBytes);
    const qsizetype end = bytes.indexOf('\0');
    if (end < 0)
    {
        if (bytes.size() >= kMaxRequestBytes)
            socket->abort();
        return;
    }
    const std::string path(bytes.constData(), size_t(end));
    socket->read(end + 1);
    if (path.empty() || path[0] != '/')
    {
        socket->abort();
        return;
    }
    LogLine(u"Opened for a later start: " + Utf8ToWide(path), LOG_INFO);
    socket->write(&kTaken, 1);
    socket->flush();
    socket->disconnectFromServer();
    // Opened once the channel's signal is over: a message box of the
    // opening must not run inside it.
    QTimer::singleShot(0, this, [this, path] { m_open(path); });
}
