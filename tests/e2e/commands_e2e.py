#!/usr/bin/env python3
"""Every command of the editor through its menu item and its tool button, with the real program
under Xvfb and openbox, driven with xdotool only:

- two drawings of five shapes each (lines, filled rectangles, filled ellipses; each shape kind from
  the menu and from the tool bar, colours typed into the real colour dialogs), one saved through
  the menu and one through the tool bar; each saved file has exactly the pixels of the platform's
  own drawing of the same shapes (tests/data/draw);
- Очистить and Ластик reload fon.bmp: a white picture, then a small coloured one (shown at the
  top left on the window's background); without fon.bmp the error box names the missing file and
  the drawing stays;
- opening a bitmap, an icon, a Windows metafile and an enhanced metafile (menu and tool bar): the
  drawing area shows what the platform shows for them;
- cancelled dialogs: the first Открыть cancelled names an empty extension; Открыть cancelled after
  a file was opened reads it again (the drawing on it is gone); Сохранить cancelled writes nothing;
- a broken bitmap and a broken metafile show their messages and the picture stays;
- Файл -> Выход ends the program.

Error boxes are read through the clipboard (Ctrl+C on the box, as on Windows). Screenshots are kept
in the artefacts folder; on failure they show what the screen looked like.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_e2e  # noqa: E402
from window_e2e import BUTTON_TOP, IMAGE, Editor, Failure, check, read_png, run_on_display  # noqa: E402
from session_e2e import FILE_MENU, OPEN_ITEM, SAVE_ITEM, SHAPES_MENU, Session, pictool, read_bmp24  # noqa: E402

window_e2e.WAIT = 60.0

LINE, RECTANGLE, ELLIPSE, CLEAR = 0, 1, 2, 3  # items of Графические примитивы
BUTTON_LEFT = {"open": 0, "save": 23, LINE: 54, RECTANGLE: 77, ELLIPSE: 100, CLEAR: 123}
WHITE = (255, 255, 255)

# The shapes of the two reference drawings, each with how it is chosen.
OVERLAP = [  # tests/data/draw/session-overlap.txt
    ("menu", RECTANGLE, (40, 40, 250, 200), "000000", "FFFF00"),
    ("tool", ELLIPSE, (150, 120, 330, 330), "FF0000", "0000FF"),
    ("tool", LINE, (10, 350, 350, 10), "00FF00", None),
    ("tool", RECTANGLE, (200, 20, 300, 90), "808080", "808080"),
    ("menu", ELLIPSE, (30, 220, 120, 340), "0000FF", "C0C0C0"),
]
TABLE_COLOURS = [  # tests/data/draw/session-table-colours.txt
    ("tool", RECTANGLE, (20, 20, 170, 170), "604080", "20C040"),
    ("menu", ELLIPSE, (190, 20, 340, 170), "E0A000", "A6CAF0"),
    ("menu", RECTANGLE, (20, 190, 170, 340), "C0DCC0", "FFFBF0"),
    ("tool", ELLIPSE, (190, 190, 340, 340), "A0A0A4", "402000"),
    ("menu", LINE, (10, 180, 350, 180), "008080", None),
]


class Commands(Session):
    def __init__(self, display, editor, tool):
        super().__init__(display, editor)
        self.tool = tool

    def press_button(self, key):
        x, y = self.editor.client(BUTTON_LEFT[key] + 11, BUTTON_TOP + 11)
        self.display.xdotool("mousemove", x, y)
        self.display.xdotool("click", 1)

    def run(self, how, menu, item, button):
        """A command through its menu item or its tool button."""
        if how == "menu":
            self.choose(menu, item)
        else:
            self.press_button(button)

    def shape(self, how, kind, corners, pen, fill):
        self.editor.drag(corners[:2], corners[2:])
        self.run(how, SHAPES_MENU, kind, kind)
        first = self.answer_colour("outline colour dialog", pen)
        last = self.answer_colour("fill colour dialog", fill, gone=first) if fill else first
        self.wait_until_closed(last, "colour dialog")

    def file_dialog(self, how, command, path=None):
        """Открыть or Сохранить with `path` typed into the dialog, or the dialog cancelled."""
        self.run(how, FILE_MENU, OPEN_ITEM if command == "open" else SAVE_ITEM, command)
        dialog = self.wait_for_dialog(command + " dialog")
        if path is None:
            self.display.xdotool("key", "Escape")
        else:
            self.type_and_enter(path)
        self.wait_until_closed(dialog, command + " dialog")
        self.wait_for_work(command)

    def clear(self, how):
        self.run(how, SHAPES_MENU, CLEAR, CLEAR)

    def background(self):
        """The window's own colour, left of the drawing area."""
        shot = self.display.screenshot(window=self.editor.window)
        return shot.pixel(*self.editor.client(IMAGE[0] - 4, IMAGE[1] + 100))

    def rendered(self, path, workdir, background=WHITE):
        out = os.path.join(workdir, "rendered.bmp")
        pictool(self.tool, "render", path, out, "--background", "%02X%02X%02X" % background)
        return read_bmp24(out)


# ---------------------------------------------------------------------------------------------
# Comparing


def as_area(rows, background):
    """A picture as the drawing area shows it: its top-left 361 x 361, the background beyond it."""
    area = []
    for y in range(IMAGE[3]):
        row = rows[y][:IMAGE[2]] if y < len(rows) else []
        row = list(row) + [background] * (IMAGE[2] - len(row))
        area.append(bytes(channel for pixel in row for channel in pixel))
    return area


def check_same(shown, expected, what):
    for y, (got_row, want_row) in enumerate(zip(shown, expected)):
        if got_row != want_row:
            x = next(i for i in range(0, len(got_row), 3) if got_row[i:i + 3] != want_row[i:i + 3]) // 3
            raise Failure(f"{what}: pixel {x},{y} is {tuple(got_row[x * 3:x * 3 + 3])}, "
                          f"expected {tuple(want_row[x * 3:x * 3 + 3])}")


def check_saved(session, saved, reference, workdir):
    check(pictool(session.tool, "info", saved) == "bitmap 361 361 8", f"{saved} is not an 8-bit 361 x 361 bitmap")
    got, want = session.rendered(saved, workdir), session.rendered(reference, workdir)
    for y, (got_row, want_row) in enumerate(zip(got, want)):
        for x, (g, w) in enumerate(zip(got_row, want_row)):
            check(g == w, f"{os.path.basename(saved)}: pixel {x},{y} is {g}, the platform drew {w}")


def share_within(shown, expected, mask, tolerance=48):
    """Of the pixels in `mask`, the share whose every channel is within the tolerance."""
    counted = close = 0
    for y in range(IMAGE[3]):
        for x in range(IMAGE[2]):
            if mask[y][x * 3:x * 3 + 3] != b"\x01\x01\x01":
                continue
            counted += 1
            a, b = shown[y][x * 3:x * 3 + 3], expected[y][x * 3:x * 3 + 3]
            close += all(abs(p - q) <= tolerance for p, q in zip(a, b))
    return close / counted if counted else 1.0


# ---------------------------------------------------------------------------------------------
# The parts of the session


def draw_and_save(session, shapes, how_saved, reference, workdir, name):
    for shape in shapes:
        session.shape(*shape)
    session.drawing_area(name)
    saved = os.path.join(workdir, name + ".bmp")
    session.file_dialog(how_saved, "save", saved)
    session.display.wait_for(lambda: os.path.exists(saved) and os.path.getsize(saved) == 132482,
                             f"{name} was not saved as an 8-bit BMP of 361 x 361")
    check_saved(session, saved, reference, workdir)


def reload_background(session, workdir, tool, background):
    fon = os.path.join(workdir, "fon.bmp")
    session.clear("menu")
    check_same(session.drawing_area("cleared_menu"), as_area(session.rendered(fon, workdir), background),
               "after Очистить")
    session.shape("tool", ELLIPSE, (50, 50, 300, 300), "FF0000", "00FF00")
    session.clear("tool")
    check_same(session.drawing_area("cleared_tool"), as_area(session.rendered(fon, workdir), background),
               "after Ластик")

    # fon.bmp may hold any picture: a small 24-bit one shows at the top left.
    script = os.path.join(workdir, "fon.txt")
    with open(script, "w") as out:
        out.write("new 100 60 24\npen 1 0000FF\nbrush FFFF00\nrectangle 0 0 100 60\nsave fon.bmp\n")
    pictool(tool, "draw", script)
    session.clear("menu")
    small = session.drawing_area("cleared_small_fon")
    check_same(small, as_area(session.rendered(fon, workdir), background), "after Очистить with a 100 x 60 fon.bmp")

    os.remove(fon)
    session.clear("tool")
    text = session.error_text("no_fon_box")
    want = f'Cannot open file "{fon}". No such file or directory'
    check(text == want, f"without fon.bmp the error box says {text!r}, not {want!r}")
    check_same(session.drawing_area("after_no_fon"), small, "the picture after Ластик without fon.bmp")


def reference_of(corpus, name):
    """The platform's showing of a corpus file: <kind>/ref/<the rest of the name>.png."""
    kind, rest = name.split("/", 1)
    return os.path.join(corpus, kind, "ref", rest + ".png")


def open_each_kind(session, corpus, workdir, background):
    # A bitmap: exactly the platform's own showing of it.
    path = os.path.join(corpus, "bmp/bmpsuite/g/rgb24.bmp")
    session.file_dialog("tool", "open", path)
    reference = read_png(reference_of(corpus, "bmp/bmpsuite/g/rgb24.bmp"), 3)
    check_same(session.drawing_area("open_bmp"), as_area(reference, background), "the opened bitmap")
    # Drawn on, then Открыть cancelled: the file is read again and the drawing is gone.
    session.shape("menu", RECTANGLE, (10, 10, 60, 40), "FF0000", "0000FF")
    check(session.drawing_area("open_bmp_drawn_on") != as_area(reference, background), "nothing was drawn")
    session.file_dialog("menu", "open")
    check_same(session.drawing_area("open_bmp_reopened"), as_area(reference, background),
               "the bitmap after a cancelled open")

    # An icon: the platform's showing on white and on black tells its transparent pixels, where
    # the window's background shows.
    path = os.path.join(corpus, "ico/dotnet-runtime-assets/32x32_one_entry_4bit.ico")
    session.file_dialog("menu", "open", path)
    refs = [read_png(reference_of(corpus, f"ico/dotnet-runtime-assets/32x32_one_entry_4bit.ico.0.{c}"), 3)
            for c in ("white", "black")]
    icon = [[w if w == b else background for w, b in zip(wr, br)] for wr, br in zip(*refs)]
    check_same(session.drawing_area("open_ico"), as_area(icon, background), "the opened icon")

    # Metafiles: exactly what the program's own renderer gives, and close to the platform's
    # playing of the file wherever the metafile paints.
    for how, name in (("menu", "wmf/pillow/drawing.wmf"), ("tool", "emf/pillow/drawing.emf")):
        path = os.path.join(corpus, name)
        session.file_dialog(how, "open", path)
        shown = session.drawing_area("open_" + name.replace("/", "_"))
        ours = as_area(session.rendered(path, workdir, background), background)
        check_same(shown, ours, f"{name} as shown")
        on_white = as_area(session.rendered(path, workdir), background)
        painted = [bytes(1 if a == b else 0 for a, b in zip(r1, r2)) for r1, r2 in zip(ours, on_white)]
        reference = as_area(read_png(reference_of(corpus, name), 3), background)
        check(sum(row.count(1) for row in painted) > 3 * 1000, f"{name} paints almost nothing in the area")
        share = share_within(shown, reference, painted)
        check(share >= 0.95, f"{name}: only {share:.1%} of the painted pixels are near the platform's playing")
    return shown


def broken_files(session, workdir, fon, shown):
    with open(fon, "rb") as f:
        head = f.read(300)
    for name, content, message in (("broken.bmp", head, "Stream read error"),
                                   ("broken.emf", b"\x01\x00\x00\x00" + bytes(range(200)), "Metafile is not valid"),
                                   ("notes.txt", b"not a picture\n", "Unknown picture file extension (.txt)")):
        path = os.path.join(workdir, name)
        with open(path, "wb") as out:
            out.write(content)
        session.file_dialog("menu", "open", path)
        text = session.error_text(name.replace(".", "_") + "_box")
        check(text == message, f"opening {name} says {text!r}, not {message!r}")
        check_same(session.drawing_area("after_" + name.replace(".", "_")), shown, f"the picture after opening {name}")


def growing_clip_opens(session):
    """A damaged metafile whose clip regions once took all memory opens like any other picture."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "hostile",
                        "emf-clip-grows-without-bound.emf")
    started = time.monotonic()
    session.file_dialog("menu", "open", path)
    session.wait_for_work("opening emf-clip-grows-without-bound.emf")
    seconds = time.monotonic() - started
    boxes = [w for w in session.others() if not session.is_menu(w)]
    check(not boxes, "opening emf-clip-grows-without-bound.emf showed a message")
    with open(f"/proc/{session.editor.process.pid}/status") as status:
        peak = next(line.split()[1] for line in status if line.startswith("VmHWM:"))
    print(f"emf-clip-grows-without-bound.emf opened in {seconds:.2f} s, dialog included; "
          f"the editor's peak memory so far {int(peak) // 1024} MB")
    session.drawing_area("after_growing_clip")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--editor", required=True)
    parser.add_argument("--pictool", required=True)
    parser.add_argument("--fon", required=True)
    parser.add_argument("--draw-references", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    tool = os.path.abspath(args.pictool)

    def session_of(display, workdir):
        session = Commands(display, Editor(display, args.editor, workdir), tool)
        background = session.background()
        start = session.drawing_area("start")
        session.file_dialog("tool", "open")
        text = session.error_text("open_cancelled_box")
        check(text == "Unknown picture file extension (.)", f"cancelling the first Открыть says {text!r}")
        check_same(session.drawing_area("after_open_cancelled"), start, "the picture after a cancelled first open")
        draw_and_save(session, OVERLAP, "menu", os.path.join(args.draw_references, "session-overlap.bmp"),
                      workdir, "overlap")
        session.clear("menu")
        draw_and_save(session, TABLE_COLOURS, "tool",
                      os.path.join(args.draw_references, "session-table-colours.bmp"), workdir, "table_colours")
        saved = os.path.join(workdir, "table_colours.bmp")
        with open(saved, "rb") as f:
            before = f.read()
        reload_background(session, workdir, tool, background)
        session.file_dialog("menu", "save")
        with open(saved, "rb") as f:
            check(f.read() == before, "a cancelled save wrote the picture")
        shown = open_each_kind(session, os.path.abspath(args.corpus), workdir, background)
        broken_files(session, workdir, args.fon, shown)
        growing_clip_opens(session)
        session.exit()

    return run_on_display(args.artefacts, args.fon, session_of, "commands")


if __name__ == "__main__":
    sys.exit(main())
