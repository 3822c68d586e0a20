#pragma once
// `sectorix merge A B OUT`: two rescues of one disk, each an image (raw or saved) with its map
// file, made in different drives or at different times, combined into OUT and OUT.map as a
// continued rescue would combine them: what A has read, then what B read that A lacks.
//
// A sector read in both with different bytes is a conflict: listed, and kept as A has it but
// marked unreadable, so a later continue reads it again; `--prefer B` keeps B's bytes and marks
// it read. A sector neither read is unreadable where either found it so, else not read, and
// zeros in OUT. Rescues of different disks (a boot sector or FAT sector both read that differs)
// are refused as a continue on another disk is. OUT is built beside itself (OUT.merge), flushed,
// and renamed into place before its map file is written; OUT may never be A or B.
#include <cstdio>

#include "app/batch_options.h"
#include "app/batch_report.h"

namespace sx::batch {

// The summary (counts, conflicts, the files OUT's sectors not read hit) on `out`; `report` gets
// the same, with OUT, its map file and its SHA-256. Exit status 0 every sector of OUT read, 4
// sectors unreadable or not read (conflicts marked unreadable included), 2 refused or not
// written (the reason on `err`, OUT as it was).
int RunMergeCommand(const BatchOptions& options, std::FILE* out, std::FILE* err, Report& report);

}  // namespace sx::batch
