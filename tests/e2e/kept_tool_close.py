#!/usr/bin/env python3
"""Drawings still under way when the window closes, in the real editor under a private X server.

Usage: kept_tool_close.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

Two ellipses drawn with the tool kept by Ctrl at each release show the document edited at once; Ctrl+W then
writes them into the saved sample without a question, and Ctrl+Q does the same; an untitled document asks
"Save changes?". Ctrl+W or Ctrl+Q pressed at a drawing's release (before the tool has ended by itself)
keeps the drawing. Each editor ends cleanly. The screenshot shows the untitled document's question.
"""
from close_window import (centre, default_button, dont_save, ends_cleanly, launch, open_sample, picture, press,
                          separate_editors, window_titled)
from quorvel_session import convert_xwd, count_shapes, wait_for


def ellipses(package):
    return count_shapes(package, lambda name: "Ellipse" in name)


def drag(session, x, y, dx, dy, keep=False, then=None):
    """A drag from (x, y) by (dx, dy) with the tool chosen; Ctrl held at the release with keep; the keys then
    pressed in the same breath as the release."""
    session.xdotool("mousemove", "--sync", str(x), str(y))
    session.xdotool("mousedown", "1")
    for step in range(1, 11):
        session.xdotool("mousemove", "--sync", str(x + dx * step // 10), str(y + dy * step // 10))
    if keep:
        session.xdotool("keydown", "ctrl")
    if then:
        session.xdotool("mouseup", "1", "key", then)
    else:
        session.xdotool("mouseup", "1")
    if keep:
        session.xdotool("keyup", "ctrl")


def choose_tool(session, window, key):
    """The canvas takes the keys by a click in it, then the tool's key."""
    session.win = window
    session.focus(window)
    x, y = centre(session, window)
    session.xdotool("mousemove", "--sync", str(x + 200), str(y + 150))
    session.xdotool("click", "1")
    session.xdotool("key", "--window", window, key)
    return x, y


def edited(session, window):
    wait_for("the edit shown in the title",
             lambda: session.xdotool("getwindowname", window, check=False).endswith("*"))


def two_kept_ellipses(session, window):
    x, y = choose_tool(session, window, "e")
    drag(session, x - 150, y - 60, 80, 50, keep=True)
    edited(session, window)
    drag(session, x + 20, y - 60, 80, 50, keep=True)


def closed_keeps(session, how, draw_and_close, drawn):
    """The saved sample opened, drawn in and closed by draw_and_close(window); the editor ends cleanly and
    the package holds the drawn ellipses."""
    package, before, editor, window = open_sample(session, ellipses)
    draw_and_close(window)
    ends_cleanly(editor, how)
    after = ellipses(package)
    if after != before + drawn:
        raise SystemExit(f"FAIL: {how} left {after - before} new ellipses in the package, not {drawn}")


def saved_sample_closed(session, keys, how):
    def draw_and_close(window):
        two_kept_ellipses(session, window)
        press(session, window, keys)

    closed_keeps(session, f"{how} with the ellipse tool kept", draw_and_close, 2)


def untitled_asks(session, shots):
    editor = launch(session)
    window = window_titled(session, editor, "Untitled")
    two_kept_ellipses(session, window)
    press(session, window, "ctrl+w")
    question = window_titled(session, editor, "Quorvel")
    save = wait_for("the question's default button", lambda: default_button(session, question))
    if shots is not None:
        shots[""] = picture(session, [window, question])
    dont_save(session, save)
    ends_cleanly(editor, "Ctrl+W with the tool kept on an untitled document and Don't Save")


def closed_at_the_release(session, keys, how):
    def draw_and_close(window):
        x, y = choose_tool(session, window, "e")
        drag(session, x - 150, y - 60, 80, 50, then=keys)

    closed_keeps(session, f"{how} at a drawing's release", draw_and_close, 1)


def main():
    with separate_editors() as (session, screenshot):
        saved_sample_closed(session, "ctrl+w", "Ctrl+W")
        saved_sample_closed(session, "ctrl+q", "Ctrl+Q")
        shots = {} if screenshot else None
        untitled_asks(session, shots)
        closed_at_the_release(session, "ctrl+w", "Ctrl+W")
        closed_at_the_release(session, "ctrl+q", "Ctrl+Q")
        print("kept_tool_close: a kept tool's ellipses were written by Ctrl+W and Ctrl+Q, asked about when "
              "untitled, and a drawing closed or quit at its release was kept")
        if screenshot and shots.get(""):
            convert_xwd(shots[""][0], screenshot, shots[""][1])


if __name__ == "__main__":
    main()
