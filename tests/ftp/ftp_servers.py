#!/usr/bin/python3
"""FTP servers of the tests, in one process on free loopback ports.

    ftp_servers.py start DIR [vsftpd]
                               start them in the background (pid in DIR/server.pid), wait until
                               they listen, write their ports to DIR/servers.json
    ftp_servers.py stop DIR    stop them by that pid

Servers (one user, one root folder DIR/root):
  plain    Unix listing; the reply opening a download announces the file's size, as vsftpd's
           and proftpd's do ("150 ... (<n> bytes)."); a file whose name starts with "cut" loses
           its data connection after 100,000 bytes on every STOR and on the first RETR of each
           version of it; one whose name starts with "slow" stops for half a second after its
           first 100,000 bytes on every RETR
  dos      the same folder with DOS listing lines ("12-14-26  06:01PM  <DIR>  sub") and the same
           "cut" and "slow" files; its replies are pyftpdlib's own, which announce no size; a
           file named "inject-dotdot" is listed as "../x"
  tls      explicit TLS (AUTH TLS) with a certificate for "localhost" signed by a test CA made
           at start (DIR/ca.pem); DIR/other-ca.pem is a CA that signed nothing
  hostile  accepts an active-mode address and never connects to it; its listings never end
  hostile_tls
           explicit TLS like "tls"; in active mode it opens the data connection but never starts
           TLS on it, and a listing or download sends nothing

With "vsftpd", when run as root, Debian's vsftpd also runs (its own process, DIR/vsftpd.json): TLS required
with the same certificate and session reuse required on data connections, the local user
"terlamoftp" (created when missing; its password is kept in a root-only file) locked in the
folder "root" of a run folder through PAM. vsftpd enters that folder as its user, who cannot be
assumed to reach DIR (a build under root's home of mode 0700): the run folder lies under /tmp
(named in DIR/vsftpd.run and in vsftpd.json) and stop removes it.
"""
import datetime
import itertools
import json
import logging
import os
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time

USER = "terlamo"
PASSWORD = "clave-ftp"
CUT_AT = 100000
PAUSE = 0.5


def make_certificates(d):
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import rsa
    from cryptography.x509.oid import NameOID

    now = datetime.datetime.utcnow()

    def key():
        return rsa.generate_private_key(public_exponent=65537, key_size=2048)

    def name(cn):
        return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])

    def ca(cn):
        k = key()
        c = (x509.CertificateBuilder().subject_name(name(cn)).issuer_name(name(cn))
             .public_key(k.public_key()).serial_number(x509.random_serial_number())
             .not_valid_before(now - datetime.timedelta(hours=1))
             .not_valid_after(now + datetime.timedelta(days=30))
             .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
             .add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False,
                                          False), critical=True)
             .add_extension(x509.SubjectKeyIdentifier.from_public_key(k.public_key()),
                            critical=False)
             .sign(k, hashes.SHA256()))
        return k, c

    def pem(c):
        return c.public_bytes(serialization.Encoding.PEM)

    ca_key, ca_cert = ca("Terlamo test CA")
    _, other = ca("Terlamo other CA")
    k = key()
    cert = (x509.CertificateBuilder().subject_name(name("localhost")).issuer_name(ca_cert.subject)
            .public_key(k.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(hours=1))
            .not_valid_after(now + datetime.timedelta(days=30))
            .add_extension(x509.SubjectAlternativeName([x509.DNSName("localhost")]),
                           critical=False)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(
                ca_key.public_key()), critical=False)
            .sign(ca_key, hashes.SHA256()))
    with open(os.path.join(d, "ca.pem"), "wb") as f:
        f.write(pem(ca_cert))
    with open(os.path.join(d, "other-ca.pem"), "wb") as f:
        f.write(pem(other))
    server = os.path.join(d, "server.pem")
    with open(server, "wb") as f:
        f.write(k.private_bytes(serialization.Encoding.PEM,
                                serialization.PrivateFormat.TraditionalOpenSSL,
                                serialization.NoEncryption()))
        f.write(pem(cert))
    return server


def serve(d):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.filesystems import AbstractedFS
    from pyftpdlib.handlers import (ActiveDTP, BufferedIteratorProducer, DTPHandler,
                                    FTPHandler, TLS_DTPHandler, TLS_FTPHandler)
    from pyftpdlib.ioloop import RetryError
    from pyftpdlib.servers import FTPServer

    root = os.path.join(d, "root")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    logging.basicConfig(filename=os.path.join(d, "server.log"), level=logging.DEBUG)
    authorizer = DummyAuthorizer()
    authorizer.add_user(USER, PASSWORD, root, perm="elradfmwMT")
    cut_done = set()

    class HandingDTP(ActiveDTP):
        # pyftpdlib's active-mode connector hands its socket to the data channel but keeps the
        # descriptor's number; closed later (the next PORT or EPRT, QUIT, the session's end) it
        # takes that number out of the loop, when another session's socket (control connection,
        # passive listener, data channel) may own it and is then never served. The number is
        # forgotten once the socket has left the loop.
        def del_channel(self, map=None):
            super().del_channel(map)
            self._fileno = None

    class CutDTP(DTPHandler):
        # Every STOR of a "cut" file, and the first RETR of each version of one, is cut; APPE
        # and later RETRs (with REST) go through. A RETR of a "slow" file pauses once.
        paused = False

        def _cut_key(self):
            f = getattr(self, "file_obj", None)
            cmd = getattr(self, "cmd", None)
            if f is None or cmd not in ("RETR", "STOR"):
                return None
            if not os.path.basename(f.name).startswith("cut"):
                return None
            if cmd == "STOR":
                return ("STOR", f.name, id(self))
            key = ("RETR", f.name, os.stat(f.name).st_mtime_ns)
            return None if key in cut_done else key

        def send(self, data):
            key = self._cut_key()
            if key and self.tot_bytes_sent + len(data) > CUT_AT:
                cut_done.add(key)
                raise RuntimeError("data connection cut by the test server")
            sent = super().send(data)
            if self._slow() and not self.paused and self.tot_bytes_sent >= CUT_AT:
                self.paused = True
                self.del_channel()
                self.ioloop.call_later(PAUSE, lambda: self.add_channel(events=self.ioloop.WRITE),
                                       _errback=self.handle_error)
            return sent

        def _slow(self):
            f = getattr(self, "file_obj", None)
            return (f is not None and getattr(self, "cmd", None) == "RETR"
                    and os.path.basename(f.name).startswith("slow"))

        def handle_read(self):
            super().handle_read()
            key = self._cut_key()
            if key and self.tot_bytes_received > CUT_AT:
                cut_done.add(key)
                self.file_obj.flush()
                raise RuntimeError("data connection cut by the test server")

        handle_read_event = handle_read

    class PlainHandler(FTPHandler):
        dtp_handler = CutDTP
        use_sendfile = False
        announce = None

        # The reply opening a download tells the file's size.
        def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
            if cmd == "RETR" and file is not None:
                self.announce = os.fstat(file.fileno()).st_size
            try:
                super().push_dtp_data(data, isproducer, file, cmd)
            finally:
                self.announce = None

        def respond(self, resp, *args, **kwargs):
            if self.announce is not None and resp[:4] in ("125 ", "150 "):
                resp = "%s (%d bytes)." % (resp.rstrip("."), self.announce)
            super().respond(resp, *args, **kwargs)

    class DosFS(AbstractedFS):
        def format_list(self, basedir, listing, ignore_err=True):
            for basename in listing:
                try:
                    st = self.lstat(os.path.join(basedir, basename))
                except OSError:
                    if ignore_err:
                        continue
                    raise
                when = time.strftime("%m-%d-%y  %I:%M%p", time.gmtime(st.st_mtime))
                if stat.S_ISDIR(st.st_mode):
                    middle = "       <DIR>          "
                else:
                    middle = " %20d " % st.st_size
                # A hostile listing name, for the tests of what a client takes from a listing.
                name = "../x" if basename == "inject-dotdot" else basename
                yield ("%s%s%s\r\n" % (when, middle, name)).encode("utf8")

    class DosHandler(FTPHandler):
        abstracted_fs = DosFS
        dtp_handler = CutDTP
        use_sendfile = False

    class TlsDTP(TLS_DTPHandler):
        # A client that starts the data connection's handshake before its transfer command
        # (libcurl does) would otherwise see the channel closed as idle.
        def readable(self):
            if self._ssl_accepting and not self._initialized:
                return True
            return super().readable()

    class TlsHandler(TLS_FTPHandler):
        certfile = make_certificates(d)
        dtp_handler = TlsDTP

    class MuteDTP(DTPHandler):
        # Reads and drops whatever comes, from the moment it connects, and sends nothing: a
        # TLS handshake on it never gets an answer.
        def readable(self):
            return True

        def handle_read(self):
            try:
                chunk = self.recv(self.ac_in_buffer_size)
            except (RetryError, socket.error):
                return
            if not chunk:
                self.close()

        handle_read_event = handle_read

    class HostileTlsHandler(TLS_FTPHandler):
        # Data connections stay plain whatever PROT says, in either mode; a listing or a
        # download opens and then sends nothing, so a client waits for a TLS start that never
        # comes.
        certfile = TlsHandler.certfile
        dtp_handler = MuteDTP

        def ftp_LIST(self, path):
            self.respond("150 Here comes the directory listing.")
            return path

        def ftp_RETR(self, file):
            self.respond("150 Opening BINARY mode data connection.")
            return file

    class HostileHandler(FTPHandler):
        # An active-mode address is accepted and never connected to, so a transfer waits for
        # a data connection that does not come.
        def ftp_PORT(self, line):
            self.respond("200 Active data connection established.")

        ftp_EPRT = ftp_PORT

        # A listing that never ends.
        def ftp_LIST(self, path):
            line = b"-rw-r--r-- 1 u g 1 Dec 14 18:01 " + b"n" * 64 + b"\r\n"
            producer = BufferedIteratorProducer(itertools.repeat(line * 256))
            self.push_dtp_data(producer, isproducer=True, cmd="LIST")
            return path

    ports = {}
    servers = []
    for label, handler in (("plain", PlainHandler), ("dos", DosHandler), ("tls", TlsHandler),
                           ("hostile", HostileHandler), ("hostile_tls", HostileTlsHandler)):
        handler.authorizer = authorizer
        handler.active_dtp = HandingDTP
        handler.passive_ports = None
        handler.permit_foreign_addresses = False
        s = FTPServer(("127.0.0.1", 0), handler)
        ports[label] = s.socket.getsockname()[1]
        servers.append(s)
    info = dict(ports, root=root, user=USER, password=PASSWORD,
                ca=os.path.join(d, "ca.pem"), other_ca=os.path.join(d, "other-ca.pem"),
                log=os.path.join(d, "server.log"))
    tmp = os.path.join(d, "servers.json.tmp")
    with open(tmp, "w") as f:
        json.dump(info, f)
    os.replace(tmp, os.path.join(d, "servers.json"))
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    servers[0].serve_forever()


VSFTPD = "/usr/sbin/vsftpd"
VSFTPD_USER = "terlamoftp"
VSFTPD_STATE = "/var/lib/terlamo-test-ftp"
VSFTPD_RUN_PREFIX = "terlamo-vsftpd-"


def vsftpd_user():
    """The local user vsftpd logs in: (uid, password). Created when missing, with a random
    password kept in a root-only file."""
    import pwd
    import secrets
    os.makedirs(VSFTPD_STATE, mode=0o700, exist_ok=True)
    secret = os.path.join(VSFTPD_STATE, "password")
    try:
        pwd.getpwnam(VSFTPD_USER)
    except KeyError:
        # PAM's pam_shells wants a shell of /etc/shells; "/" is a home that always exists.
        subprocess.run(["useradd", "--system", "-M", "-d", "/", "-s", "/bin/sh", VSFTPD_USER],
                       check=True)
        if os.path.exists(secret):
            os.remove(secret)
    if not os.path.exists(secret):
        password = secrets.token_urlsafe(18)
        subprocess.run(["chpasswd"], input=("%s:%s\n" % (VSFTPD_USER, password)).encode(),
                       check=True)
        fd = os.open(secret, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w") as f:
            f.write(password)
    with open(secret) as f:
        return pwd.getpwnam(VSFTPD_USER).pw_uid, f.read().strip()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_vsftpd(d):
    """Starts vsftpd when this runs as root and it is installed; False when it fails."""
    if os.geteuid() != 0 or not os.path.exists(VSFTPD):
        return True
    uid, password = vsftpd_user()
    # Under /tmp itself, not TMPDIR, which may lie under a folder of mode 0700.
    base = tempfile.mkdtemp(prefix=VSFTPD_RUN_PREFIX, dir="/tmp")
    with open(os.path.join(d, "vsftpd.run"), "w") as f:
        f.write(base)
    root = os.path.join(base, "root")
    empty = os.path.join(base, "empty")
    os.makedirs(root)
    os.makedirs(empty)
    os.chmod(base, 0o755)
    os.chmod(empty, 0o755)
    os.chown(root, uid, -1)
    port = free_port()
    log = os.path.join(d, "vsftpd.log")
    conf = os.path.join(base, "vsftpd.conf")
    with open(conf, "w") as f:
        f.write("\n".join([
            "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1", "listen_port=%d" % port,
            "background=NO", "seccomp_sandbox=NO", "anonymous_enable=NO", "local_enable=YES",
            "write_enable=YES", "local_umask=022", "pam_service_name=vsftpd",
            "chroot_local_user=YES", "allow_writeable_chroot=YES", "local_root=" + root,
            "secure_chroot_dir=" + empty, "connect_from_port_20=NO",
            "ssl_enable=YES", "require_ssl_reuse=YES", "force_local_logins_ssl=YES",
            "force_local_data_ssl=YES", "rsa_cert_file=" + os.path.join(d, "server.pem"),
            "xferlog_enable=YES", "xferlog_std_format=NO", "log_ftp_protocol=YES",
            "vsftpd_log_file=" + log, ""]))
    with open(os.path.join(d, "vsftpd.out"), "wb") as out:
        p = subprocess.Popen([VSFTPD, conf], stdout=out, stderr=subprocess.STDOUT,
                             start_new_session=True)
    with open(os.path.join(d, "vsftpd.pid"), "w") as f:
        f.write(str(p.pid))
    for _ in range(100):
        if p.poll() is not None:
            break
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
        except OSError:
            time.sleep(0.05)
            continue
        info = dict(port=port, root=root, user=VSFTPD_USER, password=password, uid=uid, log=log)
        fd = os.open(os.path.join(d, "vsftpd.json"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC,
                     0o600)
        with os.fdopen(fd, "w") as f:
            json.dump(info, f)
        return True
    sys.stderr.write(open(os.path.join(d, "vsftpd.out")).read())
    return False


def kill(pidfile):
    """Stops the process of the pid file and the processes it started (its own session)."""
    try:
        pid = int(open(pidfile).read().strip())
    except (OSError, ValueError):
        return
    try:
        os.killpg(pid, signal.SIGTERM)
        for _ in range(50):
            os.kill(pid, 0)
            time.sleep(0.1)
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    os.remove(pidfile)


def remove_vsftpd_run(d):
    """Removes the run folder that DIR/vsftpd.run names, if it is one of ours."""
    named = os.path.join(d, "vsftpd.run")
    try:
        base = open(named).read().strip()
    except OSError:
        return
    if os.path.dirname(base) == "/tmp" and os.path.basename(base).startswith(VSFTPD_RUN_PREFIX):
        shutil.rmtree(base, ignore_errors=True)
    os.remove(named)


def stop(d):
    kill(os.path.join(d, "vsftpd.pid"))
    remove_vsftpd_run(d)
    kill(os.path.join(d, "server.pid"))


def start(d, with_vsftpd):
    os.makedirs(d, exist_ok=True)
    stop(d)
    ready = os.path.join(d, "servers.json")
    for old in (ready, os.path.join(d, "vsftpd.json")):
        if os.path.exists(old):
            os.remove(old)
    with open(os.path.join(d, "server.out"), "wb") as out:
        p = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", d],
                             stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
    with open(os.path.join(d, "server.pid"), "w") as f:
        f.write(str(p.pid))
    for _ in range(200):
        if os.path.exists(ready):
            if not with_vsftpd or start_vsftpd(d):
                return 0
            break
        if p.poll() is not None:
            break
        time.sleep(0.05)
    sys.stderr.write(open(os.path.join(d, "server.out")).read())
    stop(d)
    return 1


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in ("start", "stop", "serve") \
            or sys.argv[3:] not in ([], ["vsftpd"]):
        sys.exit(__doc__)
    action, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    if action == "serve":
        serve(folder)
    elif action == "stop":
        stop(folder)
    else:
        sys.exit(start(folder, sys.argv[3:] == ["vsftpd"]))
