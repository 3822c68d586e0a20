#!/usr/bin/env python3
"""Checks named pixels of a screenshot exactly.

usage: check_pixels.py IMAGE < POINTS
IMAGE is anything ImageMagick's convert reads (it is turned into a binary PPM). Each line of
POINTS is `X Y RRGGBB NAME...` in image pixels; blank lines and lines starting with # are
skipped. Every mismatch is printed; the exit status is 1 when there is one, 2 on bad input.
"""
import subprocess
import sys


def read_ppm(path):
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                          stdout=subprocess.PIPE).stdout
    # Header: P6 <width> <height> <maxval>, separated by whitespace, comments allowed.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1  # the single whitespace byte after maxval
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos:pos + width * height * 3]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    width, height, pixels = read_ppm(sys.argv[1])
    failures, checked = 0, 0
    for number, line in enumerate(sys.stdin, 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split(None, 3)
        if len(parts) < 3:
            print(f"points line {number}: expected X Y RRGGBB NAME", file=sys.stderr)
            return 2
        x, y, want = int(parts[0]), int(parts[1]), parts[2].lower()
        name = parts[3] if len(parts) > 3 else ""
        checked += 1
        if not (0 <= x < width and 0 <= y < height):
            print(f"({x}, {y}) {name}: outside the {width}x{height} image")
            failures += 1
            continue
        i = (y * width + x) * 3
        got = pixels[i:i + 3].hex()
        if got != want:
            print(f"({x}, {y}) {name}: #{got}, expected #{want}")
            failures += 1
    if checked == 0:
        print("no points to check", file=sys.stderr)
        return 2
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
