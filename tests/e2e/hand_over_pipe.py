#!/usr/bin/env python3
"""Named pipes handed to the real editor, under a private X server and a private session bus.

Usage: dbus-run-session -- hand_over_pipe.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

With the editor running on the sample, a named pipe called "Pipe.png" is handed over by a bus client's
org.freedesktop.Application.Open, and another by a second launch ("quorvel Other.png"). Each time the
editor shows an alert and never opens the pipe (nobody is reading it, so a writer cannot open it), it keeps
answering the bus while the alert is up, and the second launch ends with status 0 within seconds. Nothing
opens; the editor quits on Ctrl+Q. The screenshot shows the first alert over the sample's window.
"""
import errno
import os
import pathlib
import subprocess

from quorvel_session import BUS_DEST, Screen, Session, arguments, convert_xwd, fail, wait_for
from second_launch import documents, second_launch


def alert_of(session):
    """The editor's alert window on show, or None."""
    for window in session.xdotool("search", "--onlyvisible", "--pid", str(session.editor.pid), check=False).split():
        if session.xdotool("getwindowname", window, check=False) == "Quorvel":
            return window
    return None


def nobody_reads(pipe):
    """Whether no process holds the pipe open for reading: opening it to write without waiting fails then."""
    try:
        os.close(os.open(pipe, os.O_WRONLY | os.O_NONBLOCK))
    except OSError as error:
        return error.errno == errno.ENXIO
    return False


def painted_dump(session, window):
    """The window's dump once it shows more than one colour (its text drawn), else None."""
    dump = session.window_dump(window)
    if not dump:
        return None
    screen = Screen(dump[0])
    if not screen.usable:
        return dump
    for y in range(0, screen.height, max(1, screen.height // 16)):
        row = screen.row(y)
        if len({row[i:i + 3] for i in range(0, len(row), 3)}) > 1:
            return dump
    return None


def refused_with_an_alert(session, pipe, how):
    """Waits for the alert, checks the editor answers the bus and never opened the pipe; answers the alert."""
    env = session.env
    alert = wait_for(f"the alert about the pipe handed over by {how}", lambda: alert_of(session))
    if documents(env) != ["Sample"]:
        fail(f"with the alert up after {how}, the editor's documents read over the bus are {documents(env)}")
    if not nobody_reads(pipe):
        fail(f"the editor holds the pipe handed over by {how} open")
    return alert


def close_alert(session, alert, how):
    session.press_to_close(lambda: alert if alert_of(session) == alert else None, "Return",
                           f"the alert about the pipe handed over by {how}, closed")


def main():
    program, sample, screenshot = arguments(needs_bus=True)
    with Session(program, sample) as session:
        pipe = os.path.join(session.work, "Pipe.png")
        other = os.path.join(session.work, "Other.png")
        os.mkfifo(pipe)
        os.mkfifo(other)
        session.start()
        env = session.env
        wait_for("the editor on the bus", lambda: documents(env) == ["Sample"])

        # A bus client's Open: answered at once, the pipe refused afterwards.
        how = "Open"
        opened = subprocess.run(["gdbus", "call", *BUS_DEST, "--method", "org.freedesktop.Application.Open",
                                 f"['{pathlib.Path(pipe).as_uri()}']", "{}"], env=env, capture_output=True,
                                text=True, timeout=30)
        if opened.returncode != 0:
            fail(f"Open with the pipe failed: {opened.stderr.strip()}")
        alert = refused_with_an_alert(session, pipe, how)
        screen_dump = None
        if screenshot:
            shown = wait_for("the alert painted", lambda: painted_dump(session, alert))
            screen_dump = (session.screen_dump(), shown)
        close_alert(session, alert, how)

        # A second launch naming another pipe ends at once with status 0; the running editor refuses it.
        how = "a second launch"
        took = second_launch(session, other)
        alert = refused_with_an_alert(session, other, how)
        close_alert(session, alert, how)

        if documents(env) != ["Sample"]:
            fail(f"the editor's documents are {documents(env)} after the pipes")
        # No window manager gives the keys back to the window once the alert has gone.
        session.focus(session.win)
        session.quit()
        print(f"hand_over_pipe: a pipe handed over by Open and one by a second launch (which ended in {took:.1f} s) "
              "were each refused with an alert, never opened, the editor answering the bus meanwhile")
        if screen_dump and screen_dump[0]:
            convert_xwd(screen_dump[0], screenshot, [screen_dump[1]])


if __name__ == "__main__":
    main()
