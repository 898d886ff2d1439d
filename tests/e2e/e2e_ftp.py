"""An FTP server of a scenario's own on 127.0.0.1 (pyftpdlib), serving one
folder to the login alice / secret (or the password given), on a free port;
it can note every login tried."""

import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def start_server(root, password="secret", logins=None):
    """With a list as logins, every login tried is added to it as
    (user, password, accepted)."""
    class Recording(DummyAuthorizer):
        def validate_authentication(self, username, given, handler):
            try:
                super().validate_authentication(username, given, handler)
            except Exception:
                if logins is not None:
                    logins.append((username, given, False))
                raise
            if logins is not None:
                logins.append((username, given, True))

    authorizer = Recording()
    authorizer.add_user("alice", password, root, perm="elradfmwMT")
    handler = type("Handler", (FTPHandler,), {"authorizer": authorizer})
    server = FTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.2}, daemon=True).start()
    return server
