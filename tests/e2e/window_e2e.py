#!/usr/bin/env python3
"""End-to-end test of the editor's window: the real program under Xvfb and openbox, driven with
xdotool as a person would drive it, checked through screenshots.

- the frame opens at 340, 175 with a client area of 530 x 412 under the menu bar;
- the drawing area shows the white 361 x 361 picture at 8, 40 and the tool bar shows each button's
  image at its place;
- a left drag inside the area and one released above and left of it show their corners in the
  four boxes (compared with the same numbers typed into the boxes, which changes nothing);
- dragging the frame leaves its size; maximising widens only the tool bar, and restoring brings the
  frame back to 340, 175 with its laid-out size;
- Файл -> Выход ends the program with exit code 0, and so does the close command of the frame.

Screenshots are kept in the artefacts folder; on failure they show what the window looked like.
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

CAPTION = "Графический редактор"
CLIENT_WIDTH, CLIENT_HEIGHT = 530, 412
FRAME_AT = (340, 175)
IMAGE = (8, 40, 361, 361)  # left, top, width, height in the client area
BOXES = [(416, 112), (416, 136), (416, 200), (416, 224)]  # Edit1..Edit4, 97 x 21 each
BOX_SIZE = (97, 21)
BUTTONS = [(0, "4_open"), (23, "5_save"), (54, "0_line"), (77, "1_square"), (100, "2_disc"), (123, "3_eraser")]
BUTTON_TOP, BUTTON_SIZE = 2, (23, 22)
WAIT = 20.0  # seconds before a step that never happens counts as failed


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---------------------------------------------------------------------------------------------
# Pictures


class Shot:
    """A screenshot as rows of (r, g, b), addressed in screen coordinates."""

    def __init__(self, width, height, data, origin=(0, 0)):
        self.width, self.height, self.data, self.origin = width, height, data, origin

    def pixel(self, x, y):
        x, y = x - self.origin[0], y - self.origin[1]
        check(0 <= x < self.width and 0 <= y < self.height, f"{x},{y} lies outside the screenshot")
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, left, top, width, height):
        left, top = left - self.origin[0], top - self.origin[1]
        check(0 <= left and left + width <= self.width and 0 <= top and top + height <= self.height,
              "region lies outside the screenshot")
        return [self.data[((top + y) * self.width + left) * 3:((top + y) * self.width + left + width) * 3]
                for y in range(height)]

    def save(self, path):
        with open(path, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + bytes(self.data))


def parse_ppm(blob):
    fields, pos = [], 2
    check(blob[:2] == b"P6", "screenshot is not a PPM picture")
    while len(fields) < 3:
        while blob[pos:pos + 1].isspace():
            pos += 1
        if blob[pos:pos + 1] == b"#":
            pos = blob.index(b"\n", pos) + 1
            continue
        end = pos
        while not blob[end:end + 1].isspace():
            end += 1
        fields.append(int(blob[pos:end]))
        pos = end
    width, height, maxval = fields
    check(maxval == 255, "screenshot is not 8 bits a channel")
    return Shot(width, height, blob[pos + 1:pos + 1 + width * height * 3])


def read_png_rgba(path):
    """The tool bar images: 8-bit RGBA, not interlaced."""
    return read_png(path, 4)


def read_png(path, channels):
    """An 8-bit RGB (3 channels) or RGBA (4) PNG, not interlaced, as rows of channel tuples."""
    with open(path, "rb") as f:
        blob = f.read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        body = blob[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body[:13])
            check(depth == 8 and colour_type == {3: 2, 4: 6}[channels] and interlace == 0,
                  f"{path}: expected {channels} channels of 8 bits, not interlaced")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    return unfiltered_rows(zlib.decompress(idat), width, height, channels)


def unfiltered_rows(raw, width, height, channels):
    """The pixels of a non-interlaced 8-bit PNG's inflated data as rows of channel tuples."""
    n = channels
    stride, rows, prior = width * n, [], bytearray(width * n)
    for y in range(height):
        filt, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - n] if i >= n else 0
            up, up_left = prior[i], (prior[i - n] if i >= n else 0)
            if filt == 1:
                line[i] = (line[i] + left) & 0xFF
            elif filt == 2:
                line[i] = (line[i] + up) & 0xFF
            elif filt == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif filt == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 0xFF
        rows.append([tuple(line[x * n:x * n + n]) for x in range(width)])
        prior = line
    return rows


# ---------------------------------------------------------------------------------------------
# The display


class Display:
    def __init__(self, artefacts):
        self.artefacts = artefacts
        self.processes = []
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                check(chunk, "Xvfb did not start")
                number += chunk
        self.env = dict(os.environ)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        try:
            self.start_window_manager()
        except BaseException:
            self.close()
            raise

    def start_window_manager(self):
        """openbox, given a second start when the first has not taken over the screen in time (seen
        now and then on a loaded machine)."""
        for attempt in range(2):
            with open(os.path.join(self.artefacts, "openbox.log"), "ab") as log:
                self.window_manager = self.start(["openbox", "--sm-disable"], log=log)
            try:
                self.wait_for(lambda: b"window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                               check_ok=False),
                              "the window manager did not start")
                return
            except Failure:
                state = self.window_manager.poll()
                print(f"openbox attempt {attempt + 1}: not up after {WAIT} s, "
                      f"{'still running' if state is None else f'ended with {state}'}", file=sys.stderr)
                if state is None:
                    self.window_manager.kill()
                    self.window_manager.wait()
                if attempt == 1:
                    raise

    def start(self, command, log=subprocess.DEVNULL, **kwargs):
        process = subprocess.Popen(command, env=self.env, stdout=log, stderr=log, stdin=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def run(self, command, check_ok=True):
        result = subprocess.run(command, env=self.env, capture_output=True, timeout=WAIT, stdin=subprocess.DEVNULL)
        if check_ok and result.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout

    def xdotool(self, *args):
        return self.run(["xdotool", *[str(a) for a in args]]).decode()

    def geometry(self, window):
        """Screen position and size of a window's inside."""
        info = self.run(["xwininfo", "-id", str(window)]).decode()
        value = lambda key: int(info.split(key)[1].split()[0])
        return (value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                value("Height:"))

    @staticmethod
    def wait_for(condition, message):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.05)
        raise Failure(message)

    def screenshot(self, name=None, window=None):
        """The whole screen, or only the inside of a window."""
        shot = parse_ppm(self.run(["import", "-silent", "-window", str(window or "root"), "-depth", "8", "ppm:-"]))
        if window:
            shot.origin = self.geometry(window)[:2]
        if name:
            shot.save(os.path.join(self.artefacts, name + ".ppm"))
        return shot

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        self.server.terminate()
        try:
            self.server.wait(5)
        except subprocess.TimeoutExpired:
            self.server.kill()


# ---------------------------------------------------------------------------------------------
# The editor's window


class Editor:
    def __init__(self, display, editor, workdir, args=(), command=None):
        """Starts the editor with `args`, or runs `command` (which starts it) instead."""
        self.display = display
        with open(os.path.join(display.artefacts, "editor.log"), "ab") as log:
            self.process = display.start(command or [os.path.abspath(editor), *args], log=log, cwd=workdir)
        try:
            found = display.wait_for(lambda: self.find_window(), "the editor's window did not appear")
        except Failure:
            self.record_stuck_start()
            raise
        self.window = found
        self.x, self.y, self.width, self.height = display.geometry(self.window)
        self.menu_height = self.height - CLIENT_HEIGHT

    def record_stuck_start(self):
        """What the program and the display were doing when its window did not appear (seen once in
        a while on a loaded machine), kept beside the screenshots."""
        lines = []
        if self.process.poll() is None:
            task = f"/proc/{self.process.pid}/task"
            for thread in sorted(os.listdir(task)):
                def read(name):
                    try:
                        with open(os.path.join(task, thread, name)) as f:
                            return f.read().strip()
                    except OSError:
                        return "?"
                lines.append(f"thread {thread} {read('comm')}: waits in {read('wchan')}, syscall {read('syscall')}")
        else:
            lines.append(f"the program ended with code {self.process.returncode}")
        for command in (["xdotool", "search", "--name", "^" + CAPTION + "$"], ["xwininfo", "-root", "-tree"]):
            try:
                lines.append("$ " + " ".join(command) + "\n" + self.display.run(command, check_ok=False).decode(errors="replace"))
            except subprocess.TimeoutExpired:
                lines.append("$ " + " ".join(command) + ": no answer")
        with open(os.path.join(self.display.artefacts, "stuck_start.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")

    def find_window(self):
        if self.process.poll() is not None:
            raise Failure(f"the editor ended at start with code {self.process.returncode}")
        out = self.display.run(["xdotool", "search", "--onlyvisible", "--name", "^" + CAPTION + "$"], check_ok=False)
        ids = out.decode().split()
        return ids[0] if ids else None

    def client(self, x, y):
        """Screen position of a point of the client area."""
        return self.x + x, self.menu_height + self.y + y

    def frame_origin(self):
        window = int(self.window)
        while True:
            tree = self.display.run(["xwininfo", "-tree", "-id", str(window)]).decode()
            root = int(tree.split("Root window id:")[1].split()[0], 16)
            parent = int(tree.split("Parent window id:")[1].split()[0], 16)
            if parent == root:
                break
            window = parent
        return self.display.geometry(window)[:2]

    def move_to_image(self, x, y):
        self.display.xdotool("mousemove", *self.client(IMAGE[0] + x, IMAGE[1] + y))

    def drag(self, start, end, button=1):
        self.move_to_image(*start)
        self.display.xdotool("mousedown", button)
        self.move_to_image((start[0] + end[0]) // 2, (start[1] + end[1]) // 2)
        self.move_to_image(*end)
        self.display.xdotool("mouseup", button)

    def click_box(self, index):
        left, top = BOXES[index]
        self.display.xdotool("mousemove", *self.client(left + BOX_SIZE[0] - 10, top + BOX_SIZE[1] // 2))
        self.display.xdotool("click", 1)

    def boxes(self, name):
        """The four boxes' pictures, each taken while another box holds the keyboard focus, so that
        no text cursor is in them."""
        self.click_box(3)
        first = self.settled_shot(name + "_a")
        self.click_box(0)
        second = self.settled_shot(name + "_b")
        return [self.box_region(first if i < 3 else second, i) for i in range(4)]

    def box_region(self, shot, index):
        left, top = self.client(*BOXES[index])
        return shot.region(left, top, *BOX_SIZE)

    def settled_shot(self, name):
        """A screenshot once two in a row agree in the boxes (the window has finished painting)."""
        previous = None
        for _ in range(40):
            shot = self.display.screenshot(window=self.window)
            regions = [self.box_region(shot, i) for i in range(4)]
            if regions == previous:
                shot.save(os.path.join(self.display.artefacts, name + ".ppm"))
                return shot
            previous = regions
            time.sleep(0.1)
        raise Failure("the boxes never stopped changing")

    def type_into_boxes(self, texts):
        for index, text in enumerate(texts):
            self.click_box(index)
            self.display.xdotool("key", "ctrl+a")
            self.display.xdotool("type", "--delay", "20", "--", text)

    def wait_for_end(self):
        try:
            return self.process.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise Failure("the editor did not end")


# ---------------------------------------------------------------------------------------------
# The checks


def check_layout(editor, shot, toolbar_images):
    check(editor.width == CLIENT_WIDTH, f"window is {editor.width} wide, not {CLIENT_WIDTH}")
    check(editor.menu_height > 0, f"no room for the menu bar: window height {editor.height}")
    frame = editor.frame_origin()
    check(frame == FRAME_AT, f"frame opened at {frame}, not {FRAME_AT}")

    left, top, width, height = IMAGE
    white = (255, 255, 255)
    for y in range(height):
        for x in range(width):
            px = shot.pixel(*editor.client(left + x, top + y))
            if px != white:
                raise Failure(f"drawing area pixel {x},{y} is {px}, not white")
    background = shot.pixel(*editor.client(left - 1, top + 100))
    check(background != white, "the window's background is white around the drawing area")
    check(shot.pixel(*editor.client(left + width, top + 100)) == background, "drawing area wider than 361")
    check(shot.pixel(*editor.client(left + 100, top + height)) == background, "drawing area higher than 361")

    for button_left, name in BUTTONS:
        icon = read_png_rgba(os.path.join(toolbar_images, name + ".png"))
        bx, by = editor.client(button_left, BUTTON_TOP)
        opaque = [(x, y, icon[y][x][:3]) for y in range(16) for x in range(16) if icon[y][x][3] == 255]
        placed = any(all(shot.pixel(bx + dx + x, by + dy + y) == rgb for x, y, rgb in opaque)
                     for dy in range(BUTTON_SIZE[1] - 15) for dx in range(BUTTON_SIZE[0] - 15))
        check(placed, f"tool button at {button_left} does not show {name}")


def check_corners(editor, scenarios):
    """Each scenario's drag against the same numbers typed into the boxes."""
    initial = editor.boxes("boxes_initial")
    shown = []
    for name, start, end, numbers in scenarios:
        editor.drag(start, end)
        shown.append((name, numbers, editor.boxes("boxes_" + name)))
    for name, numbers, regions in shown:
        editor.type_into_boxes(numbers)
        typed = editor.boxes("boxes_typed_" + name)
        check(typed != initial, f"typing {numbers} did not change the boxes")
        for index in range(4):
            check(regions[index] == typed[index],
                  f"{name}: box {index + 1} does not show {numbers[index]} (see boxes_{name}_*.ppm)")


def check_frame(editor):
    """The frame keeps its size when dragged; maximising (a double click on the title bar) widens
    only the tool bar, and restoring brings the frame back to its place and laid-out size."""
    display, window = editor.display, editor.window
    size = lambda: display.geometry(window)[2:]
    before = editor.settled_shot("before_maximise")
    kept = [editor.box_region(before, i) for i in (1, 2, 3)]

    display.xdotool("mousemove", editor.x + 200, editor.y + 200)
    display.xdotool("keydown", "alt")
    display.xdotool("mousedown", 3)
    display.xdotool("mousemove", editor.x + 260, editor.y + 250)
    display.xdotool("mousemove", editor.x + 300, editor.y + 300)
    display.xdotool("mouseup", 3)
    display.xdotool("keyup", "alt")
    time.sleep(0.5)
    check(size() == (CLIENT_WIDTH, editor.height), f"dragging the frame resized the window to {size()}")

    # Twice: a place left over from the maximised state showed only from the second restore on.
    for cycle in (1, 2):
        display.xdotool("mousemove", *title_bar(editor))
        display.xdotool("click", "--repeat", 2, "--delay", 100, 1)
        display.wait_for(lambda: size()[0] > CLIENT_WIDTH, "double-clicking the title bar did not maximise the window")
        editor.x, editor.y = display.geometry(window)[:2]
        wide = editor.settled_shot(f"maximised_{cycle}")
        width = size()[0]
        line = wide.pixel(*editor.client(5, 0))
        check(line != wide.pixel(*editor.client(5, 10)), "no border line along the tool bar's top")
        check(wide.pixel(*editor.client(width - 3, 0)) == line, "the tool bar did not widen with the window")
        left, top, w, h = IMAGE
        check(all(wide.pixel(*editor.client(left + x, top + y)) == (255, 255, 255)
                  for y in (0, h - 1) for x in range(w)),
              "the drawing area moved when the window was maximised")
        check(wide.pixel(*editor.client(left + w, top)) != (255, 255, 255), "the drawing area grew")
        check([editor.box_region(wide, i) for i in (1, 2, 3)] == kept, "the boxes moved when the window was maximised")

        display.xdotool("mousemove", *title_bar(editor))
        display.xdotool("click", "--repeat", 2, "--delay", 100, 1)
        display.wait_for(lambda: size()[0] == CLIENT_WIDTH, "double-clicking the title bar did not restore the window")
        # The window manager places the restored frame, and a late answer of the program's may move it.
        time.sleep(0.5)
        laid_out = (CLIENT_WIDTH, editor.height)
        try:
            display.wait_for(lambda: editor.frame_origin() == FRAME_AT and size() == laid_out, "")
        except Failure:
            raise Failure(f"restored ({cycle}), the frame stands at {editor.frame_origin()} with a size of "
                          f"{size()}, not at {FRAME_AT} with {laid_out}")
        editor.x, editor.y = display.geometry(window)[:2]


def title_bar(editor):
    """A point in the middle of the frame's title bar."""
    frame_x, frame_y = editor.frame_origin()
    return frame_x + CLIENT_WIDTH // 2, frame_y + (editor.y - frame_y) // 2


def close_through_menu(editor):
    """Файл (the first menu of the bar), then its last item, Выход."""
    display = editor.display
    display.xdotool("mousemove", editor.x + 18, editor.y + editor.menu_height // 2)
    display.xdotool("click", 1)

    def popup():
        out = display.run(["xdotool", "search", "--onlyvisible", "--pid", str(editor.process.pid)], check_ok=False)
        others = [w for w in out.decode().split() if w != editor.window]
        return others[0] if others else None

    menu = display.wait_for(popup, "the Файл menu did not open")
    x, y, _, height = display.geometry(menu)
    display.screenshot("menu_open")
    # Four items of equal height: the middle of the last quarter is Выход.
    display.xdotool("mousemove", x + 20, y + height - height // 8)
    display.xdotool("click", 1)



# ---------------------------------------------------------------------------------------------
# Running a test


def run_on_display(artefacts, fon, body, what):
    """Runs body(display, workdir) on a new display, in a temporary working folder holding a copy
    of fon.bmp. A failure keeps a screenshot of the whole screen. Returns the test's exit code."""
    shutil.rmtree(artefacts, ignore_errors=True)
    os.makedirs(artefacts)
    display = Display(artefacts)
    try:
        with tempfile.TemporaryDirectory() as workdir:
            shutil.copy(fon, os.path.join(workdir, "fon.bmp"))
            body(display, workdir)
    except Failure as failure:
        try:
            display.screenshot("failure")
        except Exception:
            pass
        print(f"FAILED: {failure}\nscreenshots: {artefacts}", file=sys.stderr)
        return 1
    finally:
        display.close()
    print(f"{what} end-to-end: all checks passed")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--editor", required=True)
    parser.add_argument("--fon", required=True)
    parser.add_argument("--toolbar-images", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    def session(display, workdir):
        editor = Editor(display, args.editor, workdir)
        shot = editor.settled_shot("window_at_start")
        check_layout(editor, shot, args.toolbar_images)
        check_corners(editor, [
            ("drag_inside", (30, 40), (200, 150), ["30", "40", "200", "150"]),
            ("drag_out_above_left", (10, 20), (-15, -25), ["10", "20", "-15", "-25"]),
        ])
        check_frame(editor)
        close_through_menu(editor)
        code = editor.wait_for_end()
        check(code == 0, f"Выход ended the editor with code {code}")

        editor = Editor(display, args.editor, workdir)
        display.xdotool("windowactivate", "--sync", editor.window)
        display.xdotool("key", "--clearmodifiers", "alt+F4")
        code = editor.wait_for_end()
        check(code == 0, f"closing the window ended the editor with code {code}")

    return run_on_display(args.artefacts, args.fon, session, "window")


if __name__ == "__main__":
    sys.exit(main())
