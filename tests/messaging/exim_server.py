#!/usr/bin/python3
"""A private exim daemon for the messaging tests and the mail benchmark.

    exim_server.py start STATE_DIR   certificates, configuration, daemon on a free loopback port;
                                     writes STATE_DIR/state.json and returns once it answers
    exim_server.py stop STATE_DIR    stops the daemon whose process id state.json names and
                                     removes its run folder

The daemon (exim -C CONF -bdf -oX PORT) offers STARTTLS with a certificate of the run's own CA,
offers AUTH (PLAIN, LOGIN) only after TLS, takes recipients only from a logged-in client over
TLS, and delivers every message to the Maildir RUN/maildir (one file per message in new/).
Must run as root: exim drops to its own user (Debian-exim), who cannot be assumed to reach
STATE_DIR (a build under root's home of mode 0700). So the configuration, certificates, spool,
logs and Maildir live in a run folder of their own under /tmp that the exim user can reach;
state.json names it ("dir").
"""
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smtp_server import PASSWORD, USER, free_port, make_certificates, stop  # noqa: E402

EXIM_USER = "Debian-exim"

CONF = """
primary_hostname = localhost
qualify_domain = prueba.example
exim_user = @USER@
exim_group = @USER@
never_users =
spool_directory = @DIR@/spool
log_file_path = @DIR@/log/%slog
pid_file_path = @DIR@/exim.pid
local_interfaces = 127.0.0.1
message_size_limit = 64M
smtputf8_advertise_hosts =
host_lookup =
rfc1413_hosts =
tls_advertise_hosts = *
tls_certificate = @DIR@/server.pem
tls_privatekey = @DIR@/server.key
auth_advertise_hosts = ${if def:tls_in_cipher {*}{}}
acl_smtp_rcpt = acl_rcpt

begin acl

acl_rcpt:
  deny    !encrypted = *
          message = STARTTLS first
  accept  authenticated = *
  deny    message = authentication required

begin routers

todo:
  driver = accept
  transport = maildir

begin transports

maildir:
  driver = appendfile
  directory = @DIR@/maildir
  maildir_format
  create_directory
  envelope_to_add
  return_path_add
  user = @USER@
  group = @USER@
  mode = 0640

begin authenticators

plain:
  driver = plaintext
  public_name = PLAIN
  server_prompts = :
  server_condition = ${if and {{eq{$auth2}{@LOGIN@}}{eq{$auth3}{@PASSWORD@}}}}
  server_set_id = $auth2

login:
  driver = plaintext
  public_name = LOGIN
  server_prompts = Username:: : Password::
  server_condition = ${if and {{eq{$auth1}{@LOGIN@}}{eq{$auth2}{@PASSWORD@}}}}
  server_set_id = $auth1
"""


def answers(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
            return s.recv(100).startswith(b"220")
    except OSError:
        return False


RUN_PREFIX = "terlamo-exim-"


def run_folder(exim):
    """A fresh folder under /tmp (not TMPDIR, which may lie under a folder of mode 0700) that
    only root and the exim user can enter."""
    run = tempfile.mkdtemp(prefix=RUN_PREFIX, dir="/tmp")
    os.chown(run, 0, exim.pw_gid)
    os.chmod(run, 0o750)
    return run


def remove_run_folder(d):
    """Removes the run folder that state.json names, if it is one of ours."""
    path = os.path.join(d, "state.json")
    if not os.path.exists(path):
        return
    run = json.load(open(path)).get("dir", "")
    if os.path.dirname(run) == "/tmp" and os.path.basename(run).startswith(RUN_PREFIX):
        shutil.rmtree(run, ignore_errors=True)


def stop_exim(d):
    remove_run_folder(d)
    stop(d)


def start(d):
    os.makedirs(d, exist_ok=True)
    stop_exim(d)
    exim = pwd.getpwnam(EXIM_USER)
    run = run_folder(exim)
    make_certificates(run)
    for sub in ("spool", "log", "maildir"):
        os.makedirs(os.path.join(run, sub), mode=0o750)
        os.chown(os.path.join(run, sub), exim.pw_uid, exim.pw_gid)
    os.chown(os.path.join(run, "server.key"), exim.pw_uid, exim.pw_gid)
    conf = os.path.join(run, "exim.conf")
    with open(conf, "w") as f:
        f.write(CONF.replace("@DIR@", run).replace("@USER@", EXIM_USER)
                .replace("@LOGIN@", USER).replace("@PASSWORD@", PASSWORD))
    os.chmod(conf, 0o644)
    port = free_port()
    out = open(os.path.join(d, "exim.out"), "w")
    proc = subprocess.Popen(["/usr/sbin/exim", "-C", conf, "-bdf", "-oX", str(port)],
                            stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
    state = dict(port=port, pid=proc.pid, user=USER, password=PASSWORD,
                 ca=os.path.join(run, "ca.pem"), maildir=os.path.join(run, "maildir"), dir=run)
    with open(os.path.join(d, "state.json"), "w") as f:
        json.dump(state, f)
    deadline = time.time() + 30
    while not answers(port):
        if proc.poll() is not None or time.time() > deadline:
            log = "".join(open(os.path.join(run, "log", n), errors="replace").read()
                          for n in sorted(os.listdir(os.path.join(run, "log"))))
            proc.kill()
            stop_exim(d)
            sys.exit("exim did not start: see %s\n%s" % (out.name, log))
        time.sleep(0.05)



if __name__ == "__main__":
    {"start": start, "stop": stop_exim}[sys.argv[1]](os.path.abspath(sys.argv[2]))
