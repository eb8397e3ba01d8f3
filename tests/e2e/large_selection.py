#!/usr/bin/env python3
"""The whole of a page of 10,000 shapes selected, moved, undone and redone in the real editor, and a deleted
shape's place after undo and redo.

Usage: dbus-run-session -- large_selection.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

Fills the sample's first page with 10,000 shapes (as save_large_document.py does) and opens it under Xvfb.
Ctrl+A, Right, Ctrl+Z and Ctrl+Shift+Z each go to the window as keys; after each, a call over the scripting
bus (answered once the window has handled the key) must come back within the deadline, and the time each
took is printed. The saved page must hold every shape one point to the right of where it began.

Then one shape is clicked, deleted, and the delete undone and redone: the canvas must show what a whole
repaint of it shows (a zoom out and back in draws every pixel again, the view perhaps a few pixels off), so
no shape may stay drawn where nothing is, and the saved page must hold one shape fewer.
"""
import os
import plistlib
import re
import subprocess
import time

from quorvel_session import (BUS_DEST, BUS_INTERFACE, FRONT_DOCUMENT, Screen, Session, arguments, convert_xwd,
                             fail, settled, wait_for)
import save_large_document
from save_large_document import SHAPES, fill_page

# Callouts keep their tails' tips where the sample has them, so copies spread over the page would each reach
# across it: the page here is of shapes that stay in their cells.
save_large_document.FRAMED = save_large_document.FRAMED - {"Callout"}

# Each step's answer. The editor built for tests checks every memory access, which makes it several times
# slower than the program users run: this catches a step whose cost grows with the square of the page
# (ten seconds and more in the optimised program before), not a slow machine.
ANSWER_DEADLINE = 60.0
PAGE = f"{{'want': <'cTab'>, 'form': <'indx'>, 'seld': <1>, 'from': <{FRONT_DOCUMENT}>}}"


def gdbus(env, method, *args):
    """A call with room for a long answer: the shapes of a large page listed by the editor built for tests."""
    result = subprocess.run(["gdbus", "call", *BUS_DEST, "--timeout", "300", "--method", f"{BUS_INTERFACE}.{method}",
                             *args], env=env, capture_output=True, text=True, timeout=310)
    if result.returncode != 0:
        fail(f"{method} {args} failed: {result.stderr.strip()}")
    return result.stdout.strip()


def saved_frames_or_none(package):
    """The saved frames, or None while the package is being written."""
    try:
        return saved_frames(package)
    except Exception:
        return None


def saved_frames(package):
    with open(os.path.join(package, "composition_data.plist"), "rb") as f:
        page = plistlib.load(f)["compositions"][0]
    return {shape["identifier"]: [float(v) for v in re.findall(r"-?[\d.]+", shape["frame"])]
            for shape in page["children"]}


def main():
    program, sample, screenshot = arguments(needs_bus=True)
    with Session(program, sample) as session:
        fill_page(session.copy)
        before = saved_frames(session.copy)
        session.start_scripted(deadline=180)
        env = session.env
        x, y, width, height = session.frame

        def timed(keys):
            """Sends the keys to the window and answers how long the window took to answer the bus after them."""
            session.xdotool("windowfocus", "--sync", session.win, check=False)
            start = time.monotonic()
            session.xdotool("key", "--window", session.win, keys)
            gdbus(env, "Get", FRONT_DOCUMENT, "name")
            took = time.monotonic() - start
            if took > ANSWER_DEADLINE:
                fail(f"{keys} held the window {took:.1f} s")
            return took

        # The canvas takes the keys: a click on it.
        session.xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        session.xdotool("click", "1")
        times = {name: timed(keys) for name, keys in (("select all", "ctrl+a"), ("move", "Right"),
                                                        ("undo", "ctrl+z"), ("redo", "ctrl+shift+z"))}
        print("large_selection: " + ", ".join(f"{name} {took:.2f} s" for name, took in times.items()))

        # The move redone is in the saved page: every shape moved right by the same nudge.
        session.xdotool("key", "--window", session.win, "ctrl+s")

        def moved():
            after = saved_frames_or_none(session.copy)
            if after is None:
                return None
            steps = {after[k][0] - v[0] for k, v in before.items() if k in after}
            return len(after) == len(before) and len(steps) == 1 and steps.pop() > 0

        wait_for("the moved page saved", moved, deadline=120)

        # One shape clicked, deleted, the delete undone and redone. The page is saved: Delete marks the title
        # edited only when it took a shape, and a click between shapes selects nothing.
        def title():
            return session.xdotool("getwindowname", session.win)

        wait_for("the saved title", lambda: "*" not in title(), deadline=120)
        session.xdotool("key", "--window", session.win, "Escape")
        for step in range(12):
            session.xdotool("mousemove", "--sync", str(x + width // 2 + 17 * step), str(y + height // 2 + 11 * step))
            session.xdotool("click", "1")
            timed("Delete")
            if "*" in title():
                break
        else:
            fail("no click near the window's centre selected a shape to delete")
        for keys in ("ctrl+z", "ctrl+shift+z"):
            timed(keys)

        def drawn(what):
            """The screen once the canvas is drawn; None without xwd."""
            if not session.screen_dump():
                return None
            return wait_for(what, settled(session.screen_dump, lambda: gdbus(env, "Get", FRONT_DOCUMENT, "name")),
                            deadline=120)

        shown = drawn("the canvas drawn after the redo")
        # A whole repaint: a zoom out and back in.
        for keys in ("ctrl+minus", "ctrl+plus"):
            timed(keys)
        repainted = drawn("the canvas drawn after the zoom")
        if shown and repainted:
            # The middle of the canvas, compared at the best of small shifts: a zoom out and back in may leave
            # the view a few pixels from where it was.
            a, b = Screen(shown), Screen(repainted)
            left, right = x + int(width * 0.3), x + int(width * 0.6)
            top, bottom = y + int(height * 0.35), y + int(height * 0.8)

            def differing(dx, dy):
                return sum(a.row(row)[3 * left: 3 * right] != b.row(row + dy)[3 * (left + dx): 3 * (right + dx)]
                           for row in range(top, bottom))

            differ = min(differing(dx, dy) for dx in range(-6, 7) for dy in range(-6, 7))
            if screenshot:
                convert_xwd(shown, screenshot)
            if differ:
                if os.environ.get("LARGE_SELECTION_KEEP"):
                    convert_xwd(repainted, os.environ["LARGE_SELECTION_KEEP"] + "-repainted.png")
                fail(f"{differ} rows of the canvas differ from a whole repaint after the redone delete")
        # The redone delete is what the page holds.
        session.xdotool("key", "--window", session.win, "ctrl+s")
        wait_for("the page saved without the shape",
                 lambda: len(saved_frames_or_none(session.copy) or before) == SHAPES - 1, deadline=120)
        session.quit(deadline=120)


if __name__ == "__main__":
    main()
