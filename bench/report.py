#!/usr/bin/env python3
"""Writes docs/performance.md from the results bench/run left in its working directory:
    report.py WORKDIR OUT.md"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import table_report  # noqa: E402

W, OUT = sys.argv[1], sys.argv[2]
SECTOR = 512
DISK_SECTORS = 2880


def kv(name):
    values = {}
    with open(os.path.join(W, name)) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition(" ")
            if key:
                values[key] = value
    return values


def num(values, key):
    return float(values[key])


def finished_sectors(mapfile):
    """Sectors a ddrescue mapfile marks finished ('+')."""
    done = set()
    with open(mapfile) as f:
        lines = [l.split() for l in f if l.strip() and not l.startswith("#")]
    for fields in lines[1:]:  # the first line is the current position and status
        pos, size, status = int(fields[0], 16), int(fields[1], 16), fields[2]
        if status == "+":
            done.update(range(pos // SECTOR + 1, (pos + size) // SECTOR + 1))
    return done


def listed_sectors(path):
    with open(path) as f:
        return {int(l) for l in f if l.strip()}


def batch_recovered(n):
    """Sectors the batch save's map file marks read whose bytes are the disk's own."""
    with open(os.path.join(W, f"batch_{n}.img"), "rb") as f:
        image = f.read()
    with open(os.path.join(W, "demo.img"), "rb") as f:
        disk = f.read()
    at = lambda data, s: data[(s - 1) * SECTOR:s * SECTOR]
    return {s for s in finished_sectors(os.path.join(W, f"batch_{n}.img.map"))
            if at(image, s) == at(disk, s)}


def abandoned_whole(trace):
    """Failed reads of several sectors after which no smaller read of the same side came."""
    reqs = []
    with open(trace) as f:
        for line in f:
            t = line.split()
            if len(t) == 7 and t[1] == "02":
                reqs.append((int(t[2]), int(t[3]), int(t[4]), t[6]))
    out = []
    for i, (count, track, head, status) in enumerate(reqs):
        if status == "00" or count == 1:
            continue
        if not any(c < count and (tr, hd) == (track, head) for c, tr, hd, _ in reqs[i + 1:]):
            out.append((track, head))
    return out


def seconds(ms):
    return f"{ms / 1000:.1f} s"


def pct(a, b):
    return f"{100.0 * a / b:.3f} %"


machine = kv("machine.txt")
retries = machine["retries"].split()
clusters = machine["clusters"].split()
bench = {b["name"]: b for b in json.load(open(os.path.join(W, "gbench.json")))["benchmarks"]}
window = kv("window.txt")
lines = []
say = lines.append
behind = []

say("# Performance")
say("")
say("Measured by `make bench` (`bench/run`), which writes this page. Figures from one run on a")
say("shared machine: compare ratios, not absolute times.")
say("")
say(f"- Machine: {machine['nproc']} processors (`nproc`), {machine['cpu']}")
say(f"- Date: {machine['date']}; kernel {machine['kernel']}; {machine['compiler']}")
say(f"- {machine['ddrescue']}")
say("- Build: Release (`-O3`, no sanitizers). Debian's Google Benchmark library says it was")
say("  built as DEBUG; that concerns the harness, not the code measured.")
say("")

# 1 -----------------------------------------------------------------------------------------
say("## Engine overhead against the drive time it waits for")
say("")
say("A full-disk SCAN (read) and RECOVER save of the demo disk (with its own faults: two bad")
say("sectors, one weak) on the simulated drive with the floppy time model, on the headless")
say("platform's virtual clock, in-process: the real main window draws every cell, clock and")
say("read-out, timers fire, the save file is written. Wall time is the operation's own (from GO")
say("to the end of the dispatcher), mean of 5 runs; virtual time is what the drive model charged.")
say("The headless window takes the drawn pixels as they are; the Qt window's copy of changed")
say("pixels to the screen is not part of these figures. Target: under 1 % of the device time.")
say("")
say("| operation | requests | device (virtual) time | engine wall time | per request | overhead | target |")
say("|---|---:|---:|---:|---:|---:|---|")
for name, label in (("BM_FullDiskScan", "SCAN, whole disk"), ("BM_FullDiskSave", "SAVE, whole disk")):
    b = next(v for k, v in bench.items() if k.startswith(name))
    wall_ms = b["real_time"] if b["time_unit"] == "ms" else b["real_time"] / 1000.0
    over = b["overhead_pct"]
    ok = over < 1.0
    say(f"| {label} | {b['requests']:.0f} | {seconds(b['virtual_ms'])} | {wall_ms:.1f} ms | "
        f"{b['us_per_request']:.0f} µs | {over:.3f} % | {'met' if ok else 'missed'} |")
    if not ok:
        behind.append(f"{label}: engine overhead {over:.2f} % of device time (target 1 %).")
say("")

# 2 -----------------------------------------------------------------------------------------
say("## The window")
say("")
idle = float(window["idle_cpu_pct"])
say("The Release binary with `--demo` under `xvfb-run` (no window manager), Qt platform.")
say("")
say("| figure | value | target |")
say("|---|---:|---|")
say(f"| idle CPU over {float(window['idle_seconds']):.0f} s (utime+stime from /proc, "
    f"{window['idle_cpu_ticks']} ticks of 1/{window['clock_ticks_per_s']} s) | {idle:.3f} % of "
    f"one core | under 0.5 %: {'met' if idle < 0.5 else 'missed'} |")
say(f"| start-up to the first shown frame (process start to the `--print-window-id` line), "
    f"median of {window['startup_runs']} | {float(window['startup_ms_median']):.0f} ms "
    f"(min {float(window['startup_ms_min']):.0f}, max {float(window['startup_ms_max']):.0f}) | |")
say("")
if idle >= 0.5:
    behind.append(f"Idle CPU of the open window {idle:.2f} % of a core (target 0.5 %).")
say("Full repaint (`Central::RepaintWindow`) and view switch (`Central::SwitchView`: client size,")
say("window shape from the mask picture, full repaint) of each view into the window surface on")
say("the headless platform, Google Benchmark (many repeats). Showing the surface on the screen")
say("(Qt's copy) is not included.")
say("")
say("| view | full repaint | view switch |")
say("|---|---:|---:|")
for view, label in enumerate(("central", "surface", "small", "full")):
    r = bench[f"BM_RepaintWindow/{view}"]
    s = bench[f"BM_SwitchView/{view}"]
    say(f"| {view} {label} | {r['real_time']:.0f} µs | {s['real_time']:.0f} µs |")
say("")

# 3 -----------------------------------------------------------------------------------------
say("## Against GNU ddrescue and dd, in modelled drive time")
say("")
say("Every request sequence is replayed through the same floppy time model (the simulated")
say("drive: 300 rpm, 3 ms a track step plus 15 ms settle, head switch free, rotational position")
say("kept, a failed sector costs two revolutions), with the head seeing no idle time between")
say("requests, by `sectorix_benchtool replay`: ddrescue's `--log-reads` log (every read as")
say("position and size, reads across sides and tracks allowed), dd's reads, and our own device")
say("trace. Wall times of page-cached files are never compared.")
say("")
say("### Full read SCAN against `dd bs=18432` (one cylinder a read)")
say("")
scan, scan_replay = kv("scan.txt"), kv("scan_replay.txt")
walk, ddr = kv("walk_replay.txt"), kv("dd_replay.txt")
dd_run = open(os.path.join(W, "dd_run.txt")).read().splitlines()
say("| sequence | requests | sectors read | drive time |")
say("|---|---:|---:|---:|")
say(f"| SCAN, whole operation (disk check, then the walk, 18 sectors a read) | "
    f"{scan_replay['requests']} | {scan_replay['sectors_requested']} | "
    f"{seconds(num(scan_replay, 'drive_ms'))} |")
say(f"| SCAN, the walk alone | {walk['requests']} | {walk['sectors_requested']} | "
    f"{seconds(num(walk, 'drive_ms'))} |")
say(f"| dd bs=18432 ({dd_run[0] if dd_run else ''}) | {ddr['requests']} | "
    f"{ddr['sectors_requested']} | {seconds(num(ddr, 'drive_ms'))} |")
say("")
say(f"Our replayed trace matches the run's own virtual time ({seconds(num(scan, 'virtual_ms'))}) "
    f"with {scan_replay['status_mismatches']} status mismatches.")
scan_ratio = num(scan_replay, "drive_ms") / num(ddr, "drive_ms")
walk_ratio = num(walk, "drive_ms") / num(ddr, "drive_ms")
say(f"SCAN / dd: {scan_ratio:.3f} for the whole operation, {walk_ratio:.3f} for the walk alone.")
say("")
if num(walk, "drive_ms") > num(ddr, "drive_ms"):
    behind.append(f"The SCAN walk takes {walk_ratio:.3f}× dd's drive time.")
if num(scan_replay, "drive_ms") > num(ddr, "drive_ms"):
    extra = num(scan_replay, "drive_ms") - num(ddr, "drive_ms")
    behind.append(f"The whole SCAN takes {extra / 1000:.1f} s more drive time than dd "
                  f"({scan_ratio:.3f}×): its disk check (boot sector and FAT reads before the "
                  f"walk) is drive time dd does not spend; the walk itself is "
                  f"{'as fast as' if walk_ratio <= 1.0 else 'slower than'} dd's reads.")

say("### RECOVER save against `ddrescue --test-mode`")
say("")
faults = [l for l in open(os.path.join(W, "faults.txt")) if l.strip() and not l.startswith("#")]
say("The demo disk image with these bad sectors (`bench/compare_faults.txt`; ddrescue's test")
say("mapfile marks the same sectors failed):")
say("")
for l in faults:
    say(f"    {l.rstrip()}")
say("")
say("ddrescue runs `ddrescue -b 512 -c C -r N --test-mode=MAP --log-reads=LOG` (C = 128, its")
say("default, and 18, one side); our save runs with RetryCounter N (a failing transfer shrinks")
say("18 → 9 → 3 → 1 sectors, then the sector is read alone until N more attempts have failed),")
say("once reading every sector (the RECOVER option that skips sectors holding no data turned")
say("off, as ddrescue reads everything) and once with the start options (free sectors skipped,")
say("saved as zeros). A sector counts as recovered when ddrescue's mapfile marks it finished, or")
say("when our save records it good and the file holds the disk's own bytes for it. In the")
say("start-options run the free sectors are not read at all; they count as recovered only")
say("where the save records them good (this disk's free sectors hold zeros, which is what the")
say("save writes for them).")
say("")
say("| N | run | reads | sectors asked | failed reads | drive time | recovered | of ddrescue's recovered, missing |")
say("|---:|---|---:|---:|---:|---:|---:|---:|")
for n in retries:
    dd_sets = {}
    rows = []
    for c in clusters:
        rep = kv(f"ddr_{c}_{n}_replay.txt")
        done = finished_sectors(os.path.join(W, f"ddr_{c}_{n}.map"))
        dd_sets[c] = done
        rows.append((f"ddrescue -c {c}", rep, done, None))
    union = set().union(*dd_sets.values())
    for kind, label in (("read-all", "our save, every sector read"),
                        ("default", "our save, start options (free sectors skipped)")):
        rep = kv(f"ours_{kind}_{n}_replay.txt")
        own = kv(f"ours_{kind}_{n}.txt")
        got = listed_sectors(os.path.join(W, f"ours_{kind}_{n}.sav.recovered"))
        rows.append((label, rep, got, own))
    rows.append(("`sectorix save` from a terminal, every sector read",
                 kv(f"batch_{n}_replay.txt"), batch_recovered(n), {}))
    for label, rep, got, own in rows:
        missing = len(union - got) if own is not None else "—"
        say(f"| {n} | {label} | {rep['reads']} | {rep['sectors_requested']} | {rep['failed']} | "
            f"{seconds(num(rep, 'drive_ms'))} | {len(got)} | {missing} |")
    # Goal: every sector ddrescue recovers, with no more drive time.
    ours = kv(f"ours_read-all_{n}_replay.txt")
    for kind, label in (("read-all", "every sector read"), ("default", "start options")):
        wrong = int(kv(f"ours_{kind}_{n}.txt")["good_but_wrong_bytes"])
        if wrong:
            behind.append(f"N={n}: our save ({label}) recorded {wrong} sectors good whose bytes "
                          f"in the file are not the disk's.")
        got = listed_sectors(os.path.join(W, f"ours_{kind}_{n}.sav.recovered"))
        if not union - got:
            continue
        abandoned = abandoned_whole(os.path.join(W, f"ours_{kind}_{n}.trace"))
        why = ""
        if abandoned:
            why = (f" {len(abandoned)} failed transfers of several sectors were abandoned whole "
                   f"(no smaller read of their side followed: with RetryCounter {n} the save does "
                   f"not shrink a failed transfer), so the good sectors sharing a transfer with a "
                   f"bad one were lost; ddrescue's trimming and scraping still read them.")
        behind.append(f"N={n}: our save ({label}) misses {len(union - got)} "
                      f"sectors ddrescue recovers.{why}")
    best = min(num(kv(f"ddr_{c}_{n}_replay.txt"), "drive_ms") for c in clusters)
    ratio = num(ours, "drive_ms") / best
    say(f"| {n} | our save (every sector) / best ddrescue, drive time | | | | {ratio:.3f} | | |")
    if ratio > 1.0:
        behind.append(f"N={n}: our save reading every sector takes {ratio:.3f}× the drive time "
                      f"of ddrescue's best run here.")
    if ours["status_mismatches"] != "0":
        behind.append(f"N={n}: replaying our trace gave {ours['status_mismatches']} other statuses.")
say("")
say("Our own traces replayed through the model, against what the runs themselves recorded")
say("(statuses, virtual time), and the engine's wall time of each run with its share of the")
say("drive time, for a second look at the overhead:")
say("")
say("| N | run | virtual time of the run | replayed drive time | status mismatches | engine wall time | overhead |")
say("|---:|---|---:|---:|---:|---:|---:|")
runs = [("—", "SCAN", kv("scan.txt"), scan_replay)]
for n in retries:
    for kind in ("read-all", "default"):
        runs.append((n, f"save, {kind}", kv(f"ours_{kind}_{n}.txt"),
                     kv(f"ours_{kind}_{n}_replay.txt")))
for n, label, own, rep in runs:
    say(f"| {n} | {label} | {seconds(num(own, 'virtual_ms'))} | {seconds(num(rep, 'drive_ms'))} "
        f"| {rep['status_mismatches']} | {num(own, 'wall_ms'):.1f} ms | "
        f"{pct(num(own, 'wall_ms'), num(own, 'virtual_ms'))} |")
say("")
say("The model gives back-to-back requests no host latency: a one-sector read right after the")
say("previous one finds its sector under the head. ddrescue's trimming and scraping (one sector")
say("a read, in order) profit from that more than a real drive would allow; our shrinking reads")
say("profit likewise.")
say("")

table_lines, table_behind = table_report.section(os.path.join(W, "table.json"))
lines += table_lines
behind += table_behind

say("## Where we are behind")
say("")
if behind:
    for b in behind:
        say(f"- {b}")
else:
    say("- Nowhere in these figures.")
say("")

say("## How to repeat")
say("")
say("    make bench                       # builds Release, runs everything, rewrites this page")
say("    BENCH_IDLE_SECONDS=10 bash bench/run   # a shorter idle measurement")
say("")
say("The steps one by one (after a Release build with the bench programs, `build/release` or")
say("`build/bench`):")
say("")
say("    build/release/sectorix_bench                     # overhead, repaint, view switch")
say("    sectorix_benchtool demo-image demo.img")
say("    sectorix_benchtool test-map bench/compare_faults.txt test.map")
say("    ddrescue -b 512 -c 128 -r 3 --test-mode=test.map --log-reads=reads.log demo.img out.img out.map")
say("    sectorix_benchtool replay bench/compare_faults.txt ddrescue reads.log")
say("    sectorix_benchtool save demo-copy.img bench/compare_faults.txt 3 $PWD/o.sav o.trace read-all")
say("    sectorix_benchtool replay bench/compare_faults.txt trace o.trace")
say("    sectorix_benchtool replay /dev/null dd:18432     # dd bs=18432 of the whole disk")
say("    xvfb-run -a python3 bench/window_idle.py build/release/sectorix 5 60 window.txt")
say("")
say("The rescue table alone (after `cmake --build build/release --target sectorix")
say("sectorix_benchtool sectorix_read_faults`):")
say("")
say("    python3 bench/full_disk.py full.img")
say("    python3 bench/fault_table_run.py build/release full.img table table.json")
say("    sectorix_benchtool read-faults PLAN list.txt     # the read shim's faults of a plan")
say("    SECTORIX_READ_FAULTS=list.txt SECTORIX_READ_FAULTS_INPUT=full.img \\")
say("      LD_PRELOAD=build/release/libsectorix_read_faults.so \\")
say("      ddrescue -b 512 -c 18 -r 1 --log-reads=reads.log full.img out.img out.map")
say("    sectorix_benchtool floor PLAN 1                   # the floor at 1 retry, replayed")
say("")
say("Nothing of this runs in `ctest`: benchmarks are not timed tests.")

with open(OUT, "w") as f:
    f.write("\n".join(lines) + "\n")
