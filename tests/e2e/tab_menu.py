#!/usr/bin/env python3
"""A tab's context menu acts on the page it was opened for while a script removes another page, in the real
editor under a private X server and bus.

Usage: dbus-run-session -- tab_menu.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

The Page menu's New Page adds pages up to five; over the bus a shape named "Five" is made on the fourth.
A right click on the fourth tab opens its menu; while it is open, a script deletes the first page over the
bus; then Remove Page is chosen from the menu with the keys. The page with "Five" goes, and the pages that
moved up (among them the last) stay, as the saved copy shows. The screenshot shows the open menu.
"""
import plistlib

from page_strip import page_count, started_with_pages, strip_rows
from quorvel_session import (FRONT_DOCUMENT, Session, arguments, bus_answer, bus_call, fail,
                             saved_composition, settled, wait_for, write_screenshot)

PAGES = 5
MARKED = 4  # the page, counted from 1, whose tab is right-clicked
PAGE_STYLE_INSET = 13  # a tab above the canvas is as wide as the strip is deep, less this


def page(n):
    return f"{{'want': <'cTab'>, 'form': <'indx'>, 'seld': <{n}>, 'from': <{FRONT_DOCUMENT}>}}"


def strip_band(session):
    """The strip above the canvas, (left, top, bottom), from the rows of its background."""
    rows = strip_rows(session)
    if len(rows) < 40:
        return None
    return min(r[1] for r in rows), rows[0][0], rows[-1][0]


def names_by_page(data):
    """The shape names (saved as titles) of each saved page, in page order."""
    def walk(shapes):
        for shape in shapes:
            yield str(shape.get("title", ""))
            yield from walk(shape.get("children", []))
    return [set(walk(p.get("children", []))) for p in data.get("compositions", [])]


def main():
    program, sample, screenshot = arguments(needs_bus=True)
    with Session(program, sample) as session:
        cx, cy = started_with_pages(session, PAGES)
        env = session.env
        for n, name in ((MARKED, "Five"), (PAGES, "Last"), (1, "First")):
            bus_answer(env, "Make", page(n), "sRct", f"{{'name': <'{name}'>}}")

        def turn():
            return page_count(env)

        def picture():
            return session.screen_dump()

        left, top, bottom = wait_for("the page strip", lambda: strip_band(session))
        extent = bottom - top + 1 - PAGE_STYLE_INSET
        tab_x, tab_y = left + (MARKED - 1) * extent + extent // 2, (top + bottom) // 2
        wait_for("the window at rest", settled(picture, turn))

        shown = session.visible_windows()
        session.xdotool("mousemove", "--sync", str(tab_x), str(tab_y))
        session.xdotool("click", "3")
        menu = wait_for("the tab's menu", lambda: list(session.visible_windows() - shown))
        shot = session.screen_with(menu) if screenshot else None

        # While the menu is open, a script removes the first page.
        result = bus_call(env, "Delete", page(1))
        if result.returncode != 0:
            fail(f"the script's delete failed: {result.stderr.strip()}")
        wait_for("the first page removed", lambda: page_count(env) == PAGES - 1)
        # Remove Page is the menu's first item.
        session.xdotool("key", "Down", "Return")
        wait_for("a page removed from the menu", lambda: page_count(env) == PAGES - 2)
        wait_for("the menu closed", lambda: not set(menu) & session.visible_windows())

        def kept(data):
            if not data or len(data.get("compositions", [])) != PAGES - 2:
                return False
            names = names_by_page(data)
            return not any("Five" in n or "First" in n for n in names) and "Last" in names[-1]

        session.save_and_quit(lambda: kept(saved_composition(session.copy)))
        with open(f"{session.copy}/composition_data.plist", "rb") as f:
            left_pages = len(plistlib.load(f)["compositions"])
        print(f"tab_menu: the menu of tab {MARKED} of {PAGES}, page 1 deleted over the bus while it was open, "
              f"removed its own page (\"Five\"); {left_pages} pages saved with \"Last\" kept; quorvel exited with 0")
        write_screenshot(shot, screenshot)


if __name__ == "__main__":
    main()
