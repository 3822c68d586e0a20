#pragma once
// The read faults of a fault plan as the simulated drive applies them, for a model of another
// tool's reads (the read shim under ddrescue): a read of a run of sectors goes through them in
// order and fails at the first failing one; a dead sector fails every read that reaches it, a
// weak sector the first K reads that reach it. Sectors after the failing one are not reached,
// so their weak attempts are not counted.
//
// The list form, one sector a line, is what the shim reads: `N K` for a weak sector failing
// its first K reads, `N dead` for a sector whose reads always fail.
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "disk/backends/fault_plan.h"

namespace sx::bench {

class ReadFaults {
 public:
  static constexpr int kDead = -1;

  // `failingReads` K > 0 for a weak sector, kDead for a dead one.
  void Add(int sector, int failingReads) { left_[sector] = failingReads; }
  bool Empty() const { return left_.empty(); }

  // One read of `count` sectors from sector number `first`: the sector it fails at (counting
  // that sector's attempt), 0 when every sector comes through.
  int Read(int first, int count) {
    for (auto it = left_.lower_bound(first); it != left_.end() && it->first < first + count; ++it) {
      int& left = it->second;
      if (left == kDead) return it->first;
      if (left > 0) {
        --left;
        return it->first;
      }
    }
    return 0;
  }

  std::string Format() const {
    std::ostringstream out;
    for (const auto& [sector, left] : left_) {
      out << sector << ' ';
      if (left == kDead)
        out << "dead\n";
      else
        out << left << '\n';
    }
    return out.str();
  }

  // The list form back; nullopt when a line is neither `N K` nor `N dead`.
  static std::optional<ReadFaults> Parse(std::string_view text) {
    ReadFaults faults;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      int sector = 0;
      std::string reads, more;
      if (!(words >> sector)) {
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        return std::nullopt;
      }
      if (!(words >> reads) || (words >> more) || sector < 1) return std::nullopt;
      if (reads == "dead") {
        faults.Add(sector, kDead);
        continue;
      }
      if (reads.find_first_not_of("0123456789") != std::string::npos || reads.size() > 9)
        return std::nullopt;
      const int count = std::stoi(reads);
      if (count < 1) return std::nullopt;
      faults.Add(sector, count);
    }
    return faults;
  }

 private:
  std::map<int, int> left_;  // failing reads left by sector number; kDead for ever
};

// The sectors of a plan whose reads fail: weak ones, and bad ones that fail reads.
inline ReadFaults ReadFaultsOf(const disk::FaultPlan& plan) {
  ReadFaults faults;
  for (const auto& [sector, fault] : plan.sectors) {
    if (fault.weakCount > 0)
      faults.Add(sector, fault.weakCount);
    else if (fault.failRead)
      faults.Add(sector, ReadFaults::kDead);
  }
  return faults;
}

}  // namespace sx::bench
