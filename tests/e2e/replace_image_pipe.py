#!/usr/bin/env python3
"""A named pipe chosen in the real image chooser is refused with an alert, and the editor goes on.

Usage: replace_image_pipe.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

Beside the sample's copy lies "pipe.png", a named pipe nothing writes to (opening it to read would wait for a
writer). A rectangle is drawn, its context menu opened from the keyboard (Shift+F10) and "Insert Image…"
chosen (Up from no item goes to the last, "Convert to Bezier Path"); the pipe's path is typed into the Open
panel. Passes when an alert shows rather than nothing (a read waiting on the pipe), the Open panel is gone, and
the editor then saves the new rectangle (with no picture) and quits with 0. The screenshot shows the alert:
the picture could not be loaded, the file being a pipe.
"""
import os
import time

from quorvel_session import Session, arguments, count_rectangles, fail, wait_for, write_screenshot


def named(session, title):
    for window in sorted(session.visible_windows()):
        # A list of completions bears the program's name too, as questions do.
        if session.xdotool("getwindowname", window, check=False) == title and not session.pop_up(window):
            return window
    return None


def main():
    program, sample, screenshot = arguments()
    with Session(program, sample) as session:
        pipe = os.path.join(session.work, "pipe.png")
        os.mkfifo(pipe)
        expected = count_rectangles(session.copy) + 1
        cx, cy = session.start()
        session.draw_rectangle(cx + 150, cy + 120, 90, 60)

        # The drawn rectangle is selected: its menu from the keys, then the item above the last one.
        before = session.visible_windows()
        session.xdotool("key", "--window", session.win, "shift+F10")
        wait_for("the context menu", lambda: session.visible_windows() - before)
        session.xdotool("key", "Up", "Up", "Return")
        panel = wait_for("the Open panel", lambda: named(session, "Open"))
        session.type_path(panel, pipe)

        # Waiting on the pipe, the editor would show nothing more.
        wait_for("the alert that the picture could not be loaded", lambda: named(session, "Quorvel"))
        shot = None
        if screenshot:
            time.sleep(2)
            # Found again: a window of that name may have gone meanwhile.
            shot = session.screen_with([w for w in session.visible_windows()
                                        if session.xdotool("getwindowname", w, check=False) == "Quorvel"])
        session.press_to_close(lambda: named(session, "Quorvel"), "Return", "the alert closed")
        if named(session, "Open"):
            fail("the Open panel is still up after the alert")

        session.focus(session.win)
        session.save_and_quit(lambda: count_rectangles(session.copy) == expected)
        with open(os.path.join(session.copy, "composition_data.plist"), "rb") as f:
            if b"pipe.png" in f.read():
                fail("the saved document names the pipe")
        print("replace_image_pipe: the pipe refused with an alert; the rectangle saved; quorvel exited with 0")
        write_screenshot(shot, screenshot)


if __name__ == "__main__":
    main()
