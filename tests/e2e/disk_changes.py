#!/usr/bin/env python3
"""Two editors on one package, and a damaged package, in the real editor under a private X server.

Usage: disk_changes.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

Two editors with no session bus (so neither can hand its file to the other) open the same copy of the
sample. The second draws a rectangle and autosaves it in place. The first then draws one and duplicates it: its autosave finds
the package changed on disk and asks ("was changed by another application") instead of writing over the
second's work; "Save As…" and a typed name keep the first's version beside it. Both versions are then on
disk: the package with one rectangle more, the new one with two more. Each editor keeps its own snapshot to
revert to: the second's launch leaves the first's alone.

Another rectangle is autosaved in Mine, then another program saves Mine with one more. Revert to Saved,
chosen from the File menu by its keys, asks first: Escape keeps everything (the question comes again).
Return: it asks about the other program's version; Escape leaves that on disk, Replace Theirs puts the
version saved as Mine back.

The editors are killed; the next launch removes their snapshots. It opens a copy of the sample with a shape
of an unknown kind as "Sample (recovered)" with an alert saying what was left out; after an edit and an
autosave the damaged package is byte for byte as it was, and the edit went to a draft. The screenshot shows
the first editor's question; a second one beside it (NAME-revert.png) Revert's question.
"""
import os
import plistlib
import shutil
import time

from quorvel_session import (Session, arguments, centre, convert_xwd, count_rectangles, fail, start_editor, tree_digest,
                             wait_for, window_of)

AUTOSAVE = 5.0  # seconds from the last change to the autosave


def rectangles(package):
    try:
        return count_rectangles(package)
    except (OSError, plistlib.InvalidFileException):
        return None  # between the steps of a save


def draw_in(session, window, dx, dy):
    """A rectangle drawn in window (raised and given the keys: there is no window manager)."""
    session.xdotool("windowraise", window, check=False)
    session.focus(window)
    x, y = centre(session, window)
    session.win = window
    session.draw_rectangle(x + dx, y + dy, 80, 40)


def question_of(session, process, besides=()):
    """The visible question (a message box, titled as the program) of one editor process, or None. Pop-up
    menus carry the program's name too: those open are passed in besides."""
    return next((w for w in session.xdotool("search", "--onlyvisible", "--pid", str(process.pid), check=False).split()
                 if w not in besides and session.xdotool("getwindowname", w, check=False) == "Quorvel"), None)


def answer(session, process, question, key):
    """Presses key in the question until it goes."""
    session.press_to_close(lambda: question if question == question_of(session, process) else None, key,
                           f"the question answered with {key}")


def choose_revert(session, process, window):
    """Revert to Saved, the sixth item of the File menu, chosen by keys; answers the question it puts. The
    menu's keys go through the keyboard (the open menu takes it), as a user types them."""
    session.focus(window)
    shown = session.visible_windows()
    session.xdotool("key", "--window", window, "alt+f")
    menu = wait_for("the File menu", lambda: {w for w in session.visible_windows() - shown
                                              if session.xdotool("getwindowname", w, check=False) == "Quorvel"})
    session.xdotool("key", *["Down"] * 5, "Return")
    return wait_for("Revert's question", lambda: question_of(session, process, besides=menu))


def snapshots_of(session):
    """The snapshots Revert returns to, of every editor of the session (their locks left out)."""
    folder = os.path.join(session.work, "cache", "Quorvel", "Snapshots")
    return [name for name in os.listdir(folder) if not name.endswith(".lock")] if os.path.isdir(folder) else []


def add_rectangle(package):
    """Another program's save: one rectangle more, copied from the first page's first."""
    plist_path = os.path.join(package, "composition_data.plist")
    with open(plist_path, "rb") as f:
        data = plistlib.load(f)
    children = data["compositions"][0]["children"]
    children.append(next(shape for shape in children if "Rectangle" in str(shape.get("className", ""))))
    with open(plist_path + ".new", "wb") as f:
        plistlib.dump(data, f)
    os.replace(plist_path + ".new", plist_path)


def main():
    program, sample, screenshot = arguments()
    # No bus (an address where none listens, so that none is started either): the second editor cannot hand
    # its file over, as with two sessions on one shared folder.
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/quorvel-no-bus"
    with Session(program, sample) as session:
        package = session.copy
        before = rectangles(package)
        session.start()
        first, first_win = session.editor, session.win
        second = start_editor(session, package)
        second_win = window_of(session, second, "^Sample")
        if len(snapshots_of(session)) != 2:
            fail(f"two live editors, but snapshots {snapshots_of(session)} to revert to")
        # Side by side, so that each editor's input lands in its own window.
        for window, left in ((first_win, 0), (second_win, 800)):
            session.xdotool("windowsize", "--sync", window, "790", "940", check=False)
            session.xdotool("windowmove", "--sync", window, str(left), "0", check=False)

        draw_in(session, second_win, -100, -100)
        wait_for("the second editor's autosave", lambda: rectangles(package) == before + 1, deadline=30 + AUTOSAVE)
        theirs = tree_digest(package)

        draw_in(session, first_win, 20, 40)
        # A second rectangle: the drawn one, which is selected, duplicated.
        session.focus(first_win)
        session.xdotool("key", "ctrl+d")
        question = wait_for("the first editor's question about the package changed on disk",
                            lambda: question_of(session, first), deadline=30 + AUTOSAVE)
        shot = None
        if screenshot:
            time.sleep(1)
            shot = (session.screen_dump(), [session.window_dump(question)])
        if tree_digest(package) != theirs:
            fail("the first editor wrote over the package before the question was answered")

        # "Save As…" is the third button: Tab twice from the default, then Space.
        session.focus(question, "the keys of the question")
        session.xdotool("key", "Tab", "Tab", "space")
        panel = window_of(session, first, "^Save As$")
        mine = os.path.join(session.work, "Mine")
        session.type_path(panel, mine)
        wait_for("the first editor's version saved as Mine.quorveldoc",
                 lambda: rectangles(mine + ".quorveldoc") == before + 2)
        time.sleep(AUTOSAVE + 1)
        if tree_digest(package) != theirs:
            fail("the package changed after the first editor's version went to Mine.quorveldoc")

        # Another rectangle, autosaved, then another program saves Mine with one more still.
        mine += ".quorveldoc"
        draw_in(session, first_win, 60, 120)
        wait_for("the autosave of Mine", lambda: rectangles(mine) == before + 3, deadline=30 + AUTOSAVE)
        add_rectangle(mine)
        theirs = tree_digest(mine)
        # Revert to Saved asks first; Escape keeps everything (Revert stays offered: the question comes again).
        question = choose_revert(session, first, first_win)
        revert_shot = None
        if screenshot:
            time.sleep(1)
            revert_shot = (session.screen_dump(), [session.window_dump(question)])
        answer(session, first, question, "Escape")
        # Return: it asks about the other program's version, and Escape leaves that on disk.
        answer(session, first, choose_revert(session, first, first_win), "Return")
        question = wait_for("Revert's question about the package changed on disk", lambda: question_of(session, first))
        answer(session, first, question, "Escape")
        answer(session, first, choose_revert(session, first, first_win), "Return")
        if tree_digest(mine) != theirs:
            fail("Revert wrote over the version another program saved before it was told to")
        # Replace Theirs, the second button (Tab from the default, then Space): the version saved as Mine.
        question = wait_for("Revert's question about the package changed on disk", lambda: question_of(session, first))
        session.focus(question)
        session.xdotool("key", "Tab", "space")
        wait_for("Mine.quorveldoc reverted", lambda: rectangles(mine) == before + 2)

        for editor in (first, second):
            editor.kill()
            editor.wait()

        # A damaged package: one shape of a kind no one knows.
        damaged = os.path.join(session.work, "Damaged", "Sample.quorveldoc")
        shutil.copytree(sample, damaged, symlinks=True)
        plist_path = os.path.join(damaged, "composition_data.plist")
        with open(plist_path, "rb") as f:
            data = plistlib.load(f)
        data["compositions"][0].setdefault("children", []).append({"className": "NoSuchShapeKind"})
        with open(plist_path, "wb") as f:
            plistlib.dump(data, f)
        damaged_digest = tree_digest(damaged)
        third = start_editor(session, damaged)
        alert = window_of(session, third, "^Quorvel$")
        wait_for("the killed editors' snapshots removed at the next launch", lambda: not snapshots_of(session))
        session.press_to_close(lambda: alert if alert in session.visible_windows() else None, "Return",
                               "the alert about what was left out, closed")
        third_win = window_of(session, third, r"^Sample \(recovered\)")
        draw_in(session, third_win, 0, 0)
        drafts = os.path.join(session.work, "data", "Quorvel", "Drafts")
        wait_for("the recovered copy's draft", lambda: os.path.isdir(drafts) and any(
            name.endswith(".quorveldoc") for name in os.listdir(drafts)), deadline=30 + AUTOSAVE)
        if tree_digest(damaged) != damaged_digest:
            fail("the damaged package changed after an edit and an autosave")
        print("disk_changes: the first editor asked before writing over the second's save and kept its work as "
              "Mine; Revert asked, and wrote over another program's save only when told to; the killed editors' "
              "snapshots went at the next launch; the damaged package opened as a recovered copy and stayed as it was")
        for taken, path in ((shot, screenshot), (revert_shot, screenshot and screenshot.replace(".png", "-revert.png"))):
            if taken and taken[0]:
                convert_xwd(taken[0], path, [o for o in taken[1] if o])


if __name__ == "__main__":
    main()
