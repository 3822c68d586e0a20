#!/usr/bin/env python3
"""Pixel checks of a screenshot for the journey tests, in client pixels of a window at (OX, OY).

usage:
  journey_pixels.py digest SHOT.png OX OY L,T,R,B
      prints a digest of the half-open client rectangle
  journey_pixels.py points SHOT.png OX OY POINTS
      checks the points of the file POINTS (see below; at least one)
  journey_pixels.py idle SHOT.png OX OY L,T,R,B DIGEST POINTS
      the rectangle has the digest DIGEST and the points of POINTS (may be none) match
  journey_pixels.py differs SHOT.png OX OY L,T,R,B DIGEST
      the rectangle no longer has the digest DIGEST

A POINTS line is `X Y RRGGBB NAME...` (one pixel) or `box X Y SIZE RRGGBB NAME...` (every pixel
of the border of the SIZE x SIZE square with its top-left corner at (X, Y)); blank lines and
lines starting with # are skipped. Every mismatch is printed; exit 1 on one, 2 on bad input.
"""
import hashlib
import subprocess
import sys


class Shot:
    def __init__(self, path, ox, oy):
        size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], check=True,
                              stdout=subprocess.PIPE, text=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                                   stdout=subprocess.PIPE).stdout
        if len(self.data) != self.width * self.height * 3:
            raise ValueError(f"{path}: unexpected raw size")
        self.ox, self.oy = ox, oy

    def pixel(self, x, y):
        """The client pixel (x, y) as RRGGBB, or None off the screen."""
        sx, sy = self.ox + x, self.oy + y
        if not (0 <= sx < self.width and 0 <= sy < self.height):
            return None
        i = (sy * self.width + sx) * 3
        return self.data[i:i + 3].hex()

    def digest(self, rect):
        left, top, right, bottom = rect
        h = hashlib.sha1()
        for y in range(top, bottom):
            for x in range(left, right):
                h.update((self.pixel(x, y) or "------").encode())
        return h.hexdigest()


def parse_rect(text):
    values = [int(v) for v in text.split(",")]
    if len(values) != 4 or values[0] >= values[2] or values[1] >= values[3]:
        raise ValueError(f"bad rectangle {text}")
    return values


def check_points(shot, path, at_least_one):
    """Number of mismatches of the points file; raises ValueError on a malformed line, and on
    an empty file when at_least_one (a check of nothing must not pass)."""
    failures, points = 0, 0
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split()
            if parts[0] == "box":
                if len(parts) < 5:
                    raise ValueError(f"{path}:{number}: expected box X Y SIZE RRGGBB NAME")
                x, y, size, want = int(parts[1]), int(parts[2]), int(parts[3]), parts[4].lower()
                name = " ".join(parts[5:])
                border = [(x + i, y) for i in range(size)] + [(x + i, y + size - 1) for i in range(size)]
                border += [(x, y + i) for i in range(1, size - 1)]
                border += [(x + size - 1, y + i) for i in range(1, size - 1)]
            else:
                if len(parts) < 3:
                    raise ValueError(f"{path}:{number}: expected X Y RRGGBB NAME")
                x, y, want = int(parts[0]), int(parts[1]), parts[2].lower()
                name = " ".join(parts[3:])
                border = [(x, y)]
            points += 1
            bad = [(px, py, shot.pixel(px, py)) for px, py in border if shot.pixel(px, py) != want]
            if bad:
                failures += 1
                shown = ", ".join(f"({px}, {py}) {got}" for px, py, got in bad[:4])
                print(f"{name}: expected {want}, got {shown}")
    if at_least_one and points == 0:
        raise ValueError(f"{path}: no points")
    return failures


def main():
    args = sys.argv[1:]
    if len(args) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    command, path, ox, oy = args[0], args[1], int(args[2]), int(args[3])
    rest = args[4:]
    try:
        shot = Shot(path, ox, oy)
        if command == "digest" and len(rest) == 1:
            print(shot.digest(parse_rect(rest[0])))
            return 0
        if command == "points" and len(rest) == 1:
            return 1 if check_points(shot, rest[0], True) else 0
        if command == "idle" and len(rest) == 3:
            got = shot.digest(parse_rect(rest[0]))
            failures = check_points(shot, rest[2], False)
            if got != rest[1]:
                print(f"rectangle {rest[0]} differs from its idle look")
                failures += 1
            return 1 if failures else 0
        if command == "differs" and len(rest) == 2:
            if shot.digest(parse_rect(rest[0])) == rest[1]:
                print(f"rectangle {rest[0]} is unchanged")
                return 1
            return 0
    except ValueError as e:
        print(e, file=sys.stderr)
        return 2
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
