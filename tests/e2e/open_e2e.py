#!/usr/bin/env python3
"""Pictures opened from outside the window, as a file manager opens them, with the real editor under
Xvfb and openbox:

- `grapheditor --help` and `--version` print and end with 0 without opening a window (there is no
  display to open one on); an unknown option or a second file gives a usage line on standard error
  and ends with 2;
- `grapheditor FILE` shows FILE in the drawing area (compared pixel for pixel with what `pictool
  render` makes of it), for a name relative to the working folder and for one after `--` that begins
  with a dash; a missing file and a name of no picture kind give Open's error box, and the white
  start picture stays;
- the window carries an icon (_NET_WM_ICON), the one built into the program;
- a file dragged from another program and dropped on the window opens the same way; a dropped file
  of no picture kind gives the error box and leaves the picture as it was.
"""
import argparse
import os
import re
import select
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_e2e  # noqa: E402
from window_e2e import Editor, Failure, check, run_on_display  # noqa: E402
from session_e2e import Session, pictool, read_bmp24  # noqa: E402

window_e2e.WAIT = 60.0
USAGE = "Usage: grapheditor [--help] [--version] [FILE]\n"


def check_options(editor):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["QT_QPA_PLATFORM"] = "xcb"  # a window could not be opened: the program would fail
    cases = [
        # arguments, exit status, standard output (a pattern), standard error
        (["--help"], 0, r"Usage: grapheditor \[--help\] \[--version\] \[FILE\]\n(.*\n)+", ""),
        (["--version"], 0, r"grapheditor \d+\.\d+\.\d+\n", ""),
        (["picture.bmp", "--version"], 0, r"grapheditor \d+\.\d+\.\d+\n", ""),
        (["--bogus"], 2, "", "grapheditor: unknown option '--bogus'\n" + USAGE),
        (["-x", "picture.bmp"], 2, "", "grapheditor: unknown option '-x'\n" + USAGE),
        (["one.bmp", "two.bmp"], 2, "", "grapheditor: one picture file at a time\n" + USAGE),
    ]
    for args, status, out, err in cases:
        result = subprocess.run([editor, *args], capture_output=True, text=True, timeout=window_e2e.WAIT, env=env)
        check((result.returncode, result.stderr) == (status, err) and re.fullmatch(out, result.stdout),
              f"grapheditor {' '.join(args)}: {result.returncode}, {result.stdout!r}, {result.stderr!r}")


def expected_area(tool, picture, workdir):
    """What the drawing area must show of a 361 x 361 picture, as screenshot rows."""
    rendered = os.path.join(workdir, "expected24.bmp")
    pictool(tool, "render", picture, rendered)
    rows = read_bmp24(rendered)
    check(len(rows) == window_e2e.IMAGE[3] and len(rows[0]) == window_e2e.IMAGE[2], f"{picture} is not 361 x 361")
    return [bytes(c for pixel in row for c in pixel) for row in rows]


def wait_for_area(session, want, name):
    def shown():
        return session.drawing_area(name) == want
    session.display.wait_for(shown, f"{name}: the drawing area does not show the picture")


def close(session):
    session.display.xdotool("windowactivate", "--sync", session.editor.window)
    session.display.xdotool("key", "--clearmodifiers", "alt+F4")
    check(session.editor.wait_for_end() == 0, "the editor did not end with code 0")


def check_command_line(display, workdir, editor, tool, picture, other):
    shutil.copy(picture, os.path.join(workdir, "start.bmp"))
    shutil.copy(other, os.path.join(workdir, "-dash.bmp"))
    white = expected_area(tool, os.path.join(workdir, "fon.bmp"), workdir)
    for args, shown in ((["start.bmp"], picture), (["--", "-dash.bmp"], other)):
        session = Session(display, Editor(display, editor, workdir, args=args))
        wait_for_area(session, expected_area(tool, shown, workdir), "opened_" + os.path.basename(args[-1]))
        # Run from the build folder, the window's icon is the one built into the program.
        icon = display.run(["xprop", "-id", session.editor.window, "_NET_WM_ICON"]).decode(errors="replace")
        check("not found" not in icon and "=" in icon, "the window has no icon (_NET_WM_ICON)")
        close(session)
    for args, message in ((["missing.bmp"], f'Cannot open file "{workdir}/missing.bmp". No such file or directory'),
                          (["notes.txt"], "Unknown picture file extension (.txt)")):
        session = Session(display, Editor(display, editor, workdir, args=args))
        text = session.error_text("error_" + args[0])
        check(text == message, f"grapheditor {args[0]}: the error box says {text!r}, not {message!r}")
        wait_for_area(session, white, "kept_" + args[0])
        close(session)


def drop(session, drag_tool, path, name):
    """Drags `path` from a window of its own onto the drawing area and lets go."""
    display = session.display
    source = display.start([drag_tool, path], log=subprocess.PIPE)
    window = display.wait_for(
        lambda: display.run(["xdotool", "search", "--onlyvisible", "--name", "^drag source$"], check_ok=False)
        .decode().split(), "the drag source's window did not appear")[0]
    x, y, width, height = display.geometry(window)
    display.xdotool("mousemove", "--sync", x + width // 2, y + height // 2)
    display.xdotool("mousedown", 1)
    target = session.editor.client(window_e2e.IMAGE[0] + 180, window_e2e.IMAGE[1] + 180)
    # A drag starts only once the pointer has moved some way with the button down, and a drop
    # target learns of the drag by the pointer's moves over it.
    steps = 12
    for step in range(1, steps + 1):
        display.xdotool("mousemove", "--sync", x + width // 2 + (target[0] - x - width // 2) * step // steps,
                        y + height // 2 + (target[1] - y - height // 2) * step // steps)
    display.screenshot(name + "_dragging")
    display.xdotool("mouseup", 1)
    return source


def check_taken(source):
    """The drag source's report of its drag: the drop must have been taken."""
    ready, _, _ = select.select([source.stdout], [], [], window_e2e.WAIT)
    answer = source.stdout.readline().decode().strip() if ready else ""
    source.terminate()
    check(answer == "taken", f"the drag source says the drop was {answer or 'never ended'}")


def check_drop(display, workdir, editor, tool, drag_tool, picture):
    dropped = os.path.join(workdir, "dropped.bmp")
    shutil.copy(picture, dropped)
    session = Session(display, Editor(display, editor, workdir))
    source = drop(session, drag_tool, dropped, "drop_picture")
    want = expected_area(tool, picture, workdir)
    wait_for_area(session, want, "dropped")
    check_taken(source)
    notes = os.path.join(workdir, "notes.txt")
    with open(notes, "w") as f:
        f.write("not a picture\n")
    # The drop is over before the error box shows: the dragging program is not kept waiting.
    check_taken(drop(session, drag_tool, notes, "drop_text"))
    text = session.error_text("error_dropped_text")
    check(text == "Unknown picture file extension (.txt)", f"a dropped text file gives {text!r}")
    wait_for_area(session, want, "kept_after_text")
    close(session)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--editor", required=True)
    parser.add_argument("--pictool", required=True)
    parser.add_argument("--drag-tool", required=True)
    parser.add_argument("--fon", required=True)
    parser.add_argument("--picture", required=True, help="a 361 x 361 bitmap")
    parser.add_argument("--other-picture", required=True, help="another 361 x 361 bitmap")
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    try:
        check_options(args.editor)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1

    def session(display, workdir):
        check_command_line(display, workdir, args.editor, args.pictool, args.picture, args.other_picture)
        check_drop(display, workdir, args.editor, args.pictool, args.drag_tool, args.other_picture)

    return run_on_display(args.artefacts, args.fon, session, "open")


if __name__ == "__main__":
    sys.exit(main())
