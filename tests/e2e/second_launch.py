#!/usr/bin/env python3
"""A second launch of the real editor, under a private X server and a private session bus.

Usage: dbus-run-session -- second_launch.py QUORVEL SAMPLE_PACKAGE [SCREENSHOT.png]

With the editor running on the sample, "quorvel OTHER" (what a file manager's double-click runs) exits with
status 0 within seconds, and the running editor shows OTHER's window: its documents, read over the bus, are
the sample and OTHER. "quorvel" with no file adds an untitled document to the running editor, which then
draws a rectangle into it over the bus and autosaves it as a draft, holding the draft's lock. A second
editor without a bus (so nothing to hand over to) on the same data folder does not reopen that draft: it
shows a clean document of its own, quits on Ctrl+Q without a question, and the draft is still there, its
lock still held by the first editor. The screenshot shows the sample and OTHER's window.
"""
import fcntl
import glob
import os
import shutil
import subprocess
import time

from quorvel_session import Session, arguments, bus_call, convert_xwd, fail, release_held_keys, wait_for

QUICKLY = 20.0  # seconds; a sanitised build under load starts slowly, a hand-over waits for no window


def documents(env):
    """The names of the running editor's documents, read over the bus; None when it does not answer."""
    result = bus_call(env, "Elements", "@a{sv} {}", "docu")
    if result.returncode != 0:
        return None
    return sorted(part.split("'")[1] for part in result.stdout.split("'seld': <")[1:])


def second_launch(session, *args):
    """Runs "quorvel ARGS" to its end; answers its exit status and how long it took."""
    started = time.monotonic()
    try:
        done = subprocess.run([session.program, *args], env=session.env, capture_output=True, text=True,
                              timeout=60)
    except subprocess.TimeoutExpired:
        fail(f"the second launch with {args} did not end: it runs as an editor of its own")
    took = time.monotonic() - started
    if done.returncode != 0:
        fail(f"the second launch with {args} exited with {done.returncode}:\n{done.stdout}{done.stderr}")
    if took > QUICKLY:
        fail(f"the second launch with {args} took {took:.1f} s")
    return took


def lock_is_held(path):
    with open(path, "rb") as f:
        try:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return True
        fcntl.flock(f, fcntl.LOCK_UN)
        return False


def main():
    program, sample, screenshot = arguments(needs_bus=True)
    with Session(program, sample) as session:
        other = os.path.join(session.work, "Other.quorveldoc")
        shutil.copytree(sample, other, symlinks=True)
        session.start()
        env = session.env
        wait_for("the editor on the bus", lambda: documents(env) == ["Sample"])

        # A second launch with a file: handed over, and its window shown by the running editor.
        took = second_launch(session, other)
        wait_for("OTHER among the running editor's documents", lambda: documents(env) == ["Other", "Sample"])
        other_window = wait_for("OTHER's window", lambda: session.xdotool(
            "search", "--onlyvisible", "--name", "^Other", check=False).split())
        if session.editor.poll() is not None:
            fail(f"the running editor ended with {session.editor.returncode}")
        time.sleep(0.5)  # let the window paint before the picture
        screen_dump = session.screen_dump() if screenshot else None

        # No file: a new untitled document in the running editor; a change there is autosaved as a draft.
        second_launch(session)
        wait_for("the untitled document", lambda: documents(env) == ["Other", "Sample", "Untitled"])
        untitled_page = "{'want': <'cTab'>, 'form': <'indx'>, 'seld': <1>, 'from': " \
                        "<{'want': <'docu'>, 'form': <'name'>, 'seld': <'Untitled'>}>}"
        made = bus_call(env, "Make", untitled_page, "sRct", "{'name': <'Kept'>}")
        if made.returncode != 0:
            fail(f"no rectangle could be made in the untitled document: {made.stderr.strip()}")
        drafts = os.path.join(env["XDG_DATA_HOME"], "Quorvel", "Drafts")
        draft = wait_for("the draft", lambda: glob.glob(os.path.join(drafts, "*.quorveldoc")))[0]
        wait_for("the draft's data", lambda: os.path.exists(os.path.join(draft, "composition_data.plist")))
        with open(os.path.join(draft, "composition_data.plist"), "rb") as f:
            saved = f.read()
        if not lock_is_held(draft + ".lock"):
            fail("the running editor does not hold its draft's lock")

        # A second editor with no bus, on the same data folder, leaves the draft to its writer.
        alone = dict(env)
        # An address with nothing behind it: left unset, the bus library might start a bus of its own.
        alone["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(session.work, "no-bus")
        release_held_keys(session.env["DISPLAY"])
        second = subprocess.Popen([program], env=alone, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        session.started.append(second)
        window = wait_for("the second editor's window", lambda: session.xdotool(
            "search", "--all", "--onlyvisible", "--pid", str(second.pid), "--name", "^Untitled", check=False).split())[0]
        time.sleep(1.0)  # the launch turn has reopened what it was going to
        shown = session.xdotool("getwindowname", window)
        if shown != "Untitled":  # a reopened draft is edited: "Untitled*"
            fail(f"the second editor shows {shown!r}: it reopened the live editor's draft")
        session.xdotool("windowactivate", "--sync", window, check=False)
        session.xdotool("key", "--window", window, "ctrl+q", check=False)
        try:
            status = second.wait(timeout=30)
        except subprocess.TimeoutExpired:
            fail("the second editor did not quit on Ctrl+Q: it asks about a draft it reopened")
        output = second.stdout.read().decode(errors="replace")
        if status != 0:
            fail(f"the second editor exited with {status}:\n{output}")
        if "runs on its own" not in output:
            fail(f"the second editor did not say it runs on its own:\n{output}")
        if not os.path.exists(draft):
            fail("the live editor's draft is gone")
        with open(os.path.join(draft, "composition_data.plist"), "rb") as f:
            if f.read() != saved:
                fail("the live editor's draft changed")
        if not lock_is_held(draft + ".lock"):
            fail("the draft's lock is no longer held by its writer")
        if documents(env) != ["Other", "Sample", "Untitled"]:
            fail(f"the running editor's documents changed: {documents(env)}")
        print(f"second_launch: \"quorvel OTHER\" handed over and exited with 0 in {took:.1f} s, OTHER's window "
              f"{other_window[0]} shown by the running editor; a second editor without a bus left the live draft "
              "alone and quit without a question")
        if screen_dump:
            convert_xwd(screen_dump, screenshot)


if __name__ == "__main__":
    main()
