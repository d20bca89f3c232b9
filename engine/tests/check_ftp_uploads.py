#!/usr/bin/python3
"""The engine's upload as the FTP server stored it: every file of the local
folder the test sent (LOCAL) is in the server's machine folder (REMOTE)
with the same SHA-256, the local sub-folders were not sent, and the server
folder holds nothing else.

  check_ftp_uploads.py LOCAL REMOTE
"""
import hashlib
import os
import sys


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main():
    local, remote = sys.argv[1], sys.argv[2]
    if not os.path.isdir(local) or not os.path.isdir(remote):
        print(f"missing folder: {local if not os.path.isdir(local) else remote}")
        return 1
    files = sorted(n for n in os.listdir(local) if os.path.isfile(os.path.join(local, n)))
    folders = sorted(n for n in os.listdir(local) if os.path.isdir(os.path.join(local, n)))
    stored = sorted(os.listdir(remote))
    failures = []
    if not files or not folders:
        failures.append(f"the test's folder should hold files and a sub-folder: {files} {folders}")
    if stored != files:
        failures.append(f"server folder holds {stored}, the local folder's files are {files}")
    for name in files:
        there = os.path.join(remote, name)
        if os.path.isfile(there) and sha256(there) != sha256(os.path.join(local, name)):
            failures.append(f"{name}: SHA-256 differs")
    for line in failures:
        print(line)
    if not failures:
        print(f"{len(files)} files equal by SHA-256; sub-folders not sent: {', '.join(folders)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
