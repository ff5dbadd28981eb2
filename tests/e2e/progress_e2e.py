#!/usr/bin/env python3
"""Long opens with the real editor under Xvfb and openbox, driven with xdotool only:

- an ordinary bitmap opened through Файл -> Открыть shows at once: no window other than popups is
  mapped between the name typed into the open dialog and the picture shown (xev on the root window);
- a metafile of many ellipses, an ordinary picture that takes seconds to show, opened the same way:
  after half a second a progress window titled like the editor appears; while it is up the main
  window can be moved and repaints; its Отмена button (clicked) or Escape stops the open, no error
  box follows, and the drawing area shows the picture from before.

Screenshots are kept in the artefacts folder; on failure they show what the screen looked like.
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_e2e  # noqa: E402
from window_e2e import CAPTION, IMAGE, Editor, Failure, check, run_on_display  # noqa: E402
from session_e2e import FILE_MENU, OPEN_ITEM, Session  # noqa: E402

window_e2e.WAIT = 60.0

# Red ellipses over the whole 361 x 361 drawing area, each over a hundred thousand pixels: the
# editor takes seconds to show them all, far longer than the test needs to cancel.
ELLIPSES = 12000
# Room left for the window manager's frame around the progress window.
FRAME_ABOVE, FRAME_BELOW = 40, 10


def many_ellipses_wmf(path, count):
    def record(function, *words):
        return struct.pack(f"<IH{len(words)}h", 3 + len(words), function, *words)

    body = (record(0x02FC, 0, 0x00FF, 0)  # META_CREATEBRUSHINDIRECT: solid, red
            + record(0x012D, 0)  # META_SELECTOBJECT
            + record(0x0418, 361, 361, 0, 0) * count  # META_ELLIPSE: bottom, right, top, left
            + record(0x0000))  # META_EOF
    key = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 361, 361, 96, 0)
    checksum = 0
    for i in range(0, len(key), 2):
        checksum ^= struct.unpack_from("<H", key, i)[0]
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, 1, 6, 0)
    with open(path, "wb") as out:
        out.write(key + struct.pack("<H", checksum) + header + body)


class Progress(Session):
    def open_dialog_with(self, path):
        """Файл -> Открыть with `path` typed in; returns once the dialog has closed."""
        self.choose(FILE_MENU, OPEN_ITEM)
        dialog = self.wait_for_dialog("open dialog")
        self.type_and_enter(path)
        self.wait_until_closed(dialog, "open dialog")

    def progress_window(self):
        """Waits for a window with the editor's title and the progress window's role."""
        def found():
            out = self.display.run(["xdotool", "search", "--onlyvisible", "--name", "^" + CAPTION + "$"],
                                   check_ok=False)
            for w in out.decode().split():
                if w != self.editor.window:
                    check(self.is_progress(w), f"a window titled {CAPTION} appeared that is no progress window")
                    return w
            return None
        return self.display.wait_for(found, "no progress window appeared")

    def no_dialog_after_cancel(self, what):
        boxes = [w for w in self.others() if not self.is_menu(w)]
        check(not boxes, f"{what}: a window is still up after Cancel (an error box?)")


def ordinary_open_maps_nothing(session, picture):
    """xev on the root window reports every window mapped from the name typed to the picture shown."""
    display = session.display
    session.choose(FILE_MENU, OPEN_ITEM)
    dialog = session.wait_for_dialog("open dialog")
    log = os.path.join(display.artefacts, "xev_ordinary_open.txt")
    with open(log, "wb") as out:
        watcher = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure", "-event", "property"],
                                   env=display.env, stdout=out, stderr=subprocess.DEVNULL)
    try:
        # A property set on the root window once xev reports it says that xev is listening.
        def listening():
            display.run(["xprop", "-root", "-f", "GRAPHEDITOR_E2E", "8s", "-set", "GRAPHEDITOR_E2E", "listening"])
            with open(log, errors="replace") as f:
                return "PropertyNotify" in f.read()
        display.wait_for(listening, "xev did not start")
        session.type_and_enter(picture)
        session.wait_until_closed(dialog, "open dialog")
        shown = session.drawing_area("ordinary_open")
        # Twice the wait before a progress window would show, after the picture is up.
        display.run(["sleep", "1"])
    finally:
        watcher.send_signal(signal.SIGTERM)
        watcher.wait()
    with open(log, errors="replace") as f:
        events = f.read()
    # Popups such as the name box's completions place themselves (override); a dialog is managed.
    blocks = events.split("\n\n")
    mapped = [b for b in blocks if b.startswith("MapNotify event") and "override NO" in b]
    check(not mapped, f"opening an ordinary bitmap mapped {len(mapped)} managed window(s); see {log}")
    check(not [w for w in session.others() if not session.is_menu(w)], "a window is up after an ordinary open")
    print(f"ordinary open: {events.count('event,')} root events seen, none a window mapped")
    return shown


def cancelled_open(session, slow, shown, how):
    display, editor = session.display, session.editor
    session.open_dialog_with(slow)
    closed = time.monotonic()
    progress = session.progress_window()
    print(f"{how}: the progress window was found {time.monotonic() - closed:.2f} s after the open dialog closed")
    display.screenshot("progress_window_" + how)
    name = display.xdotool("getwindowname", progress).strip()
    check(name == CAPTION, f"the progress window is titled {name!r}")

    if how == "escape":
        # The main window moves and repaints while the work goes on.
        display.xdotool("windowmove", "--sync", editor.window, editor.x + 60, editor.y + 40)
        editor.x, editor.y = display.geometry(editor.window)[:2]
        moved = session.drawing_area("moved_during_open")
        # Compared outside the rows that the progress window and its frame cover.
        _, top, _, height = display.geometry(progress)
        area_top = editor.client(IMAGE[0], IMAGE[1])[1]
        rows = [r for r in range(IMAGE[3]) if not top - FRAME_ABOVE <= area_top + r < top + height + FRAME_BELOW]
        check(len(rows) > IMAGE[3] // 2, "the progress window covers most of the drawing area")
        check(all(moved[r] == shown[r] for r in rows),
              "the moved window does not show the old picture while the open goes on")
        check(progress in session.others(), "the open ended before it was cancelled: make the file slower")
        display.xdotool("windowactivate", "--sync", progress)
        display.xdotool("key", "Escape")
    else:
        x, y, width, height = display.geometry(progress)
        # Отмена is the only button, at the bottom right.
        display.xdotool("mousemove", x + width - 50, y + height - 22)
        display.xdotool("click", 1)
    asked = time.monotonic()
    session.wait_until_closed(progress, "progress window")
    print(f"{how}: the progress window closed {time.monotonic() - asked:.2f} s after the cancel")
    after = session.drawing_area("after_cancel_" + how)
    session.no_dialog_after_cancel(how)
    check(after == shown, f"the drawing area changed after the open was cancelled with {how}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--editor", required=True)
    parser.add_argument("--fon", required=True)
    parser.add_argument("--picture", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    def session_of(display, workdir):
        picture = os.path.join(workdir, "drawing.bmp")
        shutil.copy(args.picture, picture)
        slow = os.path.join(workdir, "ellipses.wmf")
        many_ellipses_wmf(slow, ELLIPSES)

        session = Progress(display, Editor(display, args.editor, workdir))
        start = session.drawing_area("start")
        shown = ordinary_open_maps_nothing(session, picture)
        check(shown != start, "the ordinary bitmap was not shown")
        cancelled_open(session, slow, shown, "button")
        cancelled_open(session, slow, shown, "escape")
        session.exit()

    return run_on_display(args.artefacts, args.fon, session_of, "progress")


if __name__ == "__main__":
    sys.exit(main())
