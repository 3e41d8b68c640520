#!/usr/bin/env python3
"""The system log of the host round: syslog_listener.py SOCKET LOG

Binds a datagram socket at SOCKET (the round's /dev/log) and appends each message it gets to
LOG, one a line, as the sender wrote it (for example "<13>Jan  2 00:10:00 twincatch[42]: ...").
Runs until it is killed.
"""
import os
import socket
import sys

path, log = sys.argv[1], sys.argv[2]
if os.path.exists(path):
    os.unlink(path)
sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
sock.bind(path)
os.chmod(path, 0o666)
with open(log, "ab", buffering=0) as out:
    while True:
        data = sock.recv(65536)
        out.write(data.rstrip(b"\n") + b"\n")
