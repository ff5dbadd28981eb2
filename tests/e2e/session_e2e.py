#!/usr/bin/env python3
"""A whole session with the real editor under Xvfb and openbox, driven with xdotool only:

- a left drag on the drawing area, then Графические примитивы -> Закрашенный прямоугольник; the
  first colour dialog is answered by typing #ff0000 into its HTML box, the second is cancelled
  with Escape (so the fill keeps the colour confirmed last);
- Файл -> Сохранить with a name typed into the save dialog; the saved file has the pixels that a
  draw script with the same corners and colours gives;
- Файл -> Открыть a .txt file: an error box, and the drawing area shows the same picture as before;
- Файл -> Открыть an icon: the drawing area shows it; Графические примитивы -> Линия then shows an
  error box instead of a colour dialog; Enter closes it;
- Файл -> Выход ends the program with exit code 0.

Screenshots are kept in the artefacts folder; on failure they show what the screen looked like.
"""
import argparse
import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_e2e  # noqa: E402
from window_e2e import CAPTION, IMAGE, Editor, Failure, check, run_on_display  # noqa: E402

# A busy machine can take long to show a file dialog for the first time.
window_e2e.WAIT = 60.0

CORNERS = (30, 40, 200, 150)
RED = (255, 0, 0)
ICON_GREEN = (0, 160, 0)
FILE_MENU, SHAPES_MENU = 0, 1
OPEN_ITEM, SAVE_ITEM, EXIT_ITEM = 0, 1, 3
LINE_ITEM, RECTANGLE_ITEM = 0, 1
ITEMS_PER_MENU = 4


# ---------------------------------------------------------------------------------------------
# Files


def read_bmp24(path):
    """A bottom-up 24-bit BMP (what pictool render writes) as rows of (r, g, b)."""
    with open(path, "rb") as f:
        blob = f.read()
    check(blob[:2] == b"BM", f"{path} is not a BMP file")
    offset, = struct.unpack_from("<I", blob, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", blob, 18)
    check(bits == 24 and height > 0, f"{path}: expected a bottom-up 24-bit BMP, not {bits} bits")
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        line = blob[start:start + width * 3]
        rows.append([(line[x * 3 + 2], line[x * 3 + 1], line[x * 3]) for x in range(width)])
    return rows


def pictool(tool, *args):
    result = subprocess.run([tool, *args], capture_output=True, text=True, timeout=window_e2e.WAIT)
    check(result.returncode == 0, f"pictool {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout.strip()


def write_icon(path):
    """A 16 x 16 icon of 32 bits a pixel, all one opaque green."""
    size = 16
    pixels = bytes((ICON_GREEN[2], ICON_GREEN[1], ICON_GREEN[0], 255)) * (size * size)
    mask = bytes(4 * size)  # 1 bit a pixel, rows padded to 4 bytes; 0 = opaque
    image = struct.pack("<IiiHHIIiiII",
                        40,             # info header size
                        size, 2 * size,  # width; height of the colour rows and the mask together
                        1, 32,          # planes, bits per pixel
                        0, len(pixels) + len(mask),  # no compression, image size
                        0, 0, 0, 0) + pixels + mask
    header = struct.pack("<HHH", 0, 1, 1)  # reserved, type 1 (icon), one image
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as out:
        out.write(header + entry + image)


# ---------------------------------------------------------------------------------------------
# Driving the window


class Session:
    def __init__(self, display, editor):
        self.display, self.editor = display, editor

    def others(self):
        """The editor's visible windows other than the main one: popups and dialogs."""
        out = self.display.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.editor.process.pid)],
                               check_ok=False)
        return [w for w in out.decode().split() if w != self.editor.window]

    def is_menu(self, window):
        """Menus are placed by the program itself, past the window manager; dialogs are not."""
        info = self.display.run(["xwininfo", "-id", window], check_ok=False).decode()
        return "Override Redirect State: yes" in info

    def is_progress(self, window):
        """The progress window of a long open or save, titled like the error boxes."""
        role = self.display.run(["xprop", "-id", window, "WM_WINDOW_ROLE"], check_ok=False).decode()
        return '"progress"' in role

    def wait_for_work(self, what):
        """Waits until no progress window is up: a slow machine may show one for any open or save."""
        self.display.wait_for(lambda: not [w for w in self.others() if self.is_progress(w)], f"{what} did not end")

    def wait_for_popup(self, right_of=None):
        def popup():
            for w in self.others():
                x = self.display.geometry(w)[0]
                if self.is_menu(w) and (right_of is None or x > right_of):
                    return w
            return None
        try:
            return self.display.wait_for(popup, "the menu did not open")
        except Failure:
            seen = [(w, self.display.geometry(w), self.is_menu(w)) for w in self.others()]
            raise Failure(f"the menu did not open; the editor's other windows: {seen}")

    def choose(self, menu, item, shot=None):
        """A menu of the bar, then one of its four items, by the mouse."""
        editor = self.editor
        self.display.xdotool("mousemove", editor.x + 18, editor.y + editor.menu_height // 2)
        self.display.xdotool("click", 1)
        popup = self.wait_for_popup()
        if menu == SHAPES_MENU:
            self.display.xdotool("key", "Right")
            popup = self.wait_for_popup(right_of=self.display.geometry(popup)[0])
        x, y, _, height = self.display.geometry(popup)
        if shot:
            self.display.screenshot(shot)
        self.display.xdotool("mousemove", x + 20, y + height * (2 * item + 1) // (2 * ITEMS_PER_MENU))
        self.display.xdotool("click", 1)

    def exit(self):
        """Файл -> Выход, which must end the program with exit code 0."""
        self.choose(FILE_MENU, EXIT_ITEM)
        code = self.editor.wait_for_end()
        check(code == 0, f"Выход ended the editor with code {code}")

    def wait_for_dialog(self, what, gone=None):
        """A window of the editor other than its menus and `gone`."""
        def dialog():
            for w in self.others():
                if w != gone and not self.is_menu(w):
                    return w
            return None
        window = self.display.wait_for(dialog, f"the {what} did not appear")
        self.display.xdotool("windowactivate", "--sync", window)
        return window

    def wait_until_closed(self, window, what):
        self.display.wait_for(lambda: window not in self.others(), f"the {what} did not close")

    def answer_colour(self, dialog_name, colour, gone=None, shot=None):
        """Waits for a colour dialog and confirms the colour RRGGBB typed into its HTML box."""
        dialog = self.wait_for_dialog(dialog_name, gone=gone)
        if shot:
            self.display.screenshot(shot)
        self.display.xdotool("key", "alt+h")
        self.display.xdotool("key", "ctrl+a")
        self.type_and_enter("#" + colour)
        return dialog

    def type_and_enter(self, text):
        self.display.xdotool("type", "--delay", "20", "--", text)
        self.display.xdotool("key", "Return")

    def error_box(self, shot, before_closing=None):
        """An error box: a second window with the editor's caption, closed with Enter."""
        def boxes():
            out = self.display.run(["xdotool", "search", "--onlyvisible", "--name", "^" + CAPTION + "$"],
                                   check_ok=False)
            found = [w for w in out.decode().split() if w != self.editor.window and not self.is_progress(w)]
            return found[0] if found else None
        box = self.display.wait_for(boxes, "no error box appeared")
        self.display.screenshot(shot)
        check(not [w for w in self.others() if w != box and not self.is_menu(w)],
              "a dialog other than the error box is open")
        self.display.xdotool("windowactivate", "--sync", box)
        if before_closing:
            before_closing(box)
        self.display.xdotool("key", "Return")
        self.wait_until_closed(box, "error box")

    def error_text(self, shot):
        """Waits for the error box, copies its text with Ctrl+C, presses OK; returns the message."""
        copied = []

        def copy(box):
            self.display.xdotool("key", "ctrl+c")
            copied.append(self.display.wait_for(self.clipboard, "Ctrl+C on the error box copied nothing"))

        self.error_box(shot, before_closing=copy)
        parts = copied[0].split("---------------------------\n")
        check(len(parts) == 5 and parts[1] == CAPTION + "\n" and parts[3].startswith("OK"),
              f"the error box copied an unexpected layout: {copied[0]!r}")
        return parts[2].rstrip("\n")

    def clipboard(self):
        """The clipboard's text, emptied once read so that the next copy is told apart."""
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.display.env,
                                capture_output=True, timeout=window_e2e.WAIT)
        text = result.stdout.decode(errors="replace") if result.returncode == 0 else ""
        if text:
            # xclip stays behind to serve the (empty) selection: its output must not be waited for.
            subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], env=self.display.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=window_e2e.WAIT)
        return text

    def drawing_area(self, name):
        """The drawing area's pixels once two screenshots in a row agree."""
        previous = None
        for _ in range(40):
            shot = self.display.screenshot(window=self.editor.window)
            left, top = self.editor.client(IMAGE[0], IMAGE[1])
            region = shot.region(left, top, IMAGE[2], IMAGE[3])
            if region == previous:
                shot.save(os.path.join(self.display.artefacts, name + ".ppm"))
                return region
            previous = region
            time.sleep(0.1)
        raise Failure("the drawing area never stopped changing")


def pixel_of(region, x, y):
    return tuple(region[y][x * 3:x * 3 + 3])


# ---------------------------------------------------------------------------------------------
# The session


def draw_and_save(session, workdir, tool):
    x1, y1, x2, y2 = CORNERS
    session.editor.drag((x1, y1), (x2, y2))
    session.choose(SHAPES_MENU, RECTANGLE_ITEM, shot="shapes_menu")
    first = session.answer_colour("outline colour dialog", "ff0000", shot="colour_dialog")
    second = session.wait_for_dialog("fill colour dialog", gone=first)
    session.display.xdotool("key", "Escape")
    session.wait_until_closed(second, "fill colour dialog")
    drawn = session.drawing_area("drawn")
    check(pixel_of(drawn, (x1 + x2) // 2, (y1 + y2) // 2) == RED, "the rectangle is not red inside")

    saved = os.path.join(workdir, "drawing.bmp")
    session.choose(FILE_MENU, SAVE_ITEM)
    dialog = session.wait_for_dialog("save dialog")
    session.display.screenshot("save_dialog")
    session.type_and_enter(saved)
    session.wait_until_closed(dialog, "save dialog")
    session.display.wait_for(lambda: os.path.exists(saved) and os.path.getsize(saved) == 132482,
                             "the drawing was not saved as an 8-bit BMP of 361 x 361")

    script = os.path.join(workdir, "expected.txt")
    with open(script, "w") as out:
        out.write(f"new 361 361 8\npen 3 FF0000\nbrush FF0000\nrectangle {x1} {y1} {x2} {y2}\nsave expected.bmp\n")
    pictool(tool, "draw", script)
    check(pictool(tool, "info", saved) == "bitmap 361 361 8", "the saved file is not an 8-bit 361 x 361 bitmap")
    got, want = (os.path.join(workdir, n) for n in ("got24.bmp", "want24.bmp"))
    pictool(tool, "render", saved, got)
    pictool(tool, "render", os.path.join(workdir, "expected.bmp"), want)
    got, want = read_bmp24(got), read_bmp24(want)
    check(want[y1 + 5][x1 + 5] == RED and want[5][5] == (255, 255, 255), "the draw script drew no red rectangle")
    for y, (got_row, want_row) in enumerate(zip(got, want)):
        for x, (g, w) in enumerate(zip(got_row, want_row)):
            check(g == w, f"saved pixel {x},{y} is {g}, the draw script gives {w}")
    return drawn


def open_file(session, path, name):
    session.choose(FILE_MENU, OPEN_ITEM)
    dialog = session.wait_for_dialog("open dialog")
    session.display.screenshot(name + "_dialog")
    session.type_and_enter(path)
    session.wait_until_closed(dialog, "open dialog")
    session.wait_for_work("the open")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--editor", required=True)
    parser.add_argument("--pictool", required=True)
    parser.add_argument("--fon", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    def session_of(display, workdir):
        editor = Editor(display, args.editor, workdir)
        session = Session(display, editor)

        drawn = draw_and_save(session, workdir, os.path.abspath(args.pictool))

        text = os.path.join(workdir, "notes.txt")
        with open(text, "w") as out:
            out.write("not a picture\n")
        open_file(session, text, "open_txt")
        text = session.error_text("unknown_extension_box")
        check(text == "Unknown picture file extension (.txt)", f"opening a .txt file says {text!r}")
        check(session.drawing_area("after_unknown_extension") == drawn,
              "the drawing changed after a file of unknown kind was opened")

        icon = os.path.join(workdir, "green.ico")
        write_icon(icon)
        open_file(session, icon, "open_icon")
        shown = session.drawing_area("icon_shown")
        check(all(pixel_of(shown, x, y) == ICON_GREEN for y in range(16) for x in range(16)),
              "the drawing area does not show the green icon")
        check(pixel_of(shown, 16, 16) != RED and pixel_of(shown, 100, 100) != RED,
              "the drawing is still shown beside the icon")

        session.choose(SHAPES_MENU, LINE_ITEM)
        text = session.error_text("not_a_bitmap_box")
        check(text == "Can only modify an image if it contains a bitmap", f"Линия on an icon says {text!r}")

        session.exit()

    return run_on_display(args.artefacts, args.fon, session_of, "session")


if __name__ == "__main__":
    sys.exit(main())
