#!/usr/bin/env python3
"""Restoring a pane's defaults in the real preferences window, under a private X server with real input.

Usage: preferences_reset.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

Ctrl+, opens the preferences; a click on the toolbar's Guides button shows that pane, whose Reset button
shows disabled. A click on "Show rulers" turns the rulers off and enables Reset; a click on Reset asks
"Reset Guides preferences to their original values?", and Return (the default button, Reset) turns the
rulers back on: the settings file then holds the default again, Reset is disabled, and the open document
window shows its rulers again as it hid them for the box. Passes when that is
so and the editor quits with status 0. The screenshot shows the window with the question over it.
"""
import os
import plistlib
import time

from quorvel_session import Screen, Session, arguments, fail, settled, wait_for, write_screenshot

# Points inside the preferences window (420 points wide, its toolbar on top): the Guides button, the
# "Show rulers" box of that pane, and the Reset button at the right of the strip under the pane.
GUIDES_BUTTON = (98, 30)
RULERS_BOX = (107, 148)
RESET_FROM_BOTTOM_RIGHT = (70, 10)

def settings(session):
    path = os.path.join(session.env["XDG_CONFIG_HOME"], "Quorvel", "Quorvel.plist")
    try:
        with open(path, "rb") as f:
            return plistlib.load(f)
    except (FileNotFoundError, plistlib.InvalidFileException):
        return None


def find_window(session, title):
    ids = session.xdotool("search", "--onlyvisible", "--name", title, check=False).split()
    return ids[0] if ids else None


def geometry(session, window):
    values = dict(line.split("=", 1) for line in
                  session.xdotool("getwindowgeometry", "--shell", window).splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def click(session, x, y):
    session.xdotool("mousemove", "--sync", str(x), str(y))
    session.xdotool("click", "1")


def button_drawn_selected(session, window, x):
    """Whether the toolbar button at x of the window is drawn as the current pane's, in a grey box, which reaches
    above the icons where the toolbar is otherwise plain."""
    screen = Screen(window_pixels(session, window))
    return screen.at(x, 6) != screen.at(screen.width - 6, 6)


def window_pixels(session, window):
    """The window dumped on its own: a dump of the whole screen shows a second top-level window black."""
    dump = session.window_dump(window)
    if not dump:
        fail("xwd is needed to see the preferences window (x11-utils)")
    return dump[0]


def reset_enabled(session, window, x, y):
    """Whether the button's title at that point of the window is drawn dark (a disabled one is grey)."""
    screen = Screen(window_pixels(session, window))
    darkest = min(sum(screen.at(x + dx, y + dy)) for dx in range(-25, 26) for dy in range(-5, 6))
    return darkest < 3 * 0x60


def main():
    program, sample, screenshot = arguments()
    with Session(program, sample) as session:
        session.start()
        x0, y0, _, document_height = session.frame

        def document_left(right):
            """The rows of the left part of the document window up to x: the library, the canvas's vertical
            ruler and the left of the page."""
            screen = Screen(session.screen_dump())
            return [screen.row(yy)[3 * x0: 3 * right] for yy in range(y0 + 40, y0 + document_height - 40)]

        def differing(rows, others):
            return sum(1 for a, b in zip(rows, others) for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])

        session.xdotool("key", "--window", session.win, "ctrl+comma")
        prefs = wait_for("the preferences window", lambda: find_window(session, " Preferences$"))
        session.focus(prefs)
        x, y, _, _ = geometry(session, prefs)
        click(session, x + GUIDES_BUTTON[0], y + GUIDES_BUTTON[1])
        wait_for("the Guides pane", lambda: find_window(session, "^Guides Preferences$"))
        wait_for("the Guides pane drawn", lambda: button_drawn_selected(session, prefs, GUIDES_BUTTON[0]))
        x, y, width, height = geometry(session, prefs)
        # The document window beside the preferences window, as it shows its rulers, once it is drawn.
        right = min(x - 5, x0 + 400)
        if right - x0 < 250:
            fail("the preferences window covers the document window's left part")
        steady = settled(lambda: document_left(right), lambda: time.sleep(0.2))
        with_rulers = wait_for("the document window drawn", steady, 10)
        inside = (width - RESET_FROM_BOTTOM_RIGHT[0], height - RESET_FROM_BOTTOM_RIGHT[1])
        reset = (x + inside[0], y + inside[1])
        if reset_enabled(session, prefs, *inside):
            fail("Reset is enabled while every setting of the pane is at its default")

        click(session, x + RULERS_BOX[0], y + RULERS_BOX[1])
        wait_for("the rulers turned off in the settings file",
                 lambda: (settings(session) or {}).get("RulersVisible") is False or
                 reset_enabled(session, prefs, *inside), 10)
        wait_for("Reset enabled by the change", lambda: reset_enabled(session, prefs, *inside), 10)
        hidden = wait_for("the document window without its rulers",
                          lambda: (lambda now: now if now and differing(now, with_rulers) > 500 else None)(steady()), 10)
        changed = differing(hidden, with_rulers)

        before = session.visible_windows()
        click(session, *reset)
        # A pop-up (a tool tip) is no question.
        question = wait_for("the question", lambda: [w for w in session.visible_windows() - before
                                                     if not session.pop_up(w)])
        shot = session.screen_with([prefs, *question]) if screenshot else None
        session.press_to_close(lambda: question[0] if question[0] in session.visible_windows() else None,
                               "Return", "the question answered with Reset")
        stored = wait_for("the default in the settings file",
                          lambda: (lambda s: s if s and s.get("RulersVisible") is True else None)(settings(session)))
        wait_for("Reset disabled again", lambda: not reset_enabled(session, prefs, *inside), 10)
        # The open document window follows the reset at once, as it follows the box.
        # (Hiding moved the page by the rulers' width; it may come back a point off where it was.)
        wait_for("the document window with its rulers again",
                 lambda: (lambda now: now and differing(now, with_rulers) < changed // 5)(steady()), 10)

        session.focus(session.win)
        session.quit()
        print(f"preferences_reset: Reset asked, then turned the rulers back on "
              f"(RulersVisible = {stored['RulersVisible']} in the settings file, the document window showing "
              f"them); quorvel exited with 0")
        write_screenshot(shot, screenshot)


if __name__ == "__main__":
    main()
