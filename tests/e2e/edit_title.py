#!/usr/bin/env python3
"""Page > Edit Title on a page whose tab is out of the strip's sight, in the real editor under a private X
server and bus.

Usage: dbus-run-session -- edit_title.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

The Page menu's New Page adds pages until, in a narrowed window, the strip cannot show them all; the last
page is selected. The mouse wheel turns the strip back to its first tabs, so that the selected tab is out of
sight. Page > Edit Title (Alt+P, its item chosen with the keys) then brings that tab into view with the title
field over it: what is typed shows inside the strip's visible part, nowhere else. Return renames that page
and no other, as the saved copy shows. The screenshot shows the field with the typed title.
"""
import os
import plistlib

from page_strip import add_pages_from_menu, overflow_button, page_count, started, strip_rows
from quorvel_session import Screen, Session, arguments, convert_xwd, fail, saved_composition, settled, wait_for

PAGES = 14
TYPED = "Renamed"
BAND_HALF = 9  # from the overflow button's centre to the left edge of its band
ITEMS_TO_EDIT_TITLE = 3  # below New Page, where Alt+P opens the Page menu


def strip_rect(session):
    """The visible part of the strip's tabs on the screen, (left, top, right, bottom): the rows of the window's
    upper half that are mostly the strip's background, from the first column of that background to the
    band of the add and overflow buttons at the strip's end."""
    rows = strip_rows(session)
    band = overflow_button(session)
    if not rows or not band:
        return None
    return min(r[1] for r in rows), rows[0][0], band[0] - BAND_HALF, rows[-1][0]


def window_pixels(session):
    x0, y0, width, height = session.frame
    screen = Screen(session.screen_dump())
    return [screen.row(y)[3 * x0:3 * (x0 + width)] for y in range(y0, y0 + height)]


def at_rest(picture, turn):
    """As settled, but two pictures that differ only in one or two adjacent columns count as alike: the title
    field's caret blinks, and a picture, a call and a picture on a loaded machine can take half a blink."""
    def caret_only(before, after):
        columns = set()
        for old, new in zip(before, after):
            if old != new:
                columns.update(i // 3 for i in range(0, len(old), 3) if old[i:i + 3] != new[i:i + 3])
                if max(columns) - min(columns) > 1:
                    return False
        return True

    def probe():
        before = picture()
        turn()
        after = picture()
        return after if caret_only(before, after) else None

    return probe


def changed_box(before, after, session):
    """The box, in screen points, of the window's pixels that differ between two of its pictures."""
    x0, y0, _, _ = session.frame
    box = None
    for y, (a, b) in enumerate(zip(before, after)):
        if a == b:
            continue
        xs = [i // 3 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
        left, right = x0 + xs[0], x0 + xs[-1]
        box = (left, y0 + y, right, y0 + y) if box is None else \
            (min(box[0], left), box[1], max(box[2], right), y0 + y)
    return box


def main():
    program, sample, screenshot = arguments(needs_bus=True)
    with Session(program, sample) as session:
        cx, cy, count = started(session)
        env = session.env
        with open(os.path.join(session.copy, "composition_data.plist"), "rb") as f:
            first_titles = [page.get("title") for page in plistlib.load(f)["compositions"]]

        # The window's pixels, taken again until a call the editor answers from its event loop leaves them.
        def picture():
            return window_pixels(session)

        def turn():
            return page_count(env)

        session.xdotool("windowsize", "--sync", session.win, "760", "640")
        x0, y0, _, _ = session.frame
        session.frame = (x0, y0, 760, 640)
        cx, cy = x0 + 380, y0 + 400
        session.xdotool("mousemove", "--sync", str(cx), str(cy))
        session.xdotool("click", "1")
        add_pages_from_menu(session, count, PAGES)

        # The wheel over the strip turns it back to its first tabs: the selected, last one is out of sight.
        left, top, right, bottom = wait_for("the page strip", lambda: strip_rect(session))
        before_wheel = wait_for("the strip at rest", settled(picture, turn))
        session.xdotool("mousemove", "--sync", str(left + 40), str((top + bottom) // 2))
        session.xdotool("click", "--repeat", "30", "--delay", "20", "4")
        turned = wait_for("the strip turned back", settled(picture, turn))
        if turned == before_wheel:
            fail("the wheel did not turn the strip")
        session.xdotool("mousemove", "--sync", str(cx), str(cy))

        session.xdotool("key", "--window", session.win, "alt+p")
        session.xdotool("key", *["Down"] * ITEMS_TO_EDIT_TITLE, "Return")
        editing = wait_for("the strip after Edit Title", at_rest(picture, turn))
        if editing == turned:
            fail("Edit Title showed nothing")
        session.xdotool("type", "--delay", "30", TYPED)
        typed = wait_for(f"\"{TYPED}\" typed", at_rest(picture, turn))
        shot = session.screen_dump() if screenshot else None
        if shot:
            convert_xwd(shot, screenshot)

        # What the keys changed lies in the strip's visible part, as wide as a word.
        box = changed_box(editing, typed, session)
        if box is None:
            fail(f"\"{TYPED}\" typed shows nowhere")
        strip = strip_rect(session)
        if not (strip[0] <= box[0] and box[2] <= strip[2] and strip[1] <= box[1] and box[3] <= strip[3]):
            fail(f"the typed title shows at {box}, not inside the strip's visible part {strip}")
        if box[2] - box[0] < 20:
            fail(f"the typed title shows only {box[2] - box[0] + 1} points wide at {box}")

        session.xdotool("key", "Return")

        def renamed(data):
            if not data or len(data["compositions"]) != PAGES:
                return False
            titles = [page.get("title") for page in data["compositions"]]
            return titles[PAGES - 1] == TYPED and titles[:len(first_titles)] == first_titles \
                and TYPED not in titles[:PAGES - 1]

        session.save_and_quit(lambda: renamed(saved_composition(session.copy)))
        print(f"edit_title: page {PAGES} of {PAGES}, its tab turned out of the strip, renamed \"{TYPED}\" by "
              f"Page > Edit Title with the field inside the strip at {box}; saved; quorvel exited with 0")


if __name__ == "__main__":
    main()
