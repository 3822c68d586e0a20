#pragma once
// The requests the disk check (engine::CheckDisk) makes on the test disk, case by case, as
// "function count@track/head/sector:status". `DiskCheck.RequestSequences` holds the engine to
// this table; a test that counts requests from the start of an operation (a fault plan's
// `change after N`, say) counts the check's from here, so a change to the check is made here
// once and found by that test at once.
#include <array>
#include <cstddef>

namespace sx::testing {

struct DiskCheckCase {
  const char* what;
  const char* faultPlan;       // the simulated drive's
  bool noFat12;                // the boot sector's sectors per cluster set to 0
  bool ignore;                 // "Error Reading Disk" answered Ignore (else never asked)
  const char* noLayoutReason;  // the no-FAT notice's reason, or null: the disk's FAT12 taken
  std::array<const char*, 8> requests;  // in order; the rest null
};

inline constexpr DiskCheckCase kDiskCheckCases[] = {
    // The change probe's read of the boot sector, the boot sector, FAT 1 (sectors 2..10) in one
    // request, FAT 2 (11..19) in one for each side it lies on.
    {"a readable disk with a FAT12",
     "",
     false,
     false,
     nullptr,
     {"02 1@0/0/1:00", "02 1@0/0/1:00", "02 9@0/0/2:00", "02 8@0/0/11:00", "02 1@0/1/1:00"}},
    // The probe meets the change; the check goes on as on any disk.
    {"a disk changed before the check",
     "change\n",
     false,
     false,
     nullptr,
     {"02 1@0/0/1:06", "02 1@0/0/1:00", "02 9@0/0/2:00", "02 8@0/0/11:00", "02 1@0/1/1:00"}},
    // The check's own read meets the change: the FAT load reads the boot sector again.
    {"a disk changed at the check's read",
     "change after 2\n",
     false,
     false,
     nullptr,
     {"02 1@0/0/1:00", "02 1@0/0/1:06", "02 1@0/0/1:00", "02 9@0/0/2:00", "02 8@0/0/11:00",
      "02 1@0/1/1:00"}},
    // Nothing is read after the question: without a layout there is no FAT to read.
    {"an unreadable boot sector, then Ignore",
     "bad 1\n",
     false,
     true,
     "unreadable",
     {"02 1@0/0/1:10", "02 1@0/0/1:10"}},
    {"a boot sector of no FAT12 layout",
     "",
     true,
     false,
     "sectors per cluster is 0",
     {"02 1@0/0/1:00", "02 1@0/0/1:00"}},
};

constexpr int RequestsOf(const DiskCheckCase& c) {
  int n = 0;
  while (n < static_cast<int>(c.requests.size()) && c.requests[static_cast<std::size_t>(n)])
    ++n;
  return n;
}

// The requests of the check of a readable disk with the program's own layout (the test disk's,
// the demo disk's): an operation's own requests come after these.
inline constexpr int kDiskCheckRequests = RequestsOf(kDiskCheckCases[0]);

}  // namespace sx::testing
