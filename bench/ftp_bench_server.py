#!/usr/bin/python3
"""A plain FTP server for the transfer benchmark, on a free loopback port.

    ftp_bench_server.py DIR   serve DIR/root to one user until SIGTERM; the port is written
                              to DIR/port once the server listens
"""
import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

USER = "bench"
PASSWORD = "bench-ftp"


def main(d):
    logging.basicConfig(level=logging.WARNING)
    root = os.path.join(d, "root")
    os.makedirs(root, exist_ok=True)
    authorizer = DummyAuthorizer()
    authorizer.add_user(USER, PASSWORD, root, perm="elradfmwMT")
    handler = type("BenchHandler", (FTPHandler,), {"authorizer": authorizer})
    server = FTPServer(("127.0.0.1", 0), handler)
    tmp = os.path.join(d, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(server.socket.getsockname()[1]))
    os.replace(tmp, os.path.join(d, "port"))
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    server.serve_forever()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(os.path.abspath(sys.argv[1]))
