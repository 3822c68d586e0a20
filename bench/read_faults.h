#pragma once
// The read faults of a fault plan as the simulated drive applies them, for a model of another
// tool's reads (the read shim under ddrescue): a read of a run of sectors goes through them in
// order and fails at the first failing one; a dead sector fails every read that reaches it, a
// weak sector the first K reads that reach it. Sectors after the failing one are not reached,
// so their weak attempts are not counted.
//
// The list form, one sector a line, is what the shim reads: `N K` for a weak sector failing
// its first K reads, `N dead` for a sector whose reads always fail, `N offtrack K` for a sector
// failing until the head has come back to its track K times since its first failure. A CRC
// error with flips is dead to it: the kernel's block layer hands over no bytes of a failed read.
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
  void Add(int sector, int failingReads) { faults_[sector] = Fault{failingReads, 0, -1}; }
  // An off-track sector: it fails until the head has come back to its track `returns` times
  // since its first failure.
  void AddOffTrack(int sector, int returns) { faults_[sector] = Fault{0, returns, -1}; }
  bool Empty() const { return faults_.empty(); }

  // One read of `count` sectors from sector number `first`: the sector it fails at (counting
  // that sector's attempt), 0 when every sector comes through. The head goes to the first
  // sector's track, and on through the tracks the run crosses, as the simulated drive's does.
  int Read(int first, int count) {
    ArriveAt(TrackOf(first));
    const int last = first + count - 1;
    for (auto it = faults_.lower_bound(first); it != faults_.end() && it->first <= last; ++it) {
      while (head_ < TrackOf(it->first))
        ArriveAt(head_ + 1);
      Fault& f = it->second;
      if (f.offtrack > 0) {
        if (f.returns >= f.offtrack) continue;
        if (f.returns < 0) f.returns = 0;
        return it->first;
      }
      if (f.left == kDead) return it->first;
      if (f.left > 0) {
        --f.left;
        return it->first;
      }
    }
    while (head_ < TrackOf(last))
      ArriveAt(head_ + 1);
    return 0;
  }

  std::string Format() const {
    std::ostringstream out;
    for (const auto& [sector, f] : faults_) {
      out << sector << ' ';
      if (f.offtrack > 0)
        out << "offtrack " << f.offtrack << '\n';
      else if (f.left == kDead)
        out << "dead\n";
      else
        out << f.left << '\n';
    }
    return out.str();
  }

  // The list form back; nullopt when a line is neither `N K`, `N dead` nor `N offtrack K`.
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
      if (!(words >> reads) || sector < 1) return std::nullopt;
      const bool offtrack = reads == "offtrack";
      if (offtrack && !(words >> reads)) return std::nullopt;
      if (words >> more) return std::nullopt;
      if (reads == "dead" && !offtrack) {
        faults.Add(sector, kDead);
        continue;
      }
      if (reads.find_first_not_of("0123456789") != std::string::npos || reads.size() > 9)
        return std::nullopt;
      const int count = std::stoi(reads);
      if (count < 1) return std::nullopt;
      if (offtrack)
        faults.AddOffTrack(sector, count);
      else
        faults.Add(sector, count);
    }
    return faults;
  }

 private:
  struct Fault {
    int left = 0;      // failing reads left; kDead for ever
    int offtrack = 0;  // > 0: the returns an off-track sector needs
    int returns = -1;  // its returns since its first failure; -1 before it
  };
  static int TrackOf(int sector) { return (sector - 1) / kSectorsPerCylinder; }
  // The head comes to `track`: a return there for every off-track sector of it that failed.
  void ArriveAt(int track) {
    if (track == head_) return;
    head_ = track;
    const int first = track * kSectorsPerCylinder + 1;
    for (auto it = faults_.lower_bound(first);
         it != faults_.end() && it->first < first + kSectorsPerCylinder; ++it)
      if (it->second.offtrack > 0 && it->second.returns >= 0) ++it->second.returns;
  }

  static constexpr int kSectorsPerCylinder = 36;
  std::map<int, Fault> faults_;
  int head_ = 0;  // the track the head is on; the simulated drive's starts at 0
};

// The sectors of a plan whose reads fail: weak ones, and bad ones that fail reads.
inline ReadFaults ReadFaultsOf(const disk::FaultPlan& plan) {
  ReadFaults faults;
  for (const auto& [sector, fault] : plan.sectors) {
    if (fault.weakCount > 0)
      faults.Add(sector, fault.weakCount);
    else if (fault.offtrackReturns > 0)
      faults.AddOffTrack(sector, fault.offtrackReturns);
    else if (fault.failRead)
      faults.Add(sector, ReadFaults::kDead);
  }
  return faults;
}

}  // namespace sx::bench
