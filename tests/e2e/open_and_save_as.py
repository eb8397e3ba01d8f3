#!/usr/bin/env python3
"""File > Open and File > Save As in the real editor, through its own panels, under a private X server.

Usage: open_and_save_as.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

Beside the sample's copy lie a second package "Other", a package "Third" and a plain folder "Folder.quorveldoc"
holding a file. Ctrl+O, Other's path typed and Return: Other's window shows (a package is one document, not a
folder to browse). In Other a rectangle is drawn, then Save As with "Third" typed without its extension asks
whether to replace "Third.quorveldoc": Escape keeps Third byte for byte and shows the panel again; Save As onto
"Folder" says the folder cannot be replaced and leaves its file; Save As onto "Third" again, confirmed with
Return, writes Other (one rectangle more) into Third. Passes when all that holds and the editor quits with 0.
The screenshot shows the replace question.
"""
import os
import re
import shutil
import time

from quorvel_session import Session, arguments, count_rectangles, fail, tree_digest, wait_for, write_screenshot


class Panels:
    """Windows found by their titles: X reuses the number of a window that went for the next one. The list of
    completions under a panel's name field is titled "Quorvel" like a question, and is left out."""

    def __init__(self, session):
        self.session = session

    def named(self, name):
        for window in sorted(self.session.visible_windows()):
            if re.search(name, self.session.xdotool("getwindowname", window, check=False)) \
                    and not self.session.pop_up(window):
                return window
        return None

    def wait_named(self, name, what):
        return wait_for(what, lambda: self.named(name))

    def press_to_close(self, name, key, what):
        self.session.press_to_close(lambda: self.named(name), key, what)

    def open_panel(self, window, keys, name, what):
        self.session.focus(window)
        self.session.xdotool("key", keys)
        return self.wait_named(name, what)


def main():
    program, sample, screenshot = arguments()
    with Session(program, sample) as session:
        other = os.path.join(session.work, "Other.quorveldoc")
        third = os.path.join(session.work, "Third.quorveldoc")
        folder = os.path.join(session.work, "Folder.quorveldoc")
        shutil.copytree(session.copy, other, symlinks=True)
        shutil.copytree(session.copy, third, symlinks=True)
        os.makedirs(folder)
        with open(os.path.join(folder, "keep.txt"), "w") as f:
            f.write("a folder of the user's, not a document\n")
        third_before = tree_digest(third)
        expected = count_rectangles(other) + 1

        cx, cy = session.start()
        panels = Panels(session)

        # File > Open with the package's path typed opens it.
        panel = panels.open_panel(session.win, "ctrl+o", "^Open$", "the open panel")
        session.type_path(panel, other)
        other_win = wait_for("a window titled \"Other\"", lambda: (lambda ids: ids[0] if ids else None)(
            session.xdotool("search", "--onlyvisible", "--name", "^Other", check=False).split()))
        if panels.named("^Open$"):
            fail("the open panel stayed up: the package was browsed into rather than opened")
        session.focus(other_win)
        geometry = dict(line.split("=", 1) for line in
                        session.xdotool("getwindowgeometry", "--shell", other_win).splitlines() if "=" in line)
        ox = int(geometry["X"]) + int(geometry["WIDTH"]) // 2
        oy = int(geometry["Y"]) + int(geometry["HEIGHT"]) // 2
        session.win, main_win = other_win, session.win
        session.draw_rectangle(ox, oy, 90, 50)
        session.win = main_win

        # Save As "Third" without the extension: the question is about Third.quorveldoc; Escape keeps it.
        panel = panels.open_panel(other_win, "ctrl+shift+s", "^Save As$", "the Save As panel")
        session.type_path(panel, os.path.join(session.work, "Third"))
        panels.wait_named("^Quorvel$", "the question whether to replace Third.quorveldoc")
        shot = None
        if screenshot:
            time.sleep(2)
            shot = session.screen_with([w for w in session.visible_windows()
                                        if session.xdotool("getwindowname", w, check=False) == "Quorvel"])
        panels.press_to_close("^Quorvel$", "Escape", "the question answered with Escape")
        panel = panels.wait_named("^Save As$", "the Save As panel again")
        if tree_digest(third) != third_before:
            fail("Third.quorveldoc changed although replacing it was not confirmed")

        # A plain folder ending in .quorveldoc is never replaced.
        session.type_path(panel, os.path.join(session.work, "Folder"))
        panels.wait_named("^Quorvel$", "the alert that the folder cannot be replaced")
        panels.press_to_close("^Quorvel$", "Return", "the folder alert closed")
        panels.wait_named("^Save As$", "the Save As panel after the folder alert")
        panels.press_to_close("^Save As$", "Escape", "the Save As panel cancelled")
        if not os.path.exists(os.path.join(folder, "keep.txt")):
            fail("the folder Folder.quorveldoc lost its file")

        # Confirmed, the replace happens.
        panel = panels.open_panel(other_win, "ctrl+shift+s", "^Save As$", "the Save As panel a third time")
        session.type_path(panel, os.path.join(session.work, "Third"))
        panels.wait_named("^Quorvel$", "the question a second time")
        panels.press_to_close("^Quorvel$", "Return", "the question answered with Return (Replace)")
        wait_for("Third.quorveldoc written with Other's rectangle",
                 lambda: os.path.exists(os.path.join(third, "composition_data.plist")) and count_rectangles(third) == expected)

        session.focus(session.win)
        session.quit()
        if not os.path.exists(os.path.join(folder, "keep.txt")):
            fail("the folder Folder.quorveldoc lost its file at the quit")
        print("open_and_save_as: opened Other from the panel; Third kept until Replace; the folder kept; "
              "quorvel exited with 0")
        write_screenshot(shot, screenshot)


if __name__ == "__main__":
    main()
