/*
 * Carries bytes over a non-blocking TCP socket, first in the clear and, after a handshake, through
 * OpenSSL on the same descriptor. Connect has to succeed before StartTls; from then on SendAll and
 * Fill choose their path by whether a session exists. Received bytes gather in m_buffer, from
 * which ReadLine cuts its lines. When the socket or OpenSSL cannot go on at once, WaitFor polls in
 * the direction needed and the same call is tried again. Failures come back as false with a text
 * in error.
 */
#include "platform/TlsSocket.h"

#include "platform/OpenSslLibrary.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// OpenSSL writes to the socket with write(), which raises SIGPIPE when the
// peer has gone: that signal would end the program. While this lives the
// thread holds SIGPIPE back, and one raised meanwhile is taken away unseen;
// the write itself fails with EPIPE and is reported as any other failure.
class SigPipeHeld
{
public:
    SigPipeHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        // Asked before the block below, so that a SIGPIPE already pending from elsewhere can be
        // told from one raised by the guarded call, and is left in place by the destructor.
        m_bWasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        // The mask belongs to the calling thread, so the object must be destroyed on the thread
        // that made it.
        m_bHeld = pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous) == 0;
    }
    ~SigPipeHeld()
    {
        // Without a successful block m_previous was never filled in, so there is nothing to
        // restore.
        if (!m_bHeld)
            return;
        if (!m_bWasPending)
        {
            // A zero time-out makes sigtimedwait a mere check: it takes a pending SIGPIPE, and
            // fails at once when there is none, which ends the loop.
            const timespec now{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &now) == SIGPIPE)
            {
            }
        }
        // Has to come after the loop: with the signal unblocked first, a pending SIGPIPE would be
        // delivered.
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigPipeHeld(const SigPipeHeld&) = delete;
    SigPipeHeld& operator=(const SigPipeHeld&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_bWasPending = false;
    bool m_bHeld = false;
};

// Guards g_trustFile, which all sockets of the process share.
std::mutex g_trustLock;
std::string g_trustFile;

// Sessions exist only once OpenSSL was loaded (StartTls makes sure of it),
// so everything that works on one may take the entry points as there.
std::string OpenSslError(const char* what)
{
    std::string text = what;
    unsigned long code = 0;
    // Takes the calling thread's queued errors oldest first and leaves the queue empty. With "send
    // failed" and two queued errors A and B the text is "send failed: A: B"; with none it is just
    // "send failed".
    while ((code = OpenSsl().ERR_get_error()) != 0)
    {
        char buffer[256];
        OpenSsl().ERR_error_string_n(code, buffer, sizeof buffer);
        text += std::string(": ") + buffer;
    }
    return text;
}

bool IsIpAddress(const std::string& host)
{
    in6_addr v6;
    in_addr v4;
    return ::inet_pton(AF_INET, host.c_str(), &v4) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}
} // namespace

void SetTlsTrustFile(const std::string& path)
{
    // Contexts already built keep the certificates they loaded; the new path counts from the next
    // StartTls that reaches its trust file step.
    std::lock_guard lock(g_trustLock);
    g_trustFile = path;
}

// Owns the context and the session. Either may still be null when a set-up step failed, so the
// destructor checks each. Freeing the session does not close the descriptor given to SSL_set_fd;
// Close does that itself.
struct CTlsSocket::Tls
{
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    ~Tls()
    {
        if (ssl)
            OpenSsl().SSL_free(ssl);
        if (ctx)
            OpenSsl().SSL_CTX_free(ctx);
    }
};

// Defined here and not in the header, because unique_ptr needs the complete Tls type to destroy
// it.
CTlsSocket::CTlsSocket() = default;

CTlsSocket::~CTlsSocket()
{
    Close();
}

bool CTlsSocket::IsTls() const
{
    // StartTls stores m_pTls only after a finished handshake, so this stays false while the first
    // one is running.
    return m_pTls && m_pTls->ssl;
}

void CTlsSocket::Close()
{
    // Can be called repeatedly: a second call finds no session and m_fd at -1. The shutdown notice
    // has to be written while the descriptor is still open.
    if (m_pTls && m_pTls->ssl && m_fd >= 0)
    {
        const SigPipeHeld held;
        OpenSsl().SSL_shutdown(m_pTls->ssl); // best effort, never waits
    }
    m_pTls.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // Bytes of the old connection must not become the first line of the next one.
    m_buffer.clear();
}

bool CTlsSocket::WaitFor(bool write, std::string& error)
{
    pollfd p{m_fd, short(write ? POLLOUT : POLLIN), 0};
    for (;;)
    {
        const int n = ::poll(&p, 1, m_nTimeout);
        // Also true when poll reports an error or hang-up; the caller's next socket call then
        // brings out the actual failure.
        if (n > 0)
            return true;
        if (n == 0)
        {
            error = "timed out";
            return false;
        }
        if (errno != EINTR)
        {
            error = std::string("poll: ") + std::strerror(errno);
            return false;
        }
    }
}

bool CTlsSocket::Connect(const std::string& host, uint16_t port, const std::string& bindAddress,
                         std::string& error)
{
    Close();
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // The local address is a sockaddr_in, so with a bind address only IPv4 results can be used.
    hints.ai_family = bindAddress.empty() ? AF_UNSPEC : AF_INET;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (resolved != 0 || !list)
    {
        error = "cannot resolve " + host + ": " + ::gai_strerror(resolved);
        return false;
    }
    sockaddr_in local{};
    if (!bindAddress.empty())
    {
        // The port stays 0, which lets the system pick a free local one.
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, bindAddress.c_str(), &local.sin_addr) != 1)
        {
            ::freeaddrinfo(list);
            error = "not an IPv4 address to bind to: " + bindAddress;
            return false;
        }
    }
    // Tries the addresses in the resolver's order until one connects. Each failure overwrites
    // error, so the caller sees the reason of the last attempt.
    for (const addrinfo* ai = list; ai; ai = ai->ai_next)
    {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                ai->ai_protocol);
        if (fd < 0)
        {
            error = std::string("socket: ") + std::strerror(errno);
            continue;
        }
        if (!bindAddress.empty() &&
            ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        {
            error = "cannot bind to " + bindAddress + ": " + std::strerror(errno);
            ::close(fd);
            continue;
        }
        // Set before the outcome is known because WaitFor polls m_fd; a failed attempt sets it
        // back to -1.
        m_fd = fd;
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0)
            break;
        if (errno == EINPROGRESS && WaitFor(true, error))
        {
            // Being writable only means that the attempt has ended. SO_ERROR tells how: 0 for
            // connected, otherwise an errno value such as ECONNREFUSED.
            int status = 0;
            socklen_t length = sizeof status;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &length);
            if (status == 0)
                break;
            error = std::strerror(status);
        }
        else if (errno != EINPROGRESS)
            error = std::strerror(errno);
        ::close(fd);
        m_fd = -1;
    }
    ::freeaddrinfo(list);
    if (m_fd < 0)
    {
        error = "cannot connect to " + host + ":" + service + ": " + error;
        return false;
    }
    // Small writes, such as single command lines, go out at once instead of waiting for earlier
    // data to be acknowledged.
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // An earlier address may have left its failure text here.
    error.clear();
    return true;
}

bool CTlsSocket::StartTls(const std::string& host, std::string& error)
{
    if (m_fd < 0)
    {
        error = "not connected";
        return false;
    }
    // Nothing may come before the handshake: bytes that arrived with the
    // plain-text reply would otherwise be handed out later as if they had
    // come over TLS, a way to slip answers past the encryption. (Bytes still
    // in the socket go through the handshake and fail it there.)
    if (!m_buffer.empty())
    {
        Close();
        error = "the server sent data before the TLS handshake; the connection was closed";
        return false;
    }
    if (!LoadOpenSslApi())
    {
        error = "TLS library not loaded: " + OpenSslLoadError();
        return false;
    }
    // Kept in a local until the handshake is done, so every early return below frees the
    // half-built session and leaves m_pTls as it was. The descriptor stays open on those returns;
    // closing it is up to the caller.
    auto tls = std::make_unique<Tls>();
    tls->ctx = OpenSsl().SSL_CTX_new(OpenSsl().TLS_client_method());
    // SSL_CTX_set_min_proto_version and SSL_set_tlsext_host_name are macros
    // over the ctrl calls.
    if (!tls->ctx || OpenSsl().SSL_CTX_ctrl(tls->ctx, SSL_CTRL_SET_MIN_PROTO_VERSION,
                                            TLS1_2_VERSION, nullptr) != 1)
    {
        error = OpenSslError("TLS set-up failed");
        return false;
    }
    // A client context does not check the server's chain by default; this makes a failed check end
    // the handshake.
    OpenSsl().SSL_CTX_set_verify(tls->ctx, SSL_VERIFY_PEER, nullptr);
    OpenSsl().SSL_CTX_set_default_verify_paths(tls->ctx);
    {
        // Held while OpenSSL reads the file, so SetTlsTrustFile waits until the load is over. The
        // certificates add to those of the default paths.
        std::lock_guard lock(g_trustLock);
        if (!g_trustFile.empty() &&
            OpenSsl().SSL_CTX_load_verify_locations(tls->ctx, g_trustFile.c_str(), nullptr) != 1)
        {
            error = OpenSslError("cannot read the trust file");
            return false;
        }
    }
    tls->ssl = OpenSsl().SSL_new(tls->ctx);
    if (!tls->ssl || OpenSsl().SSL_set_fd(tls->ssl, m_fd) != 1)
    {
        error = OpenSslError("TLS set-up failed");
        return false;
    }
    // Belongs to the session and is not freed here.
    X509_VERIFY_PARAM* param = OpenSsl().SSL_get0_param(tls->ssl);
    if (IsIpAddress(host))
        OpenSsl().X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    else
    {
        // Refuses a wildcard that covers part of a label, such as "w*.example.org";
        // "*.example.org" can still match.
        OpenSsl().X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        OpenSsl().X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
        // Names the wanted host to the server, which may hold several certificates. Only the name
        // branch does so, since this extension does not carry IP addresses.
        OpenSsl().SSL_ctrl(tls->ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                           const_cast<char*>(host.c_str()));
    }
    for (;;)
    {
        // SSL_get_error also looks at the thread's error queue, so an old entry would make a plain
        // want-read look like a failure.
        OpenSsl().ERR_clear_error();
        int done = 0;
        {
            // The inner block ends the hold before the wait, so SIGPIPE is not held back during
            // the poll.
            const SigPipeHeld held;
            done = OpenSsl().SSL_connect(tls->ssl);
        }
        if (done == 1)
            break;
        const int reason = OpenSsl().SSL_get_error(tls->ssl, done);
        if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE)
        {
            if (!WaitFor(reason == SSL_ERROR_WANT_WRITE, error))
            {
                error = "TLS handshake " + error;
                return false;
            }
            continue;
        }
        // Asked first, because a rejected certificate also queues a general handshake error that
        // says less.
        const long verify = OpenSsl().SSL_get_verify_result(tls->ssl);
        if (verify != X509_V_OK)
            error = std::string("certificate not trusted: ") +
                    OpenSsl().X509_verify_cert_error_string(verify);
        else if ((OpenSsl().ERR_peek_error() == 0 &&
                  (reason == SSL_ERROR_SYSCALL || reason == SSL_ERROR_ZERO_RETURN)) ||
                 ERR_GET_REASON(OpenSsl().ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
        {
            // Removes the end-of-file entry, as the fixed text does not go through OpenSslError,
            // which would drain it.
            OpenSsl().ERR_clear_error();
            error = "TLS handshake failed: the server closed the connection";
        }
        else
            error = OpenSslError("TLS handshake failed");
        return false;
    }
    m_pTls = std::move(tls);
    return true;
}

bool CTlsSocket::SendAll(std::string_view data, std::string& error)
{
    // The view shrinks by what each call accepted. Empty data succeeds even without a connection;
    // after a failure part of the data may already have been sent.
    while (!data.empty())
    {
        if (m_fd < 0)
        {
            error = "not connected";
            return false;
        }
        if (IsTls())
        {
            OpenSsl().ERR_clear_error();
            int n = 0;
            {
                const SigPipeHeld held;
                // The cap of 1,048,576 bytes keeps the length within int; larger data takes
                // several rounds.
                n = OpenSsl().SSL_write(m_pTls->ssl, data.data(),
                                        int(std::min<size_t>(data.size(), 1 << 20)));
            }
            if (n > 0)
            {
                data.remove_prefix(size_t(n));
                continue;
            }
            const int reason = OpenSsl().SSL_get_error(m_pTls->ssl, n);
            if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE)
            {
                if (!WaitFor(reason == SSL_ERROR_WANT_WRITE, error))
                    return false;
                // The view has not moved, so SSL_write is repeated with the same buffer and
                // length, as OpenSSL requires after an unfinished write.
                continue;
            }
            error = OpenSslError("send failed");
            return false;
        }
        // MSG_NOSIGNAL turns a vanished peer into EPIPE, so SigPipeHeld is not needed on this
        // path.
        const ssize_t n = ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0)
        {
            data.remove_prefix(size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            if (!WaitFor(true, error))
                return false;
            continue;
        }
        error = std::string("send failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool CTlsSocket::Fill(std::string& error)
{
    // Success means at least one byte was appended to m_buffer, from a single read of up to 16,384
    // bytes, the most plain text one TLS record holds.
    char chunk[16384];
    for (;;)
    {
        if (m_fd < 0)
        {
            error = "not connected";
            return false;
        }
        if (IsTls())
        {
            OpenSsl().ERR_clear_error();
            int n = 0;
            {
                // A read may answer the peer (an alert, a key update).
                const SigPipeHeld held;
                n = OpenSsl().SSL_read(m_pTls->ssl, chunk, sizeof chunk);
            }
            if (n > 0)
            {
                m_buffer.append(chunk, size_t(n));
                return true;
            }
            const int reason = OpenSsl().SSL_get_error(m_pTls->ssl, n);
            if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE)
            {
                if (!WaitFor(reason == SSL_ERROR_WANT_WRITE, error))
                    return false;
                continue;
            }
            // The queue is only peeked at here, so that OpenSslError still finds the entries when
            // the failure is another one.
            error = reason == SSL_ERROR_ZERO_RETURN || reason == SSL_ERROR_SYSCALL ||
                            ERR_GET_REASON(OpenSsl().ERR_peek_error()) ==
                                SSL_R_UNEXPECTED_EOF_WHILE_READING
                        ? "the server closed the connection"
                        : OpenSslError("receive failed");
            OpenSsl().ERR_clear_error();
            return false;
        }
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n > 0)
        {
            m_buffer.append(chunk, size_t(n));
            return true;
        }
        if (n == 0)
        {
            error = "the server closed the connection";
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
        {
            if (!WaitFor(false, error))
                return false;
            continue;
        }
        error = std::string("receive failed: ") + std::strerror(errno);
        return false;
    }
}

bool CTlsSocket::ReadLine(std::string& line, size_t maxBytes, std::string& error)
{
    line.clear();
    // The whole line must come within the timeout, however slowly it trickles.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nTimeout);
    for (;;)
    {
        const size_t end = m_buffer.find('\n');
        // The line feed counts towards the limit: with maxBytes 4, "abc\n" (end 3) passes and
        // "abcd\n" (end 4) falls to the length check below.
        if (end != std::string::npos && end < maxBytes)
        {
            line.assign(m_buffer, 0, end + 1);
            // What follows the line feed stays for the next call, which may then need no read at
            // all.
            m_buffer.erase(0, end + 1);
            return true;
        }
        // Checked before each Fill, so the buffer exceeds maxBytes by less than one chunk. The
        // bytes are kept, and another call with the same limit fails again.
        if (m_buffer.size() >= maxBytes)
        {
            error = "the server sent a line longer than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
        // Comes after the search, so a line already complete in the buffer is handed out even when
        // the deadline has passed.
        if (std::chrono::steady_clock::now() > deadline)
        {
            error = "timed out";
            return false;
        }
        if (!Fill(error))
            return false;
    }
}
