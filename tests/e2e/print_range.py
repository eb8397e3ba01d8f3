#!/usr/bin/env python3
"""File > Print of pages 2 to 2 into a PDF file, through the real print panel of the editor under a private X
server.

Usage: dbus-run-session -- print_range.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

Ctrl+P opens the print panel on the sample (two pages), printing to a PDF file. With the keys alone, its
options are opened (Alt+O), the output file named, "Pages from" chosen in the print range (Down from "Print
all") with 2 to 2, and Return prints. Passes when the file holds one page, as pdfinfo reads it, and the editor
exits with status 0. The screenshot shows the panel filled in.
"""
import os
import re
import shutil
import subprocess

from page_strip import page_count
from quorvel_session import DEADLINE, Session, arguments, convert_xwd, fail, settled, wait_for


def pdf_pages(path):
    """The number of pages pdfinfo reads in the file; None while it is not a whole PDF file yet."""
    if not os.path.exists(path):
        return None
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, timeout=DEADLINE)
    match = re.search(r"^Pages:\s+(\d+)", info.stdout, re.MULTILINE)
    return int(match.group(1)) if info.returncode == 0 and match else None


def main():
    program, sample, screenshot = arguments(needs_bus=True)
    if not shutil.which("pdfinfo"):
        fail("pdfinfo is not installed (poppler-utils)")
    with Session(program, sample) as session:
        cx, cy = session.start()
        pdf = os.path.join(session.work, "printed.pdf")
        session.xdotool("mousemove", "--sync", str(cx), str(cy))
        session.xdotool("click", "1")

        shown = session.visible_windows()
        session.xdotool("key", "--window", session.win, "ctrl+p")
        panel = wait_for("the print panel", lambda: (lambda new: new[0] if new else None)(
            [w for w in session.visible_windows() - shown if not session.pop_up(w)]))
        session.focus(panel, "the keys of the print panel")
        # Alt+O opens the options and leaves the keys on their button; from there Tab reaches the output file
        # (its name selected), then the range's "Print all", whose Down is "Pages from", then its two numbers.
        session.xdotool("key", "alt+o", "Tab", "Tab")
        session.xdotool("type", "--delay", "5", pdf)
        # While the name is typed, a list of the folder's entries pops up (filled from a thread, later in a
        # crowded folder) and takes the keys while it shows: the next keys wait until it has gone for good.
        wait_for("the output file's completions closed", settled(
            lambda: not any(session.pop_up(w) for w in session.visible_windows() - shown - {panel}),
            lambda: page_count(session.env)))
        session.xdotool("key", "Tab", "Tab", "Tab", "Down", "Tab", "ctrl+a")
        session.xdotool("type", "2")
        session.xdotool("key", "Tab", "ctrl+a")
        session.xdotool("type", "2")
        # The panel as the keys left it: its picture once a call the editor answers leaves it as it was.
        wait_for("the print panel filled in", settled(lambda: session.window_dump(panel),
                                                      lambda: page_count(session.env)))
        shot = (session.screen_dump(), session.window_dump(panel)) if screenshot else None
        session.xdotool("key", "Return")

        pages = wait_for("the printed PDF file", lambda: pdf_pages(pdf))
        if pages != 1:
            fail(f"pages 2 to 2 printed {pages} pages")
        wait_for("the print panel closed", lambda: panel not in session.visible_windows())
        session.focus(session.win, "the keys of the document window")
        session.quit()
        print(f"print_range: File > Print of pages 2 to 2 of the two-page sample wrote one page into a PDF file; "
              f"quorvel exited with 0")
        if shot and shot[0]:
            convert_xwd(shot[0], screenshot, [shot[1]] if shot[1] else [])


if __name__ == "__main__":
    main()
