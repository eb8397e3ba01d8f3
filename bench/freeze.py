#!/usr/bin/env python3
"""How long each command on a large page holds the real editor's window, beside a Qt-only peer.

Usage: dbus-run-session -- bench/freeze.py QUORVEL SAMPLE_PACKAGE [--peer PEER_VIEW]
                                            [--shapes 1000 10000 20000] [--runs 3]

For each size, bench/large_page.py makes a page like users make (seeded: every frame-based kind, labels,
connectors tied to shapes, sizes varied, one in ten shadowed, at 25 %). The editor opens it in a copy of the
sample package, the peer (bench/peer_view, a Graphics View program) reads the same page as a plain list; each
runs under its own Xvfb and gets the same keys (XTest), one at a time.

Before each timed key the program is left to finish what earlier input started (no CPU used for 0.2 s, the
screen still for 0.1 s). Right after the key comes a call over the session bus (the editor's Get, the peer's
Ping), which the main thread answers only once it is free again: "held" is the time from the key to the
answer, less what a key that does nothing and the call take alone (the first row). "paint" is the time from
the key to the first change of the window's pixels the X server reports (XDamage), the key's own sending
included; "-" when nothing was drawn within the hold and the second after it. "end" is the time from the key
to the end of the freeze: calls follow the first one until a quarter second of them is answered within a frame
each, and the freeze ends with the last call that waited longer (what the key set going after the first
answer, its repaint and the palettes' updates, included), less the same baseline.

Whole-page rows run with every shape selected; what a command changes is taken back, untimed, before the next.
"drag all" presses the page's red shape with every shape selected and times the drag's first step, a later
one and the release (undone, untimed). One-shape rows click the red shape first: a nudge and its undo, the
first step of a drag of it, pressed once it is deselected so that the drag moves it (undone, untimed). A zoom
to 100 % (and back to 25 %, untimed) comes after all the runs, as it may leave the page scrolled elsewhere.
"save" and its "later hold" (the longest a ping waits in the 1.5 s after the save answered) are the editor's
alone. Prints, per size, the median of the runs of each program and their ratio. Nothing is asserted: this
measures, the unit tests check behaviour.
"""
import argparse
import ctypes
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)

import large_page  # noqa: E402
from large_page_window import idle  # noqa: E402
from quorvel_session import BUS_INTERFACE, Screen, Session, convert_xwd, fail, wait_for  # noqa: E402

BASELINE = "key and bus alone"
# A call that waits longer than this for the main thread finds it busy.
FRAME = 1 / 60

# Each row: its name, the keys timed, the keys (untimed) that bring the page back to the whole of it selected
# as it was, and the keys (untimed) that come first.
WHOLE_PAGE = [
    ("select all", ["ctrl+a"], [], ["ctrl+shift+a"]),
    ("deselect", ["ctrl+shift+a"], ["ctrl+a"]),
    ("move", ["Right"], ["ctrl+z"]),
    ("undo move", ["ctrl+z"], [], ["Right"]),
    ("redo move", ["ctrl+shift+z"], ["ctrl+z"], ["Right", "ctrl+z"]),
    ("duplicate", ["ctrl+d"], ["ctrl+z", "ctrl+a"]),
    ("undo duplicate", ["ctrl+z"], ["ctrl+a"], ["ctrl+d"]),
    ("redo duplicate", ["ctrl+shift+z"], ["ctrl+z", "ctrl+a"], ["ctrl+d", "ctrl+z"]),
    ("delete", ["Delete"], ["ctrl+z", "ctrl+a"]),
    ("undo delete", ["ctrl+z"], ["ctrl+a"], ["Delete"]),
    ("redo delete", ["ctrl+shift+z"], ["ctrl+z", "ctrl+a"], ["Delete", "ctrl+z"]),
    ("copy", ["ctrl+c"], []),
    ("paste", ["ctrl+v"], ["ctrl+z", "ctrl+a"], ["ctrl+c"]),
    ("undo paste", ["ctrl+z"], ["ctrl+a"], ["ctrl+v"]),
    ("group", ["ctrl+g"], ["ctrl+z", "ctrl+a"]),
    ("undo group", ["ctrl+z"], ["ctrl+a"], ["ctrl+g"]),
    ("redo group", ["ctrl+shift+z"], ["ctrl+z", "ctrl+a"], ["ctrl+g", "ctrl+z"]),
    ("ungroup", ["ctrl+shift+g"], ["ctrl+z", "ctrl+z", "ctrl+a"], ["ctrl+g"]),
    ("lock", ["ctrl+l"], ["ctrl+shift+l"]),
    ("unlock", ["ctrl+shift+l"], [], ["ctrl+l"]),
]
ONE_SHAPE = ["nudge one", "undo nudge one", "drag one: first step", "zoom to 100 %"]
EDITOR_ONLY = ["save", "save: later hold"]
DRAG_ALL = ["drag all: first step", "drag all: later step", "drag all: release"]
ROWS = [BASELINE] + ONE_SHAPE + [name for name, *_ in WHOLE_PAGE] + DRAG_ALL + EDITOR_ONLY


class Bus:
    """One connection to the session bus, kept open, for calls timed to the millisecond: a gdbus process a
    call would add its own start, tens of milliseconds on a loaded machine."""

    def __init__(self, address):
        import socket
        options = dict(part.split("=", 1) for part in address.split(":", 1)[1].split(","))
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(options["path"] if "path" in options else "\0" + options["abstract"])
        self.socket.sendall(b"\0AUTH EXTERNAL " + str(os.getuid()).encode().hex().encode() + b"\r\n")
        if not self.socket.recv(4096).startswith(b"OK"):
            fail("the session bus refused the bench")
        self.socket.sendall(b"BEGIN\r\n")
        self.serial = 0
        self.buffer = b""
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello")

    def call(self, destination, path, interface, member, signature="", body=b""):
        """Calls and waits for the answer; fails on an error."""
        self.serial += 1
        fields = Marshal()
        for code, kind, value in ((1, "o", path), (2, "s", interface), (3, "s", member), (6, "s", destination)) + \
                ((8, "g", signature),) * bool(signature):
            fields.align(8)
            fields.byte(code)
            fields.signature(kind)
            fields.string(value) if kind != "g" else fields.signature(value)
        header = Marshal()
        header.raw(b"l\x01\x00\x01")
        header.uint(len(body))
        header.uint(self.serial)
        header.uint(len(fields.data))
        header.raw(fields.data)
        header.align(8)
        self.socket.sendall(header.data + body)
        while True:
            kind, reply_to, error = self.receive()
            if reply_to == self.serial:
                if kind == 3:
                    fail(f"{member} failed: {error}")
                return

    def receive(self):
        """The next message's type, the serial it answers, and an error's body text."""
        import struct
        while True:
            if len(self.buffer) >= 16:
                body, fields = struct.unpack_from("<4xI4xI", self.buffer)
                size = 16 + (fields + 7) // 8 * 8 + body
                if len(self.buffer) >= size:
                    message, self.buffer = self.buffer[:size], self.buffer[size:]
                    reply_to, at = None, 16
                    while at < 16 + fields:
                        at = (at + 7) // 8 * 8
                        code, length = message[at], message[at + 1]
                        at += 2 + length + 1
                        if message[at - length - 1: at - 1] == b"u":
                            at = (at + 3) // 4 * 4
                            if code == 5:
                                reply_to = struct.unpack_from("<I", message, at)[0]
                            at += 4
                        elif message[at - length - 1: at - 1] in (b"s", b"o"):
                            at = (at + 3) // 4 * 4
                            at += 4 + struct.unpack_from("<I", message, at)[0] + 1
                        else:
                            at += 1 + message[at] + 1
                    return message[1], reply_to, message[16 + (fields + 7) // 8 * 8:].decode(errors="replace")
            chunk = self.socket.recv(1 << 16)
            if not chunk:
                fail("the session bus closed the connection")
            self.buffer += chunk

    def close(self):
        self.socket.close()


class Marshal:
    """Little-endian bus values, aligned from the start of what is written."""

    def __init__(self):
        self.data = b""

    def align(self, n):
        self.data += b"\0" * (-len(self.data) % n)

    def raw(self, data):
        self.data += data

    def byte(self, value):
        self.data += bytes([value])

    def uint(self, value):
        import struct
        self.align(4)
        self.data += struct.pack("<I", value)

    def string(self, value):
        value = value.encode()
        self.uint(len(value))
        self.data += value + b"\0"

    def signature(self, value):
        self.byte(len(value))
        self.data += value.encode() + b"\0"

    def variant(self, value):
        if isinstance(value, int):
            self.signature("i")
            self.uint(value & 0xFFFFFFFF)
        else:
            self.signature("s")
            self.string(value)

    def dictionary(self, entries):
        """An a{sv}."""
        self.uint(0)
        at = len(self.data)
        self.align(8)
        start = len(self.data)
        for key, value in entries.items():
            self.align(8)
            self.string(key)
            self.variant(value)
        import struct
        self.data = self.data[:at - 4] + struct.pack("<I", len(self.data) - start) + self.data[at:]


class Keyboard:
    """Keys and the mouse through the X server's XTest extension, from this process: sent in a
    microsecond, where an xdotool process takes milliseconds to start."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            fail(f"the display {display} refused the bench")

    def codes(self, keys):
        names = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}
        codes = [self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(names.get(k, k).encode()))
                 for k in keys.split("+")]
        if not all(codes):
            fail(f"no key for {keys}")
        return codes

    def key(self, keys):
        """Presses the keys in order and lets them go the other way round; answers when they went."""
        codes = self.codes(keys)
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, True, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, code, False, 0)
        return self.sent()

    def sent(self):
        """Sends what was asked, and waits until the server has passed it on and the program's reader has had
        a moment to take it: a bus call that came first would be answered before the input was handled."""
        start = time.monotonic()
        self.x11.XSync(self.display, False)
        time.sleep(0.002)
        return start

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        return self.sent()

    def button(self, pressed, number=1):
        self.xtst.XTestFakeButtonEvent(self.display, number, pressed, 0)
        return self.sent()

    def close(self):
        self.x11.XCloseDisplay(self.display)


class DamageWatch:
    """The times (time.monotonic) at which the X server reported a change to a window's pixels, read on a
    thread of its own through libXdamage."""

    def __init__(self, display, window):
        try:
            self.x11 = ctypes.CDLL("libX11.so.6")
            self.xdamage = ctypes.CDLL("libXdamage.so.1")
        except OSError:
            self.x11 = None
            return
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XPending", "XConnectionNumber", "XFlush", "XCloseDisplay"):
            getattr(self.x11, name).argtypes = [ctypes.c_void_p]
        self.x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                       ctypes.POINTER(ctypes.c_int)]
        self.xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.xdamage.XDamageCreate.restype = ctypes.c_ulong
        self.display = self.x11.XOpenDisplay(display.encode())
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self.display or not self.xdamage.XDamageQueryExtension(self.display, ctypes.byref(event_base),
                                                                        ctypes.byref(error_base)):
            self.x11 = None
            return
        self.notify = event_base.value  # XDamageNotify is the extension's first event
        self.xdamage.XDamageCreate(self.display, int(window), 0)  # every rectangle drawn
        self.x11.XFlush(self.display)
        self.times = []
        self.running = True
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        event = ctypes.create_string_buffer(256)
        fd = self.x11.XConnectionNumber(self.display)
        while self.running:
            while self.x11.XPending(self.display):
                self.x11.XNextEvent(self.display, event)
                if ctypes.c_int.from_buffer(event).value == self.notify:
                    self.times.append(time.monotonic())
            select.select([fd], [], [], 0.02)

    def wait_quiet(self, quiet=0.1, deadline=3.0):
        """Waits until nothing was drawn for a while (what earlier input asked for is on the screen), so that
        the next change reported is the next input's."""
        end = time.monotonic() + deadline
        while time.monotonic() < end and self.times and time.monotonic() - self.times[-1] < quiet:
            time.sleep(0.01)

    def first_after(self, start, end):
        """The first change from start to end, as seconds after start, or None."""
        return next((t - start for t in list(self.times) if start <= t <= end), None)

    def close(self):
        if self.x11:
            self.running = False
            self.thread.join()
            self.x11.XCloseDisplay(self.display)
            self.x11 = None


class Driver:
    """One program under its own X server: keys, pings, the red shape's place on the screen."""

    def __init__(self, session, pid, ping):
        self.session, self.pid, self.ping = session, pid, ping
        session.xdotool("windowfocus", "--sync", session.win, check=False)
        self.keyboard = Keyboard(session.env["DISPLAY"])
        self.damage = DamageWatch(session.env["DISPLAY"], session.win)
        self.baseline = 0.0

    def timed(self, send, paint=True):
        """(held, paint, end) for one input send() makes and answers the time of: the answer's time less the
        baseline; the first change drawn (None when nothing was drawn within the hold and the second after
        it); and the end of the freeze, once the main thread answers every call within a frame again (what
        the input set going after its answer, the repaint and the palettes, included). Paint and end are
        None when paint is False."""
        if paint:
            # What earlier input started after its answer (a deferred repaint, a picture) is finished first.
            idle(self.pid, quiet=0.2)
            if self.damage.x11:
                self.damage.wait_quiet()
        start = send()
        self.ping()
        answered = time.monotonic()
        if not paint:
            return max(0.0, answered - start - self.baseline), None, None
        # Calls one after another, each waiting for the main thread: one that waits more than a frame
        # ends in a stretch of work; the freeze ends with the last such stretch before a quarter second
        # of prompt answers (or 1.5 s after the key).
        busy = answered
        quiet_since = answered
        while time.monotonic() < answered + 1.5 and time.monotonic() - quiet_since < 0.25:
            before = time.monotonic()
            self.ping()
            after = time.monotonic()
            if after - before > self.baseline + FRAME:
                busy = quiet_since = after
            time.sleep(0.002)
        drawn = None
        while self.damage.x11 and drawn is None and time.monotonic() < answered + 1.0:
            drawn = self.damage.first_after(start, answered + 1.0)
            time.sleep(0.005)
        return max(0.0, answered - start - self.baseline), drawn, max(0.0, busy - start - self.baseline)

    def key(self, keys, paint=False):
        return self.timed(lambda: self.keyboard.key(keys), paint=paint)

    def mouse(self, *args):
        """An xdotool mouse action, waited for: untimed."""
        self.timed(lambda: (self.session.xdotool(*args), time.monotonic())[1], paint=False)

    def measure_baseline(self):
        """What a key that does nothing and the call take: subtracted from every hold."""
        self.baseline = 0.0
        self.baseline = statistics.median(self.key("shift")[0] for _ in range(9))
        return self.baseline

    def red(self):
        """The centre of the red shape on the screen, or None (a screenshot kept) when it is not there."""
        x, y, width, height = self.session.frame
        dump = self.session.screen_dump()
        screen = Screen(dump)
        xs, ys = [], []
        for row in range(max(0, y), min(screen.height, y + height)):
            line = screen.row(row)
            for column in range(max(0, x), min(screen.width, x + width)):
                r, g, b = line[3 * column: 3 * column + 3]
                if r > 200 and g < 60 and b < 60:
                    xs.append(column)
                    ys.append(row)
        if not xs:
            shot = os.path.join(tempfile.gettempdir(), f"freeze-no-red-{os.path.basename(self.session.program)}.png")
            convert_xwd(dump, shot)
            print(f"freeze: the red shape is not on the screen of {os.path.basename(self.session.program)} (see "
                  f"{shot}); no one-shape rows this run", file=sys.stderr)
            return None
        return sorted(xs)[len(xs) // 2], sorted(ys)[len(ys) // 2]

    def one_shape(self, times):
        # Nothing selected while the screen is searched: a selection lights the toolbar's red Delete icon.
        self.key("ctrl+shift+a")
        red = self.red()
        if not red:
            return
        cx, cy = red
        self.mouse("mousemove", "--sync", str(cx), str(cy))
        self.mouse("click", "1")
        add(times, "nudge one", self.key("Right", paint=True))
        add(times, "undo nudge one", self.key("ctrl+z", paint=True))
        time.sleep(0.6)  # a press soon after the click would be its double click (text editing)
        # Unselected, the press takes the shape itself: a selected shape a few pixels wide at this zoom lies
        # under its own handles, and the drag would be of whichever handle its kind has there.
        self.key("ctrl+shift+a")
        self.mouse("mousedown", "1")
        # Past the usual 10-pixel start distance: the first step moves the shape.
        add(times, "drag one: first step", self.timed(lambda: self.keyboard.move(cx + 12, cy + 6)))
        for step in range(2, 6):
            self.mouse("mousemove", "--sync", str(cx + 12 * step), str(cy + 6 * step))
        self.mouse("mouseup", "1")
        self.key("ctrl+z")
        self.key("ctrl+shift+a")

    def drag_all(self, times):
        """A mouse drag of the whole selection, pressed on the red shape: its first step, a later one and the
        release, each timed; undone, untimed."""
        self.key("ctrl+shift+a")
        red = self.red()
        if not red:
            return
        cx, cy = red
        self.key("ctrl+a")
        self.mouse("mousemove", "--sync", str(cx), str(cy))
        self.mouse("mousedown", "1")
        add(times, "drag all: first step", self.timed(lambda: self.keyboard.move(cx + 12, cy + 6)))
        add(times, "drag all: later step", self.timed(lambda: self.keyboard.move(cx + 24, cy + 12)))
        add(times, "drag all: release", self.timed(lambda: self.keyboard.button(False)))
        self.key("ctrl+z")
        self.key("ctrl+shift+a")

    def zoom(self, times):
        """A zoom to 100 % and back to 25 % (untimed), which may leave the page scrolled elsewhere: the
        runs' last row."""
        add(times, "zoom to 100 %", self.key("ctrl+0", paint=True))
        for _ in range(3):
            self.key("ctrl+minus")

    def whole_page(self, times):
        self.key("ctrl+a")
        for name, timed, back, *before in WHOLE_PAGE:
            for keys in (before[0] if before else []):
                self.key(keys)
            results = [self.key(keys, paint=True) for keys in timed]
            add(times, name, (sum(r[0] for r in results), results[0][1], results[-1][2]))
            for keys in back:
                self.key(keys)
        self.key("ctrl+shift+a")

    def runs(self, runs, times, more=lambda: None):
        """The runs: each measures the baseline, the one-shape rows, the whole-page rows, then more(); the
        zooms come last."""
        x, y, width, height = self.session.frame
        self.mouse("mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        self.mouse("click", "1")
        for _ in range(runs):
            add(times, BASELINE, (self.measure_baseline(), None, None))
            self.one_shape(times)
            self.whole_page(times)
            self.drag_all(times)
            more()
        for _ in range(runs):
            self.zoom(times)

    def close(self):
        self.damage.close()
        self.keyboard.close()


def add(times, name, result):
    times.setdefault(name, []).append(result)


def measure_editor(program, sample, shapes, runs):
    with Session(program, sample) as session:
        large_page.write_package(session.copy, shapes)
        session.start_scripted(deadline=300)
        idle(session.editor.pid, quiet=1.0)
        bus = Bus(session.env["DBUS_SESSION_BUS_ADDRESS"])
        specifier = Marshal()
        specifier.dictionary({"want": "docu", "form": "indx", "seld": 1})
        specifier.string("name")
        def ping():
            bus.call("com.thistlewick.Quorvel", "/com/thistlewick/Quorvel", BUS_INTERFACE, "Get", "a{sv}s",
                     specifier.data)

        driver = Driver(session, session.editor.pid, ping)
        times = {}

        def save():
            add(times, "save", driver.key("ctrl+s", paint=True))
            later, end = 0.0, time.monotonic() + 1.5
            while time.monotonic() < end:
                start = time.monotonic()
                driver.ping()
                later = max(later, time.monotonic() - start)
            add(times, "save: later hold", (max(0.0, later - driver.baseline), None, None))

        try:
            driver.runs(runs, times, save)
        finally:
            driver.close()
            bus.close()
        session.quit(deadline=300)
        return times


def measure_peer(peer, sample, shapes, runs):
    with Session(peer, sample) as session:
        description = os.path.join(session.work, "page.txt")
        large_page.write_description(description, shapes)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=tempfile.mkdtemp(dir=session.work))
        session.env = env
        session.start_server()
        process = subprocess.Popen([session.program, description], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        session.started.append(process)

        def window():
            if process.poll() is not None:
                fail("the peer exited:\n" + process.stdout.read().decode(errors="replace"))
            found = session.xdotool("search", "--onlyvisible", "--pid", str(process.pid), "--name", "Peer",
                                    check=False).split()
            return found[0] if found else None

        session.win = wait_for("the peer's window", window, 120)
        geometry = dict(line.split("=", 1) for line in
                        session.xdotool("getwindowgeometry", "--shell", session.win).splitlines() if "=" in line)
        session.frame = tuple(int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        wait_for("the peer on the bus", lambda: subprocess.run(
            ["gdbus", "call", "--session", "--dest", "com.thistlewick.QuorvelPeer", "--object-path", "/", "--method",
             "com.thistlewick.QuorvelPeer.Ping"], env=env, capture_output=True).returncode == 0, 60)
        idle(process.pid, quiet=1.0)
        bus = Bus(env["DBUS_SESSION_BUS_ADDRESS"])
        driver = Driver(session, process.pid,
                        lambda: bus.call("com.thistlewick.QuorvelPeer", "/", "com.thistlewick.QuorvelPeer", "Ping"))
        times = {}
        try:
            driver.runs(runs, times)
        finally:
            driver.close()
            bus.close()
        return times


def cell(results, name, which):
    values = [r[which] for r in results.get(name, []) if r[which] is not None]
    return statistics.median(values) if values else None


def show(value):
    return "-" if value is None else f"{value * 1000:.0f}"


def ratio(a, b):
    return "-" if a is None or b is None else f"{a / max(b, 0.001):.1f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("sample")
    parser.add_argument("--peer", help="bench/peer_view, built; without it the editor runs alone")
    parser.add_argument("--shapes", type=int, nargs="+", default=[1_000, 10_000, 20_000])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        fail("no session bus: run under dbus-run-session")
    for tool in ("Xvfb", "xdotool", "xwd", "gdbus"):
        if not shutil.which(tool):
            fail(f"{tool} is not installed (scripts/setup installs it)")
    print("| shapes | command | held: editor ms | peer ms | editor / peer | paint: editor ms | peer ms | "
          "editor / peer | end: editor ms | peer ms | editor / peer |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for count in options.shapes:
        shapes = large_page.plan(count, options.seed)
        editor = measure_editor(options.program, options.sample, shapes, options.runs)
        peer = measure_peer(options.peer, options.sample, shapes, options.runs) if options.peer else {}
        for name in ROWS:
            held, paint, end = ((cell(editor, name, which), cell(peer, name, which)) for which in range(3))
            print(f"| {count} | {name} | {show(held[0])} | {show(held[1])} | {ratio(*held)} | {show(paint[0])} | "
                  f"{show(paint[1])} | {ratio(*paint)} | {show(end[0])} | {show(end[1])} | {ratio(*end)} |",
                  flush=True)


if __name__ == "__main__":
    main()
