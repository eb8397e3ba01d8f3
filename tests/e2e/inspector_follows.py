#!/usr/bin/env python3
"""The inspector of the real editor follows changes it did not make, under a private X server and bus.

Usage: dbus-run-session -- inspector_follows.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

A rectangle is drawn (it is selected, and the inspector shows its panels). Its fill colour is set over the
scripting bus: the fill well in the inspector changes at once. Undo and Redo from the Edit menu (its
shortcuts sent to the window) take the well back and forth, and the same for the stroke colour. Then the
opacity is typed in its field and the fill type chosen in its pop-up, each undone and redone with the keys
while the control keeps the focus. Passes when each step shows in the inspector's pixels and the editor
saves and quits with 0.
"""
import os

from quorvel_session import FRONT_DOCUMENT, Screen, Session, arguments, convert_xwd, settled, wait_for
from quorvel_session import FRONT_PAGE as PAGE, bus_answer as gdbus, page_shape as shape


def main():
    program, sample, screenshot = arguments(needs_bus=True)
    with Session(program, sample) as session:
        cx, cy = session.start_scripted()
        env = session.env
        x0, y0, width, height = session.frame
        # The inspector's panels: the palette column at the window's right, below the outline (the canvas
        # and the outline lie outside it).
        panels = (x0 + width - 235, y0 + 290, 220, height - 315)

        def inspector():
            return session.pixels(*panels)

        count = gdbus(env, "Elements", PAGE, "sObj").count("'want': <'cTab'>")
        session.draw_rectangle(cx - 300, cy - 100, 160, 100)
        wait_for("the drawn rectangle", lambda: gdbus(env, "Elements", PAGE, "sObj").count("'want': <'cTab'>") == count + 1)
        drawn = shape(count + 1)

        def turn():
            gdbus(env, "Get", FRONT_DOCUMENT, "name")

        shown = wait_for("the inspector drawn for the rectangle", settled(inspector, turn))
        states = [("fillColor", "#FF0000"), ("strokeColor", "#00C000")]
        pictures = [shown]
        for key, colour in states:
            gdbus(env, "Set", drawn, key, f"<'{colour}'>")
            # The bus answered: the well shows the colour by the next turn.
            pictures.append(wait_for(f"the inspector to show the scripted {key}",
                                     lambda: (lambda now: now if now != pictures[-1] else None)(inspector())))
        # Undo twice and Redo twice: the inspector shows each state again, pixel for pixel.
        for expected in (pictures[1], pictures[0]):
            session.xdotool("key", "--window", session.win, "ctrl+z")
            wait_for("the inspector after Undo", lambda: inspector() == expected, deadline=10)
        for expected in (pictures[1], pictures[2]):
            session.xdotool("key", "--window", session.win, "ctrl+shift+z")
            wait_for("the inspector after Redo", lambda: inspector() == expected, deadline=10)
        # Edits in the panels themselves, undone and redone by the keys of the Edit menu: the opacity typed
        # in its field (the keys go on from the field to the document once the value is committed), and
        # the fill type chosen in its pop-up. Only parts of the panels that take no focus are compared.
        def region(rel_x, rel_y, w, h):
            def read():
                screen = Screen(session.screen_dump())
                left, top = x0 + rel_x, y0 + rel_y
                return b"".join(screen.row(y)[3 * left: 3 * (left + w)] for y in range(top, top + h))
            return read

        def choose_below(x, y):
            """Opens the pop-up at (x, y) and chooses the item below the current one."""
            before = session.visible_windows()
            session.xdotool("mousemove", "--sync", str(x), str(y))
            session.xdotool("click", "1")
            wait_for("the pop-up's menu", lambda: session.visible_windows() - before)
            session.xdotool("key", "Down")
            session.xdotool("key", "Return")

        slider = region(1173, 305, 121, 23)
        well = region(1328, 666, 44, 21)
        for name, part, act in (
                ("opacity", slider, lambda: (session.xdotool("mousemove", "--sync", str(x0 + 1334), str(y0 + 317)),
                                             session.xdotool("click", "--repeat", "3", "1"),
                                             session.xdotool("type", "50"),
                                             session.xdotool("key", "Return"))),
                ("fill type", well, lambda: choose_below(x0 + 1242, y0 + 676))):
            start = part()
            act()
            changed = wait_for(f"the {name} edit", lambda: (lambda now: now if now != start else None)(part()))
            session.xdotool("key", "--window", session.win, "ctrl+z")
            wait_for(f"the {name} panel after Undo", lambda: part() == start, deadline=10)
            session.xdotool("key", "--window", session.win, "ctrl+shift+z")
            wait_for(f"the {name} panel after Redo", lambda: part() == changed, deadline=10)

        shot = session.screen_dump() if screenshot else None
        plist = os.path.join(session.copy, "composition_data.plist")
        before = os.path.getmtime(plist)
        session.save_and_quit(lambda: os.path.getmtime(plist) != before)
        if shot:
            convert_xwd(shot, screenshot)
        print("inspector_follows: the fill and stroke wells followed the bus, Undo and Redo; so did the opacity "
              "and fill type panels after edits in them")


if __name__ == "__main__":
    main()
