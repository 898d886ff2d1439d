// Mail servers for tests, on free ports of 127.0.0.1, stopped by their pid.
//
// SmtpServer runs aiosmtpd (Debian's module, with /usr/bin/python3) in one
// of three forms: "plain", "starttls" (STARTTLS offered and required before
// MAIL) or "tls" (TLS from the first byte), with a self-signed certificate
// for 127.0.0.1 made by the test (openssl req -x509). It takes the login
// alice/s3cret by CRAM-MD5 (a mechanism of its own handler), LOGIN and PLAIN,
// and with the option "ntlm" by NTLMv2 (its own check of the answer, domain
// "VARKEL" or none; "ntlmtime" puts the server's clock in the challenge, and
// then the LMv2 answer must be empty), can offer DSN (and then takes RET= and
// NOTIFY=), and writes every message it accepts into a file: the TLS state,
// the login, the envelope with its parameters, and the data as received. Its
// log has one line per connection ("OPEN", "CLOSE"), per AUTH ("AUTH
// mechanism") and per QUIT.
//
// ScriptedSmtpServer misbehaves by scenario: "stall" never greets,
// "drop" takes the whole message and closes without answering it, "flood"
// sends a 10 MB greeting, "garbage" answers with bytes that are no SMTP,
// "nottls" answers a TLS client in plain text; around STARTTLS, "inject"
// sends more lines right behind its 220 and then runs TLS, "tlsclose" closes
// after its 220 and "tlshangup" closes without answering; "auth" offers every
// logon and refuses each. It logs each command's verb ("CMD EHLO").
//
// DnsResponder answers MX queries from a table ("domain=pref:host,..."), and
// logs each query, so tests count the lookups.
#pragma once

#include "tests/support/Command.h"
#include "tests/support/FtpServer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// A key and a self-signed certificate for 127.0.0.1 in the folder
// (key.pem, cert.pem); false when openssl could not make them.
inline bool MakeTestCertificate(const std::string& folder)
{
    return RunCommand({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                       "-keyout", folder + "/key.pem", "-out", folder + "/cert.pem"}) == 0;
}

// One message as the server received it.
struct ReceivedMail
{
    bool tls = false;
    std::string login;
    std::string mailFrom;   // "<address> PARAMS"
    std::vector<std::string> rcptTo; // "<address> PARAMS" each
    std::string data;
};

class SmtpServer : public FtpServerProcess
{
public:
    // form: "plain", "starttls" or "tls"; options: "dsn" (offer DSN),
    // "nocram" (no CRAM-MD5), "ntlm" (offer NTLM), "ntlmtime" (with the
    // server's clock), "auth" (require a logon), "refuse2" (the second
    // connection is refused with 554).
    explicit SmtpServer(std::string form, std::string options = "")
        : m_form(std::move(form)), m_options(std::move(options))
    {
        m_tmp.Folder("mail");
    }

    // The certificate clients must trust; made by the first Start.
    std::string CertPath() const { return m_tmp.Path("cert.pem"); }

    bool Start()
    {
        if (!std::ifstream(CertPath()) && !MakeTestCertificate(m_tmp.Root()))
            return false;
        static const char* const kProgram = R"(
import asyncio, hmac, os, ssl, struct, sys, time
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword, MISSING
form, folder, cert, key, options = sys.argv[1:6]
options = options.split(',')
USERS = {b'alice': b's3cret'}
def log(text):
    sys.stderr.write(text + '\n')
    sys.stderr.flush()
def md4(data):
    def rol(x, n): return ((x << n) | (x >> (32 - n))) & 0xffffffff
    h = [0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476]
    msg = bytearray(data) + b'\x80'
    while len(msg) % 64 != 56: msg += b'\0'
    msg += struct.pack('<Q', len(data) * 8)
    for o in range(0, len(msg), 64):
        x = struct.unpack('<16I', msg[o:o + 64])
        a, b, c, d = h
        for i in range(16):
            a, b, c, d = d, rol((a + ((b & c) | (~b & d)) + x[i]) & 0xffffffff, (3, 7, 11, 19)[i % 4]), b, c
        for i in range(16):
            a, b, c, d = d, rol((a + ((b & c) | (b & d) | (c & d)) + x[(i % 4) * 4 + i // 4] + 0x5a827999) & 0xffffffff, (3, 5, 9, 13)[i % 4]), b, c
        for i, k in enumerate((0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15)):
            a, b, c, d = d, rol((a + (b ^ c ^ d) + x[k] + 0x6ed9eba1) & 0xffffffff, (3, 9, 11, 15)[i % 4]), b, c
        h = [(v + w) & 0xffffffff for v, w in zip(h, (a, b, c, d))]
    return struct.pack('<4I', *h)
def ntlm_key(user, domain, password):
    return hmac.new(md4(password.encode('utf-16-le')), (user.upper() + domain).encode('utf-16-le'), 'md5').digest()
# The check itself, against the published NTLMv2 example (user "User",
# domain "Domain", password "Password").
_info = bytes.fromhex('02000c0044006f006d00610069006e0001000c0053006500720076006500720000000000')
_blob = b'\x01\x01' + bytes(14) + b'\xaa' * 8 + bytes(4) + _info + bytes(4)
assert hmac.new(ntlm_key('User', 'Domain', 'Password'), bytes.fromhex('0123456789abcdef') + _blob,
                'md5').hexdigest() == '68cd0ab851e51c96aabc927bebef6a1c'
def av(kind, text):
    value = text if isinstance(text, bytes) else text.encode('utf-16-le')
    return struct.pack('<HH', kind, len(value)) + value
def ntlm_challenge(server_challenge):
    info = av(2, 'VARKEL') + av(1, 'SMTP') + av(4, 'varkel.test')
    if 'ntlmtime' in options:
        info += av(7, struct.pack('<Q', (int(time.time()) + 11644473600) * 10000000))
    info += struct.pack('<HH', 0, 0)
    target = 'VARKEL'.encode('utf-16-le')
    flags = 0x00000001 | 0x00000200 | 0x00008000 | 0x00020000 | 0x00080000 | 0x00800000 | 0x20000000 | 0x80000000
    head = b'NTLMSSP\0' + struct.pack('<I', 2) + struct.pack('<HHI', len(target), len(target), 48)
    head += struct.pack('<I', flags) + server_challenge + bytes(8)
    head += struct.pack('<HHI', len(info), len(info), 48 + len(target))
    return head + target + info, info
def ntlm_verify(answer, server_challenge, info):
    """The user when the AUTHENTICATE message answers the challenge, else None."""
    if len(answer) < 64 or answer[:8] != b'NTLMSSP\0' or struct.unpack_from('<I', answer, 8)[0] != 3:
        return None
    def field(at):
        length, _, offset = struct.unpack_from('<HHI', answer, at)
        return answer[offset:offset + length]
    lm, nt, domain, user = field(12), field(20), field(28), field(36)
    user, domain = user.decode('utf-16-le'), domain.decode('utf-16-le')
    password = USERS.get(user.encode())
    if password is None or domain not in ('', 'VARKEL') or len(nt) < 48:
        return None
    proof, blob = nt[:16], nt[16:]
    key = ntlm_key(user, domain, password.decode())
    if not hmac.compare_digest(hmac.new(key, server_challenge + blob, 'md5').digest(), proof):
        return None
    # The answer carries the server's own pairs, and with its clock in them
    # the LMv2 answer is left empty.
    if blob[:2] != b'\x01\x01' or info not in blob[28:]:
        return None
    if 'ntlmtime' in options and lm != bytes(24):
        return None
    return user
def authenticator(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and USERS.get(data.login) == data.password
    return AuthResult(success=ok, handled=False, auth_data=data)
class Handler:
    count = 0
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if 'dsn' in options:
            responses.insert(len(responses) - 1, '250-DSN')
        return responses
    async def auth_CRAM__MD5(self, server, args):
        challenge = b'<%d.%d@varkel.test>' % (os.getpid(), time.time_ns())
        answer = await server.challenge_auth(challenge)
        if answer is MISSING:
            return AuthResult(success=False, handled=True)
        user, _, digest = answer.partition(b' ')
        password = USERS.get(user)
        ok = password is not None and hmac.compare_digest(
            hmac.new(password, challenge, 'md5').hexdigest().encode(), digest)
        return AuthResult(success=ok, handled=False, auth_data=LoginPassword(user, b''))
    async def auth_NTLM(self, server, args):
        first = await server.challenge_auth(b'')
        if first is MISSING or first[:8] != b'NTLMSSP\0':
            return AuthResult(success=False, handled=False)
        server_challenge = os.urandom(8)
        challenge, info = ntlm_challenge(server_challenge)
        answer = await server.challenge_auth(challenge)
        if answer is MISSING:
            return AuthResult(success=False, handled=True)
        user = ntlm_verify(answer, server_challenge, info)
        return AuthResult(success=user is not None, handled=False,
                          auth_data=LoginPassword((user or '').encode(), b''))
    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        tls = server.transport.get_extra_info('ssl_object') is not None
        lines = ['TLS ' + ('yes' if tls else 'no')]
        login = getattr(session, 'login_data', None)
        if login:
            lines.append('AUTH ' + login.decode('latin-1'))
        extra = [getattr(session, 'mail_extra', '')] + list(envelope.mail_options)
        lines.append('MAIL <%s> %s' % (envelope.mail_from, ' '.join(e for e in extra if e)))
        for rcpt, extra in zip(envelope.rcpt_tos, getattr(session, 'rcpt_extra', [])):
            lines.append('RCPT <%s> %s' % (rcpt, extra))
        name = os.path.join(folder, '%04d.msg' % Handler.count)
        with open(name + '.tmp', 'wb') as f:
            f.write(('\n'.join(lines) + '\n\n').encode('utf-8', 'surrogateescape'))
            f.write(envelope.original_content)
        os.rename(name + '.tmp', name)
        return '250 OK'
opened = [0]
class Server(SMTP):
    def connection_made(self, transport):
        opened[0] += 1
        log('OPEN')
        if 'refuse2' in options and opened[0] == 2:
            self.refused = True
            transport.write(b'554 not now\r\n')
            transport.close()
            return
        self.refused = False
        super().connection_made(transport)
    def connection_lost(self, error):
        log('CLOSE')
        if not self.refused:
            super().connection_lost(error)
    @staticmethod
    def _split(arg, names):
        keep, extra = [], []
        for part in (arg or '').split(' '):
            (extra if part.upper().split('=')[0] in names else keep).append(part)
        return ' '.join(keep), ' '.join(extra)
    async def smtp_MAIL(self, arg):
        arg, self.session.mail_extra = self._split(arg, ('RET', 'ENVID'))
        self.session.rcpt_extra = []
        return await super().smtp_MAIL(arg)
    async def smtp_RCPT(self, arg):
        arg, extra = self._split(arg, ('NOTIFY', 'ORCPT'))
        self.session.rcpt_extra = getattr(self.session, 'rcpt_extra', []) + [extra]
        return await super().smtp_RCPT(arg)
    async def smtp_QUIT(self, arg):
        log('QUIT')
        return await super().smtp_QUIT(arg)
    async def smtp_AUTH(self, arg):
        log('AUTH ' + (arg or '').split(' ')[0].upper())
        return await super().smtp_AUTH(arg)
context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)
handler = Handler()
def factory():
    return Server(handler, hostname='smtp.test',
                  tls_context=context if form == 'starttls' else None,
                  require_starttls=form == 'starttls',
                  auth_required='auth' in options, auth_require_tls=False,
                  authenticator=authenticator,
                  auth_exclude_mechanism=(['CRAM-MD5'] if 'nocram' in options else []) +
                                         ([] if 'ntlm' in options or 'ntlmtime' in options
                                          else ['NTLM']))
loop = asyncio.new_event_loop()
server = loop.run_until_complete(loop.create_server(
    factory, '127.0.0.1', 0, ssl=context if form == 'tls' else None))
print('PORT', server.sockets[0].getsockname()[1], flush=True)
loop.run_forever()
)";
        return Launch(kProgram,
                      {m_form, m_tmp.Path("mail"), CertPath(), m_tmp.Path("key.pem"), m_options},
                      m_tmp.Path("server.log"));
    }

    // The messages received so far, in order.
    std::vector<ReceivedMail> Messages() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_tmp.Path("mail")))
            if (entry.path().extension() == ".msg")
                names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        std::vector<ReceivedMail> mails;
        for (const std::string& name : names)
        {
            std::ifstream in(name, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            const size_t split = text.find("\n\n");
            ReceivedMail mail;
            mail.data = text.substr(split + 2);
            std::istringstream head(text.substr(0, split));
            for (std::string line; std::getline(head, line);)
            {
                if (line.rfind("TLS ", 0) == 0)
                    mail.tls = line == "TLS yes";
                else if (line.rfind("AUTH ", 0) == 0)
                    mail.login = line.substr(5);
                else if (line.rfind("MAIL ", 0) == 0)
                    mail.mailFrom = line.substr(5);
                else if (line.rfind("RCPT ", 0) == 0)
                    mail.rcptTo.push_back(line.substr(5));
            }
            mails.push_back(std::move(mail));
        }
        return mails;
    }

private:
    std::string m_form;
    std::string m_options;
    TempTree m_tmp;
};

class ScriptedSmtpServer : public FtpServerProcess
{
public:
    // The certificate of the TLS scenarios; made by Start.
    std::string CertPath() const { return m_tmp.Path("cert.pem"); }

    bool Start(const std::string& scenario)
    {
        if (!std::ifstream(CertPath()) && !MakeTestCertificate(m_tmp.Root()))
            return false;
        static const char* const kProgram = R"(
import socket, ssl, sys, threading, time
scenario, cert, key = sys.argv[1:4]
context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)
def log(text):
    sys.stderr.write(text + '\n')
    sys.stderr.flush()
def serve(conn):
    f = conn.makefile('rb')
    def send(text):
        conn.sendall(text.encode() + b'\r\n')
    try:
        if scenario == 'stall':
            time.sleep(3600)
        if scenario == 'flood':
            chunk = b'220-' + b'x' * 996 + b'\r\n'
            for _ in range(10 * 1024):
                conn.sendall(chunk)
            send('220 done')
        elif scenario == 'garbage':
            conn.sendall(b'\x00\xffHELLO THERE\r\n')
        elif scenario == 'nottls':
            send('220 this is no TLS')
        else:
            send('220 scripted')
        while True:
            line = f.readline()
            if not line:
                break
            verb = line.decode('latin-1').strip().split(' ')[0].upper()
            log('CMD ' + verb)
            if verb == 'EHLO' and scenario in ('inject', 'tlsclose', 'tlshangup'):
                send('250-scripted')
                send('250 STARTTLS')
            elif verb == 'EHLO' and scenario == 'auth':
                send('250-scripted')
                send('250 AUTH PLAIN LOGIN CRAM-MD5 NTLM')
            elif verb == 'STARTTLS':
                if scenario == 'tlshangup':
                    break
                if scenario == 'inject':
                    # The extra lines ride in the same packet as the 220.
                    conn.sendall(b'220 go ahead\r\n250-injected\r\n250 AUTH PLAIN\r\n')
                else:
                    send('220 go ahead')
                if scenario == 'tlsclose':
                    break
                try:
                    conn = context.wrap_socket(conn, server_side=True)
                except (OSError, ssl.SSLError):
                    log('TLS refused')
                    break
                log('TLS up')
                f = conn.makefile('rb')
            elif verb == 'AUTH':
                send('535 no')
            elif verb in ('EHLO', 'HELO'):
                send('250 scripted')
            elif verb in ('MAIL', 'RCPT', 'RSET', 'NOOP'):
                send('250 OK')
            elif verb == 'DATA':
                send('354 go on')
                while f.readline() not in (b'.\r\n', b''):
                    pass
                if scenario == 'drop':
                    break
                send('250 OK')
            elif verb == 'QUIT':
                send('221 bye')
                break
            else:
                send('502 no')
    except OSError:
        pass
    conn.close()
    log('CLOSED')
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(('127.0.0.1', 0))
server.listen(8)
print('PORT', server.getsockname()[1], flush=True)
while True:
    c, _ = server.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)";
        return Launch(kProgram, {scenario, CertPath(), m_tmp.Path("key.pem")},
                      m_tmp.Path("scripted.log"));
    }

private:
    TempTree m_tmp;
};

class DnsResponder : public FtpServerProcess
{
public:
    // Each entry: "domain=pref:host,pref:host"; a domain with no entry does
    // not exist; "domain=" has no exchanger.
    bool Start(const std::vector<std::string>& table)
    {
        static const char* const kProgram = R"(
import socket, struct, sys
table = {}
for entry in sys.argv[1:]:
    domain, _, hosts = entry.partition('=')
    table[domain.lower()] = [(int(p), h) for p, _, h in
                             (x.partition(':') for x in hosts.split(',') if x)]
def name(text):
    out = b''
    for label in text.split('.'):
        if label:
            out += bytes([len(label)]) + label.encode()
    return out + b'\0'
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind(('127.0.0.1', 0))
print('PORT', sock.getsockname()[1], flush=True)
while True:
    data, peer = sock.recvfrom(4096)
    if len(data) < 12:
        continue
    qid = data[:2]
    at, labels = 12, []
    while at < len(data) and data[at]:
        labels.append(data[at + 1:at + 1 + data[at]].decode('latin-1'))
        at += 1 + data[at]
    question = data[12:at + 5]
    qname = '.'.join(labels).lower()
    qtype = struct.unpack('>H', data[at + 1:at + 3])[0]
    sys.stderr.write('QUERY %s %d\n' % (qname, qtype))
    sys.stderr.flush()
    records = table.get(qname)
    answers = b''
    if records is not None and qtype == 15:
        for pref, host in records:
            rdata = struct.pack('>H', pref) + name(host)
            answers += b'\xc0\x0c' + struct.pack('>HHIH', 15, 1, 60, len(rdata)) + rdata
    rcode = 3 if records is None else 0
    count = len(records) if records and qtype == 15 else 0
    header = qid + struct.pack('>HHHHH', 0x8180 | rcode, 1, count, 0, 0)
    sock.sendto(header + question + answers, peer)
)";
        return Launch(kProgram, table, m_tmp.Path("dns.log"));
    }

private:
    TempTree m_tmp;
};
