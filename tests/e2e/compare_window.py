#!/usr/bin/env python3
"""Compares a window on a screenshot with the surface the headless program wrote.

usage: compare_window.py SCREEN.png X Y SURFACE.png [--scale N] [--ignore L,T,R,B]...
SURFACE.png is a surface screenshot of the headless platform: pixels inside the window's shape
are opaque, pixels outside have alpha 0. The window's client area is expected at (X, Y) of
SCREEN.png: every opaque surface pixel exactly, and the root's white wherever the shape is cut
out. With --scale N each surface pixel is expected as an N x N block. Parts of the window off
the screen's edges are not compared, nor pixels inside an ignored rectangle (client pixels,
half-open): parts that show the real time of day, for instance. Prints the number of differing
pixels, their bounding box and the first few; exit 1 when any differ.
"""
import subprocess
import sys

WHITE = b"\xff\xff\xff"


def read_raw(path, channels):
    size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], check=True,
                          stdout=subprocess.PIPE, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    fmt = "rgba" if channels == 4 else "rgb"
    data = subprocess.run(["convert", path, "-depth", "8", f"{fmt}:-"], check=True,
                          stdout=subprocess.PIPE).stdout
    if len(data) != width * height * channels:
        raise ValueError(f"{path}: unexpected raw size")
    return width, height, data


def main():
    args = sys.argv[1:]
    ignored, scale = [], 1
    while len(args) >= 2 and args[-2] in ("--ignore", "--scale"):
        if args[-2] == "--scale":
            scale = int(args[-1])
        else:
            ignored.append(tuple(int(v) for v in args[-1].split(",")))
        args = args[:-2]
    if len(args) != 4 or any(len(r) != 4 for r in ignored):
        print(__doc__, file=sys.stderr)
        return 2
    screen_path, ox, oy, surface_path = args[0], int(args[1]), int(args[2]), args[3]
    sw, sh, screen = read_raw(screen_path, 3)
    w, h, surface = read_raw(surface_path, 4)
    if ox < 0 or oy < 0 or ox >= sw or oy >= sh:
        print(f"the window's top-left corner ({ox}, {oy}) is not on the {sw}x{sh} screen")
        return 1
    # Only what the screen shows can be compared.
    w_on_screen = min(w, (sw - ox) // scale)
    h_on_screen = min(h, (sh - oy) // scale)
    differing, shown = [], 0
    for y in range(h_on_screen):
        for x in range(w_on_screen):
            if any(l <= x < r and t <= y < b for l, t, r, b in ignored):
                continue
            i = (y * w + x) * 4
            want = surface[i:i + 3] if surface[i + 3] == 255 else WHITE
            shown += 1
            for dy in range(scale):
                row = (oy + y * scale + dy) * sw + ox + x * scale
                block = screen[row * 3:(row + scale) * 3]
                if block != want * scale:
                    got = next(block[k:k + 3] for k in range(0, len(block), 3)
                               if block[k:k + 3] != want)
                    differing.append((x, y, got.hex(), want.hex()))
                    break
    if not differing:
        return 0
    xs = [d[0] for d in differing]
    ys = [d[1] for d in differing]
    print(f"{len(differing)} of {shown} surface pixels differ, within x {min(xs)}..{max(xs)}, "
          f"y {min(ys)}..{max(ys)}")
    for x, y, got, want in differing[:10]:
        print(f"  ({x}, {y}): #{got}, expected #{want}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
