#!/usr/bin/env python3
"""Presses Delete in the middle of a drag in the real editor under a private X server with real input, and
checks that undo still works afterwards.

Usage: keys_during_drag.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

Copies the sample package, starts Xvfb and the editor on the copy with fresh settings, draws a rectangle,
presses the button on it, drags it part way, presses Delete while the button is still down, drags on and lets
go. Then it draws a second rectangle elsewhere and undoes it with Ctrl+Z, saves with Ctrl+S and quits with
Ctrl+Q. Passes when the editor exits with status 0 and the saved copy holds as many rectangles as the
original: the first went with the Delete, and the second came off again with the undo (a drag left with
undo switched off would have kept it).
"""
import os
import time

from quorvel_session import Session, arguments, convert_xwd, count_rectangles, fail, wait_for


def main():
    program, sample, screenshot = arguments()
    with Session(program, sample) as session:
        before = count_rectangles(session.copy)
        plist = os.path.join(session.copy, "composition_data.plist")
        written = os.stat(plist).st_mtime_ns
        cx, cy = session.start()
        session.draw_rectangle(cx, cy, 100, 60)

        # The new rectangle is selected: press on it, drag, Delete with the button down, drag on, let go.
        x, y = cx + 50, cy + 30
        session.xdotool("mousemove", "--sync", str(x), str(y))
        session.xdotool("mousedown", "1")
        for step in range(1, 6):
            session.xdotool("mousemove", "--sync", str(x + 8 * step), str(y + 4 * step))
        session.xdotool("key", "Delete")
        for step in range(6, 11):
            session.xdotool("mousemove", "--sync", str(x + 8 * step), str(y + 4 * step))
        session.xdotool("mouseup", "1")

        session.draw_rectangle(cx - 220, cy + 110, 80, 50)
        session.xdotool("key", "--window", session.win, "ctrl+z")
        time.sleep(0.3)
        screen_dump = session.screen_dump() if screenshot else None

        def saved():
            try:
                return os.stat(plist).st_mtime_ns != written and count_rectangles(session.copy) >= 0
            except Exception:
                return False  # being written

        session.save_and_quit(saved)
        after = count_rectangles(session.copy)
        if after != before:
            fail(f"expected {before} rectangles after the delete and the undo, found {after}")
        print(f"keys_during_drag: {before} → {after} rectangles; quorvel exited with 0")
        if screen_dump:
            convert_xwd(screen_dump, screenshot)


if __name__ == "__main__":
    main()
