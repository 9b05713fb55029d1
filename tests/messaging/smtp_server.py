#!/usr/bin/python3
"""Local SMTP servers for the messaging tests (aiosmtpd), all in one process.

    smtp_server.py start STATE_DIR     generate the test certificates, start the servers in the
                                       background, write STATE_DIR/state.json and return
    smtp_server.py stop STATE_DIR      stop the process whose id state.json names
    smtp_server.py serve STATE_DIR     (internal) run the servers

Servers (all on 127.0.0.1, free ports):
    plano   no TLS, no login; refuses recipients whose address contains "rechazado"
    tls     STARTTLS with a certificate of the test's own CA; login required (USER / PASSWORD)
    nocert  STARTTLS with a self-signed certificate that no one trusts; login offered
    sintls  no STARTTLS; login offered in the clear
    mudo    takes a message, then never answers after its final dot
    ascii   as plano, without SMTPUTF8 (plano offers it)
    callado as plano, but never answers QUIT
    cerrado a free port nobody listens on

Every message is stored as mail/<n>.eml with mail/<n>.json (server, client address and port,
envelope); every command that reaches a server is appended to <server>.log with the client port.
"""
import asyncio
import json
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time

USER = "cuenta@prueba.example"
PASSWORD = "Clave-Secreta-7781"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_certificates(d):
    ext = os.path.join(d, "san.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n")
    p = lambda n: os.path.join(d, n)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
            "/CN=Terlamo Test CA", "-keyout", p("ca.key"), "-out", p("ca.pem"))
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
            "-keyout", p("server.key"), "-out", p("server.csr"))
    openssl("x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
            "-CAcreateserial", "-days", "2", "-extfile", ext, "-out", p("server.pem"))
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
            "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
            "-keyout", p("untrusted.key"), "-out", p("untrusted.pem"))


def serve(d):
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import SMTP, AuthResult

    state = json.load(open(os.path.join(d, "ports.json")))
    mail_dir = os.path.join(d, "mail")
    os.makedirs(mail_dir, exist_ok=True)
    lock = threading.Lock()
    counter = [0]

    def log(name, peer, line):
        with lock, open(os.path.join(d, name + ".log"), "a") as f:
            f.write("%s %s\n" % (peer[1] if peer else "-", line))

    class Handler:
        def __init__(self, name):
            self.name = name

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if "rechazado" in address:
                return "550 5.1.1 Recipient refused"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            if self.name == "mudo":
                await asyncio.sleep(3600)
            with lock:
                counter[0] += 1
                base = os.path.join(mail_dir, "%06d-%d" % (counter[0], os.getpid()))
            with open(base + ".eml", "wb") as f:
                f.write(envelope.original_content or envelope.content)
            with open(base + ".json", "w") as f:
                json.dump({"server": self.name, "peer_port": session.peer[1],
                           "mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos}, f)
            return "250 Message accepted"

    def authenticator(server, session, envelope, mechanism, auth_data):
        log(server.event_handler.name, session.peer, "LOGIN " + auth_data.login.decode())
        if auth_data.login.decode() == USER and auth_data.password.decode() == PASSWORD:
            return AuthResult(success=True)
        return AuthResult(success=False, handled=False)

    class LoggingSMTP(SMTP):
        def _log_command(self, line):
            log(self.event_handler.name, self.session.peer if self.session else None, line)

        async def smtp_EHLO(self, arg):
            self._log_command("EHLO")
            return await super().smtp_EHLO(arg)

        async def smtp_STARTTLS(self, arg):
            self._log_command("STARTTLS")
            return await super().smtp_STARTTLS(arg)

        async def smtp_AUTH(self, arg):
            self._log_command("AUTH " + (arg or "").split(" ")[0])
            return await super().smtp_AUTH(arg)

        async def smtp_NOOP(self, arg):
            self._log_command("NOOP")
            return await super().smtp_NOOP(arg)

        async def smtp_MAIL(self, arg):
            self._log_command("MAIL")
            return await super().smtp_MAIL(arg)

        async def smtp_QUIT(self, arg):
            self._log_command("QUIT")
            if self.event_handler.name == "callado":
                await asyncio.sleep(3600)
            return await super().smtp_QUIT(arg)

    class LoggingController(Controller):
        def factory(self):
            return LoggingSMTP(self.handler, **self.SMTP_kwargs)

    def context(cert, key):
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(os.path.join(d, cert), os.path.join(d, key))
        return ctx

    common = dict(hostname="127.0.0.1", authenticator=authenticator, server_hostname="localhost")
    controllers = [
        LoggingController(Handler("plano"), port=state["plano"], hostname="127.0.0.1",
                          server_hostname="localhost"),
        LoggingController(Handler("tls"), port=state["tls"], auth_required=True,
                          tls_context=context("server.pem", "server.key"), require_starttls=True,
                          **common),
        LoggingController(Handler("nocert"), port=state["nocert"],
                          tls_context=context("untrusted.pem", "untrusted.key"), **common),
        LoggingController(Handler("sintls"), port=state["sintls"], auth_require_tls=False,
                          **common),
        LoggingController(Handler("mudo"), port=state["mudo"], hostname="127.0.0.1",
                          server_hostname="localhost"),
        LoggingController(Handler("ascii"), port=state["ascii"], hostname="127.0.0.1",
                          server_hostname="localhost", enable_SMTPUTF8=False),
        LoggingController(Handler("callado"), port=state["callado"], hostname="127.0.0.1",
                          server_hostname="localhost"),
    ]
    for c in controllers:
        c.start()
    with open(os.path.join(d, "ready"), "w") as f:
        f.write("ok")
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *a: stop.set())
    stop.wait()
    for c in controllers:
        c.stop()


def start(d):
    os.makedirs(d, exist_ok=True)
    stop(d)
    for n in os.listdir(d):
        path = os.path.join(d, n)
        if os.path.isfile(path):
            os.remove(path)
    make_certificates(d)
    ports = {n: free_port() for n in ("plano", "tls", "nocert", "sintls", "mudo", "ascii", "callado", "cerrado")}
    with open(os.path.join(d, "ports.json"), "w") as f:
        json.dump(ports, f)
    out = open(os.path.join(d, "server.out"), "w")
    proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", d],
                            stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
    deadline = time.time() + 30
    while not os.path.exists(os.path.join(d, "ready")):
        if proc.poll() is not None or time.time() > deadline:
            proc.kill()
            sys.exit("SMTP test servers did not start: see " + os.path.join(d, "server.out"))
        time.sleep(0.05)
    state = dict(ports, pid=proc.pid, user=USER, password=PASSWORD,
                 ca=os.path.join(d, "ca.pem"), mail=os.path.join(d, "mail"), dir=d)
    with open(os.path.join(d, "state.json"), "w") as f:
        json.dump(state, f)


def stop(d):
    path = os.path.join(d, "state.json")
    if not os.path.exists(path):
        return
    pid = json.load(open(path)).get("pid")
    os.remove(path)
    if pid:
        try:
            os.kill(pid, signal.SIGTERM)
            for _ in range(100):
                os.kill(pid, 0)
                time.sleep(0.05)
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


if __name__ == "__main__":
    {"start": start, "stop": stop, "serve": serve}[sys.argv[1]](os.path.abspath(sys.argv[2]))
