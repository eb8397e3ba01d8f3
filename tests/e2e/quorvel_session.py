"""The real editor under a private X server, for the end-to-end scripts of this folder.

A Session copies a sample package to a temporary folder, starts Xvfb and the editor on the copy with fresh
settings, finds its window, and sends real input through xdotool. Every wait has a deadline; everything
started is killed by its PID when the session ends.
"""
import ctypes
import os
import plistlib
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

DEADLINE = 30.0
NAME = os.path.basename(sys.argv[0]).removesuffix(".py")


# What the open session shows, told with every failure: a wait that times out names the window left up.
_SHOWN_AT_FAILURE = []


def fail(message):
    print(f"{NAME}: {message}", file=sys.stderr)
    for describe in list(_SHOWN_AT_FAILURE):
        _SHOWN_AT_FAILURE.clear()  # once: describing may fail in turn
        try:
            print(f"{NAME}: {describe()}", file=sys.stderr)
        except Exception as error:  # the server may be gone; the failure itself is what matters
            print(f"{NAME}: the windows could not be listed: {error}", file=sys.stderr)
    sys.exit(1)


def stop(process):
    """Kills a process started here and waits for it. An X server is asked to end first, so that it takes
    its display's lock and socket away with it, which a killed one leaves behind for the next run's server."""
    if process.poll() is not None:
        return
    if process.args[0] == "Xvfb":
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=5.0)
            return
        except subprocess.TimeoutExpired:
            pass
    process.send_signal(signal.SIGKILL)
    process.wait()


def wait_for_display(env, deadline):
    """Whether a client can talk to the display of env within the deadline."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        probe = subprocess.run(["xdotool", "getdisplaygeometry"], env=env, capture_output=True, timeout=deadline)
        if probe.returncode == 0:
            return True
        time.sleep(0.1)
    return False


def wait_for(what, probe, deadline=DEADLINE, state=None):
    """probe()'s first true answer within the deadline; else fails, saying what state() answers then."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        result = probe()
        if result:
            return result
        time.sleep(0.05)
    fail(f"timed out after {deadline:.0f} s waiting for {what}" + (f": {state()}" if state else ""))


def x11_library(purpose, *more):
    """libX11 with the display calls typed, and the other libraries named, loaded; fails saying what they
    were needed for."""
    try:
        x11 = ctypes.CDLL("libX11.so.6")
        others = [ctypes.CDLL(name) for name in more]
    except OSError as error:
        fail(f"libX11 and {', '.join(more)} are needed {purpose}: {error}")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    return (x11, *others)


class Cursor:
    """A cursor as the X server shows it: its size, hot spot and pixels."""

    def __init__(self, width, height, xhot, yhot, pixels):
        self.look = (width, height, xhot, yhot, pixels)

    def __eq__(self, other):
        return isinstance(other, Cursor) and self.look == other.look

    def crosshair(self):
        """Whether its hot spot lies at its centre, as a drawing tool's crosshair has it, whatever the cursor
        theme or its lack."""
        width, height, xhot, yhot, _ = self.look
        return abs(2 * xhot - width) <= width // 4 and abs(2 * yhot - height) <= height // 4

    def arrow(self):
        """Whether its hot spot lies at its top left, as the arrow has it at its tip."""
        width, height, xhot, yhot, _ = self.look
        return 4 * xhot < width and 4 * yhot < height


class CursorReader:
    """Reads the cursor shown through the server's XFixes extension (libX11 and libXfixes, which Qt's X
    libraries bring along)."""

    class Image(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                    ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                    ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                    ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]

    def __init__(self, display):
        self.x11, self.xfixes = x11_library("to see the cursor", "libXfixes.so.3")
        self.xfixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                     ctypes.POINTER(ctypes.c_int)]
        self.xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorReader.Image)
        self.xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            fail(f"the display {display} refused the cursor reader")
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self.xfixes.XFixesQueryExtension(self.display, ctypes.byref(event_base), ctypes.byref(error_base)):
            self.close()
            fail("the X server has no XFixes extension to read the cursor from")

    def shown(self):
        """The cursor shown now, or None when the server gives none."""
        image = self.xfixes.XFixesGetCursorImage(self.display)
        if not image:
            return None
        c = image.contents
        cursor = Cursor(c.width, c.height, c.xhot, c.yhot, tuple(c.pixels[: c.width * c.height]))
        self.x11.XFree(image)
        return cursor

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None


def settled(picture, turn):
    """A probe for wait_for: picture() once a turn() of the editor (a call it answers from its event loop)
    leaves it as it was, so that what the last input asked for is drawn."""
    def probe():
        before = picture()
        turn()
        after = picture()
        return after if after == before else None

    return probe


# The scripting interface on the session bus, and the front document as a specifier.
BUS_DEST = ["--session", "--dest", "com.thistlewick.Quorvel", "--object-path", "/com/thistlewick/Quorvel"]
BUS_INTERFACE = "com.thistlewick.Quorvel.Scripting"
FRONT_DOCUMENT = "{'want': <'docu'>, 'form': <'indx'>, 'seld': <1>}"


FRONT_PAGE = f"{{'want': <'cTab'>, 'form': <'indx'>, 'seld': <1>, 'from': <{FRONT_DOCUMENT}>}}"


def page_shape(index):
    """The shape at an index (from 1) of the front document's first page, as a specifier."""
    return f"{{'want': <'sObj'>, 'form': <'indx'>, 'seld': <{index}>, 'from': <{FRONT_PAGE}>}}"


def bus_call(env, method, *args):
    """One call of the scripting interface through gdbus; answers the finished process."""
    return subprocess.run(["gdbus", "call", *BUS_DEST, "--method", f"{BUS_INTERFACE}.{method}", *args],
                          env=env, capture_output=True, text=True, timeout=30)


def bus_answer(env, method, *args):
    """One call of the scripting interface that must succeed; answers what it printed."""
    result = bus_call(env, method, *args)
    if result.returncode != 0:
        fail(f"{method} {args} failed: {result.stderr.strip()}")
    return result.stdout.strip()


def arguments(needs_bus=False):
    """The editor and the sample package named on the command line, and the screenshot's path or None."""
    if len(sys.argv) < 3:
        fail(f"usage: {NAME}.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]")
    if needs_bus and not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        fail("no session bus: run under dbus-run-session")
    return sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None


def count_rectangles(package):
    """The rectangles of the saved package."""
    return count_shapes(package, lambda name: "Rectangle" in name)


def tree_digest(path):
    """One digest of every file's relative path and bytes below path."""
    import hashlib
    digest = hashlib.sha256()
    for folder, dirs, files in sorted(os.walk(path)):
        dirs.sort()
        for name in sorted(files):
            full = os.path.join(folder, name)
            digest.update(os.path.relpath(full, path).encode() + b"\0")
            with open(full, "rb") as f:
                digest.update(f.read())
    return digest.hexdigest()


def saved_composition(package):
    """The saved package's composition data, or None while it is being written."""
    try:
        with open(os.path.join(package, "composition_data.plist"), "rb") as f:
            return plistlib.load(f)
    except Exception:
        return None


def count_shapes(package, matches):
    """The shapes of the saved package, on every page and through groups, whose class name matches."""
    with open(os.path.join(package, "composition_data.plist"), "rb") as f:
        data = plistlib.load(f)

    def walk(shapes):
        return sum(bool(matches(str(shape.get("className", "")))) + walk(shape.get("children", []))
                   for shape in shapes)

    return sum(walk(page.get("children", [])) for page in data.get("compositions", []))


def window_of(session, process, name):
    """The visible window of one editor process whose title matches name."""
    def found():
        if process.poll() is not None:
            fail(f"an editor exited with status {process.returncode}:\n" + process.stdout.read().decode(errors="replace"))
        for window in session.xdotool("search", "--onlyvisible", "--pid", str(process.pid), check=False).split():
            if re.search(name, session.xdotool("getwindowname", window, check=False)):
                return window
        return None

    return wait_for(f"a window titled {name} of editor {process.pid}", found)


def centre(session, window):
    """The centre of window on the screen."""
    geometry = dict(line.split("=", 1) for line in
                    session.xdotool("getwindowgeometry", "--shell", window).splitlines() if "=" in line)
    return int(geometry["X"]) + int(geometry["WIDTH"]) // 2, int(geometry["Y"]) + int(geometry["HEIGHT"]) // 2


def release_held_keys(display):
    """Releases every key the server holds down. A server that does not reset keeps a key whose release was
    never sent (xdotool stops when the window it sends a key to goes with the press), and the next editor
    would take it with every key: Ctrl held turns a typed name into commands."""
    x11, xtst = x11_library("to release the keys held", "libXtst.so.6")
    x11.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    handle = x11.XOpenDisplay(display.encode())
    if not handle:
        return
    keys = ctypes.create_string_buffer(32)
    x11.XQueryKeymap(handle, keys)
    held = [8 * i + bit for i, byte in enumerate(keys.raw) for bit in range(8) if byte & (1 << bit)]
    for keycode in held:
        xtst.XTestFakeKeyEvent(handle, keycode, 0, 0)
    x11.XFlush(handle)
    x11.XCloseDisplay(handle)
    if held:
        print(f"{NAME}: released keys held on the server before an editor started: {held}", file=sys.stderr)


def start_editor(session, package):
    """Another editor on package, under the session's server and settings; stopped with the session."""
    release_held_keys(session.env["DISPLAY"])
    editor = subprocess.Popen([session.program, package], env=session.env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
    session.started.append(editor)
    return editor


class Session:
    def __init__(self, program, sample):
        for tool in ("Xvfb", "xdotool"):
            if not shutil.which(tool):
                fail(f"{tool} is not installed (scripts/setup installs it)")
        self.program = os.path.abspath(program)
        self.work = tempfile.mkdtemp(prefix="quorvel-e2e-")
        self.started = []
        self.reader = None
        self.copy = os.path.join(self.work, os.path.basename(os.path.abspath(sample).rstrip("/")))
        shutil.copytree(sample, self.copy, symlinks=True)

    def __enter__(self):
        _SHOWN_AT_FAILURE.append(self.shown)
        return self

    def __exit__(self, *exc):
        if self.shown in _SHOWN_AT_FAILURE:
            _SHOWN_AT_FAILURE.remove(self.shown)
        if self.reader:
            self.reader.close()  # before its server goes: a connection the server drops ends this program
        for process in reversed(self.started):
            stop(process)
        shutil.rmtree(self.work, ignore_errors=True)
        return False

    @property
    def cursor(self):
        """The reader of the cursor the server shows, opened on first use (after start)."""
        if not self.reader:
            self.reader = CursorReader(self.env["DISPLAY"])
        return self.reader

    def wait_for_cursor(self, what, test):
        """The cursor shown once test(cursor) holds."""
        return wait_for(what, lambda: (lambda shown: shown if shown and test(shown) else None)(self.cursor.shown()))

    def start(self, deadline=DEADLINE):
        """Starts the server and the editor; answers the window's id and centre once the window shows, within
        the deadline (a large document takes longer to open)."""
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        work = self.work
        env.update(XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(work, "runtime"), QT_QPA_PLATFORM="xcb")
        # The X keyboard library reads within the lengths it is given but past the strings' ends, which the
        # sanitizer's strict string checks stop the program for.
        env["ASAN_OPTIONS"] = ":".join(o for o in env.get("ASAN_OPTIONS", "").split(":")
                                       if o and not o.startswith("strict_string_checks"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        self.env = env
        # A display a client reached a moment before may still refuse the editor (seen now and then on a
        # loaded machine): that alone starts the server and the editor again, twice at most.
        for attempt in range(3):
            self.start_server()
            release_held_keys(env["DISPLAY"])
            self.editor = subprocess.Popen([self.program, self.copy], env=env, stdout=subprocess.PIPE,
                                           stderr=subprocess.STDOUT)
            self.started.append(self.editor)
            refused = []

            def window():
                if self.editor.poll() is not None:
                    output = self.editor.stdout.read().decode(errors="replace")
                    if "could not connect to display" in output and attempt < 2:
                        refused.append(output)
                        return "refused"
                    fail(f"quorvel exited with status {self.editor.returncode} before showing its window:\n" + output)
                ids = self.xdotool("search", "--onlyvisible", "--name", "Sample", check=False).split()
                return ids[0] if ids else None

            self.win = wait_for("a window titled \"Sample\"", window, deadline)
            if not refused:
                break
            print(f"{NAME}: the display refused the editor; starting again:\n{refused[0]}", file=sys.stderr)
            for process in reversed(self.started):
                stop(process)
            self.started.clear()
        geometry = dict(line.split("=", 1) for line in
                        self.xdotool("getwindowgeometry", "--shell", self.win).splitlines() if "=" in line)
        x, y = int(geometry["X"]), int(geometry["Y"])
        width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        self.frame = (x, y, width, height)
        self.xdotool("windowactivate", "--sync", self.win, check=False)
        return x + width // 2, y + height // 2

    def start_scripted(self, deadline=DEADLINE):
        """start, then waits until the editor answers on the scripting bus, each within the deadline."""
        centre = self.start(deadline=deadline)
        wait_for("the scripting name", lambda: bus_call(self.env, "Elements", "@a{sv} {}", "docu").returncode == 0,
                 deadline=deadline)
        return centre

    def start_server(self):
        """Starts Xvfb on a display it picks itself: it names the display once it takes connections there, so
        no other run's server (starting or ending at the same moment) is ever mistaken for ours. A server
        that then takes no client (one that went down at once) is replaced, a few times at most."""
        for attempt in range(3):
            server = self.start_one_server()
            if wait_for_display(self.env, deadline=5.0):
                return
            self.started.remove(server)
            stop(server)
        fail(f"no X server took connections on {self.env['DISPLAY']}")

    def start_one_server(self):
        read_end, write_end = os.pipe()
        # -noreset: by default the server resets when its last client leaves (an editor that quit, an xdotool
        # call that ended) and refuses the next editor for that moment.
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                                   "-noreset"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        self.started.append(server)
        named = b""
        end = time.monotonic() + DEADLINE
        while not named.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, end - time.monotonic()))
            chunk = os.read(read_end, 64) if ready else b""
            if not chunk:
                os.close(read_end)
                fail("no X server could be started" if ready or server.poll() is not None
                     else f"timed out after {DEADLINE:.0f} s waiting for the X server")
            named += chunk
        os.close(read_end)
        self.env["DISPLAY"] = f":{int(named)}"
        return server

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=DEADLINE)
        if check and result.returncode != 0:
            why = f"xdotool {' '.join(args)} failed: {result.stderr.strip()}"
            if len(self.started) > 1 and self.started[1].poll() is not None:
                why += (f"\nquorvel had exited with status {self.started[1].returncode}:\n"
                        + self.started[1].stdout.read().decode(errors="replace"))
            fail(why)
        return result.stdout.strip()

    def draw_rectangle(self, cx, cy, dx, dy):
        """The rectangle tool's key, then a drag from the point by (dx, dy) in ten steps."""
        self.draw_with_tool("r", cx, cy, dx, dy)

    def draw_with_tool(self, key, cx, cy, dx, dy, hold=None):
        """A tool's key, then a drag from the point by (dx, dy) in ten steps, with the key hold (such as
        "shift") held from before the press to after the release. Returns once the tool has ended by itself
        (it ends a moment after the release, and until then a press or Ctrl+Z goes to the tool)."""
        # The canvas takes the keys by a click at the drag's far end: at the press's own point the press
        # would follow it as a double click, which a tool leaves alone.
        self.xdotool("mousemove", "--sync", str(cx + dx), str(cy + dy))
        self.xdotool("click", "1")
        self.xdotool("key", "--window", self.win, key)
        self.xdotool("mousemove", "--sync", str(cx), str(cy))
        tool = self.wait_for_cursor(f"the crosshair of the tool of key {key!r}", Cursor.crosshair)
        if hold:
            self.xdotool("keydown", hold)
        self.xdotool("mousedown", "1")
        for step in range(1, 11):
            self.xdotool("mousemove", "--sync", str(cx + dx * step // 10), str(cy + dy * step // 10))
        self.xdotool("mouseup", "1")
        if hold:
            self.xdotool("keyup", hold)
        self.wait_for_cursor(f"the tool of key {key!r} ended", lambda shown: shown != tool)

    def screen_dump(self):
        """The whole screen as xwd data, or None without xwd (converting is slow: convert after the run)."""
        if not shutil.which("xwd"):
            print(f"{NAME}: xwd is not installed (x11-utils); no screenshot", file=sys.stderr)
            return None
        shot = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True, timeout=DEADLINE)
        return shot.stdout if shot.returncode == 0 else None

    def pixels(self, left, top, width, height):
        """The screen's pixels in a rectangle, row after row; fails without xwd."""
        data = self.screen_dump()
        if data is None:
            fail("xwd is needed to read the window's pixels")
        screen = Screen(data)
        return b"".join(screen.row(y)[3 * left: 3 * (left + width)] for y in range(top, top + height))

    def window_dump(self, window):
        """One window as xwd data with its screen position, an overlay for convert_xwd; None without xwd."""
        if not shutil.which("xwd"):
            return None
        shot = subprocess.run(["xwd", "-id", window, "-silent"], env=self.env, capture_output=True, timeout=DEADLINE)
        geometry = dict(line.split("=", 1) for line in
                        self.xdotool("getwindowgeometry", "--shell", window).splitlines() if "=" in line)
        return (shot.stdout, int(geometry["X"]), int(geometry["Y"])) if shot.returncode == 0 else None

    def screen_with(self, windows):
        """The whole screen and the windows given (menus, dialogs: black in a dump of the screen) each on its
        own, for write_screenshot."""
        return self.screen_dump(), [self.window_dump(w) for w in windows]

    def focus(self, window, what="the keys"):
        """Gives window the keys and waits until the server has given them: a key sent before then goes to
        the window that had them. There is no window manager: the keys go where the focus is put."""
        def focused():
            if self.xdotool("getwindowfocus", "-f", check=False) == window:
                return True
            self.xdotool("windowfocus", window, check=False)  # refused while the window is not yet mapped
            return False

        # Who has the keys instead is told with the failure (shown).
        def target():
            return (f"window {window} ({self.xdotool('getwindowname', window, check=False)!r}) is "
                    f"{'shown' if window in self.visible_windows() else 'not shown'}")

        wait_for(f"{what} given to window {window}", focused, state=target)

    def type_path(self, panel, path):
        """Types path into the panel's name field (which has the keys when it opens) and presses Return, then
        waits until Return was taken: the panel went, or a question or an alert showed. The path is typed
        again (the field chosen whole first) when the keys left the panel while it was typed, or when nothing
        followed Return for a while; each time it says so, and what was on show."""
        before = self.visible_windows()

        def answered():
            shown = self.visible_windows()
            return panel not in shown or any(not self.pop_up(w) for w in shown - before)

        for attempt in range(3):
            if attempt:
                print(f"{NAME}: {why} ({self.shown()}); typing the path again", file=sys.stderr)
            self.focus(panel, "the keys of the panel")
            self.xdotool("key", "ctrl+a")
            self.xdotool("type", "--delay", "5", path)
            if self.xdotool("getwindowfocus", "-f", check=False) != panel:
                why = "the keys left the panel while a path was typed"
                continue
            self.xdotool("key", "Return")
            end = time.monotonic() + 10.0
            while time.monotonic() < end:
                if answered():
                    return
                time.sleep(0.05)
            why = "nothing followed Return in the panel for 10 s"

    def press_to_close(self, find, key, what):
        """Presses key once in the window find() answers, once that window has the keys, and waits until
        find() answers None. Once only: a second press would reach the window behind the closed one."""
        window = wait_for(f"the window to close with {key}", find)
        self.focus(window, f"the keys of the window to close with {key}")
        self.xdotool("key", key)
        wait_for(what, lambda: not find())

    def shown(self):
        """The windows on show with their titles and the one with the keys; with QUORVEL_E2E_SCREENS set, the
        screen is also written there as an xwd dump, to be looked at after a run."""
        if "DISPLAY" not in getattr(self, "env", {}):
            return "no X server was started"
        focus = self.xdotool("getwindowfocus", "-f", check=False)
        windows = ", ".join(f"{w} {self.xdotool('getwindowname', w, check=False)!r}"
                            + (" (pop-up)" if self.pop_up(w) else "") for w in sorted(self.visible_windows()))
        folder = os.environ.get("QUORVEL_E2E_SCREENS")
        if folder and (dump := self.screen_dump()):
            path = os.path.join(folder, f"{NAME}-{os.getpid()}.xwd")
            with open(path, "wb") as f:
                f.write(dump)
            windows += f"; the screen is in {path}"
        return f"windows on show: {windows or 'none'}; the keys are with window {focus or 'none'}"

    def visible_windows(self):
        """The ids of the editor's windows on show, pop-up menus included."""
        return set(self.xdotool("search", "--onlyvisible", "--name", "", check=False).split())

    def pop_up(self, window):
        """Whether window is a pop-up (a menu, a tool tip, a list of completions), which takes no keys of its
        own and may bear the program's name as its title, as questions do."""
        info = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True,
                              timeout=DEADLINE)
        return "Override Redirect State: yes" in info.stdout

    def save_and_quit(self, saved):
        """Ctrl+S, waits until saved() holds, Ctrl+Q, and checks the exit status."""
        self.xdotool("key", "--window", self.win, "ctrl+s")
        wait_for("the save", saved)
        self.quit()

    def quit(self, deadline=DEADLINE, after="Ctrl+Q"):
        """Ctrl+Q, and checks that the editor exits with status 0 within the deadline."""
        # The window may go while xdotool still sends the key's release: the exit status tells.
        self.xdotool("key", "--window", self.win, "ctrl+q", check=False)
        self.wait_for_exit(deadline, after)

    def wait_for_exit(self, deadline=DEADLINE, after="Ctrl+Q"):
        try:
            status = self.editor.wait(timeout=deadline)
        except subprocess.TimeoutExpired:
            fail(f"quorvel did not quit after {after}")
        if status != 0:
            fail(f"quorvel exited with status {status}:\n" + self.editor.stdout.read().decode(errors="replace"))


class Screen:
    """The pixels of a 24- or 32-bit xwd dump of the screen, read as (r, g, b) by position."""

    def __init__(self, data):
        import struct
        fields = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height = fields[0], fields[4], fields[5]
        self.byte_order, bits_per_pixel, self.bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
        self.step = bits_per_pixel // 8
        self.usable = bits_per_pixel in (24, 32) and self.bytes_per_line >= self.width * self.step
        self.pixels = data[header_size + 12 * ncolors:]

    def row(self, y):
        """Row y as bytes r, g, b, r, g, b, ..."""
        step = self.step
        line = self.pixels[y * self.bytes_per_line: y * self.bytes_per_line + self.width * step]
        out = bytearray()
        for i in range(0, len(line), step):
            # Least significant byte first: blue, green, red; else the other way round.
            b, g, r = (line[i], line[i + 1], line[i + 2]) if self.byte_order == 0 else \
                (line[i + step - 1], line[i + step - 2], line[i + step - 3])
            out += bytes((r, g, b))
        return bytes(out)

    def at(self, x, y):
        i = y * self.bytes_per_line + x * self.step
        px = self.pixels[i: i + self.step]
        return (px[2], px[1], px[0]) if self.byte_order == 0 else (px[-1], px[-2], px[-3])


def write_screenshot(shot, path):
    """Writes a shot of Session.screen_with as a PNG at path; nothing without one, and the windows that could
    not be dumped are left out."""
    if shot and shot[0]:
        convert_xwd(shot[0], path, [o for o in shot[1] if o])


def convert_xwd(data, path, overlays=()):
    """Writes a 24- or 32-bit xwd dump of the screen as a PNG (no image tools needed). Overlays are dumps of
    single windows with their screen position, (data, x, y): a dump of the whole screen shows pop-up menus and
    dialogs black, so they are dumped on their own and laid over it."""
    import struct
    import zlib
    screen = Screen(data)
    if not screen.usable:
        print(f"{NAME}: the screen dump has {screen.step * 8} bits a pixel; no screenshot", file=sys.stderr)
        return
    rows = [bytearray(screen.row(y)) for y in range(screen.height)]
    for overlay, left, top in overlays:
        window = Screen(overlay)
        if not window.usable:
            continue
        width = max(0, min(window.width, screen.width - left))
        for y in range(max(0, -top), min(window.height, screen.height - top)):
            rows[top + y][3 * left: 3 * (left + width)] = window.row(y)[: 3 * width]
    rows = [b"\0" + bytes(row) for row in rows]

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", screen.width, screen.height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))
