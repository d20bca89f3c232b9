#!/usr/bin/python3
"""A TQ printer on the Linux side of loopback, for the printer server's push
client and registration daemon running under Wine.

It listens on its push port (the server's PORT_NUM + 1), checks every request
frame on its own (frame bytes, length, block check, the payload's fields),
answers each with an OK word frame, and once the push has ended announces
itself by UDP from an address of its own and checks the server's answer.

It starts the Windows side itself: the test program given on the command
line runs through the Wine runner with the test that drives the server, the
ports and addresses handed over in the environment.

Its ports come from the server tests' window of ports, which testports.h
sets, as the test program's own do: below the ranges from which the system
picks the local ports of outgoing connections, so that a port found free
here and bound by the server only later is taken in between by no such
connection. The test program's entries take the same window; ctest runs
none of them beside this one.

    push_peer.py WINE_RUN TEST_EXE TESTPORTS_H
"""
import os
import re
import socket
import subprocess
import sys
import threading
import time

PRINTER_ADDRESS = "127.0.0.40"
ANNOUNCE_FROM = "127.0.0.41"
PREFIX = b"TQ-530RII broadcast message, machine:"
REPLY = b"TQ-Server OK, attn:"
WORDS = {b"STAT", b"FEND", b"DFMT", b"DDBS", b"DHST", b"DBTH", b"DBMP"}
EXPECTED = [("STAT", ""), ("DFMT", "A.FMT"), ("DBMP", "B.BMP"), ("FEND", "")]

errors = []
requests = []
push_over = threading.Event()


def fail(text):
    errors.append(text)
    print("push_peer: " + text, flush=True)


def word_frame(word):
    body = b"1" + (2).to_bytes(2, "little") + word + b"\x03"
    bcc = 0
    for b in body:
        bcc ^= b
    return b"\x02" + body + bytes([bcc])


def check_request(frame):
    """Checks one push request as the printer reads it; returns (word, name)."""
    if len(frame) < 6:
        fail("a request of %d bytes" % len(frame))
        return None
    if frame[0] != 0x02:
        fail("no STX: %02X" % frame[0])
    if frame[1:2] != b"0":
        fail("packet type %r, not '0'" % frame[1:2])
    length = int.from_bytes(frame[2:4], "little")
    if length != 295:
        fail("payload length %d, not 295" % length)
    if len(frame) != length + 6:
        fail("frame of %d bytes for a payload of %d" % (len(frame), length))
        return None
    if frame[-2] != 0x03:
        fail("no ETX: %02X" % frame[-2])
    bcc = 0
    for b in frame[1:-1]:
        bcc ^= b
    if bcc != frame[-1]:
        fail("block check %02X, the bytes give %02X" % (frame[-1], bcc))
    payload = frame[4:4 + length]
    if any(payload[0:33]):
        fail("payload bytes 0-32 are not zero")
    word = payload[33:37]
    if word not in WORDS:
        fail("unknown word %r" % word)
    field = payload[37:293]
    name, _, padding = field.partition(b"\x00")
    if any(padding):
        fail("the name field is not padded with NUL after %r" % name)
    if any(payload[293:295]):
        fail("payload bytes 293-294 are not zero")
    return word.decode("ascii", "replace"), name.decode("cp932", "replace")


def read_frame(conn):
    conn.settimeout(10)
    data = b""
    want = 4
    while len(data) < want:
        chunk = conn.recv(want - len(data))
        if not chunk:
            break
        data += chunk
        if len(data) >= 4 and want == 4:
            want = int.from_bytes(data[2:4], "little") + 6
    return data


def serve_push(listener, stop):
    listener.settimeout(0.2)
    while not stop.is_set():
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        with conn:
            try:
                frame = read_frame(conn)
            except OSError as e:
                fail("reading a request: %s" % e)
                continue
            checked = check_request(frame)
            if checked is None:
                continue
            requests.append(checked)
            conn.sendall(word_frame(b"OK"))
            if checked[0] == "FEND":
                push_over.set()
            # The server closes first; read until it does.
            try:
                while conn.recv(512):
                    pass
            except OSError:
                pass


def announce(udp_port, deadline):
    """Announces TQ number 104 until the server answers; checks the answer."""
    text = PREFIX + b"104"
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind((ANNOUNCE_FROM, 0))
        s.settimeout(1.0)
        while time.time() < deadline:
            s.sendto(text, ("127.0.0.1", udp_port))
            try:
                reply, sender = s.recvfrom(512)
            except socket.timeout:
                continue
            if reply != REPLY + b"104":
                fail("registration answered %r" % reply)
            return
    fail("the registration was never answered")


def server_window(header):
    """The server tests' window of ports, (first, count), as testports.h has it."""
    with open(header, encoding="utf-8") as f:
        found = re.search(r"kServerTestPorts\s*=\s*\{\s*(\d+)\s*,\s*(\d+)\s*\}", f.read())
    if not found:
        raise SystemExit("push_peer: %s sets no kServerTestPorts" % header)
    return int(found.group(1)), int(found.group(2))


def window_ports(first, count):
    """The window's ports in the order to try them: from a place of this
    process's own, as the test programs start from theirs."""
    start = (os.getpid() * 7919 + int(time.monotonic() * 1000)) % count
    return [first + (start + i) % count for i in range(min(count, 1000))]


def free(port, kind, address):
    with socket.socket(socket.AF_INET, kind) as s:
        try:
            s.bind((address, port))
            return True
        except OSError:
            return False


def main():
    wine_run, exe, header = sys.argv[1], sys.argv[2], sys.argv[3]
    first, count = server_window(header)
    # The push port must be PORT_NUM + 1, and PORT_NUM free for the server
    # on every address, as it binds it.
    listener = None
    for port in window_ports(first + 1, count - 1):
        candidate = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            candidate.bind((PRINTER_ADDRESS, port))
        except OSError:
            candidate.close()
            continue
        if free(port - 1, socket.SOCK_STREAM, "0.0.0.0"):
            listener, push_port = candidate, port
            break
        candidate.close()
    udp_port = next((p for p in window_ports(first, count) if free(p, socket.SOCK_DGRAM, "0.0.0.0")), None)
    if listener is None or udp_port is None:
        print("push_peer: no free ports in %d-%d" % (first, first + count - 1))
        if listener:
            listener.close()
        return 1
    listener.listen(8)
    print("push_peer: the server on port %d, the printer on %d, the daemon on UDP %d"
          % (push_port - 1, push_port, udp_port), flush=True)

    stop = threading.Event()
    server = threading.Thread(target=serve_push, args=(listener, stop))
    server.start()
    env = dict(os.environ,
               PUSH_PEER_PORT=str(push_port - 1),
               PUSH_PEER_ADDRESS=PRINTER_ADDRESS,
               PUSH_PEER_UDP=str(udp_port),
               PUSH_PEER_FROM=ANNOUNCE_FROM)
    child = subprocess.Popen([wine_run, exe, "--gtest_also_run_disabled_tests", "--gtest_filter=PushPeer.*"], env=env)
    try:
        if push_over.wait(timeout=600):
            announce(udp_port, time.time() + 120)
        else:
            fail("the push never ended with FEND")
        code = child.wait(timeout=600)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        fail("the Windows side did not end")
        code = -1
    stop.set()
    server.join()
    listener.close()

    got = list(requests)
    if got != EXPECTED:
        fail("requests %r, expected %r" % (got, EXPECTED))
    if code != 0:
        fail("the Windows side ended with %r" % code)
    print("push_peer: %d requests checked, %s" % (len(got), "failed" if errors else "all sound"))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
