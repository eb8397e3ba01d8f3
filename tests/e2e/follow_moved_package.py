#!/usr/bin/env python3
"""A package moved away while open is saved whole where it now is, in the real editor under a private X server.

Usage: follow_moved_package.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

The sample becomes a package of forty pages whose picture sits on the last one, so that its tab is out of
view and the picture is never read. The editor opens it and a rectangle is drawn; then another program
moves the package into another folder under another name. Ctrl+S writes it there: forty pages, the
rectangle, the picture's bytes unchanged, nothing written at the old path; the window's title shows the new
name. Ctrl+Q then quits with status 0. The screenshot shows the window after the save.
"""
import os
import plistlib

from quorvel_session import Session, arguments, convert_xwd, count_rectangles, fail, saved_composition, wait_for

PAGES = 40


def forty_pages(package):
    """Rewrites the package: the page showing the picture last, after 39 copies of the other page."""
    path = os.path.join(package, "composition_data.plist")
    with open(path, "rb") as f:
        data = plistlib.load(f)
    pictured = [page for page in data["compositions"] if "imageIdentifier" in plistlib.dumps(page).decode()]
    other = [page for page in data["compositions"] if page not in pictured]
    if len(pictured) != 1 or not other:
        fail("the sample no longer has one page with its picture and one without")
    data["compositions"] = [other[0]] * (PAGES - 1) + pictured
    with open(path, "wb") as f:
        plistlib.dump(data, f)


def main():
    program, sample, screenshot = arguments()
    with Session(program, sample) as session:
        package = session.copy
        forty_pages(package)
        resources = os.path.join(package, "Resources")
        pictures = {name: open(os.path.join(resources, name), "rb").read() for name in os.listdir(resources)}
        before = count_rectangles(package)
        x, y = session.start()
        session.draw_rectangle(x + 40, y + 40, 80, 40)

        moved = os.path.join(session.work, "Elsewhere", "Moved Away.quorveldoc")
        os.makedirs(os.path.dirname(moved))
        os.rename(package, moved)
        session.focus(session.win)
        session.xdotool("key", "--window", session.win, "ctrl+s")

        def saved():
            data = saved_composition(moved)
            return data and len(data["compositions"]) == PAGES and count_rectangles(moved) == before + 1

        wait_for("the package saved where it now is", saved)
        wait_for("the title showing the new name",
                 lambda: session.xdotool("getwindowname", session.win, check=False) == "Moved Away")
        if os.path.exists(package):
            fail("a package was written at the old path")
        for name, data in pictures.items():
            with open(os.path.join(moved, "Resources", name), "rb") as f:
                if f.read() != data:
                    fail(f"the picture {name} changed in the save")
        shot = session.screen_dump() if screenshot else None
        session.quit()
        if shot:
            convert_xwd(shot, screenshot)
        print(f"follow_moved_package: the package moved away while open was saved whole where it is now "
              f"({PAGES} pages, the picture's bytes unchanged, nothing at the old path) and titled by its new name")


if __name__ == "__main__":
    main()
