#!/usr/bin/env python3
"""How fast the game starts, idles and quits, in a window and full screen.

Runs the game program on an X display of its own (Xvfb, 1600 x 900, no
window manager) and prints, side by side for a 640 x 480 window ("-w") and
for full screen as play.sh starts it:

  start ms    launch to the first pass after the home screen was drawn and
              shown (the input table's "state 1" line)
  idle %      the processor time the idle home screen takes, in percent of
              one core, over a few seconds of real time (frames paced as the
              player gets them)
  exit ms     a click on "Exit" (the X pointer, through the window system),
              from the button's release to the end of the process
  close ms    the window closed as a window manager closes it (a
              WM_DELETE_WINDOW message) to the end of the process

Every quit is checked to have written the career state (zqk/state.inf) on
the way out. With --load the same runs are made again while CPU-bound
processes (two per processor unless --load-procs says otherwise) keep the
machine busy, and both sets of figures are printed in one table. Figures
are medians of --runs runs.

    python3 tools/screen_timing.py [--game build/release/Kelvandrist] [--runs 3] [--load]

Needs Xvfb and xdotool. The game runs on a scratch copy of data/.
"""

import argparse
import ctypes
import ctypes.util
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FRAME_W, FRAME_H = 640, 480
EXIT_BUTTON = (590, 451)  # the middle of the home screen's exit square
SETTLE_S = 1.0  # after the home screen, before idle is measured
IDLE_S = 3.0
HANG_S = 60.0  # generous: a loaded machine is slow, never this slow


def start_xvfb():
    """An Xvfb server of 1600 x 900; returns (process, display name)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x900x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while True:
        c = os.read(read_end, 1)
        if not c or c == b"\n":
            break
        number += c
    os.close(read_end)
    if not number:
        xvfb.kill()
        sys.exit("screen_timing: Xvfb did not start")
    return xvfb, ":" + number.decode()


class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessage), ("pad", ctypes.c_long * 24)]


def send_window_close(display_name, window):
    """What a window manager sends when the player closes the window."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        sys.exit("screen_timing: cannot open " + display_name)
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def process_cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def game_window(env, pid):
    """The X window of the game's process, with its size."""
    deadline = time.monotonic() + HANG_S
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                               capture_output=True, text=True).stdout.split()
        if found:
            window = int(found[-1])
            shape = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)], env=env,
                                   capture_output=True, text=True).stdout
            size = dict(line.split("=", 1) for line in shape.split())
            return window, int(size["WIDTH"]), int(size["HEIGHT"])
        time.sleep(0.05)
    sys.exit("screen_timing: the game's window never showed")


def one_run(game, folder, env, full_screen, quit_by):
    """Starts the game, waits for the home screen, measures idle, quits.
    Returns (start ms, idle percent, quit ms)."""
    table = os.path.join(folder, "timing_table.txt")
    with open(table, "w") as f:
        f.write("1 state\n")
    state_file = os.path.join(folder, "zqk", "state.inf")
    if os.path.exists(state_file):
        os.remove(state_file)
    run_env = dict(env, KELVANDRIST_INPUT=table)
    args = [game] + ([] if full_screen else ["-w"])
    home = threading.Event()
    started = time.monotonic()
    game_process = subprocess.Popen(args, cwd=folder, env=run_env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
    reached = [None]

    def read_output():
        for line in game_process.stdout:
            if line.startswith("state 1 ") and reached[0] is None:
                reached[0] = time.monotonic()
                home.set()

    reader = threading.Thread(target=read_output, daemon=True)
    reader.start()
    if not home.wait(HANG_S):
        game_process.kill()
        sys.exit("screen_timing: the game never reached its home screen")
    start_ms = (reached[0] - started) * 1000.0
    time.sleep(SETTLE_S)
    cpu_before, wall_before = process_cpu_seconds(game_process.pid), time.monotonic()
    time.sleep(IDLE_S)
    cpu_after, wall_after = process_cpu_seconds(game_process.pid), time.monotonic()
    idle = 100.0 * (cpu_after - cpu_before) / (wall_after - wall_before)

    window, width, height = game_window(run_env, game_process.pid)
    asked = time.monotonic()
    if quit_by == "exit":
        scale = min(width / FRAME_W, height / FRAME_H)
        x = int((width - FRAME_W * scale) / 2 + EXIT_BUTTON[0] * scale)
        y = int((height - FRAME_H * scale) / 2 + EXIT_BUTTON[1] * scale)
        subprocess.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y)], env=run_env, check=True)
        # The pointer rests on the square before the click, as a hand's
        # does: a press and release that reach the game in the same frame as
        # the move onto a button are dropped with the change of hot window
        # (on a loaded machine a frame can take that long). The button is
        # held a moment, and the quit is timed from its release.
        time.sleep(1.0)
        subprocess.run(["xdotool", "mousedown", "1"], env=run_env, check=True)
        time.sleep(0.1)
        asked = time.monotonic()
        subprocess.run(["xdotool", "mouseup", "1"], env=run_env, check=True)
    else:
        send_window_close(run_env["DISPLAY"], window)
    try:
        game_process.wait(HANG_S)
    except subprocess.TimeoutExpired:
        game_process.kill()
        sys.exit(f"screen_timing: the game did not end after the {quit_by} ({'full screen' if full_screen else 'window'})")
    quit_ms = (time.monotonic() - asked) * 1000.0
    reader.join(5)
    if game_process.returncode != 0:
        sys.exit(f"screen_timing: the game ended with {game_process.returncode} after the {quit_by}")
    if not os.path.exists(state_file):
        sys.exit(f"screen_timing: the {quit_by} did not write the career state")
    return start_ms, idle, quit_ms


def measure(game, folder, env, runs):
    """Medians for the window and for full screen."""
    figures = {}
    for full_screen in (False, True):
        starts, idles, exits, closes = [], [], [], []
        for _ in range(runs):
            for quit_by, into in (("exit", exits), ("close", closes)):
                start_ms, idle, quit_ms = one_run(game, folder, env, full_screen, quit_by)
                starts.append(start_ms)
                idles.append(idle)
                into.append(quit_ms)
        figures[full_screen] = {"start ms": statistics.median(starts), "idle %": statistics.median(idles),
                                "exit ms": statistics.median(exits), "close ms": statistics.median(closes)}
    return figures


def busy():
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    while True:
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", default=os.path.join(SOURCE, "build", "release", "Kelvandrist"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--load", action="store_true", help="measure again under a CPU-bound load")
    parser.add_argument("--load-procs", type=int, default=2 * (os.cpu_count() or 1))
    options = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"screen_timing: needs {tool}")
    game = os.path.abspath(options.game)
    scratch = tempfile.mkdtemp(prefix="kv_screen_timing_")
    xvfb = None
    try:
        folder = os.path.join(scratch, "data")
        shutil.copytree(os.path.join(SOURCE, "data"), folder)
        xvfb, display = start_xvfb()
        env = {k: v for k, v in os.environ.items() if not k.startswith("SDL_") and k != "KELVANDRIST_UNPACED"}
        env.update(DISPLAY=display, SDL_AUDIODRIVER="dummy",
                   KELVANDRIST_REGISTRY=os.path.join(scratch, "registry"), XDG_CONFIG_HOME=scratch)
        results = [("quiet", measure(game, folder, env, options.runs))]
        if options.load:
            workers = []
            for _ in range(options.load_procs):
                pid = os.fork()
                if pid == 0:
                    busy()
                workers.append(pid)
            try:
                time.sleep(1.0)
                load = os.getloadavg()[0]
                results.append((f"loaded ({options.load_procs} busy processes, load {load:.0f}+)",
                                measure(game, folder, env, options.runs)))
            finally:
                for pid in workers:
                    os.kill(pid, signal.SIGTERM)
                    os.waitpid(pid, 0)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)

    print(f"{'':34}{'window':>10}{'full screen':>13}{'ratio':>8}")
    for label, figures in results:
        print(label)
        for metric in ("start ms", "idle %", "exit ms", "close ms"):
            window, full = figures[False][metric], figures[True][metric]
            ratio = f"{full / window:.1f}x" if window > 0 else "-"
            print(f"  {metric:32}{window:10.1f}{full:13.1f}{ratio:>8}")


if __name__ == "__main__":
    main()
