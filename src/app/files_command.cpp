#include "app/files_command.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/batch_runner.h"
#include "app/salvage_text.h"
#include "disk/assumed_layout.h"
#include "disk/backends/image_lock.h"
#include "disk/disk_format.h"
#include "disk/drive_setup.h"
#include "disk/fat_copies.h"
#include "disk/file_manifest.h"
#include "disk/layout.h"
#include "disk/map_file.h"
#include "disk/sector_holder.h"
#include "disk/whole_image.h"

namespace sx::batch {

namespace {

constexpr int kExitDamage = 4;  // something that holds data is hit

using disk::SectorCondition;
using disk::SectorConditions;

BadStatus StatusOf(SectorCondition c) {
  return c == SectorCondition::kNotRead ? BadStatus::kNotRead : BadStatus::kUnreadable;
}

// Why an image has no layout when its map file says its boot sector was not read.
constexpr const char* kBootSectorNotRead = "not read";

// The note of a disk without a FAT12 layout, with the reason.
std::string NoFat12Note(const std::string& why) {
  return "This disk has no FAT12 file system that Sectorix knows: every sector is data. " +
         disk::NoLayoutNote(why);
}

// The layout of the disk `source` holds: its boot sector's, or when the boot sector is not
// available (`why` says why: unreadable, not read) the standard layout of the disk's format,
// where its FAT begins as that layout's does; the report then says the layout was assumed.
// Nothing when neither holds (`why` then says why).
std::optional<disk::Layout> LayoutOfSource(disk::SectorSource& source,
                                           const disk::Geometry& geometry, std::string& why,
                                           Report& report) {
  if (const std::optional<disk::SectorBytes> boot = source.Sector(1))
    return disk::ReadLayout(*boot, geometry, &why);
  const std::optional<disk::DiskFormat> format = disk::FormatOfGeometry(geometry);
  if (!format) return std::nullopt;
  const disk::FormatFacts& facts = disk::FactsOf(*format);
  int copy = 0;
  std::optional<disk::Layout> assumed = disk::AssumedLayout(facts.standardLayout, source, &copy);
  if (assumed) {
    char media[8];
    std::snprintf(media, sizeof media, "%02X", facts.standardLayout.media);
    report.notes.push_back("Boot sector " + why + ": the standard " + facts.name +
                           " layout is assumed, as FAT " + std::to_string(copy + 1) +
                           " begins with " + media + " FF FF.");
  }
  return assumed;
}

}  // namespace

void CountConditions(Report& report, const SectorConditions& conditions) {
  for (const SectorCondition c : conditions) {
    if (c == SectorCondition::kRead) ++report.sectors.good;
    if (c == SectorCondition::kUnreadable) ++report.sectors.unreadable;
    if (c == SectorCondition::kNotRead) ++report.sectors.notRead;
  }
}

namespace {

// Anything but free space hit: a system sector, a directory, a file, or a disk with no layout
// whose sectors failed.
bool DataHit(const Report& report) {
  // An empty holder name means free space, so an unreadable free sector is listed in the report
  // but does not count as damage.
  for (const BadSector& bad : report.badSectors)
    if (!bad.file.empty()) return true;
  return !report.damagedFiles.empty();
}

// The drive's sectors until `stopped` says stop; none after that (nothing more is read).
class StoppableSource final : public disk::SectorSource {
 public:
  // Both arguments are kept as references and must outlive this object.
  StoppableSource(disk::SectorSource& drive, const std::function<bool()>& stopped)
      : drive_(drive), stopped_(stopped) {}
  std::optional<disk::SectorBytes> Sector(int n) override {
    // The stop is latched: after the first yes, `stopped_` is not asked again and the drive is not
    // touched. To a reader the empty result looks like a failed read, so Stopped() has to be
    // checked before anything gathered through this source is believed.
    if (!stop_ && stopped_()) stop_ = true;
    return stop_ ? std::nullopt : drive_.Sector(n);
  }
  bool Stopped() const { return stop_; }

 private:
  disk::SectorSource& drive_;
  const std::function<bool()>& stopped_;
  bool stop_ = false;
};

// Walks along the chains of every FAT copy but the first, when the copies differ in more than
// bad marks (`differing` then says where); none when they agree.
std::vector<disk::DirectoryWalk> OtherCopyWalks(const disk::Layout& layout,
                                                disk::SectorSource& source,
                                                std::vector<int>& differing) {
  differing = disk::DifferingClusters(layout, disk::ReadFatCopies(layout, source));
  std::vector<disk::DirectoryWalk> walks;
  if (differing.empty()) return walks;
  for (int copy = 1; copy < layout.fatCount; ++copy)
    walks.push_back(disk::WalkDirectories(layout, source, copy));
  return walks;
}

// The report's list of every file and directory of the walk.
std::vector<ListedFile> Listed(const disk::DirectoryWalk& walk, const SectorConditions& conditions,
                               disk::SectorSource& contents) {
  std::vector<ListedFile> files;
  for (const disk::ManifestEntry& e : disk::ListAllFiles(walk, conditions, contents)) {
    ListedFile f{e.path,         e.directory, e.size, disk::StampText(e.modified),
                 e.firstCluster, e.Intact(),  {},     e.sha256};
    for (const disk::ByteRange& range : e.lostRanges)
      f.lostRanges.push_back({range.first, range.end - 1});
    files.push_back(std::move(f));
  }
  return files;
}

}  // namespace

// `owners` must come from SectorOwners of the same walk.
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
      // Copies count from 0 in the holder and from 1 in the report: fatCopy 0 gives "FAT 1".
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

void AddDamage(Report& report, const disk::DirectoryWalk* walk, const SectorConditions& conditions,
               const std::vector<disk::DirectoryWalk>& otherCopies,
               const std::vector<int>& differing, bool possible) {
  const std::vector<int> owners = walk ? disk::SectorOwners(*walk) : std::vector<int>();
  std::vector<std::vector<int>> otherOwners;
  for (const disk::DirectoryWalk& other : otherCopies)
    otherOwners.push_back(disk::SectorOwners(other));
  for (int sector = 1; sector <= conditions.Sectors(); ++sector) {
    const SectorCondition c = conditions[sector];
    if (c == SectorCondition::kRead) continue;
    const disk::DiskPosition at = conditions.DiskGeometry().PositionOfSector(sector);
    // Without a layout every sector is data; with one, a sector not read in free space is no loss.
    std::string holder = walk ? SectorHolderName(*walk, owners, sector) : std::string("DATA");
    // Free by the first copy's chains: another copy's may hold a file there.
    for (std::size_t i = 0; i < otherCopies.size() && holder.empty(); ++i)
      holder = SectorHolderName(otherCopies[i], otherOwners[i], sector);
    if (c == SectorCondition::kNotRead && holder.empty()) continue;
    report.badSectors.push_back({sector, at.track, at.head, at.sector, holder, StatusOf(c)});
  }
  if (!walk) return;  // the caller says why there is no layout
  disk::DamageReport damage = disk::AnalyseDamage(*walk, conditions);
  damage.fatCopiesDiffer = !differing.empty();
  for (BadSector& bad : report.badSectors)
    if (disk::TwinStandsIn(damage, bad.sector)) bad.status = BadStatus::kTwin;
  const auto addFiles = [&](const disk::DamageReport& found, const std::string& byCopy) {
    for (const disk::DamagedFile& f : found.files) {
      const bool listed = std::any_of(report.damagedFiles.begin(), report.damagedFiles.end(),
                                      [&](const DamagedFile& d) { return d.path == f.path; });
      if (listed) continue;
      DamagedFile file{f.path, f.size, {}, byCopy, possible};
      // Where the chain is lost, the rest of the file is lost with it.
      std::vector<disk::ByteRange> lost = f.lostRanges;
      disk::AddLostTail(lost, f.chain, f.chainKnownBytes, f.size);
      for (const disk::ByteRange& range : lost)
        file.lostRanges.push_back({range.first, range.end - 1});
      if (f.chain == disk::ChainEnd::kFatUnknown)
        file.note = "chain unknown after byte " + std::to_string(f.chainKnownBytes);
      report.damagedFiles.push_back(file);
    }
  };
  addFiles(damage, {});
  for (std::size_t i = 0; i < otherCopies.size(); ++i) {
    addFiles(disk::AnalyseDamage(otherCopies[i], conditions),
             "by the chains of FAT " + std::to_string(i + 2));
    // A sector another copy's chains give to a file is no free space.
    std::erase_if(damage.otherSectorsHit,
                  [&](int n) { return otherOwners[i][std::size_t(n - 1)] >= 0; });
  }
  if (!differing.empty())
    report.notes.push_back("FAT copies differ at " + disk::ClusterRangesText(differing));
  damage.files.clear();  // listed above; the notes say what the rest means
  for (std::string& line : disk::DescribeDamage(damage, conditions, possible))
    report.notes.push_back(std::move(line));
}

void AddDamageOf(Report& report, disk::SectorSource& source, const SectorConditions& conditions,
                 disk::SectorSource* contents, bool possible) {
  std::string why =
      conditions[1] == SectorCondition::kNotRead ? kBootSectorNotRead : disk::kBootSectorUnreadable;
  const std::optional<disk::Layout> layout =
      LayoutOfSource(source, conditions.DiskGeometry(), why, report);
  if (layout) {
    const disk::DirectoryWalk walk = disk::WalkDirectories(*layout, source);
    std::vector<int> differing;
    const std::vector<disk::DirectoryWalk> others = OtherCopyWalks(*layout, source, differing);
    AddDamage(report, &walk, conditions, others, differing, possible);
    if (contents) report.files = Listed(walk, conditions, *contents);
  } else {
    AddDamage(report, nullptr, conditions, {}, {}, possible);
    report.notes.push_back(NoFat12Note(why));
    if (contents) report.files.emplace();
  }
}

void AddMapSectors(Report& report, const SectorConditions& conditions) {
  for (int sector = 1; sector <= conditions.Sectors(); ++sector) {
    const SectorCondition c = conditions[sector];
    if (c == SectorCondition::kRead) continue;
    const disk::DiskPosition at = conditions.DiskGeometry().PositionOfSector(sector);
    report.badSectors.push_back({sector, at.track, at.head, at.sector, "", StatusOf(c)});
  }
}

int FilesStatus(const Report& report) {
  return DataHit(report) ? kExitDamage : 0;
}

bool FilesOfImageFile(const disk::DriveChoice& drive) {
  // The options are tested first, so the path is classified only when none of them has chosen
  // another way to reach the disk.
  return !drive.demo && !drive.simImage && !drive.forceVolume &&
         disk::ClassifyDrive(drive.drive) == disk::DriveKind::RegularFile;
}

int ListImageFiles(const BatchOptions& options, Report& report, std::FILE* err,
                   MapPicture* picture) {
  const std::string& path = options.drive.drive;
  std::string error;
  // The lock scan and save take on an image file: never judged while another instance writes it.
  const std::unique_ptr<disk::ImageLock> lock = disk::ImageLock::Take(path, error);
  std::optional<disk::WholeImage> whole;
  if (lock) whole = disk::ReadWholeImage(path, error);
  if (!whole) {
    std::fprintf(err, "sectorix: %s\n", error.c_str());
    return kExitCannotUse;
  }
  const std::string mapPath = options.mapFile ? *options.mapFile : disk::MapFilePath(path);
  const disk::MapFileContents map = disk::ReadMapOf(*whole, mapPath);
  if (map.result == disk::MapRead::kInvalid ||
      (map.result == disk::MapRead::kMissing && options.mapFile)) {
    std::fprintf(err, "sectorix: cannot use the map file %s: %s\n", mapPath.c_str(),
                 map.result == disk::MapRead::kMissing ? "no such file" : map.error.c_str());
    return kExitCannotUse;
  }
  report.image = ImageFileReport{
      path,
      map.result == disk::MapRead::kMissing ? std::nullopt : std::optional<std::string>(mapPath),
      whole->saved ? "sav" : "raw", "", false};
  if (map.result == disk::MapRead::kMissing)
    report.notes.push_back("No map file " + mapPath +
                           ": every sector the image holds is taken as read.");
  report.diskFormat = DiskFormatOf(whole->geometry);
  const SectorConditions conditions = disk::ConditionsOf(map.states);
  CountConditions(report, conditions);
  disk::ImageSectorSource source(whole->bytes, &conditions);
  // A listed file's hash covers the image's bytes as they stand, whatever the map says of them.
  disk::ImageSectorSource contents(whole->bytes, nullptr, whole->geometry);
  AddDamageOf(report, source, conditions, options.listFiles ? &contents : nullptr);
  AddImageBytes(report, whole->bytes, {});
  if (picture) {
    picture->states = map.states;
    picture->areas = AreasOf(source, whole->geometry);
  }
  report.outcome = "done";
  return FilesStatus(report);
}

bool ListDriveFiles(Report& report, disk::DeviceSectorSource& drive,
                    const std::function<bool()>& stopped, bool listFiles, MapPicture* picture) {
  StoppableSource source(drive, stopped);
  std::string why = disk::kBootSectorUnreadable;
  const std::optional<disk::Layout> layout =
      LayoutOfSource(source, drive.Conditions().DiskGeometry(), why, report);
  std::optional<disk::DirectoryWalk> walk;
  std::vector<disk::DirectoryWalk> others;
  std::vector<int> differing;
  if (layout) {
    walk = disk::WalkDirectories(*layout, source);
    others = OtherCopyWalks(*layout, source, differing);
    // Every file's sectors, along the chains of every copy where the copies differ.
    for (const disk::WalkedEntry& entry : walk->entries)
      for (const int sector : entry.sectors)
        source.Sector(sector);
    for (const disk::DirectoryWalk& other : others)
      for (const disk::WalkedEntry& entry : other.entries)
        for (const int sector : entry.sectors)
          source.Sector(sector);
  }
  if (source.Stopped()) return false;
  const SectorConditions& tried = drive.Conditions();
  CountConditions(report, tried);
  // Sectors never tried (free space) are no loss: the analysis sees only the reads that failed.
  SectorConditions failures = tried;
  for (SectorCondition& c : failures)
    if (c == SectorCondition::kNotRead) c = SectorCondition::kRead;
  AddDamage(report, walk ? &*walk : nullptr, failures, others, differing);
  if (!walk) report.notes.push_back(NoFat12Note(why));
  // Every sector of every file was tried above: the list reads nothing more.
  if (listFiles) report.files = walk ? Listed(*walk, failures, drive) : std::vector<ListedFile>();
  if (picture) {
    picture->states = disk::AllSectors(disk::SectorState::kNotRead, tried.DiskGeometry());
    for (int n = 1; n <= tried.Sectors(); ++n)
      picture->states[n] = static_cast<disk::SectorState>(static_cast<char>(tried[n]));
    picture->areas = AreasOf(source, tried.DiskGeometry());
  }
  report.outcome = "done";
  return true;
}

}  // namespace sx::batch
