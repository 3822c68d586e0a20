#pragma once
// The course of a rescue in passes, as sector numbers and nothing else: first a read pass over
// every transfer of the range once, in drive order, a failed transfer narrowed down to the
// sectors that fail (the others read in that pass) and those left for later; then retry passes
// over the sectors still unreadable, one sector a request, in drive order, each pass reading
// each of them once more, until each was read retries + 1 times in all. Given the disk's
// geometry, a retry pass reads each cylinder's sectors in the order they pass under the heads
// (sector by sector, both heads at each): the head switch costs no time, so a cylinder takes
// one turn of the disk instead of one a head, and no seek more. Every read that reached
// a sector counts: a failed read reached the first sector of it found unreadable (a read stops
// there), so the narrowing's reads count for that sector. Sectors an earlier run found
// unreadable are not read in the read pass: they count as read once and go to the retry passes
// with the sectors this run finds; so do the sectors of a transfer given up whole.
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "disk/geometry.h"
#include "disk/sector_map.h"

namespace sx::engine {

// A stretch of sectors of one track side: read in one request, or taken without reading.
struct Span {
  enum class Kind {
    kRead,       // read from the disk
    kHeld,       // held in the memory copy: not read again
    kSkipped,    // not worth reading (JUMP): not read, not tested
    kUnreadable  // found unreadable (in this run or an earlier one): left for the retry passes
  };
  int first = 1;  // sector number, 1..2880
  int count = 1;
  Kind kind = Kind::kRead;
  bool operator==(const Span&) const = default;
};

// What each sector of a transfer is to the read pass.
enum class SectorNeed { kRead, kHeld, kUnreadable };

// The spans of one transfer of the read pass (count sectors from `first`, on one side): the
// sectors an earlier run found unreadable apart, and of each stretch between them the held
// sectors at its ends apart (held sectors inside a stretch are read with it: one request
// costs less than two).
std::vector<Span> SplitTransfer(int first, int count, const std::vector<SectorNeed>& needs);

// What a failed read of `failed` (a kRead span) leaves to do, in drive order. `goodLeading`
// is how many of its sectors the drive says came through before the failing one, where it can
// tell: those are read (kHeld), the failing sector is unreadable, the rest is read next. Where
// it cannot, the search narrows the span down: 18 → 9 → 3 → 1 sectors, as the bad-sector search
// of the walk does, and a single sector that fails is unreadable; with `narrow` false every
// sector of the span is left unreadable.
std::vector<Span> AfterFailedRead(const Span& failed, std::optional<int> goodLeading, bool narrow);

class RescueCourse {
 public:
  // The read pass's spans in drive order, the retries each unreadable sector gets after its
  // first read, the reads made before of sectors the read pass has as unreadable (one when
  // not given), and the geometry whose cylinders the retry passes read in turn order (none:
  // sector number order).
  RescueCourse(std::vector<Span> readPass, int retries, std::map<int, int> readsBefore = {},
               std::optional<disk::Geometry> cylinders = std::nullopt);

  bool Ended() const { return spans_.empty(); }
  const Span& Current() const { return spans_.front(); }
  // 0 in the read pass, 1..RetryPasses() in the retry passes.
  int Pass() const { return pass_; }
  // The retry passes: in the read pass, those the sectors unreadable so far would need; from
  // the first retry pass on, those the sectors unreadable then needed (at most the retries).
  int RetryPasses() const;
  // The sectors the current pass sets out to read (a retry pass: its sectors).
  int PassSectors() const { return passSectors_; }
  // The sectors unreadable so far that a later retry pass would read (in this pass: those not
  // reached yet count too).
  int LeftToRetry() const;
  // In sector number order.
  const std::vector<int>& Unreadable() const { return unreadable_; }
  // The reads so far of sector n, unreadable so far (every one of them failed).
  int ReadsOf(int n) const;

  // The read of the current span failed (before Replace or Next).
  void ReadFailed();
  // The current span failed and leaves `rest` in its place (AfterFailedRead).
  void Replace(const std::vector<Span>& rest);
  // The current span is done: its unreadable sectors are kept for the retry passes, a retry
  // that read its sector takes it off. Moves to the next span, or to the next pass when this
  // one is done; false when the course has ended.
  bool Next(bool read);
  // Ends the course where it is (the retry time ran out).
  void End() { spans_.clear(); }
  // True while the current span is the first of its pass.
  bool PassBegins() const { return passBegins_; }

 private:
  void BeginRetryPass();
  int ReadsLeft(int n) const;
  // The reads of sector n, found unreadable in the read pass: one for each failed read it was
  // the first unreadable sector of, one at least.
  int CountReadsOf(int n);

  std::deque<Span> spans_;
  std::vector<int> unreadable_;  // in drive order
  std::map<int, int> reads_;     // of each unreadable sector, so far
  std::map<int, int> readsBefore_;
  std::vector<Span> failed_;  // failed reads of the read pass not yet given to a sector
  int retries_ = 0;
  std::optional<disk::Geometry> cylinders_;
  int pass_ = 0;
  int passSectors_ = 0;
  int retryPasses_ = 0;  // fixed when the first retry pass begins
  bool passBegins_ = true;
};

}  // namespace sx::engine
