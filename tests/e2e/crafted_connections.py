#!/usr/bin/env python3
"""Packages with crafted connections in the real editor, under a private X server with real input.

Usage: crafted_connections.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

Two copies of the sample, their first page replaced:
- "Swapped": a rectangle under a thick zigzag path that covers the page, and a connection naming the path as
  the shape and the rectangle as the connector (taken, a click would recurse until the stack ran out). It opens
  as "Swapped (recovered)" with an alert saying a connection was left out; clicks over the path select it, and
  Delete removes it. Saved As, the copy holds the rectangle and no path.
- "Stretched": a rectangle in the middle, a line tied to it at edge 99 and another at edge 0 with ratio 1e12.
  It opens as a recovered copy; the rectangle is dragged by the mouse; saved As, every frame of the page lies
  within the page's reach (taken, one line would go to the page's origin, the other be 4e13 points long).
Every wait has a deadline; everything started is killed by its PID.
"""
import os
import plistlib
import re
import shutil

from quorvel_session import (Cursor, Session, arguments, centre, convert_xwd, count_shapes, fail, saved_composition,
                             start_editor, wait_for, window_of)

PAGE = (800, 600)


def shape(kind, identifier, frame, **more):
    entry = {"className": kind, "identifier": identifier, "frame": "{{%g, %g}, {%g, %g}}" % frame,
             "opacity": 1.0, "strokeLineWidth": 2.0, "strokeColor": "0:0:0:1", "fillColor": "0.6:0.8:1:1"}
    entry.update(more)
    return entry


def tie(shape_id, pointer_id, corner, edge, ratio):
    return {"shapeIdentifier": shape_id, "pointerIdentifier": pointer_id, "pointerCorner": corner,
            "shapeEdge": edge, "shapeRatio": ratio}


def crafted(sample, target, children, connections):
    """A copy of the sample whose first page holds only the children and connections given."""
    shutil.copytree(sample, target, symlinks=True)
    path = os.path.join(target, "composition_data.plist")
    with open(path, "rb") as f:
        data = plistlib.load(f)
    page = data["compositions"][0]
    page.update(children=children, connections=connections, zoomScaleIndex=0,
                scrollCenterPoint="{%g, %g}" % (PAGE[0] / 2, PAGE[1] / 2))
    page["metrics"].update(width=float(PAGE[0]), height=float(PAGE[1]))
    with open(path, "wb") as f:
        plistlib.dump(data, f)
    return target


def open_recovered(session, package, name):
    """The editor on the package, its alert about what was left out closed; answers it and its window."""
    editor = start_editor(session, package)
    alert = window_of(session, editor, "^Quorvel$")
    session.press_to_close(lambda: alert if alert in session.visible_windows() else None, "Return",
                           "the alert about what was left out, closed")
    window = window_of(session, editor, rf"^{name} \(recovered\)")
    session.xdotool("windowraise", window, check=False)
    session.focus(window)
    session.win = window
    return editor, window


def handled(session, editor):
    """Waits until the events sent so far are handled: the rectangle tool's key, sent last, shows its
    crosshair (the pointer stays over the canvas)."""
    session.xdotool("key", "--window", session.win, "r")
    session.wait_for_cursor("the crosshair of the rectangle tool", lambda shown: editor.poll() is None and Cursor.crosshair(shown))


def save_as(session, window, path):
    """Ctrl+Shift+S, the path typed into the panel, and waits until the package is written."""
    session.focus(window)
    session.xdotool("key", "ctrl+shift+s")

    def panel():
        for w in session.visible_windows():
            if session.xdotool("getwindowname", w, check=False) == "Save As" and not session.pop_up(w):
                return w
        return None

    session.type_path(wait_for("the Save As panel", panel), path[: -len(".quorveldoc")])
    wait_for(f"{os.path.basename(path)} written", lambda: saved_composition(path))


def frames(package):
    with open(os.path.join(package, "composition_data.plist"), "rb") as f:
        data = plistlib.load(f)
    for entry in data["compositions"][0].get("children", []):
        numbers = [float(n) for n in re.findall(r"-?[\d.]+(?:e[-+]?\d+)?", entry["frame"])]
        yield entry["className"], numbers


def main():
    program, sample, screenshot = arguments()
    # No bus: each editor keeps the file it is given rather than handing it to another.
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/quorvel-no-bus"
    with Session(program, sample) as session:
        session.start()
        session.editor.kill()
        session.editor.wait()

        zigzag = [f"{{{x}, {y}}}" for y in range(0, PAGE[1] + 1, 30) for x in ((0, PAGE[0]) if y % 60 else (PAGE[0], 0))]
        swapped = crafted(sample, os.path.join(session.work, "Swapped.quorveldoc"),
                          [shape("Rectangle", "R", (0, 0) + PAGE),
                           shape("Path", "P", (0, 0) + PAGE, modelPoints=zigzag, strokeLineWidth=40.0)],
                          [tie("P", "R", 0, 4, 0.5)])
        editor, window = open_recovered(session, swapped, "Swapped")
        cx, cy = centre(session, window)
        # Clicks over the path (it covers the page): the first selects it, the others keep it; Delete takes
        # it away.
        for dx, dy in ((0, 0), (-40, 25), (35, -20)):
            session.xdotool("mousemove", "--sync", str(cx + dx), str(cy + dy))
            session.xdotool("click", "1")
            session.xdotool("mousemove", "--sync", str(cx + dx + 9), str(cy + dy + 11))  # no double click
        session.xdotool("key", "--window", window, "Delete")
        handled(session, editor)
        shot = session.screen_dump() if screenshot else None
        saved = os.path.join(session.work, "SwappedSaved.quorveldoc")
        save_as(session, window, saved)
        paths = count_shapes(saved, lambda name: name == "Path")
        rectangles = count_shapes(saved, lambda name: name == "Rectangle")
        if (paths, rectangles) != (0, 1):
            fail(f"after a click on the path and Delete the copy holds {paths} paths and {rectangles} rectangles")
        editor.kill()
        editor.wait()

        stretched = crafted(sample, os.path.join(session.work, "Stretched.quorveldoc"),
                            [shape("Rectangle", "R", (200, 150, 400, 300)),
                             shape("Line", "A", (20, 20, 60, 40)), shape("Line", "B", (700, 500, 60, 60))],
                            [tie("R", "A", 0, 99, 0.5), tie("R", "B", 8, 0, 1e12)])
        editor, window = open_recovered(session, stretched, "Stretched")
        cx, cy = centre(session, window)
        session.xdotool("mousemove", "--sync", str(cx), str(cy))
        session.xdotool("mousedown", "1")
        for step in range(1, 6):
            session.xdotool("mousemove", "--sync", str(cx + 8 * step), str(cy + 6 * step))
        session.xdotool("mouseup", "1")
        handled(session, editor)
        saved = os.path.join(session.work, "StretchedSaved.quorveldoc")
        save_as(session, window, saved)
        moved = dict(frames(saved))
        if moved.get("Rectangle", [200, 150])[:2] == [200, 150]:
            fail(f"the rectangle did not move: {moved}")
        for kind, numbers in frames(saved):
            x, y, w, h = numbers
            for v in (x, y, x + w, y + h):
                if not -max(PAGE) <= v <= 2 * max(PAGE):
                    fail(f"a {kind} left the page's reach: {numbers}")
        editor.kill()
        editor.wait()
        print("crafted_connections: the swapped connection was left out and the path took clicks; the stretched "
              "ones were left out and every frame stayed within the page's reach after a move")
        if shot:
            convert_xwd(shot, screenshot)


if __name__ == "__main__":
    main()
