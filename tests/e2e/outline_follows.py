#!/usr/bin/env python3
"""The outline of the real editor shows names set over the scripting bus, under a private X server and bus.

Usage: dbus-run-session -- outline_follows.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

A rectangle is drawn (it gets a row in the outline). Its name is set over the scripting bus: the outline's
rows change at once. The name set back to what it was shows the rows as they were, pixel for pixel. Passes
when each step shows in the outline's pixels and the editor saves and quits with 0.
"""
import os

from quorvel_session import FRONT_DOCUMENT, Session, arguments, convert_xwd, fail, settled, wait_for
from quorvel_session import FRONT_PAGE as PAGE, bus_answer as gdbus, page_shape as shape


def main():
    program, sample, screenshot = arguments(needs_bus=True)
    with Session(program, sample) as session:
        cx, cy = session.start_scripted()
        env = session.env
        x0, y0, width, height = session.frame
        # The outline's rows: the palette column at the window's right, above the inspector.
        rows = (x0 + width - 235, y0 + 60, 220, 210)

        def outline():
            return session.pixels(*rows)

        def turn():
            gdbus(env, "Get", FRONT_DOCUMENT, "name")

        count = gdbus(env, "Elements", PAGE, "sObj").count("'want': <'cTab'>")
        session.draw_rectangle(cx - 300, cy - 100, 160, 100)
        wait_for("the drawn rectangle", lambda: gdbus(env, "Elements", PAGE, "sObj").count("'want': <'cTab'>") == count + 1)
        drawn = shape(count + 1)
        named = gdbus(env, "Get", drawn, "name")
        shown = wait_for("the outline drawn with the rectangle's row", settled(outline, turn))

        gdbus(env, "Set", drawn, "name", "<'Zebra crossing'>")
        # The bus answered: the row shows the name by the next turn.
        wait_for("the outline to show the scripted name", lambda: outline() != shown)
        if gdbus(env, "Get", drawn, "name").find("Zebra crossing") < 0:
            fail("the name read back over the bus is not the one set")
        shot = session.screen_dump() if screenshot else None

        # The old name back: the rows as they were.
        old = named[named.find("'") + 1: named.rfind("'")]
        gdbus(env, "Set", drawn, "name", f"<'{old}'>")
        wait_for("the outline to show the old name again", lambda: outline() == shown, deadline=10)

        plist = os.path.join(session.copy, "composition_data.plist")
        before = os.path.getmtime(plist)
        session.save_and_quit(lambda: os.path.getmtime(plist) != before)
        if shot:
            convert_xwd(shot, screenshot)
        print("outline_follows: the outline showed a name set over the bus, and the old one set back")


if __name__ == "__main__":
    main()
