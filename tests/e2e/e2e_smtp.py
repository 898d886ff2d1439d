"""A mail server of a scenario's own on 127.0.0.1 (aiosmtpd), in plain text,
on a free port. It takes every message and keeps what came: the data, the
login, and a log of the AUTH commands and QUITs. With logon it takes the
user alice / s3cret by NTLMv2 (domain "VARKEL" or none; the answer checked
here) and by LOGIN and PLAIN."""

import asyncio
import hmac
import os
import random
import struct
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword, MISSING

USERS = {"alice": "s3cret"}


def md4(data):
    def rol(x, n):
        return ((x << n) | (x >> (32 - n))) & 0xffffffff
    h = [0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476]
    msg = bytearray(data) + b"\x80"
    while len(msg) % 64 != 56:
        msg += b"\0"
    msg += struct.pack("<Q", len(data) * 8)
    for o in range(0, len(msg), 64):
        x = struct.unpack("<16I", msg[o:o + 64])
        a, b, c, d = h
        for i in range(16):
            a, b, c, d = d, rol((a + ((b & c) | (~b & d)) + x[i]) & 0xffffffff, (3, 7, 11, 19)[i % 4]), b, c
        for i in range(16):
            k = (i % 4) * 4 + i // 4
            a, b, c, d = d, rol((a + ((b & c) | (b & d) | (c & d)) + x[k] + 0x5a827999) & 0xffffffff,
                                (3, 5, 9, 13)[i % 4]), b, c
        for i, k in enumerate((0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15)):
            a, b, c, d = d, rol((a + (b ^ c ^ d) + x[k] + 0x6ed9eba1) & 0xffffffff, (3, 9, 11, 15)[i % 4]), b, c
        h = [(v + w) & 0xffffffff for v, w in zip(h, (a, b, c, d))]
    return struct.pack("<4I", *h)


def ntlm_key(user, domain, password):
    return hmac.new(md4(password.encode("utf-16-le")), (user.upper() + domain).encode("utf-16-le"),
                    "md5").digest()


# The check itself, against the protocol's published NTLMv2 example.
assert hmac.new(ntlm_key("User", "Domain", "Password"),
                bytes.fromhex("0123456789abcdef") + b"\x01\x01" + bytes(14) + b"\xaa" * 8 + bytes(4) +
                bytes.fromhex("02000c0044006f006d00610069006e0001000c0053006500720076006500720000000000")
                + bytes(4), "md5").hexdigest() == "68cd0ab851e51c96aabc927bebef6a1c"


def ntlm_challenge(server_challenge):
    info = b""
    for kind, text in ((2, "VARKEL"), (1, "SMTP")):
        value = text.encode("utf-16-le")
        info += struct.pack("<HH", kind, len(value)) + value
    info += struct.pack("<HH", 0, 0)
    flags = 0x00000001 | 0x00000200 | 0x00008000 | 0x00080000 | 0x00800000 | 0x20000000 | 0x80000000
    head = b"NTLMSSP\0" + struct.pack("<IHHII", 2, 0, 0, 48, flags) + server_challenge + bytes(8)
    return head + struct.pack("<HHI", len(info), len(info), 48) + info, info


def ntlm_user(answer, server_challenge, info):
    if len(answer) < 64 or answer[:8] != b"NTLMSSP\0":
        return None

    def field(at):
        length, _, offset = struct.unpack_from("<HHI", answer, at)
        return answer[offset:offset + length]
    nt, domain, user = field(20), field(28).decode("utf-16-le"), field(36).decode("utf-16-le")
    password = USERS.get(user)
    if password is None or domain not in ("", "VARKEL") or len(nt) < 48 or info not in nt[44:]:
        return None
    proof = hmac.new(ntlm_key(user, domain, password), server_challenge + nt[16:], "md5").digest()
    return user if hmac.compare_digest(proof, nt[:16]) else None


class MailServer:
    """Messages land in FOLDER/NNNN.eml, their logins in NNNN.login; the log
    is FOLDER/server.log."""

    def __init__(self, folder, logon=False, below=None):
        """With `below`, the port is one under that number (the settings
        dialog takes ports up to 32000 only)."""
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()
        os.makedirs(folder, exist_ok=True)
        self.log_path = os.path.join(folder, "server.log")
        server = self

        class Handler:
            async def handle_DATA(self, smtp, session, envelope):
                with server.lock:
                    server.count += 1
                    name = os.path.join(server.folder, "%04d" % server.count)
                login = getattr(session, "login_data", None)
                with open(name + ".login", "wb") as f:
                    f.write(login or b"")
                with open(name + ".tmp", "wb") as f:
                    f.write(envelope.original_content)
                os.rename(name + ".tmp", name + ".eml")
                return "250 OK"

            async def auth_NTLM(self, smtp, args):
                first = await smtp.challenge_auth(b"")
                if first is MISSING or first[:8] != b"NTLMSSP\0":
                    return AuthResult(success=False, handled=False)
                server_challenge = os.urandom(8)
                challenge, info = ntlm_challenge(server_challenge)
                answer = await smtp.challenge_auth(challenge)
                if answer is MISSING:
                    return AuthResult(success=False, handled=True)
                user = ntlm_user(answer, server_challenge, info)
                return AuthResult(success=user is not None, handled=False,
                                  auth_data=LoginPassword((user or "").encode(), b""))

        def authenticator(smtp, session, envelope, mechanism, data):
            ok = isinstance(data, LoginPassword) and USERS.get(data.login.decode()) == data.password.decode()
            return AuthResult(success=ok, handled=False, auth_data=data)

        class Server(SMTP):
            async def smtp_AUTH(self, arg):
                server.write_log("AUTH " + (arg or "").split(" ")[0].upper())
                return await super().smtp_AUTH(arg)

            async def smtp_QUIT(self, arg):
                server.write_log("QUIT")
                return await super().smtp_QUIT(arg)

        self.loop = asyncio.new_event_loop()

        def factory():
            return Server(Handler(), hostname="smtp.test", authenticator=authenticator,
                          auth_required=logon, auth_require_tls=False,
                          auth_exclude_mechanism=[] if logon else ["NTLM"])
        ports = [0] if below is None else random.Random().sample(range(20000, below), 200)
        for port in ports:
            try:
                self.server = self.loop.run_until_complete(
                    self.loop.create_server(factory, "127.0.0.1", port))
                break
            except OSError:
                continue
        else:
            raise OSError("no free port below %s" % below)
        self.port = self.server.sockets[0].getsockname()[1]
        threading.Thread(target=self.loop.run_forever, daemon=True).start()

    def write_log(self, line):
        with self.lock, open(self.log_path, "a") as f:
            f.write(line + "\n")

    def log(self):
        try:
            with open(self.log_path) as f:
                return f.read()
        except OSError:
            return ""

    def messages(self):
        """(data, login) of each message taken so far, in order."""
        out = []
        for name in sorted(n for n in os.listdir(self.folder) if n.endswith(".eml")):
            base = os.path.join(self.folder, name[:-4])
            with open(base + ".eml", "rb") as f, open(base + ".login", "rb") as g:
                out.append((f.read(), g.read().decode()))
        return out
