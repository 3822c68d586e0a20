#!/usr/bin/env python3
"""Reads the program's state dump (`Name value` lines) for the journey tests.

usage:
  journey_dump.py field DUMP NAME
      prints the value of NAME (the rest of its line); exit 1 when there is no such line
  journey_dump.py sector-test DUMP DEFAULT [N=CODE...]
      SectorTest holds CODE for each listed sector (numbered from 1) and DEFAULT for all others;
      prints every sector that differs, exit 1 when one does
"""
import sys

SECTORS = 2880


def read_dump(path):
    fields = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            name, _, value = line.rstrip("\n").partition(" ")
            fields.setdefault(name, value)
    return fields


def sector_test(fields, default, listed):
    codes = fields.get("SectorTest", "")
    if len(codes) != SECTORS:
        print(f"SectorTest has {len(codes)} digits, expected {SECTORS}")
        return 1
    wrong = []
    for n in range(1, SECTORS + 1):
        want = listed.get(n, default)
        if codes[n - 1] != want:
            wrong.append(f"{n}: {codes[n - 1]} (expected {want})")
    for line in wrong[:20]:
        print("sector " + line)
    if len(wrong) > 20:
        print(f"... {len(wrong)} sectors differ")
    return 1 if wrong else 0


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "field":
        fields = read_dump(args[1])
        if args[2] not in fields:
            print(f"no {args[2]} in {args[1]}", file=sys.stderr)
            return 1
        print(fields[args[2]])
        return 0
    if len(args) >= 3 and args[0] == "sector-test":
        listed = {}
        for item in args[3:]:
            n, _, code = item.partition("=")
            listed[int(n)] = code
        return sector_test(read_dump(args[1]), args[2], listed)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
