#!/usr/bin/env python3
"""One caller over telnet, for the host round: telnet_caller.py PORT RAW-LOG < DIALOG

Connects to 127.0.0.1:PORT and follows DIALOG, one step a line:
  expect REGEX     wait (at most 30 s) until the screen text since the last match has REGEX;
                   its named groups (?P<name>...) are kept for send
  send TEXT        type TEXT; \\r, \\n, \\b, \\e and \\\\ are CR, LF, backspace, ESC and a
                   backslash, \\xNN the byte NN, and {name} what a group of that name matched
  absent REGEX     the screen text since the last match does not have REGEX
  on REGEX => TEXT from now on, while an expect waits, a REGEX that ends the screen text but
                   for blanks, with the host quiet for 0.4 s (a pause prompt, a question asked
                   in no fixed order), is answered with TEXT, as send types it
  off              forget every "on"
  closed           wait (at most 30 s) until the host hangs up
Blank lines and lines that begin with # are skipped. The screen text is what the host sent
with telnet commands taken out and ANSI sequences kept as they are; a REGEX sees it with
its escape sequences removed. Every byte the host sent goes to RAW-LOG.
Telnet options are all refused; a cursor-position request (ESC [ 6 n) is answered as an
80 x 24 terminal would, so hosts that probe for ANSI find it.
Exit status 0 when every step held, 1 with the step and the recent screen otherwise.
"""
import os
import re
import select
import socket
import sys
import time

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
QUIET = 0.4  # seconds without data after which what ends the screen is a prompt
ANSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][0-9A-Za-z]|\x1b[=>]")


def unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and text[i + 1:i + 2] == "x" and len(text) >= i + 4:
            out.append(chr(int(text[i + 2:i + 4], 16)))
            i += 4
        elif c == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            out.append({"r": "\r", "n": "\n", "e": "\x1b", "\\": "\\", "b": "\x08"}.get(nxt, "\\" + nxt))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out).encode("latin-1")


class Caller:
    def __init__(self, port, raw_log):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.raw = open(raw_log, "ab")
        self.screen = b""  # since the last match
        self.closed = False
        self.pending = b""
        self.vars = {}
        self.last_data = time.monotonic()
        self.rules = []  # (prompt, reply): answered whenever the prompt comes while an expect waits

    def _telnet(self, data):
        """Takes telnet commands out of data and answers them; returns the text."""
        data = self.pending + data
        self.pending = b""
        out = bytearray()
        i = 0
        while i < len(data):
            b = data[i]
            if b != IAC:
                out.append(b)
                i += 1
                continue
            if i + 1 >= len(data):
                self.pending = data[i:]
                break
            cmd = data[i + 1]
            if cmd == IAC:
                out.append(IAC)
                i += 2
            elif cmd in (DO, DONT, WILL, WONT):
                if i + 2 >= len(data):
                    self.pending = data[i:]
                    break
                opt = data[i + 2]
                if cmd == DO:
                    self.sock.sendall(bytes([IAC, WONT, opt]))
                elif cmd == WILL:
                    self.sock.sendall(bytes([IAC, DONT, opt]))
                i += 3
            elif cmd == SB:
                end = data.find(bytes([IAC, SE]), i)
                if end < 0:
                    self.pending = data[i:]
                    break
                i = end + 2
            else:
                i += 2
        return bytes(out)

    def read(self, timeout):
        if self.closed:
            return False
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if not ready:
            return True
        try:
            data = self.sock.recv(4096)
        except OSError:
            data = b""
        if not data:
            self.closed = True
            return False
        self.last_data = time.monotonic()
        self.raw.write(data)
        self.raw.flush()
        text = self._telnet(data)
        if b"\x1b[6n" in text:
            self.sock.sendall(b"\x1b[24;80R")
        self.screen += text
        return True

    def plain(self):
        return ANSI.sub(b"", self.screen).decode("latin-1")

    def expect(self, pattern, timeout=float(os.environ.get("TELNET_CALLER_TIMEOUT", "30"))):
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            plain = self.plain()
            m = rx.search(plain)
            first = None
            for prompt, reply in self.rules:
                # A prompt is what the host shows last, waiting for an answer.
                p = None
                for p in prompt.finditer(plain):
                    pass
                if p and not plain[p.end():].strip() and (first is None or p.start() < first[0].start()):
                    first = (p, reply)
            # Only once the host has been quiet a moment: a prompt's label may come before
            # the value the host shows after it.
            quiet = time.monotonic() - self.last_data >= QUIET
            if first and not quiet and (not m or first[0].start() < m.start()):
                self.read(QUIET)
                continue
            if first and (not m or first[0].start() < m.start()):
                self.screen = self.screen[self._raw_offset(first[0].end()):]
                time.sleep(0.2)
                self.sock.sendall(unescape(first[1]))
                continue
            if m:
                self.vars.update(m.groupdict())
                # Keep what follows the match for the next step.
                self.screen = self.screen[self._raw_offset(m.end()):]
                return True
            left = deadline - time.monotonic()
            if left <= 0 or self.closed:
                return False
            self.read(min(left, 0.5))

    def _raw_offset(self, plain_end):
        """The offset in self.screen where the plain text's first plain_end characters end."""
        count = 0
        i = 0
        while i < len(self.screen) and count < plain_end:
            m = ANSI.match(self.screen, i)
            if m:
                i = m.end()
                continue
            i += 1
            count += 1
        return i

    def wait_closed(self, timeout=30.0):
        deadline = time.monotonic() + timeout
        while not self.closed and time.monotonic() < deadline:
            self.read(0.5)
        return self.closed


def main():
    port, raw_log = int(sys.argv[1]), sys.argv[2]
    caller = Caller(port, raw_log)
    for number, line in enumerate(sys.stdin, 1):
        line = line.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        verb, _, arg = line.partition(" ")
        ok = True
        if verb == "expect":
            ok = caller.expect(arg)
        elif verb == "send":
            if caller.closed:
                ok = False
            else:
                time.sleep(0.2)
                for name, value in caller.vars.items():
                    arg = arg.replace("{" + name + "}", value)
                caller.sock.sendall(unescape(arg))
        elif verb == "absent":
            caller.read(0.5)
            ok = re.search(arg, caller.plain()) is None
        elif verb == "on":
            prompt, _, reply = arg.partition(" => ")
            caller.rules.append((re.compile(prompt), reply))
        elif verb == "off":
            caller.rules = []
        elif verb == "closed":
            ok = caller.wait_closed()
        else:
            print(f"telnet_caller: line {number}: unknown step {verb}", file=sys.stderr)
            return 2
        if not ok:
            recent = caller.plain()[-1500:]
            print(f"telnet_caller: line {number} did not hold: {line}\n--- screen since the last match ---\n{recent}",
                  file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
