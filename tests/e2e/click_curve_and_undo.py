#!/usr/bin/env python3
"""Clicks on a saved curve, and undoes a drawing at once, in the real editor under a private X server with
real input.

Usage: click_curve_and_undo.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

Copies the sample package, starts Xvfb and the editor on the copy with fresh settings, draws a curve of three
points with the pen (P, three clicks, Escape) and saves. Then it clicks on the curve's points and outline;
the title must show the document unedited once a tool key pressed after the clicks has taken effect. Ctrl+Z
must then take back the curve (the step to undo is still the drawing, not a click). Last it draws a
rectangle and presses Ctrl+Z the moment the button is up, before the tool has ended by itself; that undo
must take back the rectangle. Saved again and quit, the copy holds as many curves and rectangles as the
original. Every wait has a deadline; everything started is killed by its PID.
"""
import os

from quorvel_session import Cursor, Session, arguments, convert_xwd, count_rectangles, count_shapes, fail, wait_for


def count_curves(package):
    return count_shapes(package, lambda name: name == "Bezier")


def main():
    program, sample, screenshot = arguments()
    with Session(program, sample) as session:
        rectangles, curves = count_rectangles(session.copy), count_curves(session.copy)
        plist = os.path.join(session.copy, "composition_data.plist")
        cx, cy = session.start()

        def title():
            return session.xdotool("getwindowname", session.win, check=False)

        def save():
            written = os.stat(plist).st_mtime_ns
            session.xdotool("key", "--window", session.win, "ctrl+s")
            wait_for("the save", lambda: os.stat(plist).st_mtime_ns != written and "*" not in title())

        def click(x, y):
            session.xdotool("mousemove", "--sync", str(x), str(y))
            session.xdotool("click", "1")

        # The pen: a curve through three points, ended with Escape.
        points = [(cx - 120, cy + 40), (cx, cy + 120), (cx + 120, cy + 40)]
        click(cx + 200, cy - 150)  # the canvas takes the keys
        session.xdotool("key", "--window", session.win, "p")
        for x, y in points:
            click(x, y)
            session.xdotool("mousemove", "--sync", str(x + 7), str(y - 9))  # no double click of the next
        session.xdotool("key", "--window", session.win, "Escape")
        wait_for("the curve drawn", lambda: "*" in title())
        save()

        # Clicks on the selected curve: its points and its outline between them, each moving nothing.
        for x, y in points + [(cx - 60, cy + 80), (cx + 60, cy + 80)]:
            click(x, y)
            session.xdotool("mousemove", "--sync", str(x + 9), str(y + 11))
        # A tool key after the clicks: once its crosshair shows, the clicks have all been handled.
        session.xdotool("key", "--window", session.win, "r")
        session.wait_for_cursor("the crosshair of the rectangle tool", Cursor.crosshair)
        if "*" in title():
            fail(f"clicks that moved nothing marked the document edited: {title()!r}")
        session.xdotool("key", "--window", session.win, "Escape")
        session.wait_for_cursor("the rectangle tool ended", lambda shown: not shown.crosshair())

        # The step to undo is still the curve's drawing.
        session.xdotool("key", "--window", session.win, "ctrl+z")
        wait_for("the drawing undone", lambda: "*" in title())

        # A rectangle, undone the moment the button is up.
        x, y = cx - 250, cy - 200
        session.xdotool("mousemove", "--sync", str(x), str(y))
        session.xdotool("key", "--window", session.win, "r")
        tool = session.wait_for_cursor("the crosshair of the rectangle tool", Cursor.crosshair)
        session.xdotool("mousedown", "1")
        for step in range(1, 11):
            session.xdotool("mousemove", "--sync", str(x + 9 * step), str(y + 6 * step))
        session.xdotool("mouseup", "1")
        session.xdotool("key", "--window", session.win, "ctrl+z")
        session.wait_for_cursor("the rectangle tool ended", lambda shown: shown != tool)
        screen_dump = session.screen_dump() if screenshot else None

        save()
        session.quit()
        if count_curves(session.copy) != curves:
            fail(f"expected {curves} curves once the drawing was undone, found {count_curves(session.copy)}")
        if count_rectangles(session.copy) != rectangles:
            fail(f"expected {rectangles} rectangles once the drawing was undone, found "
                 f"{count_rectangles(session.copy)}")
        print(f"click_curve_and_undo: clicks left the document clean; {curves} curves and {rectangles} "
              "rectangles after both undos; quorvel exited with 0")
        if screen_dump:
            convert_xwd(screen_dump, screenshot)


if __name__ == "__main__":
    main()
