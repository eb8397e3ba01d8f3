#!/usr/bin/env python3
"""A locked shape's panels refuse every edit, and a group's size is typed as a whole, in the real editor.

Usage: dbus-run-session -- locked_and_grouped.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

The copy of the sample holds a locked rectangle with a linear gradient and a filter, a locked segmented
control of three items, and a group of two 75-point-wide rectangles (265 points wide as a group). Chosen in
the outline, the locked rectangle's panels take nothing: 45 typed into the gradient's Angle field, the
filter's On box and its - and + buttons leave the fields showing what they showed; so do the segmented
control's item - button and an item's On box. Then the group: its W field shows 265, and 400 typed into it
widens the group (its width over the bus); a click on the right child, out beyond where the group's frame
used to end, selects the group again; Ctrl+Z takes it back to 265 and Ctrl+Shift+Z to 400. Passes when the
saved package holds the locked shapes as they were and the group 400 wide, enclosing both children scaled
with it, and the editor quits with 0.
"""
import copy
import os
import plistlib
import re

from quorvel_session import (FRONT_DOCUMENT, Screen, Session, arguments, bus_call, convert_xwd, fail, settled,
                             wait_for)

PAGE = f"{{'want': <'cTab'>, 'form': <'indx'>, 'seld': <1>, 'from': <{FRONT_DOCUMENT}>}}"
GROUP = f"{{'want': <'sObj'>, 'form': <'indx'>, 'seld': <3>, 'from': <{PAGE}>}}"
GRADIENT = [{"color": "1.000000:0.000000:0.000000:1.000000", "ratio": 0.0},
            {"color": "0.000000:0.000000:1.000000:1.000000", "ratio": 1.0}]
FILTERS = [{"enabled": True, "type": 1, "sliderValue": 0.5}]
ITEMS = [{"title": t, "iconType": 0, "accessory": 0, "highlighted": False} for t in ("One", "Two", "Three")]


def frame(text):
    x, y, w, h = (float(n) for n in re.findall(r"-?[\d.]+", text))
    return x, y, w, h


def saved_shapes(package):
    """The page's shapes as saved; None while the file is being written."""
    try:
        with open(os.path.join(package, "composition_data.plist"), "rb") as f:
            return plistlib.load(f)["compositions"][0]["children"]
    except Exception:
        return None


def make_fixture(package):
    """The page's shapes replaced by the three of this test, made from the sample's rectangle."""
    path = os.path.join(package, "composition_data.plist")
    with open(path, "rb") as f:
        document = plistlib.load(f)
    page = document["compositions"][0]
    model = next(s for s in page["children"] if s["className"] == "Rectangle")
    made = []

    def shape(kind, rect, **values):
        s = copy.deepcopy(model)
        s.update(className=kind, frame="{{%d, %d}, {%d, %d}}" % rect, title=kind, userSetTitle=False,
                 identifier="5A3E0C2D-7B1F-4E8A-9C6D-%012d" % (900 + len(made)))
        s.update(values)
        made.append(s)
        return s

    page["children"] = [
        shape("Rectangle", (60, 60, 160, 100), locked=True, fillType=1, fillAngle=90,
              fillGradientElements=GRADIENT, contentFilterSpecs=FILTERS),
        shape("UISegmentedControl", (60, 200, 240, 44), locked=True, controlItems=ITEMS),
        shape("Group", (60, 300, 265, 70), fillType=5, strokeType=3,
              children=[shape("Rectangle", (60, 300, 75, 40)), shape("Rectangle", (250, 330, 75, 40))]),
    ]
    with open(path, "wb") as f:
        plistlib.dump(document, f, fmt=plistlib.FMT_XML)


def main():
    program, sample, screenshot = arguments(needs_bus=True)
    with Session(program, sample) as session:
        make_fixture(session.copy)
        session.start_scripted()
        env = session.env
        x0, y0, width, height = session.frame

        def at(rel_x, rel_y):
            """A point of the window (the sample opens at one size: the panels stand where they stand)."""
            return x0 + rel_x, y0 + rel_y

        def click(point, times=1):
            session.xdotool("mousemove", "--sync", str(point[0]), str(point[1]))
            session.xdotool("click", "--repeat", str(times), "1")

        def region(rel_x, rel_y, w, h, hole=None):
            """The pixels of a part of the window; hole, a part of it (x, y, w, h) read as black."""
            def read():
                screen = Screen(session.screen_dump())
                left, top = at(rel_x, rel_y)
                rows = [screen.row(y)[3 * left: 3 * (left + w)] for y in range(top, top + h)]
                if hole:
                    hx, hy, hw, hh = hole
                    start, end = 3 * (hx - rel_x), 3 * (hx - rel_x + hw)
                    for i in range(hy - rel_y, hy - rel_y + hh):
                        rows[i] = rows[i][:start] + bytes(end - start) + rows[i][end:]
                return b"".join(rows)
            return read

        def turn():
            if bus_call(env, "Get", FRONT_DOCUMENT, "name").returncode != 0:
                fail("the editor stopped answering on the bus")

        inspector = region(1160, 280, 220, 495)
        outline_row = {"Rectangle": at(1247, 93), "UISegmentedControl": at(1247, 111), "Group": at(1247, 129)}

        def choose_in_outline(name):
            before = inspector()
            click(outline_row[name])
            wait_for(f"the inspector to show the {name}", lambda: inspector() != before)
            return wait_for(f"the {name}'s panels drawn", settled(inspector, turn))

        def tried(what, act):
            """act() on a locked shape's panel: the inspector shows what it showed."""
            shown = wait_for("the inspector settled", settled(inspector, turn))
            act()
            after = wait_for(f"the inspector after {what}", settled(inspector, turn))
            if after != shown:
                fail(f"{what} changed what the inspector shows of a locked shape")

        # The locked rectangle: the Angle field, the filter's On box, its - and + buttons.
        choose_in_outline("Rectangle")
        tried("45 typed into Angle", lambda: (click(at(1335, 723), 3), session.xdotool("type", "45"),
                                              session.xdotool("key", "Tab")))
        tried("a click on the filter's On box", lambda: click(at(1184, 386)))
        tried("the filter's - button", lambda: click(at(1212, 472)))
        tried("the filter's + button", lambda: click(at(1185, 472)))

        # The locked segmented control, with the opacity and filter panels folded away: its item - button
        # and the first item's On box.
        choose_in_outline("UISegmentedControl")
        for header in (at(1168, 344), at(1168, 292)):
            before = inspector()
            click(header)
            wait_for("a panel folded", lambda: inspector() != before)
        tried("the items' - button", lambda: click(at(1212, 661)))
        tried("a click on an item's On box", lambda: click(at(1327, 550)))

        # The group: W shows the group's 265; 400 typed widens it.
        choose_in_outline("Group")
        def width_of_group():
            answer = bus_call(env, "Get", GROUP, "width").stdout
            number = re.search(r"(?:int64|double)? ?(-?[\d.]+)>", answer)
            return float(number.group(1)) if number else fail(f"no width in {answer!r}")

        if width_of_group() != 265:
            fail(f"the group is {width_of_group()} wide before the edit")
        W_FIELD = (1190, 348, 85, 20)
        w_field = region(*W_FIELD)
        shown = w_field()
        click(at(1220, 358), 3)
        session.xdotool("type", "400")
        session.xdotool("key", "Return")
        wait_for("the group 400 wide", lambda: width_of_group() == 400)
        wait_for("the W field to show the new width", lambda: w_field() != shown)

        # Nothing selected, then a click on the right child beyond the old frame (page x 325): the group.
        # The W field keeps the keys after Return, and its caret blinks: the group's panels are read without it.
        page_origin = at(269, 176)
        beside_w_field = region(1160, 280, 220, 495, hole=W_FIELD)
        group_shown = wait_for("the inspector settled", settled(beside_w_field, turn))
        click((page_origin[0] + 600, page_origin[1] + 520))
        wait_for("the selection cleared",
                 lambda: (lambda now: now if now != group_shown else None)(beside_w_field()))
        nothing = wait_for("the inspector settled", settled(inspector, turn))
        click((page_origin[0] + 420, page_origin[1] + 350))
        wait_for("the group selected by a click on its widened child", lambda: inspector() != nothing)
        wait_for("the W field of the group", lambda: w_field() != shown)

        session.xdotool("key", "--window", session.win, "ctrl+z")
        wait_for("the group back at 265 after Undo", lambda: width_of_group() == 265, deadline=10)
        session.xdotool("key", "--window", session.win, "ctrl+shift+z")
        wait_for("the group at 400 again after Redo", lambda: width_of_group() == 400, deadline=10)

        if screenshot:
            convert_xwd(session.screen_dump(), screenshot)
        def saved():
            shapes = saved_shapes(session.copy)
            return shapes and frame(shapes[2]["frame"])[2] == 400

        session.save_and_quit(saved)
        rectangle, control, group = saved_shapes(session.copy)
        if rectangle["fillAngle"] != 90 or rectangle["contentFilterSpecs"] != FILTERS:
            fail(f"the locked rectangle changed: angle {rectangle['fillAngle']}, "
                 f"filters {rectangle['contentFilterSpecs']}")
        if [item["title"] for item in control["controlItems"]] != ["One", "Two", "Three"] or \
                any(item["highlighted"] for item in control["controlItems"]):
            fail(f"the locked control's items changed: {control['controlItems']}")
        gx, gy, gw, gh = frame(group["frame"])
        if (gx, gy, gw, gh) != (60, 300, 400, 70):
            fail(f"the group's frame is {group['frame']}")
        for child in group["children"]:
            x, y, w, h = frame(child["frame"])
            if not (gx <= x and x + w <= gx + gw and gy <= y and y + h <= gy + gh):
                fail(f"a child at {child['frame']} sticks out of the group's frame {group['frame']}")
            if abs(w - 75 * 400 / 265) > 1:
                fail(f"a child is {w} wide, not scaled with the group")
        print("locked_and_grouped: the locked shapes' panels refused every edit; the group took 400 as a whole, "
              "enclosing its children, selected by a click on the widened child, undone and redone by the keys")


if __name__ == "__main__":
    main()
