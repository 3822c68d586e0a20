// The terminal's wording of a damage report.
#include <algorithm>
#include <string>
#include <vector>

#include "disk/damage_report.h"
#include "util/count_text.h"

namespace sx::disk {
namespace {

// A sector of a failed transfer that was not narrowed down may well read good.
const char* ConditionWord(const SectorConditions& conditions, int sector, bool possible) {
  // Tested before `possible`, so the hedged wording is given only to sectors that were tried; one
  // never read stays "not read" either way.
  if (conditions[sector] == SectorCondition::kNotRead) return "not read";
  return possible ? "possibly unreadable (in a failed transfer)" : "unreadable";
}

// Which copy gave the FAT sector at the same offset as `sector` of `copy`.
std::string StandIn(const DamageReport& report, int copy, int sector) {
  // The offset inside one copy finds the twin in another. If copies began at sectors 2 and 11,
  // sector 5 of the first would have offset 3 and twin 14.
  const int offset = sector - report.layout.FirstFatSector(copy);
  for (int other = 0; other < int(report.fatCopySectorsHit.size()); ++other) {
    const std::vector<int>& hit = report.fatCopySectorsHit[other];
    const int twin = report.layout.FirstFatSector(other) + offset;
    // The first other copy whose twin is not among its hit sectors is named, so the
    // lowest-numbered one wins. When the copies differ it is named but not credited as a
    // replacement.
    if (other != copy && std::find(hit.begin(), hit.end(), twin) == hit.end())
      return report.fatCopiesDiffer ? "FAT " + std::to_string(other + 1) + " differs elsewhere"
                                    : "FAT " + std::to_string(other + 1) + " stands in";
  }
  // Reached when every other copy has its twin hit too, and also when there is no other copy.
  return "lost in every copy";
}

std::string EntryRange(const UnknownEntries& unknown) {
  // firstEntry counts from 0 and the text from 1. With firstEntry 16 and count 16 the result is
  // "entries 17-32"; a count of 0 means the end is not known.
  const int first = unknown.firstEntry + 1;
  if (unknown.count == 0) return "entries from " + std::to_string(first) + " on";
  return "entries " + std::to_string(first) + "-" + std::to_string(first + unknown.count - 1);
}

std::string FileLine(const DamagedFile& file) {
  std::string line = file.path + " (" + util::Counted(file.size, "byte") + "):";
  std::string ranges;
  for (const ByteRange& range : file.lostRanges) {
    if (!ranges.empty()) ranges += ",";
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal + string chain.
    ranges.append(" ").append(std::to_string(range.first)).append("-");
    // The range's end is one past the last byte, while the text names the last byte itself: 512 to
    // 1024 is printed as "512-1023".
    ranges.append(std::to_string(range.end - 1));
  }
  if (!ranges.empty()) line += " lost bytes" + ranges;
  // Only kFatUnknown adds this clause; the semicolon is needed only when lost bytes were listed
  // before it.
  if (file.chain == ChainEnd::kFatUnknown) {
    if (!ranges.empty()) line += ";";
    line += " chain unknown after byte " + std::to_string(file.chainKnownBytes);
  }
  return line;
}

}  // namespace

std::vector<std::string> DescribeDamage(const DamageReport& report,
                                        const SectorConditions& conditions, bool possible) {
  std::vector<std::string> lines;
  for (const int sector : report.reservedSectorsHit) {
    if (sector == 1)
      lines.push_back(std::string("Boot sector ") + ConditionWord(conditions, 1, possible) +
                      ": the disk's layout cannot be read from it.");
    else
      lines.push_back("Reserved sector " + std::to_string(sector) + " " +
                      ConditionWord(conditions, sector, possible) + ": it holds no file.");
  }
  for (int copy = 0; copy < int(report.fatCopySectorsHit.size()); ++copy) {
    std::string line;
    for (const int sector : report.fatCopySectorsHit[copy]) {
      // An empty line marks the first sector hit in this copy, so the "FAT n" prefix is written
      // once and a copy without hits gives no line at all.
      line += line.empty() ? "FAT " + std::to_string(copy + 1) + ": sector " : ", sector ";
      line += std::to_string(sector) + " " + ConditionWord(conditions, sector, possible) + " (" +
              StandIn(report, copy, sector) + ")";
    }
    if (!line.empty()) lines.push_back(line + ".");
  }
  // These are offsets from 0 within the table, not disk sector numbers, hence the 1 added for
  // display.
  for (const int offset : report.fatSectorsLost)
    lines.push_back(
        "FAT sector " + std::to_string(offset + 1) +
        " of the table lost in every copy: each chain through it is unknown from there.");
  for (const UnknownDirectoryEntries& unknown : report.unknownEntries) {
    std::string line = unknown.directory + ": " + EntryRange(unknown.entries) + " unknown (";
    // A sector number above 0 is the one that held the entries; otherwise no sector can be named,
    // because the directory's own chain broke off.
    if (unknown.entries.sector > 0)
      line += "sector " + std::to_string(unknown.entries.sector) + " " +
              ConditionWord(conditions, unknown.entries.sector, possible) + ")";
    else
      line += "the directory's chain is unknown)";
    lines.push_back(line + "; the files they held cannot be named.");
  }
  for (const DamagedFile& file : report.files)
    lines.push_back(FileLine(file));
  // Calling these sectors free is certain only when all directory entries and the whole FAT are
  // known. One gap in either could hide a file that owns them, so the wording then weakens.
  if (!report.otherSectorsHit.empty()) {
    const std::size_t count = report.otherSectorsHit.size();
    std::string line = util::Counted(static_cast<long long>(count), "sector");
    if (report.unknownEntries.empty() && report.fatSectorsLost.empty())
      line += " hit in no file or directory: no file data is lost there.";
    else
      line += " hit in no known file or directory: they may hold unknown entries' data.";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace sx::disk
