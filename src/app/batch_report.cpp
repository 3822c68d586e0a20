/*
 * Turns a filled Report into the summary for the terminal and into a JSON document. SummaryText
 * writes the counts and hands the rest to DamageText, except for a format, which has no file
 * section. ReportJson reads the same Report separately, so a new field has to be added to both
 * outputs. The optional members steer both: a section appears when its member is set. Only
 * TakeOutcome changes a report; the other functions just read their arguments.
 */
#include "app/batch_report.h"

#include <algorithm>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "disk/disk_format.h"
#include "disk/layout.h"
#include "util/count_text.h"

namespace sx::batch {

void TakeOutcome(Report& report, const engine::Outcome& outcome) {
  report.outcome = engine::EndingName(outcome.ending);
  // The engine's good count includes the recovered sectors, so they are taken out: good 100 with
  // recovered 3 becomes 97 and 3. The whole struct is replaced and the failed-transfer count
  // starts at 0, so a caller that moves sectors there must do it after this call.
  report.sectors = SectorCounts{outcome.good - outcome.recovered, outcome.recovered,
                                outcome.unreadable, outcome.notRead, 0};
}

namespace {

// Both ends are inclusive: {0, 511} and {1024, 1535} give "bytes 0-511, bytes 1024-1535". An empty
// list gives an empty string, so callers test for that before they write a label.
std::string Ranges(const std::vector<ByteRange>& ranges) {
  std::ostringstream out;
  for (std::size_t i = 0; i < ranges.size(); ++i)
    out << (i ? ", " : "") << "bytes " << ranges[i].first << "-" << ranges[i].last;
  return out.str();
}

// Kind, size, modified, first cluster, state, hash and the path last (it may hold blanks); a
// damaged entry's lost bytes on a line of their own below.
std::string ListedLine(const ListedFile& f) {
  std::ostringstream out;
  // setw holds for one value only, but left stays in force on the stream, so right is put back
  // after the cluster number.
  out << "    " << (f.directory ? "dir " : "file") << " " << std::setw(8) << f.size << "  "
      << f.modified << "  cluster " << std::setw(4) << std::left << f.firstCluster << std::right
      << "  ";
  // The blank after "intact" makes both words seven characters wide, which keeps the hash column
  // aligned.
  if (f.intact)
    out << "intact ";
  else
    out << "damaged";
  // Without a hash, as for a directory, 64 dashes fill the width of a SHA-256 in hex.
  out << "  " << (f.sha256.empty() ? std::string(64, '-') : f.sha256) << "  " << f.path;
  if (!f.lostRanges.empty()) out << "\n      lost " << Ranges(f.lostRanges);
  return out.str();
}

// `written` is true for a file the command produced and adds the hash and completeness; for an
// image only read, those keys are left out. Empty texts become null, so the keys themselves stay
// in place.
nlohmann::json ImageFileJson(const ImageFileReport& f, bool written) {
  const auto orNull = [](const std::string& text) {
    return text.empty() ? nlohmann::json() : nlohmann::json(text);
  };
  nlohmann::json doc = {{"path", orNull(f.path)},
                        {"map_file", f.mapFile ? nlohmann::json(*f.mapFile) : nlohmann::json()},
                        {"format", orNull(f.kind)}};
  if (written) {
    doc["sha256"] = orNull(f.sha256);
    doc["complete"] = f.complete;
  }
  return doc;
}

nlohmann::json PositionJson(const disk::Geometry& geometry, int sector) {
  const disk::DiskPosition at = geometry.PositionOfSector(sector);
  return {
      {"sector", sector}, {"track", at.track}, {"head", at.head}, {"sector_of_side", at.sector}};
}

}  // namespace

const char* BadStatusName(BadStatus status) {
  // The switch has no default, which lets a compiler warn when a new status lacks its word. The
  // empty string after it is reached only by a value outside the enumerators.
  switch (status) {
    case BadStatus::kUnreadable:
      return "unreadable";
    case BadStatus::kNotRead:
      return "not_read";
    case BadStatus::kSkipped:
      return "skipped";
    case BadStatus::kTwin:
      return "twin";
  }
  return "";
}

DiskFormatReport DiskFormatOf(const disk::Geometry& g) {
  // A format's own name (720 KB, 1.44 MB, 1.68 MB DMF, 2.88 MB); another disk's by its size as
  // disks are sold: 1.44 MB is 1440 KiB.
  std::ostringstream name;
  if (const std::optional<disk::DiskFormat> format = disk::FormatOfGeometry(g)) {
    name << disk::FactsOf(*format).name;
  } else {
    const std::int64_t kib = g.Bytes() / 1024;
    // The size is cut, not rounded, to two decimals in units of 1000 KiB: 1200 gives 1 and 200 /
    // 10 = 20, so "1.20 MB". The zero fill matters for 1040, which must read "1.04 MB". Below
    // 1000, as with 360, it stays "360 KB".
    if (kib >= 1000)
      name << kib / 1000 << "." << std::setw(2) << std::setfill('0') << kib % 1000 / 10 << " MB";
    else
      name << kib << " KB";
  }
  // Filled by position, so the order must match the members of DiskFormatReport.
  return {name.str(), disk::DescribeGeometry(g), g.tracks,
          g.heads,    g.sectorsPerSide,          g.sectorBytes};
}

std::string SummaryText(const Report& r) {
  std::ostringstream out;
  out << r.operation << " " << r.drive << ": " << r.outcome << "\n";
  // The 1.44 MB disk goes without saying; any other is named.
  if (r.diskFormat && r.diskFormat->description != disk::DescribeGeometry(disk::kGeometry1440))
    out << "  disk: " << r.diskFormat->description << "\n";
  // A format returns from this branch, so it has to print the notes itself; DamageText, which
  // prints them otherwise, would add "damaged files: none".
  if (r.format) {
    const FormatCounts& f = *r.format;
    out << "  sectors formatted " << f.formatted << ", verified " << f.verified << ", failed "
        << f.failed << ", not formatted " << f.notFormatted << "\n";
    for (const std::string& note : r.notes)
      out << "  " << note << "\n";
    return out.str();
  }
  if (r.load) {
    out << "  sectors written " << r.load->written << ", unwritten " << r.load->unwritten
        << ", not written " << r.load->notWritten << "\n";
  } else {
    out << "  sectors good " << r.sectors.good << ", recovered after retries "
        << r.sectors.recovered << ", unreadable " << r.sectors.unreadable;
    // Shown only when there are any, while the JSON carries this count even at 0.
    if (r.sectors.inFailedTransfers > 0)
      out << ", " << r.sectors.inFailedTransfers << " in failed transfers (not narrowed down)";
    out << ", not read " << r.sectors.notRead << "\n";
  }
  return out.str() + DamageText(r);
}

std::string DamageText(const Report& r) {
  std::ostringstream out;
  for (const std::string& note : r.notes)
    out << "  " << note << "\n";
  if (r.damagedFiles.empty()) {
    out << "  damaged files: none\n";
  } else {
    // One certain entry is enough to change the heading to "damaged files"; the lost ranges of the
    // uncertain ones still read "possibly lost" on their own lines.
    const bool allPossible = std::all_of(r.damagedFiles.begin(), r.damagedFiles.end(),
                                         [](const DamagedFile& f) { return f.possible; });
    out << (allPossible ? "  possibly damaged files: " : "  damaged files: ")
        << r.damagedFiles.size() << "\n";
    for (const DamagedFile& f : r.damagedFiles) {
      out << "    " << f.path << " (" << util::Counted(f.size, "byte") << ")";
      if (!f.lostRanges.empty())
        out << (f.possible ? ": possibly lost " : ": lost ") << Ranges(f.lostRanges);
      // The note follows the ranges after a semicolon, or takes the colon itself when there are
      // none: ": lost bytes 0-511; note" against ": note".
      if (!f.note.empty()) out << (f.lostRanges.empty() ? ": " : "; ") << f.note;
      out << "\n";
    }
  }
  if (r.files) {
    // Directories count here too, both in the total and among the damaged.
    const auto damaged = std::count_if(r.files->begin(), r.files->end(),
                                       [](const ListedFile& f) { return !f.intact; });
    out << "  files and directories: " << r.files->size() << ", damaged " << damaged << "\n";
    for (const ListedFile& f : *r.files)
      out << ListedLine(f) << "\n";
  }
  return out.str();
}

std::string ReportJson(const Report& r) {
  using nlohmann::json;
  // Starts from an explicit array so that no ranges come out as [] and not as null.
  const auto Json = [](const std::vector<ByteRange>& ranges) {
    json list = json::array();
    for (const ByteRange& range : ranges)
      list.push_back({{"first", range.first}, {"last", range.last}});
    return list;
  };
  json bad = json::array();
  for (const BadSector& b : r.badSectors) {
    json entry = {{"sector", b.sector}, {"track", b.track},
                  {"head", b.head},     {"sector_of_side", b.sectorOfSide},
                  {"file", b.file},     {"status", BadStatusName(b.status)}};
    // Sectors without an entry in imageBytes get no image_bytes key, since nothing is known of
    // what an image holds for them. A read count of 0 means not known and is left out as well.
    if (const auto held = r.imageBytes.find(b.sector); held != r.imageBytes.end()) {
      entry["image_bytes"] = held->second.bytes == ImageBytes::kSalvaged ? "salvaged" : "zeros";
      if (held->second.salvagedReads > 0) entry["salvaged_reads"] = held->second.salvagedReads;
    }
    bad.push_back(std::move(entry));
  }
  json damaged = json::array();
  for (const DamagedFile& f : r.damagedFiles) {
    json entry = {{"path", f.path},
                  {"size", f.size},
                  {"lost_ranges", Json(f.lostRanges)},
                  {"possible", f.possible}};
    if (!f.note.empty()) entry["note"] = f.note;
    damaged.push_back(entry);
  }
  // These keys are in every report, whatever the operation, with zeros or empty lists where
  // nothing applies. The keys added below depend on what the report holds, so a reader must expect
  // them to be absent.
  json doc = {{"operation", r.operation},
              {"drive", r.drive},
              {"outcome", r.outcome},
              {"exit_status", r.exitStatus},
              {"sectors",
               {{"good", r.sectors.good},
                {"recovered", r.sectors.recovered},
                {"unreadable", r.sectors.unreadable},
                {"not_read", r.sectors.notRead},
                {"in_failed_transfers", r.sectors.inFailedTransfers}}},
              {"bad_sectors", bad},
              {"damaged_files", damaged},
              {"notes", r.notes},
              {"drive_time_ms", r.driveTimeMs},
              {"elapsed_ms", r.elapsedMs}};
  if (!r.reason.empty()) doc["reason"] = r.reason;
  if (r.diskFormat)
    doc["disk_format"] = {{"name", r.diskFormat->name},
                          {"description", r.diskFormat->description},
                          {"tracks", r.diskFormat->tracks},
                          {"heads", r.diskFormat->heads},
                          {"sectors_per_side", r.diskFormat->sectorsPerSide},
                          {"sector_bytes", r.diskFormat->sectorBytes}};
  if (r.out) doc["out"] = ImageFileJson(*r.out, true);
  if (r.image) doc["image"] = ImageFileJson(*r.image, false);
  if (r.merge) {
    json conflicts = json::array();
    // The conflicts are bare sector numbers, and their track and head depend on the disk's shape.
    // The geometry is rebuilt from the report's own format, with the standard image geometry when
    // none is set.
    const disk::Geometry geometry =
        r.diskFormat ? disk::Geometry{r.diskFormat->tracks, r.diskFormat->heads,
                                      r.diskFormat->sectorsPerSide, r.diskFormat->sectorBytes}
                     : disk::kImageGeometry;
    for (const int n : r.merge->conflicts)
      conflicts.push_back(PositionJson(geometry, n));
    doc["merge"] = {{"a", r.merge->a},
                    {"b", r.merge->b},
                    {"from_a", r.merge->fromA},
                    {"only_b", r.merge->onlyB},
                    {"prefer", r.merge->preferB ? "B" : "A"},
                    {"conflicts", conflicts}};
  }
  if (r.files) {
    json files = json::array();
    for (const ListedFile& f : *r.files) {
      json entry = {{"path", f.path},
                    {"type", f.directory ? "directory" : "file"},
                    {"size", f.size},
                    {"modified", f.modified},
                    {"first_cluster", f.firstCluster},
                    {"state", f.intact ? "intact" : "damaged"},
                    {"lost_ranges", Json(f.lostRanges)}};
      // A directory gets no sha256 key at all, where the text listing shows dashes.
      if (!f.directory) entry["sha256"] = f.sha256;
      files.push_back(entry);
    }
    doc["files"] = files;
  }
  if (!r.passes.empty()) {
    json passes = json::array();
    for (const PassReport& p : r.passes)
      passes.push_back({{"pass", p.retry == 0 ? "read" : "retry"},
                        {"retry", p.retry},
                        {"sectors", p.sectors},
                        {"read", p.read},
                        {"drive_time_ms", p.driveTimeMs}});
    doc["passes"] = passes;
  }
  if (r.load)
    doc["load"] = {{"written", r.load->written},
                   {"unwritten", r.load->unwritten},
                   {"not_written", r.load->notWritten}};
  if (r.format)
    doc["format"] = {{"formatted", r.format->formatted},
                     {"verified", r.format->verified},
                     {"failed", r.format->failed},
                     {"not_formatted", r.format->notFormatted}};
  // Indents by two blanks. The library sorts an object's keys by name, so the order of the
  // assignments above does not show, and dump throws on text that is not valid UTF-8.
  return doc.dump(2) + "\n";
}

}  // namespace sx::batch
