#!/usr/bin/env python3
"""A page removed from the Page menu while a text is typed into one of its shapes, in the real editor under a
private X server and a private session bus.

Usage: dbus-run-session -- remove_page_while_typing.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

A rectangle drawn on the first page is double-clicked and typed into; with the text still open, Page > Remove
Page (the menu opened with the pointer, as the keys belong to the text; its item chosen with the keys) takes
the page away. A rectangle then
drawn on the page left is taken back by Ctrl+Z. Passes when the saved copy holds the one page left, without
the undone rectangle, and the editor exits with status 0.
"""
import os
import plistlib
import re

from page_strip import gdbus, page_count
from quorvel_session import (FRONT_DOCUMENT, Screen, Session, arguments, fail, saved_composition, wait_for,
                             write_screenshot)

TYPED = "Hello"
PAGE = f"{{'want': <'cTab'>, 'form': <'indx'>, 'seld': <1>, 'from': <{FRONT_DOCUMENT}>}}"
# The menu bar's titles, left to right, up to the Page menu, and the Page menu's items down to Remove Page.
MENUS_BEFORE_PAGE = 5
ITEMS_TO_REMOVE_PAGE = 5


def shape_count(env):
    reply = gdbus(env, "Elements", PAGE, "sObj")
    return reply.count("'want': <'cTab'>") if reply is not None else None  # one page in each shape's record


def last_shape_text(env, count):
    shape = f"{{'want': <'sObj'>, 'form': <'indx'>, 'seld': <{count}>, 'from': <{PAGE}>}}"
    match = re.search(r"'(.*)'", gdbus(env, "Get", shape, "text") or "")
    return match.group(1) if match else None


def page_menu_title(session):
    """The centre of the menu bar's Page title: the dark columns of the bar's first rows, in runs apart by
    more than a letter's gap, one run a title."""
    x0, y0, width, _ = session.frame
    screen = Screen(session.screen_dump())
    rows = range(y0 + 2, y0 + 26)
    dark = [x for x in range(x0, x0 + width) if any(sum(screen.at(x, y)) < 3 * 0x70 for y in rows)]
    titles = []
    for x in dark:
        if titles and x - titles[-1][-1] <= 6:
            titles[-1].append(x)
        else:
            titles.append([x])
    if len(titles) <= MENUS_BEFORE_PAGE:
        return None
    page = titles[MENUS_BEFORE_PAGE]
    ys = [y for y in rows for x in page if sum(screen.at(x, y)) < 3 * 0x70]
    return (page[0] + page[-1]) // 2, (min(ys) + max(ys)) // 2


def main():
    program, sample, screenshot = arguments(needs_bus=True)
    with Session(program, sample) as session:
        cx, cy = session.start()
        env = session.env
        pages = wait_for("the scripting name", lambda: page_count(env))
        if pages < 2:
            fail(f"the sample has {pages} page; two are needed")
        with open(os.path.join(session.copy, "composition_data.plist"), "rb") as f:
            left = plistlib.load(f)["compositions"][1]
        kept = len(left.get("children", []))

        shapes = shape_count(env)
        session.draw_rectangle(cx, cy, 240, 80)
        wait_for("the drawn rectangle", lambda: shape_count(env) == shapes + 1)
        session.xdotool("mousemove", "--sync", str(cx + 120), str(cy + 40))
        session.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        session.xdotool("type", "--delay", "30", TYPED)
        wait_for(f"\"{TYPED}\" in the rectangle", lambda: last_shape_text(env, shapes + 1) == TYPED)

        title = wait_for("the Page menu's title", lambda: page_menu_title(session))
        shown = session.visible_windows()
        session.xdotool("mousemove", "--sync", str(title[0]), str(title[1]))
        session.xdotool("click", "1")
        menu = wait_for("the Page menu", lambda: list(session.visible_windows() - shown))
        shot = session.screen_with(menu) if screenshot else None
        session.xdotool("key", *["Down"] * ITEMS_TO_REMOVE_PAGE, "Return")
        wait_for("the first page removed", lambda: page_count(env) == pages - 1)
        wait_for("the Page menu closed", lambda: not set(menu) & session.visible_windows())

        # The page left shows now: a rectangle drawn on it, then Ctrl+Z.
        session.draw_rectangle(cx - 200, cy - 150, 120, 60)
        wait_for("the rectangle on the page left", lambda: shape_count(env) == kept + 1)
        session.xdotool("key", "--window", session.win, "ctrl+z")
        wait_for("the rectangle taken back by Ctrl+Z", lambda: shape_count(env) == kept)

        session.save_and_quit(lambda: (lambda data: data and len(data["compositions"]) == pages - 1
                                       and len(data["compositions"][0].get("children", [])) == kept)
                              (saved_composition(session.copy)))
        print(f"remove_page_while_typing: the page typed into removed from the Page menu; a rectangle drawn "
              f"after it undone by Ctrl+Z; {pages - 1} page of {kept} shapes saved; quorvel exited with 0")
        write_screenshot(shot, screenshot)


if __name__ == "__main__":
    main()
