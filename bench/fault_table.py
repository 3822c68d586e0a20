"""The fault patterns of the rescue table in docs/performance.md (bench/fault_table_run.py runs
them, bench/report.py shows them). A row is one entry of ROWS: a name, what it shows, its
faults, the retry counts it runs at. A new kind of fault is a class with `plan` (its fault plan
lines, bench/compare_faults.txt's syntax), `sectors` and `gives_in(sector, reads)`; the read
shim under ddrescue models the kinds whose plan rules it knows (dead and weak, through
bench/read_faults.h). A kind the shim does not model shows as ddrescue reads whose replayed
outcome differs from its log, and bench/fault_table_run.py then fails instead of writing a
table that compares unlike runs."""

SECTORS_PER_SIDE = 18
SECTORS_PER_CYLINDER = 36
DISK_SECTORS = 2880


def side(track, head):
    """Sector numbers of one side of a track."""
    first = track * SECTORS_PER_CYLINDER + head * SECTORS_PER_SIDE + 1
    return list(range(first, first + SECTORS_PER_SIDE))


def run(first, last):
    return list(range(first, last + 1))


def every(k, start):
    """Every k-th sector from `start` on."""
    return list(range(start, DISK_SECTORS + 1, k))


class Dead:
    """Sectors whose every read fails (`bad N`, CRC error)."""
    dead = True

    def __init__(self, sectors):
        self.sectors = sorted(set(sectors))

    def plan(self):
        return [f"bad {n}" for n in self.sectors]

    def gives_in(self, sector, reads):
        return False


class Weak:
    """Sectors failing their first `fails` reads (`weak N K`): the read K + 1 gives them."""
    dead = False

    def __init__(self, fails_by_sector):
        self.fails = dict(fails_by_sector)
        self.sectors = sorted(self.fails)

    def plan(self):
        return [f"weak {n} {k}" for n, k in sorted(self.fails.items())]

    def gives_in(self, sector, reads):
        return reads > self.fails[sector]


class Row:
    def __init__(self, name, shows, faults, retries=(0, 1, 3)):
        self.name, self.shows, self.faults, self.retries = name, shows, faults, retries

    def plan_text(self):
        lines = [f"# {self.name}: {self.shows}"]
        for fault in self.faults:
            lines += fault.plan()
        return "\n".join(lines) + "\n"

    def dead_only(self):
        """Rows of dead sectors: ddrescue's test mode can show them, and ddrescue's runs set a
        floor for what must be recovered."""
        return all(f.dead for f in self.faults)

    def unrecoverable(self, retries):
        """Sectors that N retries cannot give: dead ones, and weak ones that need more than
        N + 1 reads."""
        return {n for f in self.faults for n in f.sectors if not f.gives_in(n, retries + 1)}


ROWS = [
    Row("scattered", "scattered dead sectors, a dead run of 7 and a dead side (track 40, head 1)",
        [Dead([150, 901, 1777, 2500] + run(1200, 1206) + side(40, 1))]),
    Row("weak", "weak sectors giving in on the 2nd, 3rd, 4th and 5th read, two of each",
        [Weak({300: 1, 1811: 1, 800: 2, 2222: 2, 1300: 3, 2600: 3, 2100: 4, 444: 4})]),
    Row("system", "dead sectors in both FAT copies (other sectors of each) and the root directory",
        [Dead([4, 15, 22, 31])]),
    Row("dense", "every 7th sector dead (sectors 5, 12, 19 ...)", [Dead(every(7, 5))]),
    Row("boundaries", "dead runs of 4 across a cylinder boundary (tracks 20/21) and a head "
        "boundary (track 60)", [Dead(run(755, 758) + run(2177, 2180))]),
    Row("boot", "a dead boot sector", [Dead([1])]),
]

# A check that the table runs at all (BENCH_QUICK=1): two rows at one retry count.
QUICK = [("scattered", 0), ("weak", 1)]


class OffTrack:
    """Sectors off track (`offtrack N K`): they fail until the head has come back to their
    track K times since their first failure. A tool that moves the head away and back between
    every two reads gets one in K + 1 reads."""
    dead = False

    def __init__(self, returns_by_sector):
        self.returns = dict(returns_by_sector)
        self.sectors = sorted(self.returns)

    def plan(self):
        return [f"offtrack {n} {k}" for n, k in sorted(self.returns.items())]

    def gives_in(self, sector, reads):
        return reads > self.returns[sector]


class CrcFlips:
    """Dead sectors whose data field fails its CRC at every read, `flips` bits wrong each time
    (`bad N flips F`): never read good, but the floppy controller hands the bytes over, and their
    bitwise majority is the sector's own after a few reads. Dead to ddrescue: the kernel hands
    over nothing of a failed read."""
    dead = True

    def __init__(self, sectors, flips):
        self.sectors, self.flips = sorted(set(sectors)), flips

    def plan(self):
        return [f"bad {n} flips {self.flips}" for n in self.sectors]

    def gives_in(self, sector, reads):
        return False


# Moving the head and keeping what a CRC error hands over, at 3 and 10 retries.
ROWS += [
    Row("off-track", "sectors off track, giving in once the head has come back to their track "
        "1, 2 or 3 times (two on one track)",
        [OffTrack({400: 1, 1000: 2, 1003: 2, 1900: 3, 2700: 1})], retries=(3, 10)),
    Row("crc-flips", "dead sectors whose data field fails its CRC with 2 bits flipped a read",
        [CrcFlips([333, 1234, 1235, 2468], 2)], retries=(3, 10)),
]
