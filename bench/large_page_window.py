#!/usr/bin/env python3
"""The running editor on a generated large page: how long the window is held, and what the process holds.

Usage: dbus-run-session -- large_page_window.py QUORVEL SAMPLE_PACKAGE [SHAPES ...]

For each count (default 10000 20000) fills the sample's first page with that many of its frame-based shapes,
one in ten shadowed, at 25 % zoom, and opens it in the editor under Xvfb (the editor built for measuring:
an optimised build). Once the window has drawn the page (the process idle), reads its resident set from
/proc/PID/status, then times Ctrl+A, Right, Ctrl+Z and Ctrl+Shift+Z: from the key to the window answering
the scripting bus, and to the process being idle again (what it does after the answer: repaints, the tab's
picture). Also reads the resident set of the editor on the sample itself, and prints kilobytes a shape
beyond it. With LARGE_PAGE_PERF=PREFIX set, the steps are profiled
with perf into PREFIX-COUNT.data. A measuring script, not a test: it prints figures and fails only when the editor does.
"""
import os
import plistlib
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from quorvel_session import FRONT_DOCUMENT, Session, bus_call, fail  # noqa: E402
import save_large_document  # noqa: E402

# Callouts reach across the page from their cells (as in large_selection.py).
save_large_document.FRAMED = save_large_document.FRAMED - {"Callout"}


def fill(package, count):
    save_large_document.SHAPES = count
    if count:
        save_large_document.fill_page(package)
    path = os.path.join(package, "composition_data.plist")
    with open(path, "rb") as f:
        data = plistlib.load(f)
    page = data["compositions"][0]
    page["zoomScaleIndex"] = -3
    for n, shape in enumerate(page["children"] if count else []):
        if n % 10 == 0:
            shape["fillShadowHidden"] = False
    with open(path, "wb") as f:
        plistlib.dump(data, f)


def process_times(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def idle(pid, quiet=0.5, deadline=300):
    """Waits until the process uses no CPU for `quiet` seconds; answers when it last did."""
    end = time.monotonic() + deadline
    last = process_times(pid)
    last_busy = time.monotonic()
    while time.monotonic() < end:
        time.sleep(0.02)
        now = process_times(pid)
        if now != last:
            last, last_busy = now, time.monotonic()
        elif time.monotonic() - last_busy >= quiet:
            return last_busy
    fail("the editor never went idle")


def run(program, sample, count):
    with Session(program, sample) as session:
        fill(session.copy, count)
        session.start_scripted(deadline=300)
        env = session.env
        pid = session.editor.pid
        idle(pid, quiet=1.0)
        rss = resident_kb(pid)
        if not count:
            return rss, {}
        x, y, width, height = session.frame
        session.xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        session.xdotool("click", "1")
        idle(pid)
        profiler = None
        if os.environ.get("LARGE_PAGE_PERF"):
            # A profile of the steps alone: perf record on the running editor, written where the variable says.
            profiler = subprocess.Popen(["perf", "record", "--call-graph", os.environ.get("LARGE_PAGE_CALLS", "fp"), "-p", str(pid), "-o",
                                         f"{os.environ['LARGE_PAGE_PERF']}-{count}.data"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.0)
        times = {}
        for name, keys in (("select all", "ctrl+a"), ("move", "Right"), ("undo", "ctrl+z"), ("redo", "ctrl+shift+z")):
            session.xdotool("windowfocus", "--sync", session.win, check=False)
            start = time.monotonic()
            session.xdotool("key", "--window", session.win, keys)
            bus_call(env, "Get", FRONT_DOCUMENT, "name")
            answered = time.monotonic() - start
            done = idle(pid) - start
            times[name] = (answered, done)
        if profiler:
            profiler.send_signal(signal.SIGINT)
            profiler.wait()
        return rss, times


def main():
    if len(sys.argv) < 3:
        fail("usage: large_page_window.py QUORVEL SAMPLE_PACKAGE [SHAPES ...]")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        fail("no session bus: run under dbus-run-session")
    program, sample = sys.argv[1], sys.argv[2]
    counts = [int(n) for n in sys.argv[3:]] or [10_000, 20_000]
    empty, _ = run(program, sample, 0)
    print(f"sample page: RSS {empty / 1024:.1f} MB")
    for count in counts:
        rss, times = run(program, sample, count)
        steps = ", ".join(f"{name} {a:.2f} s (busy until {d:.2f} s)" for name, (a, d) in times.items())
        print(f"{count} shapes: RSS {rss / 1024:.1f} MB, {(rss - empty) / count:.2f} KB a shape; {steps}")


if __name__ == "__main__":
    main()
