// A TCP connection to a server that can run under TLS: what the mail client
// talks SMTP over.
//
// TLS is OpenSSL with TLS 1.2 or later; the server's chain is verified
// against the system's trust store (plus the file named with
// SetTlsTrustFile) and its name (or IP address) against the certificate. A
// failed check fails the handshake with the reason in `error`.
//
// Every wait (connect, handshake, send, receive) ends after the timeout, so
// a server that stalls cannot hold the caller; lines are read up to a
// bounded length, so a server that floods cannot exhaust memory.
//
//   CTlsSocket socket;
//   std::string error, line;
//   if (socket.Connect("mail.example.org", 465, "", error) &&
//       socket.StartTls("mail.example.org", error) &&
//       socket.ReadLine(line, 4096, error)) ...
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// An extra file of trusted certificates (PEM) for every later handshake, on
// top of the system's store; empty for none. Tests trust their own server
// with it.
void SetTlsTrustFile(const std::string& path);

class CTlsSocket
{
public:
    CTlsSocket();
    ~CTlsSocket();
    CTlsSocket(const CTlsSocket&) = delete;
    CTlsSocket& operator=(const CTlsSocket&) = delete;

    // The wait for each step, in milliseconds (default 60,000).
    void SetTimeout(int milliseconds) { m_nTimeout = milliseconds; }

    // Connects to the host (name or address) and port; with a bind address
    // (an IPv4 address; empty: any), from that address.
    bool Connect(const std::string& host, uint16_t port, const std::string& bindAddress,
                 std::string& error);
    // Runs the TLS handshake over the connection, verifying the server as
    // `host`. Bytes received and not yet read fail it and close the
    // connection: nothing read before the handshake passes for encrypted.
    bool StartTls(const std::string& host, std::string& error);
    bool SendAll(std::string_view data, std::string& error);
    // The next line up to and including its line feed (or up to the end of
    // the stream); false when nothing came within the timeout, the peer
    // closed, or the line grew past `maxBytes`.
    bool ReadLine(std::string& line, size_t maxBytes, std::string& error);
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    bool IsTls() const;

private:
    struct Tls;
    bool Fill(std::string& error);
    bool WaitFor(bool write, std::string& error);

    int m_fd = -1;
    int m_nTimeout = 60000;
    std::unique_ptr<Tls> m_pTls;
    std::string m_buffer; // bytes received and not yet handed out
};
