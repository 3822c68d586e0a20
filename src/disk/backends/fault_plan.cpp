/*
 * Turns the text of a fault plan into a FaultPlan, or into the first error met. LoadFaultPlan
 * reads the file and hands its text to ParseFaultPlan, which cuts it into lines and gives each its
 * own LineParser. The parser splits the line into words, and Parse picks a rule function by the
 * first one; that function writes to the shared plan only after the whole line has passed. Helpers
 * store a reason and return false, so checks chain with || and stop at the first failure.
 */
#include "disk/backends/fault_plan.h"

#include <sstream>
#include <vector>

#include "disk/backends/backend.h"
#include "util/text_file.h"

namespace sx::disk {

namespace {

constexpr int kFirstSector = 1;
constexpr Status kDefaultFailure = Status::kCrcError;
// The largest value Number can read, since it takes nine digits at most.
constexpr int kLargestCount = 999999999;
constexpr int kBitsPerByte = 8;

// One line's words, comment removed, with the reason of the first rejection.
class LineParser {
 public:
  // The sectors, tracks and heads named must be on a disk of `geometry`.
  LineParser(std::string_view line, const Geometry& geometry)
      : lastSector_(geometry.Sectors()),
        lastTrack_(geometry.tracks - 1),
        lastHead_(geometry.heads - 1),
        mostFlips_(geometry.sectorBytes * kBitsPerByte) {
    // The comment is cut off before the split, so a # inside a word ends the line there too: "bad
    // 5#x" reads as "bad 5".
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::istringstream in{std::string(line)};
    // Extraction skips all white space, so the carriage return of a CRLF line never ends up in a
    // word.
    for (std::string word; in >> word;)
      words_.push_back(word);
  }
  bool Empty() const { return words_.empty(); }
  const std::string& Error() const { return error_; }

  // Needs at least one word; ParseFaultPlan checks Empty first, so blank and comment lines never
  // get here.
  bool Parse(FaultPlan& plan) {
    const std::string& rule = words_[0];
    if (rule == "bad") return ParseBad(plan);
    if (rule == "weak") return ParseWeak(plan);
    if (rule == "offtrack") return ParseOfftrack(plan);
    if (rule == "unformatted") return ParseUnformatted(plan);
    // The assignment yields true, so the flag is set and the line accepted in one expression, but
    // only when nothing follows the rule word.
    if (rule == "protect") return NoMore(1) && (plan.protect = true);
    if (rule == "nodisk") return NoMore(1) && (plan.nodisk = true);
    if (rule == "change") return ParseChange(plan);
    return Fail("unknown rule \"" + rule + "\"");
  }

 private:
  const int lastSector_;
  const int lastTrack_;
  const int lastHead_;
  const int mostFlips_;  // every bit of a sector

  bool Fail(std::string reason) {
    error_ = std::move(reason);
    return false;
  }
  // Succeeds when the line has no word at index `at`; otherwise the first surplus word is the one
  // reported.
  bool NoMore(std::size_t at) {
    return at >= words_.size() || Fail("unexpected \"" + words_[at] + "\"");
  }

  // A decimal number of at most nine digits within low..high.
  bool Number(const std::string& text, const char* what, int low, int high, int& value) {
    // Once this is false no more digits are added up, so an overlong number is refused without
    // overflowing; nine digits still fit a 32-bit int. Signs are refused as non-digits.
    bool digits = !text.empty() && text.size() <= 9;
    value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') digits = false;
      if (digits) value = value * 10 + (c - '0');
    }
    if (!digits) return Fail(std::string("bad ") + what + " \"" + text + "\"");
    if (value < low || value > high)
      return Fail(std::string(what) + " " + text + " out of range " + std::to_string(low) + ".." +
                  std::to_string(high));
    return true;
  }
  bool Number(std::size_t at, const char* what, int low, int high, int& value) {
    if (at >= words_.size()) return Fail(std::string("missing ") + what);
    return Number(words_[at], what, low, high, value);
  }

  // Reads word 1 as N or N-M, both ends included: "5-8" gives 5 and 8, "5" gives 5 and 5. The
  // split is at the first dash, so "-8" fails on an empty first number and "1-2-3" on "2-3".
  bool SectorRange(int& first, int& last) {
    if (words_.size() < 2) return Fail("missing sector number");
    const std::string& word = words_[1];
    const auto dash = word.find('-');
    if (dash == std::string::npos) {
      if (!Number(word, "sector number", kFirstSector, lastSector_, first)) return false;
      last = first;
      return true;
    }
    if (!Number(word.substr(0, dash), "sector number", kFirstSector, lastSector_, first) ||
        !Number(word.substr(dash + 1), "sector number", kFirstSector, lastSector_, last))
      return false;
    return last >= first || Fail("range " + word + " runs backwards");
  }

  // A failing status byte 01..FF in one or two hex digits; any byte, named or not.
  bool HexStatus(std::size_t at, Status& status) {
    if (at >= words_.size()) return Fail("missing status byte after \"status\"");
    const std::string& word = words_[at];
    bool ok = !word.empty() && word.size() <= 2;
    int value = 0;
    for (char c : word) {
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) ok = false;
      if (ok) value = value * 16 + digit;  // a long word must not overflow before it is refused
    }
    if (!ok) return Fail("bad status byte \"" + word + "\"");
    if (value == 0) return Fail("status 00 is success, not a failure");
    status = static_cast<Status>(value);
    return true;
  }

  bool ParseBad(FaultPlan& plan) {
    int first = 0, last = 0;
    if (!SectorRange(first, last)) return false;
    SectorFault fault;
    fault.status = kDefaultFailure;
    bool modeGiven = false, statusGiven = false, flipsGiven = false;
    // Options may stand in any order after the sectors, each at most once. An option with a value
    // moves i on to it, and the helper called there reports a missing one.
    for (std::size_t i = 2; i < words_.size(); ++i) {
      const std::string& word = words_[i];
      if (word == "read" || word == "write" || word == "verify" || word == "all") {
        if (modeGiven) return Fail("more than one of read, write, verify, all");
        modeGiven = true;
        fault.failRead = word == "read" || word == "all";
        fault.failWrite = word == "write" || word == "all";
        fault.failVerify = word == "verify" || word == "all";
      } else if (word == "status") {
        if (statusGiven) return Fail("status given twice");
        statusGiven = true;
        if (!HexStatus(++i, fault.status)) return false;
      } else if (word == "flips") {
        if (flipsGiven) return Fail("flips given twice");
        flipsGiven = true;
        if (!Number(++i, "flip count", 1, mostFlips_, fault.flips)) return false;
      } else {
        return Fail("unexpected \"" + word + "\"");
      }
    }
    // This default and the checks on flips wait until all words are read, because "flips 3 status
    // 10" and "status 10 flips 3" must be judged alike.
    if (!modeGiven) fault.failRead = fault.failVerify = true;
    // Only a CRC error in the data field hands its bytes over.
    if (flipsGiven && fault.status != Status::kCrcError)
      return Fail("flips needs status 10 (a CRC error)");
    if (flipsGiven && !fault.failRead) return Fail("flips needs failing reads");
    // Assigning the whole entry drops whatever an earlier rule set for the sector, so faults of
    // two rules never mix.
    for (int n = first; n <= last; ++n)
      plan.sectors[n] = fault;
    return true;
  }

  // The fail flags stay false here; weakCount alone marks the sector as weak.
  bool ParseWeak(FaultPlan& plan) {
    int first = 0, last = 0;
    SectorFault fault;
    fault.status = kDefaultFailure;
    if (!SectorRange(first, last) ||
        !Number(2, "attempt count", 1, kLargestCount, fault.weakCount) || !NoMore(3))
      return false;
    for (int n = first; n <= last; ++n)
      plan.sectors[n] = fault;
    return true;
  }

  bool ParseOfftrack(FaultPlan& plan) {
    int first = 0, last = 0;
    SectorFault fault;
    fault.status = kDefaultFailure;
    if (!SectorRange(first, last) ||
        !Number(2, "return count", 1, kLargestCount, fault.offtrackReturns) || !NoMore(3))
      return false;
    for (int n = first; n <= last; ++n)
      plan.sectors[n] = fault;
    return true;
  }

  bool ParseUnformatted(FaultPlan& plan) {
    int track = 0, head = 0;
    if (!Number(1, "track", 0, lastTrack_, track) || !Number(2, "head", 0, lastHead_, head) ||
        !NoMore(3))
      return false;
    // Packs the side into one number: track 3, head 1 gives 7. A repeated rule changes nothing in
    // the set.
    plan.unformattedSides.insert(track * 2 + head);
    return true;
  }

  bool ParseChange(FaultPlan& plan) {
    if (words_.size() == 1) {
      // A bare "change" means the same as "change after 1".
      plan.changeAfter = 1;
      return true;
    }
    if (words_[1] != "after") return Fail("unexpected \"" + words_[1] + "\"");
    int count = 0;
    if (!Number(2, "request count", 1, kLargestCount, count) || !NoMore(3)) return false;
    plan.changeAfter = count;
    return true;
  }

  std::vector<std::string> words_;
  std::string error_;
};

}  // namespace

std::string FaultPlanError::Message() const {
  if (line == 0) return reason;
  return "line " + std::to_string(line) + ": " + reason;
}

std::variant<FaultPlan, FaultPlanError> ParseFaultPlan(std::string_view text,
                                                       const Geometry& geometry) {
  text = util::WithoutByteOrderMark(text);
  FaultPlan plan;
  int lineNumber = 0;
  // The bound is <= so that the end position still counts as a line. Empty text gives one empty
  // line and a plan without faults; "a\n" gives "a" and then an empty line, after which pos is 3
  // and the loop ends.
  for (std::size_t pos = 0; pos <= text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    ++lineNumber;
    LineParser line(text.substr(pos, end - pos), geometry);
    pos = end + 1;
    // The first bad line ends the parse and the rules gathered so far are discarded, so a caller
    // never gets half a plan.
    if (!line.Empty() && !line.Parse(plan)) return FaultPlanError{lineNumber, line.Error()};
  }
  return plan;
}

std::variant<FaultPlan, FaultPlanError> LoadFaultPlan(const std::string& path,
                                                      const Geometry& geometry) {
  auto text = util::ReadTextFile(path);
  if (auto* error = std::get_if<util::FileError>(&text)) return FaultPlanError{0, error->message};
  return ParseFaultPlan(std::get<std::string>(text), geometry);
}

}  // namespace sx::disk
