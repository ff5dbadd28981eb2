#!/usr/bin/env python3
"""Thumbnails made by the file managers' own thumbnail services through the installed thumbnailer
entry (the build installed into a temporary prefix, named to them by XDG_DATA_DIRS):

- tumbler, XFCE's service: tumblerd on a private session bus, asked over D-Bus with gdbus
  (org.freedesktop.thumbnails.Thumbnailer1.Queue) for a WMF and an EMF; each must come out as a
  PNG in the thumbnail cache's "normal" folder (at most 128 pixels, named by the MD5 of the file's
  URI, with Thumb::URI set), and the service must report no error;
- GNOME's thumbnail factory (libgnome-desktop through PyGObject) on a metafile with text: a
  thumbnail of the right size, and nothing left in its temporary folder. Its sandbox sees only
  /usr of the machine, so for this the build is installed into a temporary prefix under
  /usr/local; where that cannot be written, this part is skipped (exit status 77).
"""
import argparse
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_e2e  # noqa: E402
from window_e2e import Failure, check  # noqa: E402

WAIT = 120.0
window_e2e.WAIT = WAIT
wait_for = window_e2e.Display.wait_for
SIZE = 128
TUMBLERD = "/usr/lib/x86_64-linux-gnu/tumbler-1/tumblerd"
SERVICE = "org.freedesktop.thumbnails.Thumbnailer1"
SERVICE_PATH = "/org/freedesktop/thumbnails/Thumbnailer1"
# The system's Python, where Debian installs PyGObject (python3-gi), whichever python3 runs this.
SYSTEM_PYTHON = "/usr/bin/python3"


def run(command, env=None):
    result = subprocess.run(command, capture_output=True, text=True, timeout=WAIT, env=env, stdin=subprocess.DEVNULL)
    check(result.returncode == 0, f"{' '.join(command)} failed ({result.returncode}): {result.stdout}{result.stderr}")
    return result.stdout


def png_facts(path):
    """(width, height, {text key: value}) of a PNG file."""
    with open(path, "rb") as f:
        blob = f.read()
    check(blob[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG file")
    pos, size, texts = 8, None, {}
    while pos + 8 <= len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        body = blob[pos + 8:pos + 8 + length]
        check(zlib.crc32(kind + body) == struct.unpack(">I", blob[pos + 8 + length:pos + 12 + length])[0],
              f"{path}: bad checksum of {kind}")
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
        elif kind == b"tEXt":
            key, _, value = body.partition(b"\0")
            texts[key.decode("latin-1")] = value.decode("latin-1")
        elif kind == b"IEND":
            break
        pos += 12 + length
    check(size, f"{path} has no header")
    return size[0], size[1], texts


def expected_size(pictool, picture):
    fields = run([pictool, "info", picture]).split()
    width, height = int(fields[1]), int(fields[2])
    longer = max(width, height)
    if longer <= SIZE:
        return width, height
    return tuple(max(1, (side * SIZE + longer // 2) // longer) for side in (width, height))


def uri_of(path):
    return "file://" + urllib.parse.quote(path)


class Session:
    """A home, caches and a private session bus, with the prefix's data first in XDG_DATA_DIRS."""

    def __init__(self, folder, prefix):
        self.folder = folder
        self.processes = []
        home = os.path.join(folder, "home")
        os.makedirs(home)
        self.cache = os.path.join(folder, "cache")
        self.env = {key: value for key, value in os.environ.items() if not key.startswith(("DBUS_", "XDG_"))}
        self.env.update(HOME=home, XDG_CACHE_HOME=self.cache, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                        XDG_DATA_DIRS=os.path.join(prefix, "share") + ":/usr/local/share:/usr/share")
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        self.processes.append(bus)
        address = bus.stdout.readline().decode().strip()
        check(address, "the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start(self, command, log):
        process = subprocess.Popen(command, env=self.env, stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def check_tumbler(session, pictool, pictures, artefacts):
    log_path = os.path.join(artefacts, "tumblerd.log")
    monitor_path = os.path.join(artefacts, "dbus-monitor.log")
    with open(log_path, "wb") as log, open(monitor_path, "wb") as monitor_log:
        tumblerd = session.start([TUMBLERD], log)

        def owned():
            check(tumblerd.poll() is None, f"tumblerd ended with {tumblerd.returncode}")
            out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                  "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", SERVICE],
                                 capture_output=True, text=True, env=session.env, timeout=WAIT).stdout
            return "true" in out
        wait_for(owned, "tumblerd did not take its name on the bus")
        # tumbler sends its signals to the caller alone: only a bus monitor sees them.
        monitor = session.start(["dbus-monitor", "--session", f"type='signal',interface='{SERVICE}'"], monitor_log)
        wait_for(lambda: check(monitor.poll() is None, "dbus-monitor ended") or os.path.getsize(monitor_path) > 0,
                 "dbus-monitor did not start")
        uris = [uri_of(path) for path, _ in pictures]
        kinds = [kind for _, kind in pictures]
        as_list = lambda items: "[" + ", ".join(f"'{item}'" for item in items) + "]"
        run(["gdbus", "call", "--session", "--dest", SERVICE, "--object-path", SERVICE_PATH, "--method",
             SERVICE + ".Queue", as_list(uris), as_list(kinds), "normal", "default", "0"], env=session.env)

        thumbnails = [os.path.join(session.cache, "thumbnails", "normal", hashlib.md5(uri.encode()).hexdigest() + ".png")
                      for uri in uris]

        def done():
            with open(monitor_path, encoding="utf-8", errors="replace") as f:
                signals = f.read()
            check("member=Error" not in signals, f"tumbler reports an error:\n{signals}")
            return "member=Finished" in signals and all(os.path.exists(path) for path in thumbnails)
        try:
            wait_for(done, "tumbler made no thumbnails")
        except Failure as failure:
            with open(log_path, encoding="utf-8", errors="replace") as f:
                raise Failure(f"{failure}\ntumblerd said: {f.read()}") from None
    for (path, kind), uri, thumbnail in zip(pictures, uris, thumbnails):
        width, height, texts = png_facts(thumbnail)
        check((width, height) == expected_size(pictool, path),
              f"{kind}: tumbler's thumbnail is {width} x {height}, not {expected_size(pictool, path)}")
        check(texts.get("Thumb::URI") == uri, f"{kind}: the thumbnail's Thumb::URI is {texts.get('Thumb::URI')!r}")
        print(f"tumbler: {os.path.basename(path)} -> {width} x {height}, Thumb::URI {uri}")


GNOME_FACTORY = r'''
import os, sys
import gi
gi.require_version("GnomeDesktop", "4.0")
from gi.repository import GnomeDesktop, Gio
uri, kind = sys.argv[1], sys.argv[2]
factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
if not factory.can_thumbnail(uri, kind, 0):
    sys.exit("the factory knows no thumbnailer for " + kind)
pixbuf = factory.generate_thumbnail(uri, kind, None)
print("thumbnail", pixbuf.get_width(), pixbuf.get_height())
'''


# The factory makes its sandbox's /tmp as a folder of this name in the system's /tmp.
GNOME_SANDBOX_PREFIX = "gnome-desktop-thumbnailer-"


def check_gnome_factory(session, pictool, picture, kind):
    def sandboxes():
        return {name for name in os.listdir("/tmp") if name.startswith(GNOME_SANDBOX_PREFIX)}
    before = sandboxes()
    result = subprocess.run([SYSTEM_PYTHON, "-c", GNOME_FACTORY, uri_of(picture), kind], capture_output=True, text=True,
                            timeout=WAIT, env=dict(session.env, G_MESSAGES_DEBUG="all"))
    # GLib writes its debugging messages to standard output.
    said = result.stdout + result.stderr
    check(result.returncode == 0, f"GNOME's thumbnail factory failed: {said}")
    check("left files" not in said, f"GNOME's thumbnail factory warns: {said}")
    check("About to launch script: bwrap " in said, f"GNOME's thumbnail factory ran no sandbox: {said}")
    sizes = [tuple(int(n) for n in line.split()[1:]) for line in result.stdout.splitlines()
             if line.startswith("thumbnail ")]
    got = sizes[0] if sizes else None
    check(got == expected_size(pictool, picture), f"GNOME's thumbnail is {got}, not {expected_size(pictool, picture)}")
    left = sandboxes() - before
    check(not left, f"GNOME's thumbnail factory left {sorted(left)} in /tmp")
    print(f"GNOME: {os.path.basename(picture)} -> {got[0]} x {got[1]}, nothing left of its sandbox")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--service", required=True, choices=("tumbler", "gnome"))
    parser.add_argument("--wmf", required=True)
    parser.add_argument("--emf", required=True, help="an enhanced metafile with text")
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.artefacts, ignore_errors=True)
    os.makedirs(args.artefacts)
    if args.service == "gnome":
        try:
            prefix = tempfile.mkdtemp(prefix="grapheditor-e2e-", dir="/usr/local/lib")
        except OSError as error:
            print(f"SKIPPED: GNOME's sandbox needs the thumbnailer under /usr: {error}")
            return 77
        os.chmod(prefix, 0o755)
    with tempfile.TemporaryDirectory() as folder:
        session = None
        try:
            if args.service == "tumbler":
                prefix = os.path.join(folder, "prefix")
            run(["cmake", "--install", args.build, "--prefix", prefix])
            pictool = os.path.join(prefix, "bin", "pictool")
            pictures = os.path.join(folder, "Pictures with spaces")
            os.mkdir(pictures)
            wmf, emf = (shutil.copy(path, pictures) for path in (args.wmf, args.emf))
            session = Session(folder, prefix)
            if args.service == "tumbler":
                check_tumbler(session, pictool, [(wmf, "image/wmf"), (emf, "image/emf")], args.artefacts)
            else:
                check_gnome_factory(session, pictool, emf, "image/emf")
        except Failure as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
        finally:
            if session:
                session.close()
            if args.service == "gnome":
                shutil.rmtree(prefix, ignore_errors=True)
    print(f"{args.service} thumbnails: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
