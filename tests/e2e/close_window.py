#!/usr/bin/env python3
"""Closing the only window, and a launch whose files cannot be opened, in the real editor under a private X
server.

Usage: close_window.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

The only window closed with Ctrl+W, and with File > Close chosen from the keyboard, ends the editor cleanly
(status 0, nothing from the sanitizers): the sample with a rectangle drawn and saved closes without a
question; an untitled document with a rectangle drawn asks "Save changes?", and Don't Save closes it.
"quorvel MISSING" shows the alert that the file could not be opened; once it is dismissed the editor is
still running, with an untitled document's window; so with two files that both fail. Ctrl+Q then ends it
cleanly. The screenshot shows the alert about the missing file; beside it, "-untitled" shows the window
once the alert is dismissed and "-question" the close's question.
"""
import contextlib
import os
import subprocess

from quorvel_session import Screen, Session, arguments, convert_xwd, count_rectangles, fail, release_held_keys, wait_for

# What the sanitizers write when they find something.
SANITIZER_REPORTS = ("Sanitizer", "runtime error:")


def output_of(editor):
    with open(editor.log, errors="replace") as f:
        return f.read()


def launch(session, *args):
    """Starts the editor on args (the session's server is running) with its output in a file, so that a long
    report never blocks it."""
    log = os.path.join(session.work, f"editor-{len(session.started)}.log")
    with open(log, "wb") as out:
        release_held_keys(session.env["DISPLAY"])
        editor = subprocess.Popen([session.program, *args], env=session.env, stdout=out, stderr=subprocess.STDOUT)
    editor.log = log
    session.started.append(editor)
    session.editor = editor
    return editor


def window_titled(session, editor, title):
    """The editor's visible window titled exactly title, once it shows; never a pop-up (a menu may bear the
    program's name, as questions do)."""
    def found():
        if editor.poll() is not None:
            fail(f"quorvel exited with status {editor.returncode} while a window titled \"{title}\" was awaited:\n"
                 + output_of(editor))
        for window in session.xdotool("search", "--onlyvisible", "--pid", str(editor.pid), check=False).split():
            if session.xdotool("getwindowname", window, check=False) == title and not session.pop_up(window):
                return window
        return None

    return wait_for(f"a window titled \"{title}\"", found)


def ends_cleanly(editor, after):
    """Waits for the editor to exit after what was done; fails unless with status 0 and no sanitizer report."""
    try:
        status = editor.wait(timeout=60)
    except subprocess.TimeoutExpired:
        fail(f"quorvel did not end after {after}")
    output = output_of(editor)
    if status != 0:
        fail(f"quorvel exited with status {status} after {after}:\n{output}")
    if any(report in output for report in SANITIZER_REPORTS):
        fail(f"the sanitizers reported after {after}:\n{output}")


def centre(session, window):
    geometry = dict(line.split("=", 1) for line in
                    session.xdotool("getwindowgeometry", "--shell", window).splitlines() if "=" in line)
    return int(geometry["X"]) + int(geometry["WIDTH"]) // 2, int(geometry["Y"]) + int(geometry["HEIGHT"]) // 2


def press(session, window, keys):
    """Keys pressed and released in window, once it has them. Sent as the keyboard sends them, never to the
    window by its id: a window that goes at the press would stop xdotool before the release, and the keys
    held would repeat into the next editor's window."""
    session.focus(window)
    session.xdotool("key", keys)


def close_with_keys(session, window):
    press(session, window, "ctrl+w")


def close_from_menu(session, window):
    """File > Close: Alt+F opens the menu on its first item (New, Open…, then Close); Return chooses."""
    shown = session.visible_windows()
    press(session, window, "alt+f")
    wait_for("the File menu", lambda: session.visible_windows() - shown)
    session.xdotool("key", "Down", "Down", "Return", check=False)


def draw(session, window):
    """A rectangle drawn with the tool; the title then shows the edit."""
    session.win = window
    session.focus(window)
    x, y = centre(session, window)
    session.draw_rectangle(x - 40, y - 20, 80, 40)
    wait_for("the edit shown in the title",
             lambda: session.xdotool("getwindowname", window, check=False).endswith("*"))


def open_sample(session, count):
    """A copy of the sample opened by an editor of its own: the package, count(package) before, the editor and
    its window."""
    package = session.copy
    before = count(package)
    editor = launch(session, package)
    return package, before, editor, window_titled(session, editor, "Sample")


def close_saved_sample(session, close, how):
    """The sample with a rectangle drawn and saved, closed without a question."""
    package, before, editor, window = open_sample(session, count_rectangles)
    draw(session, window)
    press(session, window, "ctrl+s")

    def saved():
        try:
            return count_rectangles(package) > before
        except Exception:
            return False  # between the steps of a save

    wait_for("the save", saved)
    close(session, window)
    ends_cleanly(editor, f"{how} on the saved sample")


def close_untitled(session, close, how, shots=None):
    """An untitled document with a rectangle drawn, closed with Don't Save."""
    editor = launch(session)
    window = window_titled(session, editor, "Untitled")
    draw(session, window)
    close(session, window)
    question = window_titled(session, editor, "Quorvel")
    save = wait_for("the question's default button", lambda: default_button(session, question))
    if shots is not None:
        shots["-question"] = picture(session, [window, question])
    dont_save(session, save)
    ends_cleanly(editor, f"{how} on an untitled document and Don't Save")


def dont_save(session, save):
    """Don't Save, the next button to the right of the question's default button at save. A click: a Tab that
    comes before the question has given Save the keys only gives them to Save, and nothing the question
    shows tells when it has."""
    left, top, right, bottom = save
    session.xdotool("mousemove", "--sync", str(right + 20), str((top + bottom) // 2))
    session.xdotool("click", "1")


def default_button(session, question):
    """The screen rect (left, top, right, bottom) of the question's default button, outlined in the only
    colour the question shows; None while it shows none."""
    dump = session.window_dump(question)
    if not dump:
        fail("xwd is not installed (x11-utils): the question's buttons cannot be found")
    data, x, y = dump
    screen = Screen(data)
    coloured = [(column, row) for row in range(screen.height) for column in range(screen.width)
                if (lambda r, g, b: max(r, g, b) - min(r, g, b) > 40)(*screen.at(column, row))]
    if not coloured:
        return None
    columns, rows = [c for c, _ in coloured], [r for _, r in coloured]
    return x + min(columns), y + min(rows), x + max(columns), y + max(rows)


def drawn(session, window):
    """The window's dump once it shows more than black along its middle row; None before."""
    dump = session.window_dump(window)
    screen = Screen(dump[0])
    return dump if screen.usable and any(screen.row(screen.height // 2)) else None


def picture(session, windows):
    """The screen with the windows laid over it once each is drawn (a dump of the whole screen shows them
    black), bottom first; None without xwd."""
    screen = session.screen_dump()
    return screen and (screen, [wait_for(f"window {w} drawn", lambda w=w: drawn(session, w)) for w in windows])


def launch_failing(session, paths, shots=None):
    """A launch whose every file fails: the alert dismissed, the editor runs on with an untitled document."""
    editor = launch(session, *paths)
    alert = window_titled(session, editor, "Quorvel")
    if shots is not None:
        behind = [w for w in session.xdotool("search", "--onlyvisible", "--pid", str(editor.pid), check=False).split()
                  if session.xdotool("getwindowname", w, check=False) == "Untitled"]
        shots[""] = picture(session, behind + [alert])
    session.press_to_close(lambda: alert if alert in session.visible_windows() else None, "Return",
                           "the alert about the files, dismissed")
    window = window_titled(session, editor, "Untitled")
    if shots is not None:
        shots["-untitled"] = picture(session, [window])
    press(session, window, "ctrl+q")
    ends_cleanly(editor, f"Ctrl+Q after a launch with {len(paths)} failing files")


@contextlib.contextmanager
def separate_editors():
    """The session of the command line's program and sample, and its screenshot path, for editors launched
    one by one: its own editor has shown that the display takes the editor, and quit."""
    program, sample, screenshot = arguments()
    # No bus (an address where none listens, so that none is started either): each launch is an editor of
    # its own, never handing its files to another.
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/quorvel-no-bus"
    with Session(program, sample) as session:
        session.start()
        press(session, session.win, "ctrl+q")
        session.wait_for_exit()
        yield session, screenshot


def main():
    with separate_editors() as (session, screenshot):
        close_saved_sample(session, close_with_keys, "Ctrl+W")
        close_saved_sample(session, close_from_menu, "File > Close")
        shots = {} if screenshot else None
        close_untitled(session, close_with_keys, "Ctrl+W", shots)
        close_untitled(session, close_from_menu, "File > Close")

        missing = os.path.join(session.work, "Missing.quorveldoc")
        launch_failing(session, [missing], shots)
        launch_failing(session, [missing, os.path.join(session.work, "Missing.png")])
        print("close_window: Ctrl+W and File > Close on the only window ended the editor cleanly, saved or not; "
              "a launch whose files failed went on with an untitled document")
        if screenshot:
            stem, extension = os.path.splitext(screenshot)
            for suffix, shot in shots.items():
                if shot:
                    convert_xwd(shot[0], f"{stem}{suffix}{extension}", shot[1])


if __name__ == "__main__":
    main()
