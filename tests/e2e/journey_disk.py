#!/usr/bin/env python3
"""Checks of raw disk images and saved images for the journey tests.

usage:
  journey_disk.py saved-header SAVED
      SAVED is a whole saved image: "SCTRX-Saved Disk Image" padded with blanks to 30 bytes,
      the byte 1A, then 2880 sectors of 512 bytes
  journey_disk.py same-sectors A B [N,N...]
      A and B (a raw image, or a saved image, told by its header) hold the same 2880 sectors,
      except the listed ones (numbered from 1); prints the differing sectors, exit 1 on one
"""
import sys

SECTORS = 2880
SECTOR_SIZE = 512
MAGIC = b"SCTRX-Saved Disk Image".ljust(30, b" ") + b"\x1a"


def sectors_of(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(MAGIC):
        data = data[len(MAGIC):]
    if len(data) != SECTORS * SECTOR_SIZE:
        raise ValueError(f"{path}: {len(data)} bytes of sectors, expected {SECTORS * SECTOR_SIZE}")
    return [data[i * SECTOR_SIZE:(i + 1) * SECTOR_SIZE] for i in range(SECTORS)]


def saved_header(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:len(MAGIC)] != MAGIC:
        print(f"{path}: header {data[:len(MAGIC)]!r}, expected {MAGIC!r}")
        return 1
    want = len(MAGIC) + SECTORS * SECTOR_SIZE
    if len(data) != want:
        print(f"{path}: {len(data)} bytes, expected {want}")
        return 1
    return 0


def same_sectors(a, b, excepted):
    left, right = sectors_of(a), sectors_of(b)
    differ = [n for n in range(1, SECTORS + 1)
              if n not in excepted and left[n - 1] != right[n - 1]]
    if differ:
        print(f"{a} and {b} differ in {len(differ)} sectors: {differ[:20]}")
        return 1
    return 0


def main():
    args = sys.argv[1:]
    try:
        if len(args) == 2 and args[0] == "saved-header":
            return saved_header(args[1])
        if len(args) in (3, 4) and args[0] == "same-sectors":
            excepted = {int(v) for v in args[3].split(",")} if len(args) == 4 else set()
            return same_sectors(args[1], args[2], excepted)
    except (OSError, ValueError) as e:
        print(e, file=sys.stderr)
        return 2
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
