/*
 * Keeps a queue of spans whose front is the work at hand, and turns each outcome into the next
 * queue without touching a disk itself. SplitTransfer cuts a transfer into its first spans,
 * AfterFailedRead cuts a failed one into smaller work, and RescueCourse carries the queue from
 * pass to pass. A failed read must be noted with ReadFailed before Replace or Next, because both
 * take the front span away. Sectors that stay unreadable gather in unreadable_ and their failed
 * reads in reads_; BeginRetryPass refills the empty queue from these two until no sector has a
 * read left.
 */
#include "engine/rescue_course.h"

#include <algorithm>
#include <tuple>

namespace sx::engine {

namespace {

// The search's next smaller size for a failed span: 18 → 9, 9 → 3, 3 → 1.
int NarrowerSize(int count) {
  if (count > 9) return 9;
  if (count > 3) return 3;
  return 1;
}

}  // namespace

// Needs one entry in `needs` for each of the `count` sectors. With first 10 and needs held, read,
// held, read, held, unreadable, the spans are held 10, read 11 to 13, held 14, unreadable 15.
std::vector<Span> SplitTransfer(int first, int count, const std::vector<SectorNeed>& needs) {
  std::vector<Span> spans;
  // Drops empty pieces, so the calls below may pass a count of 0, as a stretch held throughout
  // does.
  auto add = [&spans](int from, int n, Span::Kind kind) {
    if (n <= 0) return;
    if (!spans.empty() && spans.back().kind == kind &&
        spans.back().first + spans.back().count == from)
      spans.back().count += n;
    else
      spans.push_back(Span{from, n, kind});
  };
  int i = 0;
  while (i < count) {
    if (needs[static_cast<std::size_t>(i)] == SectorNeed::kUnreadable) {
      add(first + i, 1, Span::Kind::kUnreadable);
      ++i;
      continue;
    }
    // A stretch up to the next unreadable sector: held at its ends apart, read in between.
    int end = i;
    while (end < count && needs[static_cast<std::size_t>(end)] != SectorNeed::kUnreadable)
      ++end;
    int firstRead = i;
    while (firstRead < end && needs[static_cast<std::size_t>(firstRead)] == SectorNeed::kHeld)
      ++firstRead;
    int lastRead = end - 1;
    while (lastRead >= firstRead && needs[static_cast<std::size_t>(lastRead)] == SectorNeed::kHeld)
      --lastRead;
    add(first + i, firstRead - i, Span::Kind::kHeld);
    add(first + firstRead, lastRead - firstRead + 1, Span::Kind::kRead);
    add(first + std::max(firstRead, lastRead + 1), end - std::max(firstRead, lastRead + 1),
        Span::Kind::kHeld);
    i = end;
  }
  return spans;
}

// A failed span 1 to 9 with 4 good sectors leaves held 1 to 4, unreadable 5 and read 6 to 9. A
// `goodLeading` outside 0 to count - 1 names no failing sector and falls through to the search.
std::vector<Span> AfterFailedRead(const Span& failed, std::optional<int> goodLeading, bool narrow) {
  std::vector<Span> rest;
  if (goodLeading && *goodLeading >= 0 && *goodLeading < failed.count) {
    const int good = *goodLeading;
    if (good > 0) rest.push_back(Span{failed.first, good, Span::Kind::kHeld});
    rest.push_back(Span{failed.first + good, 1, Span::Kind::kUnreadable});
    if (const int after = failed.count - good - 1; after > 0)
      rest.push_back(Span{failed.first + good + 1, after, Span::Kind::kRead});
    return rest;
  }
  if (!narrow || failed.count == 1)
    return {Span{failed.first, failed.count, Span::Kind::kUnreadable}};
  const int size = NarrowerSize(failed.count);
  // The last piece may be shorter: 5 sectors become 3 and 2.
  for (int at = 0; at < failed.count; at += size)
    rest.push_back(Span{failed.first + at, std::min(size, failed.count - at), Span::Kind::kRead});
  return rest;
}

RescueCourse::RescueCourse(std::vector<Span> readPass, int retries, std::map<int, int> readsBefore,
                           std::optional<disk::Geometry> cylinders)
    : spans_(readPass.begin(), readPass.end()),
      readsBefore_(std::move(readsBefore)),
      retries_(std::max(retries, 0)),
      cylinders_(cylinders) {
  for (const Span& span : spans_)
    if (span.kind == Span::Kind::kRead) passSectors_ += span.count;
  if (spans_.empty()) BeginRetryPass();
}

// Narrowing can read a sector more than retries + 1 times, hence the floor of 0.
int RescueCourse::ReadsLeft(int n) const {
  const auto it = reads_.find(n);
  return std::max(retries_ + 1 - (it == reads_.end() ? 1 : it->second), 0);
}

int RescueCourse::ReadsOf(int n) const {
  const auto it = reads_.find(n);
  return it == reads_.end() ? 0 : it->second;
}

int RescueCourse::RetryPasses() const {
  if (pass_ > 0) return retryPasses_;
  int passes = 0;
  for (const int n : unreadable_)
    passes = std::max(passes, pass_ + ReadsLeft(n));
  return passes;
}

int RescueCourse::LeftToRetry() const {
  int left = 0;
  for (const int n : unreadable_)
    if (ReadsLeft(n) > 0) ++left;
  // Unreadable spans still queued enter unreadable_ only when Next reaches them, so they are added
  // here.
  if (pass_ == 0 && retries_ > 0)
    for (const Span& span : spans_)
      if (span.kind == Span::Kind::kUnreadable) left += span.count;
  return left;
}

void RescueCourse::ReadFailed() {
  if (pass_ == 0 && !spans_.empty()) failed_.push_back(spans_.front());
}

// Takes the matching failed reads out, so a later sector cannot count them again. If 1 to 18, 1 to
// 9, 4 to 6 and 5 failed, sector 5 takes all four.
int RescueCourse::CountReadsOf(int n) {
  int reads = 0;
  for (auto it = failed_.begin(); it != failed_.end();) {
    if (it->first <= n && n < it->first + it->count) {
      ++reads;
      it = failed_.erase(it);
    } else {
      ++it;
    }
  }
  return std::max(reads, 1);
}

void RescueCourse::Replace(const std::vector<Span>& rest) {
  spans_.pop_front();
  spans_.insert(spans_.begin(), rest.begin(), rest.end());
}

bool RescueCourse::Next(bool read) {
  if (spans_.empty()) return false;
  const Span done = spans_.front();
  spans_.pop_front();
  if (pass_ == 0) {
    if (done.kind == Span::Kind::kUnreadable || (done.kind == Span::Kind::kRead && !read))
      for (int i = 0; i < done.count; ++i) {
        const auto before = readsBefore_.find(done.first + i);
        // The larger count wins, the two are not added: 1 read here and 3 before give 3.
        reads_[done.first + i] = std::max(CountReadsOf(done.first + i),
                                          before == readsBefore_.end() ? 1 : before->second);
        unreadable_.push_back(done.first + i);
      }
  } else if (read) {
    unreadable_.erase(std::remove(unreadable_.begin(), unreadable_.end(), done.first),
                      unreadable_.end());
  } else {
    ++reads_[done.first];
  }
  // Must come before BeginRetryPass, which sets it again when a pass starts.
  passBegins_ = false;
  if (spans_.empty()) BeginRetryPass();
  return !spans_.empty();
}

void RescueCourse::BeginRetryPass() {
  std::sort(unreadable_.begin(), unreadable_.end());
  // A sector with its reads used up stays in unreadable_ but gets no span.
  for (const int n : unreadable_)
    if (ReadsLeft(n) > 0) spans_.push_back(Span{n, 1, Span::Kind::kRead});
  if (cylinders_) {
    // Cylinder by cylinder; in each, one turn from the cylinder's first sector in drive order
    // on, sector by sector with both heads at each sector.
    const disk::Geometry& g = *cylinders_;
    for (auto from = spans_.begin(); from != spans_.end();) {
      const int track = g.PositionOfSector(from->first).track;
      const int start = g.PositionOfSector(from->first).sector;
      auto to = from;
      while (to != spans_.end() && g.PositionOfSector(to->first).track == track)
        ++to;
      const auto turnOrder = [&g, start](const Span& a, const Span& b) {
        const disk::DiskPosition p = g.PositionOfSector(a.first), q = g.PositionOfSector(b.first);
        // Adding sectorsPerSide keeps the remainder from going negative: with 18 a side and start
        // 10, sector 12 comes at 2 and sector 3 at 11.
        const int pAfter = (p.sector - start + g.sectorsPerSide) % g.sectorsPerSide;
        const int qAfter = (q.sector - start + g.sectorsPerSide) % g.sectorsPerSide;
        return std::tie(pAfter, p.head) < std::tie(qAfter, q.head);
      };
      std::stable_sort(from, to, turnOrder);
      from = to;
    }
  }
  if (spans_.empty()) return;
  // Stored while pass_ is still 0, since RetryPasses returns the stored value afterwards.
  if (pass_ == 0) retryPasses_ = RetryPasses();
  ++pass_;
  passSectors_ = static_cast<int>(spans_.size());
  passBegins_ = true;
}

}  // namespace sx::engine
