#!/usr/bin/env python3
"""Start-up and idle cost of the open window. Run inside an X session (xvfb-run):
    window_idle.py SECTORIX STARTS IDLE_SECONDS OUT
Starts `SECTORIX --demo --print-window-id` STARTS times and takes the time from the start of
the process to its `window N` line; the last start is then left idle for IDLE_SECONDS and its
user+system CPU time is read from /proc before and after. Writes `name value` lines to OUT."""
import os
import signal
import statistics
import subprocess
import sys
import time


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # fields[0] is the state (field 3); utime and stime are fields 14 and 15.
    return int(fields[11]) + int(fields[12])


def start(binary):
    t0 = time.monotonic()
    proc = subprocess.Popen([binary, "--demo", "--print-window-id"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline()
    shown = time.monotonic()
    if not line.startswith("window "):
        proc.kill()
        raise SystemExit(f"no window line from {binary}: {line!r}")
    return proc, (shown - t0) * 1000.0


def stop(proc):
    proc.send_signal(signal.SIGTERM)  # the close button's path
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def main():
    binary, starts, idle_s, out = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    startup = []
    for i in range(starts):
        proc, ms = start(binary)
        startup.append(ms)
        if i < starts - 1:
            stop(proc)
    time.sleep(2.0)  # let the first paints and the start-up work settle
    hz = os.sysconf("SC_CLK_TCK")
    before, t0 = cpu_ticks(proc.pid), time.monotonic()
    time.sleep(idle_s)
    after, t1 = cpu_ticks(proc.pid), time.monotonic()
    stop(proc)
    idle_pct = 100.0 * (after - before) / hz / (t1 - t0)
    with open(out, "w") as f:
        f.write(f"startup_ms_median {statistics.median(startup):.1f}\n")
        f.write(f"startup_ms_min {min(startup):.1f}\n")
        f.write(f"startup_ms_max {max(startup):.1f}\n")
        f.write(f"startup_runs {len(startup)}\n")
        f.write(f"idle_seconds {t1 - t0:.1f}\n")
        f.write(f"idle_cpu_ticks {after - before}\n")
        f.write(f"clock_ticks_per_s {hz}\n")
        f.write(f"idle_cpu_pct {idle_pct:.3f}\n")


if __name__ == "__main__":
    main()
