// A connection to an SMTP server that logs on and sends messages.
//
//   CXvrSMTPConnection connection;
//   connection.SetBoundAddress(u"");
//   if (connection.Connect(u"mail.example.org", CXvrSMTPConnection::AUTH_AUTO, user, password,
//                          587, CXvrSMTPConnection::STARTTLS))
//       connection.SendMessage(message);
//   connection.Disconnect(true);
//
// Connection types: plain text, TLS from the start (TLS 1.2 or later), and
// STARTTLS, which must be offered. The server is verified
// (platform/TlsSocket.h). Logon: CRAM-MD5, LOGIN, PLAIN and NTLM (version
// 2; a user name "DOMAIN\user" names the domain); "auto detect" takes the
// first of them that the server offers, in that order. No logon is made
// over a connection without TLS unless the caller allows it
// (SetPlainTextLogon): a password, or what a password can be found from,
// is never sent in the clear by default.
//
// Failures say why in GetLastError() and in one log line; no password, and
// nothing of an AUTH exchange, is ever logged. Every wait ends after the
// timeout; a reply is read up to a bounded size.
#pragma once

#include "email/XvrSMTPMessage.h"
#include "platform/TlsSocket.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CXvrSMTPConnection
{
public:
    enum AuthenticationMethod
    {
        AUTH_NONE = 0,
        AUTH_CRAM_MD5 = 1,
        AUTH_LOGIN = 2,
        AUTH_PLAIN = 3,
        AUTH_NTLM = 4,
        AUTH_AUTO = 5,
    };
    enum ConnectionType
    {
        PlainText = 0,
        SSL_TLS = 1,
        STARTTLS = 2,
    };

    CXvrSMTPConnection();
    // Closes an open connection (with QUIT).
    ~CXvrSMTPConnection();
    CXvrSMTPConnection(const CXvrSMTPConnection&) = delete;
    CXvrSMTPConnection& operator=(const CXvrSMTPConnection&) = delete;

    // The local IPv4 address the next connection is made from; empty: any.
    void SetBoundAddress(const WString& address) { m_sBoundAddress = address; }
    // The wait for each step of the dialogue (default 60 s).
    void SetTimeout(int milliseconds) { m_nTimeout = milliseconds; }
    // Whether a logon may go over a connection without TLS (default: no).
    void SetPlainTextLogon(bool allowed) { m_bPlainTextLogon = allowed; }

    // Connects and logs on; a connection left open is closed first.
    bool Connect(const WString& server, int authenticationMethod, const WString& userName,
                 const WString& password, int port, int connectionType);
    bool IsConnected() const { return m_socket.IsOpen() && m_bLoggedOn; }
    // Ends the connection; gracefully with QUIT first.
    void Disconnect(bool gracefully);
    // Hands the message to the server: true when it accepted it for every
    // recipient. Bcc recipients go only into the envelope.
    bool SendMessage(const CXvrSMTPMessage& message);

    // The mail exchangers of a domain, lowest preference first; false with
    // `error` (the resolver's code) when there are none.
    static bool MXLookup(const WString& domain, std::vector<WString>& hosts,
                         std::vector<uint16_t>& preferences, int& error);
    // Dial-up stand-in: always online.
    bool ConnectToInternet();

    // Why the last step failed.
    const std::string& GetLastError() const { return m_sLastError; }
    // What the server offered after EHLO (upper case: "STARTTLS", "DSN",
    // "AUTH CRAM-MD5", ...).
    const std::set<std::string>& GetCapabilities() const { return m_capabilities; }

private:
    bool Fail(const std::string& reason);
    // Sends a command (CR LF added) and reads the reply; the command is
    // never shown in errors when `secret`.
    bool Command(const std::string& command, int& code, std::string& reply, bool secret = false);
    bool ReadReply(int& code, std::string& reply);
    bool Greet(const std::string& host);
    bool LogOn(int method, const std::string& user, const std::string& password);

    CTlsSocket m_socket;
    WString m_sBoundAddress;
    int m_nTimeout = 60000;
    bool m_bPlainTextLogon = false;
    bool m_bLoggedOn = false;
    std::string m_sLastError;
    std::string m_sServer;
    std::set<std::string> m_capabilities;
};
