#!/usr/bin/python3
"""The FTP server of the engine's file-exchange tests: pyftpdlib on
127.0.0.1:21 (the port the engine always uses), active mode, one account
with a password made for the run and a folder of its own.

  ftp_server.py start STATE   # starts the server in the background, waits
                              # (bounded) for it to listen, keeps its pid
  ftp_server.py stop STATE    # stops the server of that pid
  ftp_server.py serve STATE   # the server itself (started by start)

STATE/root is the served folder (emptied by start; its folders "hostile"
and "unstorable" hold names only a Linux side can make). Once the server
listens, STATE/account.ini holds [server] user, password and root for the
test program; STATE/pid its process id. The server ends by itself after
LIFETIME seconds even when nobody stops it. Nothing outside STATE and the
one listening socket is touched.
"""
import os
import secrets
import shutil
import signal
import subprocess
import sys
import time

HOST = "127.0.0.1"
PORT = 21
LIFETIME = 1800         # seconds the server lives at most
READY_WAIT = 360        # seconds start waits for the server to listen
BIND_WAIT = 330         # seconds the server retries a port another run holds
USER = "labeller"


def serve(state):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    root = os.path.join(state, "root")
    password = secrets.token_hex(12)
    authorizer = DummyAuthorizer()
    authorizer.add_user(USER, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None

    # Another run's server may still hold the port for a while.
    deadline = time.monotonic() + BIND_WAIT
    while True:
        try:
            server = FTPServer((HOST, PORT), handler)
            break
        except OSError as err:
            if time.monotonic() > deadline:
                print(f"ftp_server: cannot listen on {HOST}:{PORT}: {err}", file=sys.stderr)
                return 1
            time.sleep(1)

    account = os.path.join(state, "account.ini")
    with open(account + ".new", "w", newline="\r\n") as f:
        f.write(f"[server]\nuser={USER}\npassword={password}\nroot={root}\n")
    os.replace(account + ".new", account)

    def leave(*_):
        raise SystemExit(0)
    # Stopped by its pid, or by itself once its time is up; serve_forever
    # closes every session on the way out.
    signal.signal(signal.SIGTERM, leave)
    signal.signal(signal.SIGALRM, leave)
    signal.alarm(LIFETIME)
    server.serve_forever(timeout=0.5)
    return 0


def pid_of(state):
    try:
        with open(os.path.join(state, "pid")) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def is_our_server(pid, state):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            args = f.read().split(b"\0")
    except OSError:
        return False
    return b"serve" in args and os.fsencode(state) in args


def stop(state):
    pid = pid_of(state)
    if pid and is_our_server(pid, state):
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            if not is_our_server(pid, state):
                break
            time.sleep(0.1)
        else:
            os.kill(pid, signal.SIGKILL)
        print(f"ftp_server: stopped pid {pid}")
    for name in ("pid", "account.ini"):
        try:
            os.remove(os.path.join(state, name))
        except FileNotFoundError:
            pass
    return 0


def start(state):
    stop(state)
    os.makedirs(state, exist_ok=True)
    root = os.path.join(state, "root")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    # Names a Windows program cannot make, for the downloads that must
    # refuse them: folder separators, a drive and a parent folder.
    hostile = os.path.join(root, "hostile")
    os.makedirs(hostile)
    for name in ("..\\up.exe", "c:x.exe", "..evil.exe", "sub\\x.exe", "ok.exe"):
        with open(os.path.join(hostile, name), "wb") as f:
            f.write(b"payload\r\n")
    # Names Windows cannot store as given: device names, trailing dots and
    # blanks, characters a Windows file name cannot hold.
    unstorable = os.path.join(root, "unstorable")
    os.makedirs(unstorable)
    for name in ("CON", "nul.exe", "Com1.exe", "lpt9", "aux.tar.gz", "prn .exe", "dot.exe.", "blank.exe ",
                 "a*b.exe", "a?b.exe", "a<b.exe", "a>b.exe", "a|b.exe", 'a"b.exe', "console.exe", "com10.exe"):
        with open(os.path.join(unstorable, name), "wb") as f:
            f.write(b"payload\r\n")
    log = open(os.path.join(state, "server.log"), "w")
    proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", state],
                            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True, close_fds=True)
    log.close()
    with open(os.path.join(state, "pid"), "w") as f:
        f.write(f"{proc.pid}\n")
    account = os.path.join(state, "account.ini")
    deadline = time.monotonic() + READY_WAIT
    while time.monotonic() < deadline:
        if os.path.exists(account):
            print(f"ftp_server: pyftpdlib on {HOST}:{PORT} (pid {proc.pid}), folder {root}")
            return 0
        if proc.poll() is not None:
            break
        time.sleep(0.2)
    with open(os.path.join(state, "server.log")) as f:
        why = f.read().strip().splitlines()
    stop(state)
    reason = why[-1] if why else f"it did not listen within {READY_WAIT} s"
    print(f"ftp_server: the FTP server did not start: {reason}", file=sys.stderr)
    return 1


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop", "serve"):
        print(__doc__, file=sys.stderr)
        return 2
    state = os.path.abspath(sys.argv[2])
    return {"start": start, "stop": stop, "serve": serve}[sys.argv[1]](state)


if __name__ == "__main__":
    sys.exit(main())
