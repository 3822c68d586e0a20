#!/usr/bin/env python3
"""A 1.44 MB disk full of files, made by the real tools, for the fault pattern table:
    full_disk.py OUT.img
mkfs.fat formats it; mcopy fills the root directory with files of long names (three long-name
entries and the short entry each, so every root directory slot is used) whose sizes fill every
cluster. File bytes come from a fixed seed, whole sectors of them, so no sector of the disk is
all zeros: a sector a tool never read (zeros in its image) never equals the disk's own bytes.
fsck.fat -n checks the result."""
import os
import random
import subprocess
import sys
import tempfile

SECTOR = 512
FILES = 56          # 56 x 4 directory entries = the 224 root directory slots
CLUSTERS = 2847     # data clusters of a 1.44 MB FAT12 disk, one sector each
TOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1",
                 PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")


def run(*command):
    subprocess.run(command, check=True, env=TOOLS_ENV, stdout=subprocess.DEVNULL)


def main(out):
    rng = random.Random(1440)
    if os.path.exists(out):
        os.remove(out)
    run("mkfs.fat", "-C", out, "1440")
    # Cluster counts of the files: about equal, together every cluster.
    sizes = [CLUSTERS // FILES] * FILES
    for i in range(CLUSTERS - sum(sizes)):
        sizes[i] += 1
    with tempfile.TemporaryDirectory() as work:
        for i, clusters in enumerate(sizes):
            # 27 to 39 characters: three long-name entries.
            name = f"rescue bench file number {i:02d} of the full disk.dat"[:27 + i % 13]
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(rng.randbytes(clusters * SECTOR))
            run("mcopy", "-i", out, path, "::/" + name)
    run("fsck.fat", "-n", out)
    with open(out, "rb") as f:
        disk = f.read()
    zero = bytes(SECTOR)
    empty = [n + 1 for n in range(len(disk) // SECTOR) if disk[n * SECTOR:(n + 1) * SECTOR] == zero]
    if empty:
        sys.exit(f"full_disk.py: sectors of zeros left: {empty[:10]}")


if __name__ == "__main__":
    main(sys.argv[1])
