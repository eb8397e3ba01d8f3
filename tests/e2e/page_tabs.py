#!/usr/bin/env python3
"""The page strip and the Share menu of the real editor, under a private X server and bus.

Usage: dbus-run-session -- page_tabs.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

With the first page on the canvas, every shape of the second page is filled red over the scripting bus: the
second page's tab in the strip turns red within two seconds, while the canvas does not change. Then, after
a click on the canvas, a click on the toolbar's Share item opens its menu under the item, not where the
canvas was clicked. The screenshot shows the red tab and the open share menu.
"""
import time

from quorvel_session import FRONT_DOCUMENT, Screen, Session, arguments, bus_call, fail, wait_for, write_screenshot
from share_menu import share_item

SECOND_PAGE = f"{{'want': <'cTab'>, 'form': <'indx'>, 'seld': <2>, 'from': <{FRONT_DOCUMENT}>}}"


def gdbus(env, method, *args):
    result = bus_call(env, method, *args)
    if result.returncode != 0:
        fail(f"{method} {args} failed: {result.stderr.strip()}")
    return result.stdout.strip()


def red_points(session, rows=None):
    """The window's pure red pixels (the sample draws none), as (x, y) points; in its first rows only when
    given (quicker, for polling)."""
    x0, y0, width, height = session.frame
    screen = Screen(session.screen_dump())
    points = []
    for y in range(y0, y0 + (rows or height)):
        row = screen.row(y)
        for x in range(x0, x0 + width):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            if r > 0xe0 and g < 0x40 and b < 0x40:
                points.append((x, y))
    return points


def window_geometry(session, window):
    shell = session.xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in shell.splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def main():
    program, sample, screenshot = arguments(needs_bus=True)
    with Session(program, sample) as session:
        cx, cy = session.start()
        env = session.env
        wait_for("the scripting name", lambda: bus_call(env, "Elements", SECOND_PAGE, "sObj").returncode == 0)
        shapes = gdbus(env, "Elements", SECOND_PAGE, "sObj").count("'want': <'sObj'>")
        if shapes == 0:
            fail("the sample's second page has no shapes")
        if red_points(session):
            fail("red shows before the second page's shapes were filled")

        for i in range(1, shapes + 1):
            shape = f"{{'want': <'sObj'>, 'form': <'indx'>, 'seld': <{i}>, 'from': <{SECOND_PAGE}>}}"
            gdbus(env, "Set", shape, "fillColor", "<'#FF0000'>")
        filled = time.monotonic()
        x0, y0, width, height = session.frame
        # The strip lies in the window's upper third, under the toolbar.
        wait_for("the second page's tab red", lambda: len(red_points(session, height // 3)) > 100, deadline=2.0)
        seconds = time.monotonic() - filled
        red = red_points(session)
        top = min(y for _, y in red)
        bottom = max(y for _, y in red)
        # The red is in the strip (a band of tabs under the toolbar), not on the canvas of the first page.
        if bottom - top > 80 or bottom > y0 + height // 3:
            fail(f"red shows outside the page strip: rows {top - y0} to {bottom - y0} of the window")

        # The pointer is last on the canvas; Share is clicked on the toolbar.
        session.xdotool("mousemove", "--sync", str(cx), str(cy))
        session.xdotool("click", "1")
        shown = session.visible_windows()
        x, y = wait_for("the Share item drawn", lambda: share_item(session))
        session.xdotool("mousemove", "--sync", str(x), str(y))
        session.xdotool("click", "1")
        menu = wait_for("the share menu", lambda: list(session.visible_windows() - shown))
        mx, my, mwidth, _ = window_geometry(session, menu[0])
        # Under the item: its top just below the item's middle, and across the item's column.
        if not (y < my <= y + 50):
            fail(f"the share menu's top is at {my - y0}, not under the Share item at {y - y0}")
        if not (mx - 60 <= x <= mx + mwidth):
            fail(f"the share menu spans x {mx - x0} to {mx + mwidth - x0}, not under the Share item at {x - x0}")
        shot = session.screen_with(menu) if screenshot else None
        session.xdotool("key", "Escape")
        wait_for("the share menu closed", lambda: not (session.visible_windows() - shown))

        session.xdotool("mousemove", "--sync", str(cx), str(cy))
        session.xdotool("click", "1")
        session.quit()
        print(f"page_tabs: {shapes} shapes of page 2 filled red over the bus, its tab red after {seconds:.2f} s "
              f"(rows {top - y0} to {bottom - y0}); the share menu opened at ({mx - x0}, {my - y0}) under Share "
              f"at ({x - x0}, {y - y0}); quorvel exited with 0")
        write_screenshot(shot, screenshot)


if __name__ == "__main__":
    main()
