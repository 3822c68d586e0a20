/*
 * Turns the window's state, the track range and the last outcome into lines of a name and its
 * value, then writes that text to a file. Formatting is kept apart from writing, so the same text
 * can be had without a file. Lines come in a fixed order and none is left out, even before any
 * operation has ended.
 */
#include "app/state_dump.h"

#include <fstream>
#include <sstream>

namespace sx {

namespace {

// Booleans leave the program as -1 (true) and 0 (false).
int Flag(bool b) {
  return b ? -1 : 0;
}

template <std::size_t M>
std::string OptionRow(const std::array<bool, M>& set) {
  std::string out;
  // Row 0 is skipped, so an array of 4 gives three values, such as "-1 0 -1".
  for (std::size_t row = 1; row < M; ++row) {
    if (row > 1) out += ' ';
    out += std::to_string(Flag(set[row]));
  }
  return out;
}

template <typename Code>
std::string Digits(const disk::Geometry& geometry, const engine::PerSector<Code>& values) {
  std::string out;
  out.reserve(std::size_t(geometry.Sectors()));
  for (int n = 1; n <= geometry.Sectors(); ++n) {
    const int v = ToDigit(values[n]);
    // A code outside 0 to 9 becomes one '?', which keeps one character per sector: sector n stays
    // at position n - 1 of the string.
    out += (v >= 0 && v <= 9) ? static_cast<char>('0' + v) : '?';
  }
  return out;
}

}  // namespace

std::string FormatStateDump(const render::WindowState& s, TrackRange range,
                            const std::optional<engine::Outcome>& lastOutcome) {
  std::ostringstream o;
  o << "ActiveOperation " << engine::ToNumber(s.ActiveOperation) << '\n';
  o << "SelectedMode " << engine::ToNumber(s.SelectedMode) << '\n';
  o << "CurrentView " << render::ToNumber(s.CurrentView) << '\n';
  o << "SectorsPerRead " << s.SectorsPerRead << '\n';
  o << "StartPosition " << range.startPosition << '\n';
  o << "EndPosition " << range.endPosition << '\n';
  o << "RetryCounter " << s.RetryCounter << '\n';
  o << "RetryLimit " << s.RetryLimit << '\n';
  o << "SavedFileName " << s.SavedFileName << '\n';
  o << "FatChanged " << Flag(s.FatChanged) << '\n';
  o << "ScanOptions " << OptionRow(s.ScanOptions) << '\n';
  o << "FormatOptions " << OptionRow(s.FormatOptions) << '\n';
  o << "RecoverOptions " << OptionRow(s.RecoverOptions) << '\n';
  o << "EditOptions " << OptionRow(s.EditOptions) << '\n';
  o << "ScanUserOptions " << OptionRow(s.ScanUserOptions) << '\n';
  o << "EditTrack " << s.EditTrack << '\n';
  o << "EditHead " << s.EditHead << '\n';
  o << "EditSector " << s.EditSector << '\n';
  o << "SectorArea " << Digits(s.geometry, s.SectorArea) << '\n';
  o << "SectorTest " << Digits(s.geometry, s.SectorTest) << '\n';
  // Held sectors are written as 1 and 0 rather than -1 and 0, again to keep one character per
  // sector.
  std::string held;
  held.reserve(std::size_t(s.geometry.Sectors()));
  for (int n = 1; n <= s.geometry.Sectors(); ++n)
    held += s.SectorHeld[n] ? '1' : '0';
  o << "SectorHeld " << held << '\n';
  o << "SectorFat";
  // These values are separated by spaces, as they need not be single digits.
  for (int n = 1; n <= s.geometry.Sectors(); ++n)
    o << ' ' << s.SectorFat[n];
  o << '\n';
  // Without an outcome a default one supplies the counts, and the ending "none" tells that case
  // apart from a real result.
  const engine::Outcome counts = lastOutcome.value_or(engine::Outcome{});
  o << "LastEnding " << (lastOutcome ? engine::EndingName(lastOutcome->ending) : "none") << '\n';
  o << "LastGood " << counts.good << '\n';
  o << "LastRecovered " << counts.recovered << '\n';
  o << "LastUnreadable " << counts.unreadable << '\n';
  o << "LastNotRead " << counts.notRead << '\n';
  return o.str();
}

bool WriteStateDump(const std::string& path, const render::WindowState& s, TrackRange range,
                    const std::optional<engine::Outcome>& lastOutcome) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << FormatStateDump(s, range, lastOutcome);
  // Closing flushes the buffered text, so the stream is tested afterwards; a full disk may show up
  // only at this point.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace sx
