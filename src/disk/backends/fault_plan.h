#pragma once
// The simulated drive's fault plan: one rule a line, `#` comments, sector numbers 1..the disk's
// last (2880 on a 1.44 MB disk; sector n lies on track (n - 1) / (sectors a track)).
//   bad N[-M] [read|write|verify|all] [status HH] [flips F]   failing sectors (default
//                         read+verify, 0x10); with flips (status 10 only) a failed read hands
//                         over the sector's bytes with F bits flipped, other bits each read
//   weak N[-M] COUNT      the first COUNT read/verify attempts that reach the sector fail
//   offtrack N[-M] K      reads and verifies fail (0x10) until the head has come back to the
//                         sector's track from another one K times since its first failure
//   unformatted T H       the side has no sectors (0x04) until it is formatted
//   protect | nodisk | change | change after N
// Rules add up; a later bad/weak/offtrack rule for a sector replaces an earlier one.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "disk/backends/backend.h"
#include "disk/bios.h"

namespace sx::disk {

struct SectorFault {
  bool failRead = false;
  bool failWrite = false;
  bool failVerify = false;
  Status status = Status::kCrcError;  // the status byte of a failing attempt
  int weakCount = 0;                  // > 0: a weak sector, failing this many read/verify attempts
  // > 0: off track, failing reads and verifies until the head came back to the track this many
  // times after the first failure (writes succeed).
  int offtrackReturns = 0;
  // > 0 (a failing read with a CRC error): the data field comes through with this many bits
  // flipped, other ones at each read.
  int flips = 0;
};

struct FaultPlan {
  std::map<int, SectorFault> sectors;  // by sector number 1..the disk's last
  std::set<int> unformattedSides;      // track * 2 + head
  bool protect = false;
  bool nodisk = false;
  std::optional<int> changeAfter;  // the Nth request answers 6 once (1 = the next request)
};

struct FaultPlanError {
  int line = 0;  // 0: the file itself cannot be used
  std::string reason;
  std::string Message() const;  // "line N: reason"; the reason alone for line 0
};

// The plan for a disk of `geometry`: its sectors, tracks and heads bound the numbers.
std::variant<FaultPlan, FaultPlanError> ParseFaultPlan(
    std::string_view text, const Geometry& geometry = Backend::kTakenGeometry);
// Reads and parses a plan file; a directory or an unreadable file is an error on line 0
// ("cannot read PATH: REASON").
std::variant<FaultPlan, FaultPlanError> LoadFaultPlan(
    const std::string& path, const Geometry& geometry = Backend::kTakenGeometry);

}  // namespace sx::disk
