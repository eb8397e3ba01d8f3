#!/usr/bin/env python3
"""How long each command on a whole large page holds the real editor's window.

Usage: dbus-run-session -- bench/freeze.py QUORVEL SAMPLE_PACKAGE [--shapes 10000 20000] [--runs 5]

For each size, fills the sample's first page with that many of its own frame-based shapes (one in ten with a
shadow, the page at 25 %), opens it under Xvfb and sends each command to the window as its key (xdotool).
A call over the scripting bus goes right after the key; the main thread answers it only once it is free
again, so the time from the key to the answer is how long the window was held (the paint the command asks
for included). A bus call alone is timed too: it is what every row holds beyond the command itself.

Every command runs on the whole page selected; what it changes is taken back, untimed, before the next one.
Prints the median and the range of the runs for each command and size, and the ratio of the largest size
to the first. Nothing is asserted: this measures, the unit tests check behaviour.
"""
import argparse
import os
import plistlib
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from quorvel_session import FRONT_DOCUMENT, Session, fail  # noqa: E402
from large_selection import gdbus  # noqa: E402
from save_large_document import FRAMED  # noqa: E402

CELL = 60
PAGE = f"{{'want': <'cTab'>, 'form': <'indx'>, 'seld': <1>, 'from': <{FRONT_DOCUMENT}>}}"

# Each row: its name, the keys timed, and the keys (untimed) that bring the page back to the whole of it
# selected as it was. A key list is sent one key at a time, each waited for.
COMMANDS = [
    ("select all", ["ctrl+a"], []),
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
    ("paste", ["ctrl+v"], ["ctrl+z", "ctrl+a"], ["ctrl+c"]),
    ("undo paste", ["ctrl+z"], ["ctrl+a"], ["ctrl+v"]),
    ("group", ["ctrl+g"], ["ctrl+z", "ctrl+a"]),
    ("undo group", ["ctrl+z"], ["ctrl+a"], ["ctrl+g"]),
    ("redo group", ["ctrl+shift+z"], ["ctrl+z", "ctrl+a"], ["ctrl+g", "ctrl+z"]),
    ("lock", ["ctrl+l"], ["ctrl+shift+l"]),
    ("unlock", ["ctrl+shift+l"], [], ["ctrl+l"]),
]


def fill_page(package, count):
    """The first page of the package: count copies of its frame-based shapes in a square grid of cells, one in
    ten with its fill's shadow shown, the page shown at 25 %."""
    path = os.path.join(package, "composition_data.plist")
    with open(path, "rb") as f:
        data = plistlib.load(f)
    page = data["compositions"][0]
    # Callouts reach from their cell to where the sample's tail points: they stay out.
    models = [shape for shape in page["children"] if shape.get("className") in FRAMED - {"Callout"}]
    if not models:
        fail("the sample's first page has no frame-based shapes")
    across = int(count ** 0.5 + 0.999)
    shapes = []
    for n in range(count):
        shape = dict(models[n % len(models)])
        width, height = (min(float(v), CELL - 10) for v in re.findall(r"-?[\d.]+", shape["frame"])[2:])
        shape["frame"] = "{{%d, %d}, {%g, %g}}" % (n % across * CELL + 5, n // across * CELL + 5, width, height)
        shape["identifier"] = "5A3E0C2D-7B1F-4E8A-9C6D-%012d" % (900_000 + n)
        shape["fillShadowHidden"] = n % 10 != 0
        shapes.append(shape)
    page["children"] = shapes
    page["zoomScaleIndex"] = -3
    page["metrics"] = dict(page["metrics"], width=float(across * CELL), height=float(across * CELL))
    with open(path, "wb") as f:
        plistlib.dump(data, f)


def measure(program, sample, count, runs):
    """{command: [seconds of each run]} and the bus call's own times, for a page of count shapes."""
    with Session(program, sample) as session:
        fill_page(session.copy, count)
        session.start_scripted(deadline=300)
        env = session.env

        def answer():
            gdbus(env, "Get", FRONT_DOCUMENT, "name")

        def key(keys):
            """The key, and how long the window took to answer the bus after it."""
            session.xdotool("windowfocus", "--sync", session.win, check=False)
            start = time.monotonic()
            session.xdotool("key", "--window", session.win, keys)
            answer()
            return time.monotonic() - start

        def shapes():
            """The page's shapes as the bus lists them: each names the page it is on."""
            return gdbus(env, "Elements", PAGE, "sObj").count("'want': <'cTab'>")

        x, y, width, height = session.frame
        session.xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        session.xdotool("click", "1")
        key("ctrl+a")
        # The keys reach the canvas: a duplicate of the whole page doubles it, its undo takes the copies away.
        listed = shapes()
        key("ctrl+d")
        if shapes() != 2 * listed:
            fail("Ctrl+D on the whole page did not double it: the canvas did not take the keys")
        key("ctrl+z")
        key("ctrl+a")

        times = {name: [] for name, *_ in COMMANDS}
        times["bus call alone"] = []
        for run in range(runs):
            for name, timed, back, *before in COMMANDS:
                for keys in (before[0] if before else []):
                    key(keys)
                times[name].append(sum(key(keys) for keys in timed))
                for keys in back:
                    key(keys)
            for _ in range(3):
                start = time.monotonic()
                answer()
                times["bus call alone"].append(time.monotonic() - start)
        if shapes() != listed:
            fail(f"the page lists {shapes()} shapes after the runs, not the {listed} it began with")
        session.quit(deadline=300)
        return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("sample")
    parser.add_argument("--shapes", type=int, nargs="+", default=[10_000, 20_000])
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        fail("no session bus: run under dbus-run-session")
    results = {count: measure(options.program, options.sample, count, options.runs) for count in options.shapes}
    first, last = options.shapes[0], options.shapes[-1]
    header = "".join(f" | {count} shapes: median (range) s" for count in options.shapes)
    print(f"| command{header} | {last} / {first} |")
    for name in results[first]:
        cells = "".join(f" | {statistics.median(t[name]):.3f} ({min(t[name]):.3f}–{max(t[name]):.3f})"
                        for t in results.values())
        ratio = statistics.median(results[last][name]) / max(statistics.median(results[first][name]), 1e-9)
        print(f"| {name}{cells} | {ratio:.2f} |")


if __name__ == "__main__":
    main()
