#!/usr/bin/env python3
"""kbconf against a bare Qt Widgets window of the same size, side by side in one
run so that the machine's noise falls on both:

  - time from process start to the main window shown, and resident memory then
    (kbconf on the emulated keyboard, KBCONF_TRACE_START; the bare window);
  - CPU time and wake-ups per second of an idle `kbconf -hid` (and of the bare
    window) over a quiet period, from /proc/<pid>/stat and the schedstat of
    every thread.

Usage: bench/app_figures.py [--xvfb] [BUILD_DIR]   (RUNS=7 IDLE_SECONDS=10 by default)
Both programs run on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

--xvfb runs both on a real X server instead (Xvfb, started for the run on a free
display, Qt's xcb platform; apt-get install xvfb), three starts each by default,
and takes the memory one second (SETTLE_SECONDS) after the window is shown, when
the X server has answered and the first frames are painted; the offscreen
platform has no server, no shared-memory back buffer and no X fonts to pay for.
The memory is also split into anonymous (heap), file-backed (code and mapped
files) and shared (the window's back buffer, shared with the X server) pages.
IDLE_SECONDS=0 leaves out the idle figures.
"""
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ARGS = [a for a in sys.argv[1:] if a != "--xvfb"]
XVFB = "--xvfb" in sys.argv[1:]
BUILD = ARGS[0] if ARGS else "build"
RUNS = int(os.environ.get("RUNS", "3" if XVFB else "7"))
IDLE_SECONDS = float(os.environ.get("IDLE_SECONDS", "10"))
SETTLE_SECONDS = float(os.environ.get("SETTLE_SECONDS", "1" if XVFB else "0"))
DISPLAY = None  # set by start_xvfb
TICKS = os.sysconf("SC_CLK_TCK")


def environment(kind, scratch):
    env = dict(os.environ)
    if DISPLAY:
        env.update(DISPLAY=DISPLAY, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
    else:
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
    if kind == "kbconf":
        home = os.path.join(scratch, "home")
        runtime = os.path.join(scratch, "run")
        os.makedirs(home, exist_ok=True)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env.update(KBCONF_PLATFORM="sim", KBCONF_SIM_WINDOW="0", KBCONF_HOME=home,
                   XDG_RUNTIME_DIR=runtime, KBCONF_TRACE_START="1")
    return env


def command(kind, hidden=False):
    if kind == "kbconf":
        return [os.path.join(BUILD, "bin", "kbconf")] + (["-hid"] if hidden else [])
    return [os.path.join(BUILD, "bin", "kbconf_barewindow")]


def memory_kib(pid):
    """Resident memory in KiB: total, anonymous, file-backed, shared."""
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "RssAnon", "RssFile", "RssShmem"):
                fields[key] = int(value.split()[0])
    return tuple(fields.get(k, 0) for k in ("VmRSS", "RssAnon", "RssFile", "RssShmem"))


def one_start(kind):
    with tempfile.TemporaryDirectory() as scratch:
        t0 = time.perf_counter()
        p = subprocess.Popen(command(kind), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             env=environment(kind, scratch), text=True)
        shown = None
        for line in p.stdout:
            if line.strip() == "shown":
                shown = time.perf_counter() - t0
                break
        if shown is not None and SETTLE_SECONDS > 0:
            time.sleep(SETTLE_SECONDS)
        memory = memory_kib(p.pid) if shown is not None and p.poll() is None else None
        p.terminate()
        p.wait(timeout=10)
        if memory is None:
            sys.exit(f"{kind} never said it was shown, or ended before its memory was taken")
        return (shown * 1000.0,) + tuple(m / 1024.0 for m in memory)


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def timeslices(pid):
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as f:
                total += int(f.read().split()[2])
        except (OSError, IndexError, ValueError):
            pass  # a thread that ended meanwhile
    return total


def idle(kind):
    with tempfile.TemporaryDirectory() as scratch:
        p = subprocess.Popen(command(kind, hidden=True), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=environment(kind, scratch))
        time.sleep(3.5)  # start-up and the delayed start-up packet are over
        c0, w0, t0 = cpu_ticks(p.pid), timeslices(p.pid), time.perf_counter()
        time.sleep(IDLE_SECONDS)
        c1, w1, t1 = cpu_ticks(p.pid), timeslices(p.pid), time.perf_counter()
        p.terminate()
        p.wait(timeout=10)
        seconds = t1 - t0
        return 100.0 * (c1 - c0) / TICKS / seconds, (w1 - w0) / seconds


def start_xvfb():
    """Starts Xvfb on a free display; returns the process and sets DISPLAY."""
    global DISPLAY
    if not shutil.which("Xvfb"):
        sys.exit("--xvfb needs Xvfb (apt-get install xvfb)")
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
                               "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        sys.exit("Xvfb did not start")
    DISPLAY = ":" + number
    return server


def main():
    server = start_xvfb() if XVFB else None
    try:
        starts = {"kbconf": [], "bare": []}
        for _ in range(RUNS):  # interleaved, so both see the same machine
            for kind in ("bare", "kbconf"):
                starts[kind].append(one_start(kind))
        idles = {kind: idle(kind) for kind in ("bare", "kbconf")} if IDLE_SECONDS > 0 else None
    finally:
        if server:
            server.terminate()
            server.wait(timeout=10)

    print(f"{'':32}{'bare window':>14}{'kbconf':>14}{'difference':>14}")
    rows = [("start to shown, ms", "{:14.1f}"), ("resident memory, MB", "{:14.1f}"),
            ("  anonymous, MB", "{:14.1f}"), ("  file-backed, MB", "{:14.1f}"), ("  shared, MB", "{:14.1f}")]
    for i, (label, fmt) in enumerate(rows):
        bare = statistics.median(x[i] for x in starts["bare"])
        kb = statistics.median(x[i] for x in starts["kbconf"])
        print(f"{label + ' (median)':32}" + fmt.format(bare) + fmt.format(kb) + fmt.format(kb - bare))
    if idles:
        print(f"{'idle CPU, % of one core':32}{idles['bare'][0]:14.3f}{idles['kbconf'][0]:14.3f}")
        print(f"{'idle wake-ups per second':32}{idles['bare'][1]:14.2f}{idles['kbconf'][1]:14.2f}")
    where = f"Xvfb {DISPLAY}, xcb" if XVFB else os.environ.get("QT_QPA_PLATFORM", "offscreen")
    settle = f", memory {SETTLE_SECONDS:g} s after shown" if SETTLE_SECONDS > 0 else ""
    idle_note = f"; idle over {IDLE_SECONDS:g} s, kbconf started with -hid" if idles else ""
    print(f"({where}; {RUNS} interleaved starts each{settle}{idle_note})")


if __name__ == "__main__":
    main()
