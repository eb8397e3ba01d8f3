#!/usr/bin/env python3
"""Edit > Search Library (Ctrl+F) twice in the real editor under a private X server with real input.

Usage: search_library.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

Copies the sample package, writes settings that hold a library width far beyond the most the library takes
(as an earlier editor could leave them), starts Xvfb and the editor on the copy, and checks that the width
is read and stored again within the library's bounds. Then presses Ctrl+F: the library is at its widest and
no wider; presses Ctrl+F again: it folds to its narrowest, not away; a third time: it opens to its widest
again (the folded library shows no search field to fold away from); each width is in the settings file.
Takes a screenshot and quits with Ctrl+Q. Passes when the editor exits with status 0.
"""
import os
import plistlib
import time

from quorvel_session import Session, arguments, convert_xwd, fail, wait_for

KEY = "inner-IDEUberViewLeftViewWidth"
# The library column's least and most width in the document window.
LEAST, MOST = 52, 170


def stored_width(settings):
    try:
        with open(settings, "rb") as f:
            return plistlib.load(f).get(KEY)
    except (OSError, plistlib.InvalidFileException, ValueError):
        return None  # not yet written, or being written


def main():
    program, sample, screenshot = arguments()
    with Session(program, sample) as session:
        settings = os.path.join(session.work, "config", "Quorvel", "Quorvel.plist")
        os.makedirs(os.path.dirname(settings))
        with open(settings, "wb") as f:
            plistlib.dump({KEY: 1162.0}, f, fmt=plistlib.FMT_XML)

        cx, cy = session.start()
        wait_for(f"the library width read within {LEAST}…{MOST} and stored again",
                 lambda: stored_width(settings) == MOST)
        session.xdotool("mousemove", "--sync", str(cx), str(cy))
        session.xdotool("click", "1")  # the canvas takes the keys

        session.xdotool("key", "--window", session.win, "ctrl+f")
        time.sleep(0.5)
        if stored_width(settings) != MOST:
            fail(f"after Ctrl+F the stored library width is {stored_width(settings)}, not {MOST}")
        session.xdotool("windowfocus", "--sync", session.win, check=False)
        session.xdotool("key", "--window", session.win, "ctrl+f")
        wait_for(f"the library folded to {LEAST} by the second Ctrl+F", lambda: stored_width(settings) == LEAST)
        # Folded, the library shows no search field: Ctrl+F opens it again, not fold it once more.
        session.xdotool("windowfocus", "--sync", session.win, check=False)
        session.xdotool("key", "--window", session.win, "ctrl+f")
        wait_for(f"the library opened to {MOST} by the third Ctrl+F", lambda: stored_width(settings) == MOST)
        time.sleep(0.3)
        screen_dump = session.screen_dump() if screenshot else None
        session.quit()
        final = stored_width(settings)
        if final != MOST:
            fail(f"after the quit the stored library width is {final}, not {MOST}")
        print(f"search_library: read 1162 as {MOST}; Ctrl+F kept {MOST}, again folded to {LEAST}, "
              f"a third time opened to {MOST}; quorvel exited with 0")
        if screen_dump:
            convert_xwd(screen_dump, screenshot)


if __name__ == "__main__":
    main()
