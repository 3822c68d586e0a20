#!/usr/bin/env python3
"""Runs the rescue table (bench/fault_table.py) and writes its results as JSON:
    fault_table_run.py BUILD DISK.img WORKDIR OUT.json [--quick]
For every row and retry count N: the terminal `sectorix save` on the simulated drive (every
sector read, with a device trace; once more with --seek-retries 0, for what moving the head
away and back between retries costs), GNU ddrescue -b 512 -c 128 and -c 18 with -r N reading
through the read shim (on rows of dead sectors also in its own test mode, and the two runs
compared), and the floor (`sectorix_benchtool floor`). Every request sequence is replayed
through the floppy time model; a sector counts as recovered when the tool's image holds the
disk's own bytes for it. BENCH_TABLE_JOBS (default 3) rows run at a time.
Exits 3 (after writing OUT.json) when the measurement itself is in doubt: the shim's ddrescue
run differs from the test mode's on a row of dead sectors, or a replay gives another outcome
than the one its log or trace recorded."""
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fault_table  # noqa: E402

SECTOR = 512
SEEK_FUNCTION = 0x0C  # a trace's seek request: the head moved away and back
CLUSTERS = (128, 18)


def kv(text):
    values = {}
    for line in text.splitlines():
        key, _, value = line.partition(" ")
        if key:
            values[key] = value
    return values


def run(command, env=None, check=True):
    result = subprocess.run(command, env=env, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: exit {result.returncode}: {result.stderr}")
    return result


def recovered(image_path, disk):
    """Sector numbers whose bytes in the image are the disk's own."""
    if not os.path.exists(image_path):
        return set()
    with open(image_path, "rb") as f:
        image = f.read()
    return {n + 1 for n in range(len(disk) // SECTOR)
            if image[n * SECTOR:(n + 1) * SECTOR] == disk[n * SECTOR:(n + 1) * SECTOR]}


def each_requests(path):
    """`sectorix_benchtool replay --each` lines: function first count transferred ok|failed ms."""
    out = []
    with open(path) as f:
        for line in f:
            fn, first, count, through, outcome, ms = line.split()
            out.append((int(fn), int(first), int(count), int(through), outcome == "failed",
                        float(ms)))
    return out


def read_figures(requests):
    """How a sequence spent its reads: per sector the reads that reached it and those that
    brought it, the time of failed reads, sectors brought more than once."""
    reached, brought, asked = {}, {}, set()
    failed_ms = 0.0
    for fn, first, count, through, failed, ms in requests:
        if fn != 2:
            continue
        asked.update(range(first, first + count))
        for n in range(first, first + through):
            brought[n] = brought.get(n, 0) + 1
            reached[n] = reached.get(n, 0) + 1
        if failed:
            reached[first + through] = reached.get(first + through, 0) + 1
            failed_ms += ms
    return {
        "reached": reached, "brought": brought, "asked": asked, "failed_ms": failed_ms,
        "read_again": sum(c - 1 for c in brought.values() if c > 1),
        "failed_reads": sum(1 for r in requests if r[0] == 2 and r[4]),
        "failed_multi": sum(1 for r in requests if r[0] == 2 and r[4] and r[2] > 1),
        "seeks": sum(1 for r in requests if r[0] == SEEK_FUNCTION),
    }


def replay(tool, plan, kind, path, each):
    values = kv(run([tool, "replay", plan, kind, path, "--each", each]).stdout)
    return values, read_figures(each_requests(each))


class Case:
    def __init__(self, build, disk_path, work, row, retries):
        self.tool = os.path.join(build, "sectorix_benchtool")
        self.program = os.path.join(build, "sectorix")
        self.shim = os.path.join(build, "libsectorix_read_faults.so")
        self.disk_path, self.row, self.n = disk_path, row, retries
        self.dir = os.path.join(work, f"{row.name}_{retries}")
        os.makedirs(self.dir, exist_ok=True)
        self.plan = self.path("plan.txt")
        with open(self.plan, "w") as f:
            f.write(row.plan_text())
        with open(disk_path, "rb") as f:
            self.disk = f.read()

    def path(self, name):
        return os.path.join(self.dir, name)

    def ours(self, name="ours", options=()):
        sim = self.path(f"{name}_sim.img")
        shutil.copyfile(self.disk_path, sim)
        out, trace = self.path(f"{name}.img"), self.path(f"{name}.trace")
        for stale in (out, out + ".map"):  # a map file left would make the save a continue
            if os.path.exists(stale):
                os.remove(stale)
        result = run([self.program, "save", "--sim", sim, "--faults", self.plan,
                      "--retries", str(self.n), "--speed", "0", "--quiet", "--trace", trace,
                      *options, out], check=False)
        values, figures = replay(self.tool, self.plan, "trace", trace, self.path(f"{name}.each"))
        errors = [l.strip() for l in result.stderr.splitlines() if l.strip()]
        return {"exit": result.returncode, "said": errors[-1] if errors else "",
                "replay": values, "figures": figures,
                "recovered": recovered(out, self.disk)}

    def ddrescue(self, cluster, how):
        p = self.path(f"ddrescue_{cluster}_{how}")
        for suffix in (".img", ".map"):
            if os.path.exists(p + suffix):
                os.remove(p + suffix)
        command = ["ddrescue", "-b", "512", "-c", str(cluster), "-r", str(self.n),
                   f"--log-reads={p}.log"]
        env = dict(os.environ)
        if how == "test":
            command.append(f"--test-mode={self.path('test.map')}")
        else:
            env.update(SECTORIX_READ_FAULTS=self.path("read_faults.txt"),
                       SECTORIX_READ_FAULTS_INPUT=self.disk_path,
                       LD_PRELOAD=self.shim)
        run(command + [self.disk_path, p + ".img", p + ".map"], env=env)
        values, figures = replay(self.tool, self.plan, "ddrescue", p + ".log", p + ".each")
        return {"replay": values, "figures": figures, "recovered": recovered(p + ".img", self.disk),
                "log": p + ".log", "map": p + ".map"}

    def run(self):
        run([self.tool, "read-faults", self.plan, self.path("read_faults.txt")])
        dead_only = self.row.dead_only()
        if dead_only:
            run([self.tool, "test-map", self.plan, self.path("test.map")])
        ddrescue, shim_agrees = {}, {}
        for c in CLUSTERS:
            ddrescue[c] = self.ddrescue(c, "shim")
            if dead_only:
                test = self.ddrescue(c, "test")
                shim_agrees[c] = (same_lines(ddrescue[c]["log"], test["log"]) and
                                  same_lines(ddrescue[c]["map"], test["map"]) and
                                  ddrescue[c]["recovered"] == test["recovered"])
        floor_values = kv(run([self.tool, "floor", self.plan, str(self.n), "--each",
                               self.path("floor.each")]).stdout)
        floor_figures = read_figures(each_requests(self.path("floor.each")))
        ours = self.ours()
        # The same save without moving the head away and back between retries.
        still = self.ours("ours_no_seek", ("--seek-retries", "0"))
        unrecoverable = self.row.unrecoverable(self.n)
        expected = set(range(1, len(self.disk) // SECTOR + 1)) - unrecoverable
        weak_fails = {n: f.fails[n] for f in self.row.faults if hasattr(f, "fails")
                      for n in f.sectors}
        figures = ours["figures"]
        missing = sorted(expected - ours["recovered"])
        union = set().union(*(d["recovered"] for d in ddrescue.values()))
        return {
            "row": self.row.name, "shows": self.row.shows, "retries": self.n,
            "dead_only": dead_only, "expected": len(expected),
            "ours": {
                "exit": ours["exit"], "said": ours["said"], "recovered": len(ours["recovered"]),
                "drive_ms": float(ours["replay"]["drive_ms"]),
                "requests": int(ours["replay"]["requests"]),
                "mismatches": int(ours["replay"]["status_mismatches"]),
                "failed_reads": figures["failed_reads"], "failed_ms": figures["failed_ms"],
                "failed_multi": figures["failed_multi"],
                "read_again": figures["read_again"],
                "seeks": figures["seeks"],
                "missing": len(missing),
                "missing_never_asked": sum(1 for n in missing if n not in figures["asked"]),
                "missing_not_reached": sum(1 for n in missing if n in figures["asked"] and
                                           n not in figures["reached"]),
                "missing_weak_short": [(n, figures["reached"].get(n, 0), weak_fails[n] + 1)
                                       for n in missing if n in weak_fails and
                                       n in figures["reached"] and n not in figures["brought"]],
                "missing_brought": sum(1 for n in missing if n in figures["brought"]),
                "missing_of_ddrescue": len(union - ours["recovered"]),
            },
            "ours_no_seek": {"recovered": len(still["recovered"]),
                             "drive_ms": float(still["replay"]["drive_ms"])},
            "ddrescue": {str(c): {
                "recovered": len(d["recovered"]), "drive_ms": float(d["replay"]["drive_ms"]),
                "mismatches": int(d["replay"]["status_mismatches"]),
                "failed_reads": d["figures"]["failed_reads"]} for c, d in ddrescue.items()},
            "shim_agrees": {str(c): v for c, v in shim_agrees.items()},
            "floor": {"drive_ms": float(floor_values["drive_ms"]), "order": floor_values["order"],
                      "failed_reads": floor_figures["failed_reads"],
                      "failed_ms": floor_figures["failed_ms"],
                      "mismatches": int(floor_values["status_mismatches"])},
        }


def same_lines(a, b):
    """Two ddrescue files alike but for their comment lines (command line, times)."""
    def body(path):
        with open(path) as f:
            return [l for l in f if not l.startswith("#")]
    return body(a) == body(b)


def main():
    build, disk_path, work, out = sys.argv[1:5]
    quick = "--quick" in sys.argv[5:]
    rows = {r.name: r for r in fault_table.ROWS}
    cases = (fault_table.QUICK if quick else
             [(r.name, n) for r in fault_table.ROWS for n in r.retries])
    jobs = int(os.environ.get("BENCH_TABLE_JOBS", "3"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(lambda c: Case(build, disk_path, work, rows[c[0]], c[1]).run(),
                                cases))
    with open(out, "w") as f:
        json.dump({"clusters": list(CLUSTERS), "cases": results}, f, indent=1)
    doubts = doubts_of(results)
    for doubt in doubts:
        print(f"fault_table_run.py: {doubt}", file=sys.stderr)
    if doubts:
        sys.exit(3)


def doubts_of(results):
    doubts = []
    for r in results:
        case = f"{r['row']} N={r['retries']}"
        doubts += [f"{case}: the read shim's ddrescue -c {c} run differs from its test mode"
                   for c, agrees in r["shim_agrees"].items() if not agrees]
        doubts += [f"{case}: ddrescue -c {c}: {d['mismatches']} reads replayed with another "
                   f"outcome than its log's" for c, d in r["ddrescue"].items() if d["mismatches"]]
        if r["ours"]["mismatches"]:
            doubts.append(f"{case}: our trace replayed with {r['ours']['mismatches']} other "
                          f"statuses")
    return doubts


if __name__ == "__main__":
    main()
