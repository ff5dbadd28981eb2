#!/usr/bin/env python3
"""Start-up side by side: how long the editor's window takes to show beside an empty QMainWindow,
under one Xvfb, runs alternating, medians and the ratio pair by pair.

Usage: bench/startup_window.py [BUILD_DIR] [RUNS]
The window counts as shown when the X server reports a viewable window of the editor's title,
openbox managing the screen as a desktop's window manager would. bench/window_shown waits for the
server's notifications, so nothing polls beside the program while it starts.
"""
import os
import statistics
import subprocess
import sys
import time

TITLE = "Графический редактор"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def time_to_window(command, env, build):
    shown = subprocess.run([os.path.join(build, "bench", "window_shown"), TITLE] + command, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if shown.returncode != 0:
        raise SystemExit(f"{command[0]}: {shown.stderr.decode()}")
    return float(shown.stdout) / 1000


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    manager = server
    try:
        with os.fdopen(read_end) as number:
            display = ":" + number.readline().strip()
        env = dict(os.environ, DISPLAY=display)
        while subprocess.run(["xdotool", "getdisplaygeometry"], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            time.sleep(0.05)
        # A desktop has a window manager: the window shows once it has managed the window.
        manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        while b"window id" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout:
            if manager.poll() is not None:
                raise SystemExit("openbox ended before it managed the screen")
            time.sleep(0.05)
        env.pop("QT_QPA_PLATFORM", None)
        editor = [os.path.join(build, "grapheditor")]
        empty = [os.path.join(build, "bench", "empty_window")]
        one_menu = empty + ["--menu"]
        commands = [editor, empty, one_menu]
        for command in commands:  # warm the file cache
            time_to_window(command, env, build)
        times = [[], [], []]
        for _ in range(runs):
            for command, seen in zip(commands, times):
                seen.append(time_to_window(command, env, build))
        editor_times, empty_times, menu_times = times
        print(f"load average {os.getloadavg()[0]:.2f}, {runs} runs each, alternating")
        print(f"editor window shown:         median {statistics.median(editor_times) * 1000:7.1f} ms")
        print(f"empty QMainWindow shown:     median {statistics.median(empty_times) * 1000:7.1f} ms")
        print(f"QMainWindow with one menu:   median {statistics.median(menu_times) * 1000:7.1f} ms")
        ratio = statistics.median(a / b for a, b in zip(editor_times, empty_times))
        print(f"ratio editor / empty:        median {ratio:.2f}   (limit 1.30)")
        ratio = statistics.median(a / b for a, b in zip(editor_times, menu_times))
        print(f"ratio editor / one menu:     median {ratio:.2f}")
    finally:
        for process in (manager, server):
            process.kill()
            process.wait()


if __name__ == "__main__":
    main()
