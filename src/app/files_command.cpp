#include "app/files_command.h"

#include <fstream>

#include "app/terminal_clock.h"
#include "disk/device.h"
#include "disk/device_sector_source.h"
#include "disk/drive_setup.h"
#include "disk/map_file.h"
#include "disk/sector_holder.h"
#include "disk/whole_image.h"

namespace sx::batch {

namespace {

constexpr int kExitCannotUse = 2;
constexpr int kExitDamage = 4;

using disk::SectorCondition;
using disk::SectorConditions;

bool WriteJson(const std::string& path, const Report& report) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << ReportJson(report);
  out.flush();
  return static_cast<bool>(out);
}

void CountConditions(Report& report, const SectorConditions& conditions) {
  for (const SectorCondition c : conditions) {
    if (c == SectorCondition::kRead) ++report.sectors.good;
    if (c == SectorCondition::kUnreadable) ++report.sectors.unreadable;
    if (c == SectorCondition::kNotRead) ++report.sectors.notRead;
  }
}

// Exit status and the summary, once the report is complete.
int Finish(const BatchOptions& options, Report& report, int status, std::FILE* out,
           std::FILE* err) {
  std::fputs(SummaryText(report).c_str(), out);
  std::fflush(out);
  if (options.jsonFile && !WriteJson(*options.jsonFile, report)) {
    std::fprintf(err, "sectorix: cannot write the report %s\n", options.jsonFile->c_str());
    return kExitCannotUse;
  }
  return status;
}

// Anything but free space hit: a system sector, a directory, a file, or a disk with no layout
// whose sectors failed.
bool DataHit(const Report& report) {
  for (const BadSector& bad : report.badSectors)
    if (!bad.file.empty()) return true;
  return !report.damagedFiles.empty();
}

}  // namespace

std::string SectorHolderName(const disk::DirectoryWalk& walk, const std::vector<int>& owners,
                             int sectorNumber) {
  using Kind = disk::SectorHolder::Kind;
  const disk::SectorHolder holder = disk::HolderOf(walk, owners, sectorNumber);
  switch (holder.kind) {
    case Kind::kBootSector:
      return "BOOT SECTOR";
    case Kind::kReserved:
      return "RESERVED";
    case Kind::kFat:
      return "FAT " + std::to_string(holder.fatCopy + 1);
    case Kind::kRootDirectory:
      return "ROOT DIRECTORY";
    case Kind::kEntry:
      return walk.PathOf(holder.entry);
    case Kind::kNothingKnown:
      break;
  }
  return {};
}

void AddDamage(Report& report, const disk::DirectoryWalk* walk,
               const SectorConditions& conditions) {
  const std::vector<int> owners = walk ? disk::SectorOwners(*walk) : std::vector<int>();
  for (int sector = 1; sector <= disk::kDiskSectors; ++sector) {
    const SectorCondition c = conditions[sector - 1];
    if (c == SectorCondition::kRead) continue;
    const disk::DiskPosition at = disk::PositionOfSector(sector);
    // Without a layout every sector is data; with one, a sector not read in free space is no loss.
    std::string holder = walk ? SectorHolderName(*walk, owners, sector) : std::string("DATA");
    if (c == SectorCondition::kNotRead && holder.empty()) continue;
    report.badSectors.push_back({sector, at.track, at.head, at.sector, holder});
  }
  if (!walk) {
    report.notes.push_back(
        "This disk has no FAT12 file system that Sectorix knows: every sector is data.");
    return;
  }
  disk::DamageReport damage = disk::AnalyseDamage(*walk, conditions);
  for (const disk::DamagedFile& f : damage.files) {
    DamagedFile file{f.path, f.size, {}, {}};
    for (const disk::ByteRange& range : f.lostRanges)
      file.lostRanges.push_back({range.first, range.end - 1});
    if (f.chain == disk::ChainEnd::kFatUnknown)
      file.note = "chain unknown after byte " + std::to_string(f.chainKnownBytes);
    report.damagedFiles.push_back(file);
  }
  damage.files.clear();  // listed above; the notes say what the rest means
  for (std::string& line : disk::DescribeDamage(damage, conditions))
    report.notes.push_back(std::move(line));
}

void AddDamageOf(Report& report, disk::SectorSource& source, const SectorConditions& conditions) {
  std::optional<disk::SectorBytes> boot = source.Sector(1);
  std::optional<disk::Layout> layout = boot ? disk::ReadLayout(*boot) : std::nullopt;
  if (layout) {
    const disk::DirectoryWalk walk = disk::WalkDirectories(*layout, source);
    AddDamage(report, &walk, conditions);
  } else {
    AddDamage(report, nullptr, conditions);
  }
}

int RunFilesCommand(const BatchOptions& options, std::FILE* out, std::FILE* err) {
  Report report;
  report.operation = "files";
  report.outcome = "done";
  const bool simulated = options.drive.demo || options.drive.simImage;
  const bool image = !simulated &&
                     disk::ClassifyDrive(options.drive.drive) == disk::DriveKind::RegularFile &&
                     !options.drive.forceVolume;

  if (image) {
    const std::string& path = options.drive.drive;
    report.drive = path;
    std::string error;
    std::optional<disk::WholeImage> whole = disk::ReadWholeImage(path, error);
    if (!whole) {
      std::fprintf(err, "sectorix: %s\n", error.c_str());
      return kExitCannotUse;
    }
    const std::string mapPath = options.mapFile ? *options.mapFile : disk::MapFilePath(path);
    const disk::MapFileContents map = disk::ReadMapFile(mapPath);
    if (map.result == disk::MapRead::kInvalid ||
        (map.result == disk::MapRead::kMissing && options.mapFile)) {
      std::fprintf(err, "sectorix: cannot use the map file %s: %s\n", mapPath.c_str(),
                   map.result == disk::MapRead::kMissing ? "no such file" : map.error.c_str());
      return kExitCannotUse;
    }
    SectorConditions conditions;
    if (map.result == disk::MapRead::kRead) {
      conditions = disk::ConditionsOf(map.states);
    } else {
      conditions.fill(SectorCondition::kRead);
      report.notes.push_back("No map file " + mapPath +
                             ": every sector the image holds is taken as read.");
    }
    for (int sector = whole->sectorsInFile + 1; sector <= disk::kDiskSectors; ++sector)
      conditions[sector - 1] = SectorCondition::kNotRead;
    CountConditions(report, conditions);
    disk::ImageSectorSource source(whole->bytes, &conditions);
    AddDamageOf(report, source, conditions);
    return Finish(options, report, DataHit(report) ? kExitDamage : 0, out, err);
  }

  // A drive: the system area, then every sector of every file, each read once.
  TerminalClock clock(options.drive.speed);
  disk::SetupResult made = disk::MakeBackend(options.drive, clock);
  if (!made.backend) {
    std::fprintf(err, "sectorix: %s\n", made.message.c_str());
    return made.exitCode;
  }
  disk::Device device;
  device.Attach(std::move(made.backend));
  if (options.drive.traceFile && !device.trace.Open(*options.drive.traceFile)) {
    std::fprintf(err, "sectorix: cannot write the trace file %s\n",
                 options.drive.traceFile->c_str());
    return kExitCannotUse;
  }
  report.drive = simulated ? (options.drive.demo ? std::string("demo") : *options.drive.simImage)
                           : options.drive.drive;
  if (!device.Open()) {
    std::fprintf(err, "sectorix: cannot open the drive %s\n", report.drive.c_str());
    return kExitCannotUse;
  }
  disk::DeviceSectorSource source(device, clock);
  std::optional<disk::SectorBytes> boot = source.Sector(1);
  std::optional<disk::Layout> layout = boot ? disk::ReadLayout(*boot) : std::nullopt;
  std::optional<disk::DirectoryWalk> walk;
  if (layout) {
    walk = disk::WalkDirectories(*layout, source);
    for (const disk::WalkedEntry& entry : walk->entries)
      for (const int sector : entry.sectors)
        source.Sector(sector);
  }
  device.Close();
  const SectorConditions& tried = source.Conditions();
  CountConditions(report, tried);
  // Sectors never tried (free space) are no loss: the analysis sees only the reads that failed.
  SectorConditions failures = tried;
  for (SectorCondition& c : failures)
    if (c == SectorCondition::kNotRead) c = SectorCondition::kRead;
  AddDamage(report, walk ? &*walk : nullptr, failures);
  report.driveTimeMs = clock.DriveTimeMs();
  report.elapsedMs = clock.ElapsedMs();
  if (std::string error = device.Finish(); !error.empty()) {
    std::fprintf(err, "sectorix: %s\n", error.c_str());
    return kExitCannotUse;
  }
  return Finish(options, report, DataHit(report) ? kExitDamage : 0, out, err);
}

}  // namespace sx::batch
