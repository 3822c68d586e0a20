#include "app/batch_report.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "util/count_text.h"

namespace sx::batch {

namespace {

std::string Ranges(const std::vector<ByteRange>& ranges) {
  std::ostringstream out;
  for (std::size_t i = 0; i < ranges.size(); ++i)
    out << (i ? ", " : "") << "bytes " << ranges[i].first << "-" << ranges[i].last;
  return out.str();
}

}  // namespace

std::string SummaryText(const Report& r) {
  std::ostringstream out;
  out << r.operation << " " << r.drive << ": " << r.outcome << "\n";
  if (r.format) {
    const FormatCounts& f = *r.format;
    out << "  sectors formatted " << f.formatted << ", verified " << f.verified << ", failed "
        << f.failed << ", not formatted " << f.notFormatted << "\n";
    for (const std::string& note : r.notes)
      out << "  " << note << "\n";
    return out.str();
  }
  out << "  sectors good " << r.sectors.good << ", recovered after retries " << r.sectors.recovered
      << ", unreadable " << r.sectors.unreadable << ", not read " << r.sectors.notRead << "\n";
  for (const std::string& note : r.notes)
    out << "  " << note << "\n";
  if (r.damagedFiles.empty()) {
    out << "  damaged files: none\n";
  } else {
    out << "  damaged files: " << r.damagedFiles.size() << "\n";
    for (const DamagedFile& f : r.damagedFiles) {
      out << "    " << f.path << " (" << util::Counted(f.size, "byte") << ")";
      if (!f.lostRanges.empty()) out << ": lost " << Ranges(f.lostRanges);
      if (!f.note.empty()) out << (f.lostRanges.empty() ? ": " : "; ") << f.note;
      out << "\n";
    }
  }
  return out.str();
}

std::string ReportJson(const Report& r) {
  using nlohmann::json;
  json bad = json::array();
  for (const BadSector& b : r.badSectors)
    bad.push_back({{"sector", b.sector},
                   {"track", b.track},
                   {"head", b.head},
                   {"sector_of_side", b.sectorOfSide},
                   {"file", b.file}});
  json damaged = json::array();
  for (const DamagedFile& f : r.damagedFiles) {
    json ranges = json::array();
    for (const ByteRange& range : f.lostRanges)
      ranges.push_back({{"first", range.first}, {"last", range.last}});
    json entry = {{"path", f.path}, {"size", f.size}, {"lost_ranges", ranges}};
    if (!f.note.empty()) entry["note"] = f.note;
    damaged.push_back(entry);
  }
  json doc = {{"operation", r.operation},
              {"drive", r.drive},
              {"outcome", r.outcome},
              {"sectors",
               {{"good", r.sectors.good},
                {"recovered", r.sectors.recovered},
                {"unreadable", r.sectors.unreadable},
                {"not_read", r.sectors.notRead}}},
              {"bad_sectors", bad},
              {"damaged_files", damaged},
              {"notes", r.notes},
              {"drive_time_ms", r.driveTimeMs},
              {"elapsed_ms", r.elapsedMs}};
  if (r.format)
    doc["format"] = {{"formatted", r.format->formatted},
                     {"verified", r.format->verified},
                     {"failed", r.format->failed},
                     {"not_formatted", r.format->notFormatted}};
  return doc.dump(2) + "\n";
}

}  // namespace sx::batch
