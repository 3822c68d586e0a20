"""The rescue table's section of docs/performance.md, from bench/fault_table_run.py's JSON:
each row's figures, its targets met or missed, and for a miss the reasons its own run shows."""
import json

FLOOR_FACTOR = 1.10


def seconds(ms):
    return f"{ms / 1000:.1f} s"


def plural(k, one, many=None):
    return f"{k} {one if k == 1 else (many or one + 's')}"


def recovery_reasons(case):
    o = case["ours"]
    why = []
    if o["missing_never_asked"]:
        stop = (f"the save ended with exit {o['exit']}" +
                (f" (\"{o['said']}\")" if o["said"] else ""))
        why.append(f"{stop} and never asked for {o['missing_never_asked']} of them")
    if o["missing_brought"]:
        why.append(f"{o['missing_brought']} came through the drive in failed transfers of several "
                   f"sectors, before the sector each failed at, and the save did not keep them")
    if o["missing_not_reached"]:
        why.append(f"{o['missing_not_reached']} lay after the failing sector of a failed transfer "
                   f"and no later read reached them")
    for n, reached, needs in o["missing_weak_short"]:
        why.append(f"weak sector {n} was reached {plural(reached, 'time')} and gives in on "
                   f"read {needs}")
    return why


def time_reason(case, over):
    """Why our drive time is above the targets in `over` (their texts)."""
    o, f = case["ours"], case["floor"]
    several = (f" ({o['failed_multi']} of them of several sectors)" if o["failed_multi"] else "")
    return (f"drive time {seconds(o['drive_ms'])} against " + " and ".join(over) + ": "
            f"{plural(o['failed_reads'], 'failed read')}{several} took {seconds(o['failed_ms'])} "
            f"(the floor's {f['failed_reads']}, each of one sector, {seconds(f['failed_ms'])}); "
            f"{plural(o['read_again'], 'sector')} came through the drive more than once")


def judge(case):
    """(met, reasons) of one row."""
    o = case["ours"]
    reasons = []
    if o["missing"]:
        reasons.append(f"recovered {o['recovered']}, not every one of the {case['expected']} "
                       f"sectors {case['retries']} retries can give ({o['missing']} missing: "
                       + "; ".join(recovery_reasons(case)) + ")")
    if case["dead_only"] and o["missing_of_ddrescue"]:
        reasons.append(f"{o['missing_of_ddrescue']} sectors a ddrescue run recovered are not "
                       f"recovered")
    best_c, best = min(((c, d["drive_ms"]) for c, d in case["ddrescue"].items()),
                       key=lambda x: x[1])
    over = []
    if o["drive_ms"] > best:
        over.append(f"ddrescue -c {best_c}'s {seconds(best)}")
    floor_target = FLOOR_FACTOR * case["floor"]["drive_ms"]
    if o["drive_ms"] > floor_target:
        over.append(f"{FLOOR_FACTOR:.2f} × the floor's, {seconds(floor_target)}")
    if over:
        reasons.append(time_reason(case, over))
    return not reasons, reasons


def reseek_lines(cases):
    """Our save as run (`--seek-retries` at its default) against the same save with
    `--seek-retries 0`, row by row: what moving the head away and back costs and gives."""
    runs = [c for c in cases if "ours_no_seek" in c]
    if not runs:
        return ["- Not measured in this run."]
    same_recovered = sum(1 for c in runs
                         if c["ours"]["recovered"] == c["ours_no_seek"]["recovered"])
    differ = [c for c in runs if c["ours"]["drive_ms"] != c["ours_no_seek"]["drive_ms"]]
    lines = [f"Ours as in the table (`--seek-retries` at its default: after every K failed reads "
             f"of a sector whose tries follow each other on one track, its next retry comes "
             f"with the head moved away and back) against the same save with "
             f"`--seek-retries 0`, on all {len(runs)} rows:", "",
             f"- Recovered the same on {same_recovered} of {len(runs)} rows; the same drive time "
             f"on {len(runs) - len(differ)}."]
    for c in differ:
        o, s = c["ours"], c["ours_no_seek"]
        more = o["drive_ms"] - s["drive_ms"]
        lines.append(f"- {c['row']}, N={c['retries']}: {plural(o['seeks'], 'move')} away and "
                     f"back, {'+' if more >= 0 else '−'}{seconds(abs(more))} "
                     f"({o['drive_ms'] / s['drive_ms']:.3f} × the drive time without), "
                     f"recovered {o['recovered']} against {s['recovered']} without.")
    return lines


def section(path):
    data = json.load(open(path))
    clusters = [str(c) for c in data["clusters"]]
    cases = data["cases"]
    out = []
    say = out.append
    say("## The rescue table: fault patterns against ddrescue and the floor")
    say("")
    say("Each row is a fault plan (`bench/fault_table.py`; adding a row is one entry there) on a")
    say("disk full of files (`bench/full_disk.py`: mkfs.fat, then mcopy fills every cluster and")
    say("every root directory slot; no sector of it is all zeros), at N retries. Three rescues of")
    say("it, every request sequence replayed through the floppy time model above:")
    say("")
    say("- ours: the terminal `sectorix save --sim DISK --faults PLAN --retries N --speed 0` (every")
    say("  sector read, as ddrescue reads everything), its device trace replayed;")
    say("- ddrescue: `ddrescue -b 512 -c C -r N` for C = " + " and ".join(clusters) + ", its reads")
    say("  failing through a read shim preloaded under it (`bench/read_fault_shim.cpp`): a read")
    say("  that reaches a failing sector fails with EIO as a whole, a weak sector `weak S K` fails")
    say("  the first K reads that reach it, as on the simulated drive; its `--log-reads` replayed;")
    say("- the floor: the cheapest request sequence of one who knows the faults in advance")
    say("  (`bench/floor.cpp`): good runs read whole within a cylinder, each dead sector alone")
    say("  N + 1 times, a weak sector alone until it gives in (at most N + 1 times).")
    say("")
    say("Recovered: sectors whose bytes in the rescue's image equal the disk's own (a dead FAT")
    say("sector whose twin in the other FAT copy was read counts when the save wrote the twin's")
    say("bytes for it). Can give: every sector not dead and every weak sector that gives in within")
    say("N + 1 reads. Targets on every row: ours recovers at least every sector that can be given")
    say("(and, on rows of dead sectors, every sector a ddrescue run recovered); our drive time ≤")
    say(f"the better ddrescue's and ≤ {FLOOR_FACTOR:.2f} × the floor's. A row that misses says why")
    say("below, from its own run: where the missing sectors went in our trace, and what our reads")
    say("cost against the floor's.")
    say("")
    say("The patterns:")
    say("")
    seen = set()
    for case in cases:
        if case["row"] not in seen:
            seen.add(case["row"])
            say(f"- {case['row']}: {case['shows']}")
    say("")
    say("| pattern | N | can give | recovered: ours | " +
        " | ".join(f"ddrescue -c {c}" for c in clusters) + " | drive time: ours | " +
        " | ".join(f"ddrescue -c {c}" for c in clusters) +
        " | floor | ours / better ddrescue | ours / floor | targets |")
    say("|---|---:|---:|---:|" + "---:|" * len(clusters) + "---:|" + "---:|" * len(clusters) +
        "---:|---:|---:|---|")
    misses = []
    for case in cases:
        o, dd, fl = case["ours"], case["ddrescue"], case["floor"]
        best = min(d["drive_ms"] for d in dd.values())
        met, reasons = judge(case)
        if not met:
            misses.append((case, reasons))
        say(f"| {case['row']} | {case['retries']} | {case['expected']} | {o['recovered']} | " +
            " | ".join(str(dd[c]["recovered"]) for c in clusters) +
            f" | {seconds(o['drive_ms'])} | " +
            " | ".join(seconds(dd[c]["drive_ms"]) for c in clusters) +
            f" | {seconds(fl['drive_ms'])} | {o['drive_ms'] / best:.3f} | "
            f"{o['drive_ms'] / fl['drive_ms']:.3f} | {'met' if met else 'missed'} |")
    say("")
    say("### Checks of the measurement")
    say("")
    checks = [(c["row"], c["retries"], k, v) for c in cases for k, v in c["shim_agrees"].items()]
    bad = [f"{r} N={n} -c {k}" for r, n, k, v in checks if not v]
    say(f"- The read shim against ddrescue's own `--test-mode` on the rows of dead sectors "
        f"({len(checks)} runs): " + ("the same reads (`--log-reads`), mapfile and image every "
                                     "time." if not bad else "they differ in " + ", ".join(bad)
                                     + "."))
    mismatches = sum(d["mismatches"] for c in cases for d in c["ddrescue"].values())
    ours_mismatches = sum(c["ours"]["mismatches"] for c in cases)
    say(f"- Replaying ddrescue's reads through the model: {plural(mismatches, 'read')} whose "
        f"outcome (failed or not) differs from what ddrescue's log says it saw; replaying our "
        f"traces: {plural(ours_mismatches, 'request')} whose status differs from the traced one.")
    say("")
    say("### Moving the head away and back between retries")
    say("")
    for line in reseek_lines(cases):
        say(line)
    say("")
    say("### Rows that miss, and why")
    say("")
    if not misses:
        say("- None: every row meets its targets.")
    for case, reasons in misses:
        say(f"- {case['row']}, N={case['retries']}: " + "; ".join(reasons) + ".")
    say("")
    behind = []
    if misses:
        behind.append(f"The rescue table: {len(misses)} of {len(cases)} rows miss their targets ("
                      + ", ".join(f"{c['row']} N={c['retries']}" for c, _ in misses) +
                      "); why is listed under the table.")
    return out, behind
