#!/usr/bin/python3
"""Boots a disk quick-formatted by our FORMAT code in an emulated PC (qemu-system-i386, TCG)
and checks the boot program of its boot sector: its two message lines appear on the text
screen, it waits for a key, and the key restarts the boot (which runs it, and shows the
message, once more).

The text screen is read from video memory at B8000h through the QEMU monitor (`xp`).
"""
import argparse
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

LINE1 = "Not a system disk or disk error."
LINE2 = "Replace or remove and press any key."
COLUMNS, ROWS = 80, 25
TEXT_SCREEN = 0xB8000
POLL_SECONDS = 0.2


class Monitor:
    def __init__(self, path, proc, deadline):
        while True:
            self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                self.sock.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                self.sock.close()
                if proc.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("the QEMU monitor did not come up")
                select.select([], [], [], 0.02)
        self.read_until_prompt()

    def read_until_prompt(self):
        data = b""
        while not data.endswith(b"(qemu) "):
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("the monitor closed")
            data += chunk
        return data.decode(errors="replace")

    def command(self, line):
        self.sock.sendall(line.encode() + b"\n")
        return self.read_until_prompt()

    def screen(self):
        """The 25 rows of the text screen, trailing blanks removed."""
        text = self.command(f"xp /{COLUMNS * ROWS * 2}bx {TEXT_SCREEN:#x}")
        values = []
        for line in text.splitlines():
            m = re.match(r"^\s*[0-9a-f]+:\s+(.*)$", line)
            if m:
                values += [int(v, 16) for v in m.group(1).split()]
        chars = "".join(chr(v) if 32 <= v < 127 else " " for v in values[0::2])
        return [chars[r * COLUMNS:(r + 1) * COLUMNS].rstrip() for r in range(ROWS)]


def message_count(rows):
    # The message ends without a line break, so what the BIOS prints next (after a key:
    # "Booting from Floppy...") follows on the second line.
    return sum(1 for a, b in zip(rows, rows[1:]) if a == LINE1 and b.startswith(LINE2))


def wait_for(monitor, proc, deadline, wanted):
    rows = []
    while time.monotonic() < deadline and proc.poll() is None:
        rows = monitor.screen()
        if message_count(rows) >= wanted:
            return rows
        # The emulated PC runs in real time; look again shortly.
        select.select([], [], [], POLL_SECONDS)
    raise RuntimeError("the message did not appear " + str(wanted) + " time(s); screen:\n" +
                       "\n".join(rows))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True, help="sectorix_boot_image")
    ap.add_argument("--qemu", default="qemu-system-i386")
    ap.add_argument("--timeout", type=float, default=60)
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="sx-boot-")
    image = os.path.join(work, "quick.img")
    monitor_path = os.path.join(work, "monitor.sock")
    subprocess.run([args.tool, image], check=True)
    with open(image, "rb") as f:
        boot = f.read(512)
    if os.path.getsize(image) != 1474560 or boot[510:512] != b"\x55\xaa":
        print("boot: the tool did not write a 1.44 MB disk with a boot sector", file=sys.stderr)
        return 1

    started = time.monotonic()
    deadline = started + args.timeout
    proc = subprocess.Popen(
        [args.qemu, "-accel", "tcg", "-m", "16", "-nodefaults", "-vga", "std",
         "-display", "none", "-no-reboot", "-boot", "a", "-fda", image,
         "-monitor", f"unix:{monitor_path},server=on,wait=off"],
        stdin=subprocess.DEVNULL)
    ok = False
    try:
        monitor = Monitor(monitor_path, proc, deadline)
        rows = wait_for(monitor, proc, deadline, 1)
        print("\n".join(r for r in rows if r))
        if message_count(rows) != 1:
            raise RuntimeError("the message was shown more than once before a key was pressed")
        monitor.command("sendkey ret")
        rows = wait_for(monitor, proc, deadline, 2)
        print("---- after a key ----")
        print("\n".join(r for r in rows if r))
        ok = True
    except RuntimeError as error:
        print(f"boot: {error}", file=sys.stderr)
    finally:
        proc.kill()
        proc.wait()
        shutil.rmtree(work, ignore_errors=True)
    print(f"boot: {time.monotonic() - started:.1f} s, {'passed' if ok else 'FAILED'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
