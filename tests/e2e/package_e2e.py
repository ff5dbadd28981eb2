#!/usr/bin/env python3
"""The Debian package, as a packager makes it and a user gets it:

- built from a copy of the source tree with `dpkg-buildpackage -us -uc` (source and binary), which
  must make the package and its debug symbols package; lintian on the upload reports nothing (no
  error, warning, information or pedantic tag that is not overridden with a reason);
- installed with apt-get on this machine; then, as a new user who is not root, the editor started
  through its desktop entry's command under Xvfb and openbox: it shows the window icon, a
  picture saved under a bare name lands in the user's pictures folder, owned by the user, beside
  the copy of fon.bmp made at the first start; on a second start, a fon.bmp of the user's own is
  kept and "Очистить" shows it;
- at last the package purged, leaving nothing of it behind, and the user removed.

Installing needs root; without it the package is built and checked and the rest is skipped (exit
status 77). So is everything after the build when a package of the same name is already installed:
this test does not replace a user's own installation. DEB_BUILD_OPTIONS, when set, is passed on
(default: "nocheck parallel=2"; the tests run in the package build are the unit and GUI tests).
"""
import argparse
import configparser
import glob
import os
import pwd
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_e2e  # noqa: E402
from window_e2e import Editor, Failure, check, run_on_display  # noqa: E402
from session_e2e import Session, pictool, read_bmp24  # noqa: E402

window_e2e.WAIT = 60.0
PACKAGE = "grapheditor"
SKIPPED = 77
WAIT = 3600
USER = "grapheditor-e2e"
PICTURES = "Картинки"
FILE_MENU, SHAPES_MENU = 0, 1
SAVE_ITEM, CLEAR_ITEM = 1, 3
# Every file the package must install, below /.
INSTALLED = [
    "usr/bin/grapheditor",
    "usr/bin/pictool",
    "usr/libexec/grapheditor/start-in-pictures",
    "usr/share/applications/grapheditor.desktop",
    "usr/share/metainfo/org.example.grapheditor.metainfo.xml",
    "usr/share/icons/hicolor/48x48/apps/grapheditor.png",
    "usr/share/icons/hicolor/scalable/apps/grapheditor.svg",
    "usr/share/grapheditor/fon.bmp",
    "usr/share/man/man1/grapheditor.1.gz",
    "usr/share/man/man1/pictool.1.gz",
    "usr/share/thumbnailers/grapheditor.thumbnailer",
    "usr/share/doc/grapheditor/copyright",
    "usr/share/doc/grapheditor/changelog.gz",
]


def run(command, check_ok=True, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, timeout=WAIT, stdin=subprocess.DEVNULL, **kwargs)
    if check_ok and result.returncode != 0:
        raise Failure(f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout[-3000:]}{result.stderr[-3000:]}")
    return result


def installed():
    result = run(["dpkg-query", "-W", "-f", "${db:Status-Status}", PACKAGE], check_ok=False)
    return result.returncode == 0 and result.stdout.strip() not in ("", "not-installed")


def copy_source(source, folder):
    """The files under version control, or else the tree without build folders."""
    tree = os.path.join(folder, PACKAGE)
    listed = run(["git", "-C", source, "ls-files", "-z"], check_ok=False)
    if listed.returncode == 0 and listed.stdout:
        for name in filter(None, listed.stdout.split("\0")):
            if os.path.isfile(os.path.join(source, name)):
                os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
                shutil.copy2(os.path.join(source, name), os.path.join(tree, name))
    else:
        shutil.copytree(source, tree, ignore=shutil.ignore_patterns("build*", "obj-*", ".git", "__pycache__"))
    return tree


def build_package(source, folder):
    tree = copy_source(source, folder)
    env = dict(os.environ)
    env.setdefault("DEB_BUILD_OPTIONS", "nocheck parallel=2")
    env["CCACHE_BASEDIR"] = folder
    result = run(["dpkg-buildpackage", "-us", "-uc"], check_ok=False, cwd=tree, env=env)
    with open(os.path.join(folder, "build.log"), "w") as log:
        log.write(result.stdout + result.stderr)
    check(result.returncode == 0, f"dpkg-buildpackage failed:\n{(result.stdout + result.stderr)[-4000:]}")
    made = sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "*.deb")))
    version = run(["dpkg-parsechangelog", "-l", os.path.join(tree, "debian", "changelog"), "-SVersion"]).stdout.strip()
    want = [f"{PACKAGE}-dbgsym_{version}_amd64.deb", f"{PACKAGE}_{version}_amd64.deb"]
    check(made == want, f"dpkg-buildpackage made {made}, not {want}")
    changes = os.path.join(folder, f"{PACKAGE}_{version}_amd64.changes")
    check(os.path.isfile(changes), "dpkg-buildpackage made no .changes file")
    return os.path.join(folder, want[1]), changes


def check_package(deb, changes):
    fields = {key: run(["dpkg-deb", "-f", deb, key]).stdout.strip() for key in ("Package", "Depends", "Recommends")}
    check(fields["Package"] == PACKAGE, f"the package is named {fields['Package']!r}")
    for library in ("libqt6widgets6", "libpng16-16", "libc6"):
        check(library in fields["Depends"], f"the dependencies, {fields['Depends']!r}, do not name {library}")
    contents = run(["dpkg-deb", "-c", deb]).stdout
    for path in INSTALLED:
        check(f" ./{path}\n" in contents, f"the package does not install /{path}")
    lintian = run(["lintian", "--info", "--display-info", "--pedantic", "--tag-display-limit", "0", changes],
                  check_ok=False)
    report = [line for line in lintian.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
    check(lintian.returncode == 0 and not report, "lintian reports:\n" + "\n".join(report) + lintian.stderr)
    print(f"{os.path.basename(deb)}: {os.path.getsize(deb)} bytes; Depends: {fields['Depends']}; "
          f"Recommends: {fields['Recommends']}")
    print("lintian: nothing to report")
    return contents


def check_installed_files(contents):
    for line in contents.splitlines():
        path = line.split(" ./", 1)[1]
        if path and not line.startswith("d"):
            check(os.path.exists("/" + path), f"/{path} is not on the machine after installing")
    with open("/usr/share/thumbnailers/grapheditor.thumbnailer") as f:
        check("Exec=/usr/bin/pictool thumbnail %i %o %s\n" in f.read(), "the thumbnailer does not run /usr/bin/pictool")


def menu_command():
    """The desktop entry's command, as a menu runs it with no file: field codes dropped."""
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    with open("/usr/share/applications/grapheditor.desktop", encoding="utf-8") as f:
        entry.read_file(f)
    words = shlex.split(entry["Desktop Entry"]["Exec"])
    return [word for word in words if not (len(word) == 2 and word[0] == "%")]


class User:
    """A new user who is not root, with a pictures folder named in user-dirs.dirs."""

    def __init__(self):
        run(["useradd", "--create-home", "--shell", "/bin/sh", USER])
        entry = pwd.getpwnam(USER)
        self.uid, self.gid, self.home = entry.pw_uid, entry.pw_gid, entry.pw_dir
        self.pictures = os.path.join(self.home, PICTURES)
        config = os.path.join(self.home, ".config")
        for folder in (config, self.pictures):
            os.makedirs(folder, exist_ok=True)
            os.chown(folder, self.uid, self.gid)
        with open(os.path.join(config, "user-dirs.dirs"), "w", encoding="utf-8") as f:
            f.write(f'XDG_PICTURES_DIR="$HOME/{PICTURES}"\n')
        # What a login session gives its user: a runtime folder no one else may enter.
        self.runtime = tempfile.mkdtemp(prefix="grapheditor-e2e-runtime-")
        os.chown(self.runtime, self.uid, self.gid)

    def command(self, display, command):
        env = [f"DISPLAY={display.env['DISPLAY']}", f"HOME={self.home}", f"USER={USER}", f"LOGNAME={USER}",
               f"XDG_RUNTIME_DIR={self.runtime}", "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"]
        return ["runuser", "-u", USER, "--", "env", "-i", *env, *command]

    def remove(self):
        run(["userdel", "--remove", USER], check_ok=False)
        shutil.rmtree(self.runtime, ignore_errors=True)


def expected_area(picture, folder):
    rendered = os.path.join(folder, "expected24.bmp")
    pictool("/usr/bin/pictool", "render", picture, rendered)
    return [bytes(c for pixel in row for c in pixel) for row in read_bmp24(rendered)]


class UserSession(Session):
    """The editor runs under runuser, a process of its own: its windows are told by the pid the
    main window gives."""

    def __init__(self, display, editor):
        super().__init__(display, editor)
        self.pid = display.xdotool("getwindowpid", editor.window).strip()

    def others(self):
        out = self.display.run(["xdotool", "search", "--onlyvisible", "--pid", self.pid], check_ok=False)
        return [w for w in out.decode().split() if w != self.editor.window]


def start_from_menu(display, user):
    editor = Editor(display, None, "/", command=user.command(display, menu_command()))
    return UserSession(display, editor)


def close(session):
    session.display.xdotool("windowactivate", "--sync", session.editor.window)
    session.display.xdotool("key", "--clearmodifiers", "alt+F4")
    check(session.editor.wait_for_end() == 0, "the installed editor did not end with code 0")


def check_as_user(artefacts, own_background):
    user = User()
    try:
        def session_of(display, workdir):
            session = start_from_menu(display, user)
            icon = display.run(["xprop", "-id", session.editor.window, "_NET_WM_ICON"]).decode(errors="replace")
            check("not found" not in icon and "=" in icon, "the window has no icon (_NET_WM_ICON)")
            copied = os.path.join(user.pictures, "fon.bmp")
            check(os.path.isfile(copied) and os.stat(copied).st_uid == user.uid,
                  f"the first start from the menu put no fon.bmp of the user's in {user.pictures}")
            session.choose(FILE_MENU, SAVE_ITEM)
            dialog = session.wait_for_dialog("save dialog")
            display.screenshot("save_dialog")
            session.type_and_enter("mine.bmp")
            session.wait_until_closed(dialog, "save dialog")
            saved = os.path.join(user.pictures, "mine.bmp")
            display.wait_for(lambda: os.path.exists(saved) and os.path.getsize(saved) == 132482,
                             f"Save with a bare name wrote no {saved}")
            check(os.stat(saved).st_uid == user.uid, f"{saved} does not belong to the user")
            close(session)

            # The user's own background: kept by the next start, and shown by Очистить.
            shutil.copy(own_background, copied)
            os.chown(copied, user.uid, user.gid)
            session = start_from_menu(display, user)
            with open(copied, "rb") as got, open(own_background, "rb") as want:
                check(got.read() == want.read(), "a start from the menu replaced the user's own fon.bmp")
            session.choose(SHAPES_MENU, CLEAR_ITEM)
            want = expected_area(own_background, workdir)
            display.wait_for(lambda: session.drawing_area("cleared") == want,
                             "Очистить does not show the user's fon.bmp")
            close(session)

        fon = "/usr/share/grapheditor/fon.bmp"
        check(run_on_display(artefacts, fon, session_of, "installed editor") == 0,
              "the installed editor, started from its menu entry as a user, failed")
    finally:
        user.remove()


def check_nothing_left(contents):
    check(not installed(), f"dpkg still knows {PACKAGE} after a purge")
    for line in contents.splitlines():
        path = "/" + line.split(" ./", 1)[1].rstrip("/")
        owned_folder = line.startswith("d") and PACKAGE in os.path.basename(path)
        if (not line.startswith("d") or owned_folder) and path != "/":
            check(not os.path.lexists(path), f"{path} is left after removing the package")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, help="the project's source tree")
    parser.add_argument("--background", required=True, help="a 361 x 361 bitmap for the user's own fon.bmp")
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        try:
            deb, changes = build_package(args.source, folder)
            contents = check_package(deb, changes)
            if os.geteuid() != 0:
                print("SKIPPED installing the package: that needs root")
                return SKIPPED
            if installed():
                print(f"SKIPPED installing the package: a {PACKAGE} package is installed already "
                      f"(remove it with apt-get purge {PACKAGE} to run this test)")
                return SKIPPED
            check(run(["id", USER], check_ok=False).returncode != 0, f"a user {USER} exists already")
            apt = ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-o", "DPkg::Lock::Timeout=300", "-y", "-q"]
            try:
                os.chmod(folder, 0o755)  # apt's sandbox user reads the package from here
                run(apt + ["install", "--no-install-recommends", deb])
                check_installed_files(contents)
                check_as_user(args.artefacts, args.background)
            finally:
                if installed():
                    run(apt + ["purge", PACKAGE])
            check_nothing_left(contents)
        except Failure as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    print("package: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
