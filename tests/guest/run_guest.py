#!/usr/bin/python3
"""Boots the floppy guest once for one group of cases and checks what it reports.

QEMU (TCG, never KVM) boots the installed Debian kernel with our initramfs; the guest's test
program writes one line per event to its second serial port, which QEMU connects to a Unix
socket here:
  case NAME ok | case NAME FAIL reason     the result of one case
  info TEXT                                shown, not judged
  sync ACTION                              the guest waits until the host has done ACTION
  done                                     all cases of the run have ended
ACTION is `eject`, `insert NAME`, `insert-protected NAME` (a disk image of --disk, write
protected) or `swap NAME` (eject by force, then insert), carried out on the QEMU monitor, or
`snapshot NAME TAG` (a copy of image NAME as it is now, for --expect-same and --expect-fsck);
the host then answers "go" on the same port. Disk changes thus happen exactly between two
steps of the guest, with no timing guesses.

Exit status 0 when every case passed, the guest said done, and the --expect-fill checks of
the image files hold afterwards.
"""
import argparse
import os
import re
import select
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SECTOR = 512
DISK_SECTORS = 2880


def disk_pattern(seed):
    """The bytes of a test disk: byte j of sector s is (s * 131 + j + seed * 59) & 0xFF, the
    same DiskPattern the guest program checks against."""
    out = bytearray(SECTOR * DISK_SECTORS)
    for s in range(DISK_SECTORS):
        base = s * 131 + seed * 59
        out[s * SECTOR:(s + 1) * SECTOR] = bytes((base + j) & 0xFF for j in range(SECTOR))
    return bytes(out)


def connect(path, proc, deadline):
    while True:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.connect(path)
            return s
        except (FileNotFoundError, ConnectionRefusedError):
            s.close()
            if proc.poll() is not None:
                raise RuntimeError(f"qemu ended with {proc.returncode} before {path} appeared")
            if time.monotonic() > deadline:
                raise RuntimeError(f"{path} did not appear")
            # QEMU creates its sockets right after it starts; wait for it to get there.
            select.select([], [], [], 0.02)


class Monitor:
    """The QEMU human monitor over a Unix socket."""

    def __init__(self, sock):
        self.sock = sock
        self.read_until_prompt()

    def read_until_prompt(self):
        data = b""
        while not data.endswith(b"(qemu) "):
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("the monitor closed")
            data += chunk
        return data.decode(errors="replace")

    def command(self, line):
        self.sock.sendall(line.encode() + b"\n")
        return self.read_until_prompt()


# The floppy controller's commands: each opcode (its low 5 bits) and the bytes it takes.
FDC_READ, FDC_RECALIBRATE = 0x06, 0x07
FDC_COMMAND_BYTES = {0x02: 9, 0x03: 3, 0x04: 2, 0x05: 9, 0x06: 9, 0x07: 2, 0x08: 1, 0x09: 9,
                     0x0A: 2, 0x0C: 9, 0x0D: 6, 0x0E: 1, 0x0F: 3, 0x10: 1, 0x11: 9, 0x12: 2,
                     0x13: 4, 0x14: 1, 0x18: 1, 0x19: 9, 0x1D: 9}


def fdc_commands(path):
    """The command bytes written to the controller's data register (register 5), as QEMU's
    fdc_ioport_write trace shows them, cut into commands by their opcodes' lengths."""
    written = []
    if os.path.exists(path):
        with open(path, errors="replace") as f:
            for line in f:
                m = re.search(r"fdc_ioport_write.*reg 0x([0-9a-f]+) val 0x([0-9a-f]+)", line)
                if m and int(m.group(1), 16) == 5:
                    written.append(int(m.group(2), 16))
    commands, i = [], 0
    while i < len(written):
        length = FDC_COMMAND_BYTES.get(written[i] & 0x1F, 1)
        commands.append(written[i:i + length])
        i += length
    return commands


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kernel", required=True)
    ap.add_argument("--initrd", required=True)
    ap.add_argument("--groups", required=True, help="comma-separated case groups")
    ap.add_argument("--disk", action="append", default=[],
                    help="NAME=SEED[:SECTORS]: a disk image with the test pattern of SEED (its "
                         "first SECTORS sectors, all 2880 by default); the first is in the drive "
                         "at boot")
    ap.add_argument("--disk-from", action="append", default=[],
                    help="NAME=PROGRAM: a disk image that PROGRAM writes (PROGRAM OUT.img)")
    ap.add_argument("--drive", default="if=floppy,format=raw,file={image}",
                    help="the -drive option; {image} and {config} are filled in")
    ap.add_argument("--blkdebug-write-sector", type=int,
                    help="a blkdebug configuration that fails every write of this sector "
                         "(0-based), as {config}")
    ap.add_argument("--blkdebug-read-sector", type=int,
                    help="a blkdebug configuration that fails every read of this sector "
                         "(0-based) with --blkdebug-read-errno, as {config}")
    ap.add_argument("--blkdebug-read-errno", type=int, default=61,
                    help="61 (ENODATA): a medium error the guest sees without retries")
    ap.add_argument("--monitor-drive", default="floppy0",
                    help="the drive id the monitor's eject and change commands name")
    ap.add_argument("--qemu-args", default="",
                    help="more QEMU arguments (shell words), e.g. the USB controller and device; "
                         "{NAME} is the image file of --disk NAME")
    ap.add_argument("--append", default="", help="more words for the kernel command line")
    ap.add_argument("--expect-fill", action="append", default=[],
                    help="NAME:SECTOR:COUNT:HEXBYTE: after the run these sectors of the image "
                         "hold only that byte")
    ap.add_argument("--expect-same", action="append", default=[],
                    help="A:B: after the run image or snapshot A equals image B")
    ap.add_argument("--expect-fsck", action="append", default=[],
                    help="NAME: fsck.fat -n finds nothing in image or snapshot NAME (exit 0)")
    ap.add_argument("--expect-empty", action="append", default=[],
                    help="NAME: mdir lists no file in the root directory of image or snapshot NAME")
    ap.add_argument("--expect-files", action="append", default=[],
                    help="A:B: the files and directories mcopy -s takes out of image or snapshot "
                         "A are those of B, byte for byte")
    ap.add_argument("--expect-recalibrate-between-reads", type=int, metavar="TRACK",
                    help="the floppy controller's commands (QEMU's fdc_ioport_write trace) hold a "
                         "RECALIBRATE between two READs of this cylinder")
    ap.add_argument("--timeout", type=float, default=150)
    ap.add_argument("--qemu", default="qemu-system-x86_64")
    ap.add_argument("--keep", action="store_true", help="keep the work folder, show the console")
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="sx-guest-")
    images = {}
    order = []  # the first image is in the drive at boot
    for item in args.disk:
        name, seed = item.split("=", 1)
        seed, _, sectors = seed.partition(":")
        order.append(name)
        images[name] = os.path.join(work, name + ".img")
        with open(images[name], "wb") as f:
            f.write(disk_pattern(int(seed))[:int(sectors or DISK_SECTORS) * SECTOR])
    for item in args.disk_from:
        name, program = item.split("=", 1)
        images[name] = os.path.join(work, name + ".img")
        subprocess.run([program, images[name]], check=True)
        order.append(name)
    config = os.path.join(work, "blkdebug.conf")
    if args.blkdebug_write_sector is not None:
        with open(config, "w") as f:
            # Only writes fail: without iotype the rule, once the first write armed it, would
            # fail reads of the sector too (and QEMU's controller zero-fills a failed read).
            f.write('[inject-error]\nevent = "write_aio"\niotype = "write"\nerrno = "5"\n'
                    f'sector = "{args.blkdebug_write_sector}"\n')
    if args.blkdebug_read_sector is not None:
        with open(config, "a") as f:
            f.write(f'[inject-error]\nevent = "read_aio"\niotype = "read"\n'
                    f'errno = "{args.blkdebug_read_errno}"\n'
                    f'sector = "{args.blkdebug_read_sector}"\n')
    monitor_path = os.path.join(work, "monitor.sock")
    results_path = os.path.join(work, "results.sock")
    console = os.path.join(work, "console.log")

    cmd = [args.qemu, "-accel", "tcg", "-m", "256", "-nodefaults", "-display", "none",
           "-no-reboot", "-monitor", f"unix:{monitor_path},server=on,wait=off",
           "-serial", f"file:{console}",
           "-chardev", f"socket,id=results,path={results_path},server=on,wait=off",
           "-serial", "chardev:results",
           "-kernel", args.kernel, "-initrd", args.initrd,
           # no_timer_check: under TCG on a busy host the kernel's check that the timer
           # interrupt ticks during a short busy wait can miss it and panic ("IO-APIC + timer
           # doesn't work!"); the emulated timer works, so the check is skipped, as the kernel
           # does by itself under KVM.
           "-append", f"console=ttyS0 quiet panic=-1 no_timer_check sx.groups={args.groups} "
                      f"{args.append}".strip(),
           "-global", "isa-fdc.fallback=144"]
    if images:
        first = images[order[0]]
        cmd += ["-drive", args.drive.format(image=first, config=config)]
    cmd += [word.format(config=config, **images) for word in shlex.split(args.qemu_args)]
    fdc_trace = os.path.join(work, "fdc.trace")
    if args.expect_recalibrate_between_reads is not None:
        cmd += ["-trace", f"enable=fdc_ioport_write,file={fdc_trace}"]

    started = time.monotonic()
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL)
    deadline = started + args.timeout
    cases = []
    snapshots = {}
    ok = True
    finished = False
    try:
        monitor = Monitor(connect(monitor_path, proc, deadline))
        chan = connect(results_path, proc, deadline)
        pending = b""
        while not finished:
            left = deadline - time.monotonic()
            if left <= 0:
                print("guest: timed out", file=sys.stderr)
                break
            ready, _, _ = select.select([chan], [], [], min(left, 1.0))
            if not ready:
                if proc.poll() is not None:
                    break
                continue
            chunk = chan.recv(4096)
            if not chunk:
                break
            pending += chunk
            while b"\n" in pending:
                raw, pending = pending.split(b"\n", 1)
                line = raw.decode(errors="replace").strip("\r")
                print(line, flush=True)
                words = line.split()
                if not words:
                    continue
                if words[0] == "sync":
                    if len(words) == 4 and words[1] == "snapshot" and words[2] in images:
                        # QEMU wrote the guest's completed writes to the file already.
                        snapshots[words[3]] = os.path.join(work, words[3] + ".snapshot")
                        shutil.copyfile(images[words[2]], snapshots[words[3]])
                    elif words[1:] == ["eject"]:
                        monitor.command(f"eject -f {args.monitor_drive}")
                    elif (len(words) == 3 and words[1] in ("insert", "insert-protected", "swap")
                          and words[2] in images):
                        mode = "read-only" if words[1] == "insert-protected" else "read-write"
                        if words[1] == "swap":
                            # A drive the guest holds is locked: the medium is pulled out by
                            # force first, as a user presses a USB floppy drive's eject button.
                            monitor.command(f"eject -f {args.monitor_drive}")
                        said = monitor.command(
                            f"change {args.monitor_drive} {images[words[2]]} raw {mode}")
                        # The monitor echoes the command; anything else it says is shown.
                        said = "\n".join(line for line in said.splitlines()[1:]
                                          if line.strip() and line.strip() != "(qemu)")
                        if said:
                            print(f"monitor: {said}", flush=True)
                    else:
                        print(f"guest: unknown action: {line}", file=sys.stderr)
                        ok = False
                    chan.sendall(b"go\n")
                elif words[0] == "case":
                    cases.append(line)
                    if len(words) < 3 or words[2] != "ok":
                        ok = False
                elif words[0] == "done":
                    finished = True
        if not finished:
            print("guest: the test program did not finish", file=sys.stderr)
    except RuntimeError as error:
        print(f"guest: {error}", file=sys.stderr)
    finally:
        try:
            proc.wait(timeout=max(1.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    ok = ok and finished and bool(cases)

    for item in args.expect_fill:
        name, sector, count, byte = item.split(":")
        with open(images[name], "rb") as f:
            f.seek(int(sector) * SECTOR)
            data = f.read(int(count) * SECTOR)
        if data != bytes([int(byte, 16)]) * (int(count) * SECTOR):
            print(f"guest: image {name} sectors {sector}+{count} do not hold {byte}",
                  file=sys.stderr)
            ok = False

    if args.expect_recalibrate_between_reads is not None:
        commands = fdc_commands(fdc_trace)
        track = args.expect_recalibrate_between_reads
        reads = [i for i, c in enumerate(commands)
                 if c[0] & 0x1F == FDC_READ and len(c) > 2 and c[2] == track]
        between = [i for i, c in enumerate(commands) if c[0] & 0x1F == FDC_RECALIBRATE
                   and reads and reads[0] < i < reads[-1]]
        print(f"guest: {len(commands)} controller commands, {len(reads)} reads of cylinder "
              f"{track}, {len(between)} recalibrates between them", flush=True)
        if not between:
            print("guest: no RECALIBRATE between the reads of cylinder "
                  f"{track}: {[' '.join(f'{b:02x}' for b in c) for c in commands[-12:]]}",
                  file=sys.stderr)
            ok = False

    def image_or_snapshot(name):
        return snapshots.get(name) or images.get(name)

    for item in args.expect_same:
        first, second = item.split(":")
        paths = [image_or_snapshot(first), image_or_snapshot(second)]
        if None in paths:
            print(f"guest: no image or snapshot for {item}", file=sys.stderr)
            ok = False
            continue
        with open(paths[0], "rb") as f, open(paths[1], "rb") as g:
            a, b = f.read(), g.read()
        if a != b:
            differ = [s for s in range(min(len(a), len(b)) // SECTOR)
                      if a[s * SECTOR:(s + 1) * SECTOR] != b[s * SECTOR:(s + 1) * SECTOR]]
            print(f"guest: {first} differs from {second} in {len(differ)} sectors "
                  f"(first {differ[:8]}, sizes {len(a)}/{len(b)})", file=sys.stderr)
            ok = False
    # fsck.fat's summary lines are not findings.
    not_findings = ("fsck.fat ", "Leaving filesystem unchanged.")
    for name in args.expect_fsck:
        path = image_or_snapshot(name)
        if path is None:
            print(f"guest: no image or snapshot {name} for fsck.fat", file=sys.stderr)
            ok = False
            continue
        run = subprocess.run(["fsck.fat", "-n", path], capture_output=True, text=True)
        said = (run.stdout + run.stderr).splitlines()
        findings = [line for line in said if line.strip()
                    and not line.strip().startswith(not_findings)
                    and not line.startswith(path + ":")]
        print(f"guest: fsck.fat -n {name}: exit {run.returncode}, {len(findings)} findings",
              flush=True)
        if run.returncode != 0 or findings:
            print(f"guest: fsck.fat on {name}:\n" + "\n".join(said), file=sys.stderr)
            ok = False

    for name in args.expect_empty:
        path = image_or_snapshot(name)
        run = subprocess.run(["mdir", "-i", path or "/nonexistent", "::"], capture_output=True,
                             text=True)
        if path is None or run.returncode != 0 or "No files" not in run.stdout.splitlines():
            print(f"guest: mdir of {name} does not say No files:\n{run.stdout}{run.stderr}",
                  file=sys.stderr)
            ok = False
    for item in args.expect_files:
        trees = []
        for name in item.split(":"):
            path = image_or_snapshot(name)
            tree = os.path.join(work, name + ".files")
            os.makedirs(tree, exist_ok=True)
            run = subprocess.run(["mcopy", "-s", "-n", "-i", path or "/nonexistent", "::*", tree],
                                 capture_output=True, text=True)
            if path is None or run.returncode != 0:
                print(f"guest: mcopy out of {name} failed:\n{run.stdout}{run.stderr}",
                      file=sys.stderr)
                ok = False
            trees.append(tree)
        run = subprocess.run(["diff", "-r", trees[0], trees[1]], capture_output=True, text=True)
        files = sum(len(f) for _, _, f in os.walk(trees[0]))
        print(f"guest: the files of {item}: {files} files, "
              f"{'the same' if run.returncode == 0 else 'different'}", flush=True)
        if run.returncode != 0 or files == 0:
            print(f"guest: the files of {item} differ:\n{run.stdout}{run.stderr}",
                  file=sys.stderr)
            ok = False

    if not ok or args.keep:
        with open(console, errors="replace") as f:
            sys.stderr.write("---- guest console ----\n" + f.read())
    if args.keep:
        print(f"guest: work folder {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    print(f"guest: {len(cases)} cases in {time.monotonic() - started:.1f} s, "
          f"{'passed' if ok else 'FAILED'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
