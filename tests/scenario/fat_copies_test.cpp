// Disks whose two FAT copies disagree, made by mkfs.fat and mcopy and then edited by bytes, and
// FAT sectors a save could not read whose twin stands in. Checked with tools nobody here wrote:
// cmp and fsck.fat -n on the disk afterwards, mcopy -s for the files' bytes, ddrescuelog for the
// map files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "disk/bios.h"
#include "disk/image_file.h"
#include "disk/map_file.h"
#include "engine/disk_check.h"
#include "engine/edit.h"
#include "engine/load_image.h"
#include "engine/option_rows.h"
#include "engine/recording.h"
#include "support/binary_runner.h"
#include "support/engine_harness.h"
#include "support/image_bytes.h"
#include "support/mtools_image.h"

namespace sx::testing {
namespace {

constexpr int kSector = kImageSectorBytes;
constexpr int kFirstDataSector = 34;  // mkfs.fat's 1.44 MB layout: one sector a cluster
constexpr int kFat1 = 2, kFat2 = 11;  // first sectors of the two copies
constexpr long kSavedHeader = kSavedImageHeaderBytes;
constexpr const char* kCopiesDiffer =
    "sectorix: The disk's FAT copies differ. Bad marks will not be written.\n";

void WriteText(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string SectorText(const std::string& disk, int n) {
  return ImageSector(disk, n, 0);
}

// Sets the 12-bit entry of `cluster` in the FAT copy starting at sector `firstSector`.
void SetEntry(std::string& disk, int firstSector, int cluster, int entry) {
  const std::size_t at = std::size_t(firstSector - 1) * kSector + std::size_t(cluster) * 3 / 2;
  auto byte = [&](std::size_t i) -> unsigned char& {
    return reinterpret_cast<unsigned char&>(disk[at + i]);
  };
  if (cluster % 2 == 0) {
    byte(0) = static_cast<unsigned char>(entry & 0xFF);
    byte(1) = static_cast<unsigned char>((byte(1) & 0xF0) | (entry >> 8));
  } else {
    byte(0) = static_cast<unsigned char>((byte(0) & 0x0F) | (entry & 0x0F) << 4);
    byte(1) = static_cast<unsigned char>(entry >> 4);
  }
}

// The 12-bit entry of `cluster` in the FAT copy starting at sector `firstSector`.
int EntryOf(const std::string& disk, int firstSector, int cluster) {
  const std::size_t at = std::size_t(firstSector - 1) * kSector + std::size_t(cluster) * 3 / 2;
  const int pair = static_cast<unsigned char>(disk[at]) | static_cast<unsigned char>(disk[at + 1])
                                                              << 8;
  return cluster % 2 ? pair >> 4 : pair & 0x0FFF;
}

// Whether any read request of a --trace file covers sector n.
bool TraceReads(const std::string& path, int n) {
  std::istringstream trace(ReadFileBytes(path));
  for (std::string line; std::getline(trace, line);) {
    std::istringstream fields(line);
    std::string tick, op;
    int count = 0, track = 0, head = 0, sector = 0;
    fields >> tick >> op >> count >> track >> head >> sector;
    const int first = track * 36 + head * 18 + sector;
    if (op == "02" && first <= n && n < first + count) return true;
  }
  return false;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// A disk of mkfs.fat with files from mcopy: BIG.BIN over clusters 2..822 (its FAT entries fill
// the table's first three sectors), README.TXT after it.
class FatCopies : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!ToolsInstalled({"mkfs.fat", "mcopy", "mshowfat", "ddrescuelog", "fsck.fat", "cmp"}))
      GTEST_SKIP() << "dosfstools, mtools or gddrescue missing";
    ASSERT_TRUE(image.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
    ASSERT_TRUE(image.Put("::/BIG.BIN", 420000, 3));
    ASSERT_TRUE(image.Put("::/README.TXT", 3000, 4));
    big = image.Clusters("/BIG.BIN");
    ASSERT_GE(big.size(), 800u);
    ASSERT_EQ(big[698], 700);
    ASSERT_EQ(big[699], 701);
  }
  std::string Dir() const { return image.Path().substr(0, image.Path().rfind('/')); }
  std::string File(const std::string& name) const { return Dir() + "/" + name; }
  void WritePlan(const std::string& name, const std::string& plan) const {
    WriteText(File(name), plan);
  }
  RunResult Run(std::vector<std::string> args) {
    args.insert(args.end(), {"--sim", image.Path(), "--speed", "0"});
    if (*GetParam()) args.push_back(GetParam());
    return RunSectorix(args, Dir());
  }
  std::string Fsck() const {
    return RunShell("fsck.fat -n " + image.Path() + " 2>&1 | grep -v '^fsck.fat [0-9]'").output;
  }
  HarnessDrive Kind() const { return *GetParam() ? HarnessDrive::kUsb : HarnessDrive::kFloppy; }
  // Writes `disk` as the saved image IN.SAV with a map file of every sector read, and names it
  // as the image the harness's LOAD takes.
  template <typename Bytes>
  static void OfferSavedImage(EngineHarness& h, const Bytes& disk) {
    const std::string path = h.dir.Path("IN.SAV");
    std::vector<std::uint8_t> file = disk::ImageHeader();
    file.insert(file.end(), disk.begin(), disk.end());
    WriteEngineFile(path, file);
    std::ostringstream map;
    map << "0 +\n0 0x" << std::hex << disk.size() << " +\n";
    const std::string text = map.str();
    WriteEngineFile(path + ".map", std::vector<std::uint8_t>(text.begin(), text.end()));
    h.program.state.SavedFileName = path;
  }

  // README.TXT's 3000 bytes moved to clusters 1985-1990 (sectors 2017-2022, the start of a side
  // that holds nothing else), its entry pointing there, while every FAT copy calls these
  // clusters, and its old ones, free: only the entry reaches them, its first cluster and the
  // five its size fills on from there.
  std::string ReadmeOnlyItsEntryReaches() {
    std::string disk = ReadFileBytes(image.Path());
    const std::vector<int> readme = image.Clusters("/README.TXT");
    EXPECT_EQ(readme.size(), 6u);
    const std::size_t entry = disk.find("README  TXT");
    EXPECT_NE(entry, std::string::npos);
    disk[entry + 26] = static_cast<char>(kReadmeCluster & 0xFF);
    disk[entry + 27] = static_cast<char>(kReadmeCluster >> 8);
    for (std::size_t k = 0; k < readme.size(); ++k) {
      disk.replace(std::size_t(kReadmeSector + int(k) - 1) * kSector, kSector,
                   SectorText(disk, kFirstDataSector + readme[k] - 2));
      SetEntry(disk, kFat1, readme[k], 0);
      SetEntry(disk, kFat2, readme[k], 0);
    }
    return disk;
  }
  static constexpr int kReadmeCluster = 1985, kReadmeSector = 2017;

  MtoolsImage image;
  std::vector<int> big;
};

// The first copy lost BIG.BIN's clusters 700-701 (a tool updated only the second). A FIX scan
// meets the unreadable sector of cluster 700: free by the first copy, inside BIG.BIN by the
// second. Nothing is marked and no FAT is written: the disk is byte for byte what it was.
TEST_P(FatCopies, AFixScanWritesNoFatOverCopiesThatDiffer) {
  std::string disk = ReadFileBytes(image.Path());
  SetEntry(disk, kFat1, 700, 0);
  SetEntry(disk, kFat1, 701, 0);
  WriteText(image.Path(), disk);
  WriteText(File("before.img"), disk);
  const std::string fsckBefore = Fsck();
  ASSERT_NE(fsckBefore.find("differ"), std::string::npos) << fsckBefore;
  // One more unreadable sector, free in both copies: the mark a FIX scan would write.
  WritePlan("plan.txt", "bad " + std::to_string(kFirstDataSector + 700 - 2) + "\nbad 2500\n");

  RunResult r = Run({"scan", "--preset", "fix", "--faults", File("plan.txt")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_EQ(Occurrences(r.err, kCopiesDiffer), 1u) << r.err;
  EXPECT_NE(r.out.find("FAT copies differ at clusters 700-701"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/BIG.BIN (420000 bytes)"), std::string::npos) << r.out;
  EXPECT_EQ(RunShell("cmp " + File("before.img") + " " + image.Path()).exitCode, 0)
      << "the disk was written";
  EXPECT_EQ(Fsck(), fsckBefore);
}

// The same disk with a `files` look at it: the note says where the copies differ, and a file
// whose sector is hit is named whichever copy's chain reaches it.
TEST_P(FatCopies, FilesSaysWhereTheCopiesDifferAndNamesTheFilesOfEveryCopy) {
  std::string disk = ReadFileBytes(image.Path());
  // The first copy ends BIG.BIN at cluster 700; the second goes on to 822.
  SetEntry(disk, kFat1, big[698], 0xFFF);
  for (std::size_t k = 699; k < big.size(); ++k)
    SetEntry(disk, kFat1, big[k], 0);
  WriteText(image.Path(), disk);
  const int hit = kFirstDataSector + big[750] - 2;  // in BIG.BIN by the second copy alone
  WritePlan("plan.txt", "bad " + std::to_string(hit) + "\n");
  RunResult r = Run({"files", "--faults", File("plan.txt")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_NE(r.out.find("FAT copies differ at clusters " + std::to_string(big[698]) + "-" +
                       std::to_string(big.back())),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("/BIG.BIN (420000 bytes): lost bytes " + std::to_string(750 * kSector) +
                       "-" + std::to_string(751 * kSector - 1) + "; by the chains of FAT 2"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("no file data is lost"), std::string::npos) << r.out;
}

// The second copy is stale (empty, as a tool that updates only the first leaves it) and the
// first copy's first sector cannot be read. Its stand-in from the stale copy would call
// BIG.BIN's first 340 clusters free: it is not trusted, so a save that skips free sectors reads
// every file's data all the same, and sector 2 stays unreadable, zeros in the image.
TEST_P(FatCopies, AStaleSecondCopyNeverMakesTheSaveSkipFileData) {
  const std::map<std::string, std::vector<std::uint8_t>> files = image.ExtractedFiles();
  ASSERT_EQ(files.size(), 2u);
  std::vector<std::uint8_t> disk = image.Bytes();
  const std::vector<int> readme = image.Clusters("/README.TXT");
  std::fill(disk.begin() + (kFat2 - 1) * kSector, disk.begin() + (kFat2 + 8) * kSector, 0);
  disk[(kFat2 - 1) * kSector] = 0xF0;
  disk[(kFat2 - 1) * kSector + 1] = disk[(kFat2 - 1) * kSector + 2] = 0xFF;

  EngineHarness h(disk, "bad 2", true, false, Kind());
  h.platform.QueueAnswer(platform::MessageResult::Yes);  // "Try to read good sectors in FAT2 ?"
  h.program.state.SavedFileName = h.dir.Path("S.SAV");
  h.program.state.RecoverOptions[engine::recover_row::kJumpBad] = true;
  h.program.state.RetryCounter = 1;
  ASSERT_TRUE(h.RunSave());
  const std::vector<std::uint8_t> saved = ReadEngineFile(h.dir.Path("S.SAV"));
  ASSERT_EQ(saved.size(), std::size_t(kSavedHeader) + 2880 * kSector);
  const disk::MapFileContents map = disk::ReadMapFile(h.dir.Path("S.SAV.map"));
  ASSERT_EQ(map.result, disk::MapRead::kRead) << map.error;

  // Every file's bytes, gathered from the saved image along mshowfat's clusters, are those
  // mcopy -s gives, and the map file claims every one of their sectors read.
  for (const auto& [path, clusters] : std::vector<std::pair<std::string, std::vector<int>>>{
           {"/BIG.BIN", big}, {"/README.TXT", readme}}) {
    std::vector<std::uint8_t> bytes;
    for (const int cluster : clusters) {
      const int n = kFirstDataSector + cluster - 2;
      EXPECT_EQ(map.states[n], disk::SectorState::kRead) << path << " " << n;
      const auto at = saved.begin() + kSavedHeader + std::ptrdiff_t(n - 1) * kSector;
      bytes.insert(bytes.end(), at, at + kSector);
    }
    bytes.resize(files.at(path).size());
    EXPECT_TRUE(bytes == files.at(path)) << path << " differs from what mcopy -s gives";
  }
  // No twin from a copy that disagrees: sector 2 is unreadable, zeros.
  EXPECT_EQ(map.states[2], disk::SectorState::kUnreadable);
  EXPECT_TRUE(std::all_of(saved.begin() + kSavedHeader + kSector,
                          saved.begin() + kSavedHeader + 2 * kSector,
                          [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(h.program.engine.FatStandIns.empty());
}

// A FAT sector that cannot be read while its twin can: the image holds the twin's bytes (so it
// mounts), the map file calls the sector unreadable, the report names it, the run exits 4, and
// the next run reads it. Where the copies differ elsewhere no twin is put in.
TEST_P(FatCopies, ATwinStandsInButTheSectorStaysUnread) {
  const std::string original = ReadFileBytes(image.Path());
  struct Case {
    int dead;
    int twin;
    const char* note;
  };
  for (const Case& c : {Case{6, 15, "FAT 1 sector 5 unreadable; its twin in FAT 2 stands in"},
                        Case{15, 6, "FAT 2 sector 5 unreadable; its twin in FAT 1 stands in"}}) {
    SCOPED_TRACE(c.note);
    const std::string out = File("out" + std::to_string(c.dead) + ".img");
    WritePlan("plan.txt", "bad " + std::to_string(c.dead) + "\n");
    RunResult r = Run({"save", "--faults", File("plan.txt"), "--json", File("r.json"), out});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_EQ(Listed(out + ".map", '-'), std::set<int>{c.dead});
    EXPECT_EQ(SectorText(ReadFileBytes(out), c.dead), SectorText(original, c.twin));
    EXPECT_NE(r.out.find(c.note), std::string::npos) << r.out;
    EXPECT_NE(ReadFileBytes(File("r.json")).find(c.note), std::string::npos);
    // The next run tries the sector again, reads it and claims it.
    WritePlan("none.txt", "");
    r = Run({"save", "--faults", File("none.txt"), "--trace", File("t.txt"), out});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(TraceReads(File("t.txt"), c.dead));
    EXPECT_TRUE(Listed(out + ".map", '-').empty());
    EXPECT_EQ(ReadFileBytes(out), original);
  }

  // The second copy differs at cluster 1000 (free in the first): no twin for sector 6.
  std::string disk = original;
  SetEntry(disk, kFat2, 1000, 0xFFF);
  WriteText(image.Path(), disk);
  WritePlan("plan.txt", "bad 6\n");
  RunResult r = Run({"save", "--faults", File("plan.txt"), File("differ.img")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_EQ(Listed(File("differ.img.map"), '-'), std::set<int>{6});
  EXPECT_EQ(SectorText(ReadFileBytes(File("differ.img")), 6), std::string(kSector, '\0'));
  EXPECT_EQ(r.out.find("stands in"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("FAT copies differ at cluster 1000"), std::string::npos) << r.out;
}

// The dialogs shown whose text is `text`.
int Shown(const EngineHarness& h, const std::string& text) {
  int count = 0;
  for (const ShownDialog& d : h.platform.Dialogs())
    if (d.text == text && d.title == "Error" && d.icon == platform::MessageIcon::Warning) ++count;
  return count;
}

constexpr const char* kCopiesDifferBox =
    "The disk's FAT copies differ.\r\nBad marks will not be written.";

// A saved image whose first FAT copy lost BIG.BIN's chain from cluster 701 on, loaded from
// track 0 with sides without data left out: the sides the second copy chains are written all
// the same, and no FAT goes over the image's own copies, which reach the disk as they are.
TEST_P(FatCopies, ALoadTakesEveryCopyOfTheImagesFatAndWritesNoneOverCopiesThatDiffer) {
  std::vector<std::uint8_t> disk = image.Bytes();
  std::string edited(disk.begin(), disk.end());
  SetEntry(edited, kFat1, big[698], 0xFFF);
  for (std::size_t k = 699; k < big.size(); ++k)
    SetEntry(edited, kFat1, big[k], 0);
  disk.assign(edited.begin(), edited.end());
  MtoolsImage blank;
  ASSERT_TRUE(blank.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));

  EngineHarness h(blank.Bytes(), "", true, false, Kind());
  OfferSavedImage(h, disk);
  h.program.state.RecoverOptions[engine::recover_row::kJumpBad] = true;
  h.RunLoad();
  EXPECT_EQ(h.outcome.ending, engine::Ending::kDone);
  EXPECT_EQ(Shown(h, kCopiesDifferBox), 1);
  const std::vector<std::uint8_t> after = h.Disk();
  for (const int cluster : big) {
    const int n = kFirstDataSector + cluster - 2;
    ASSERT_TRUE(SectorOf(after, n) == SectorOf(disk, n)) << "BIG.BIN's sector " << n;
  }
  for (int n = kFat1; n < kFat2 + 9; ++n)
    EXPECT_TRUE(SectorOf(after, n) == SectorOf(disk, n)) << "FAT sector " << n;
}

// A load that starts past track 0 keeps the disk's own FAT entries outside its range: over
// copies that differ it writes no FAT at all.
TEST_P(FatCopies, ALoadPastTrackZeroWritesNoFatOverTheDisksCopiesThatDiffer) {
  const std::vector<std::uint8_t> original = image.Bytes();
  std::string edited(original.begin(), original.end());
  SetEntry(edited, kFat2, 1000, 0xFFF);  // the second copy differs at cluster 1000
  EngineHarness h(std::vector<std::uint8_t>(edited.begin(), edited.end()), "", true, false, Kind());
  OfferSavedImage(h, original);
  h.platform.QueueAnswer(platform::MessageResult::Ok);  // "Loading image with data on floppy disk."
  h.program.state.ActiveOperation = engine::Mode::kRecover;
  h.display.start = 6;
  ASSERT_TRUE(engine::CheckDisk(h.program.session));
  h.ClearTrace();
  h.outcome = engine::LoadImageToDisk(h.program.session);
  h.program.state.ActiveOperation = engine::Mode::kNone;
  EXPECT_EQ(Shown(h, kCopiesDifferBox), 1);
  for (const std::string& w : h.Requests(disk::bios::kWrite))
    EXPECT_NE(w.substr(w.find('@')), "@0/0/2:0") << "a FAT write: " << w;
  const std::vector<std::uint8_t> after = h.Disk();
  const std::vector<std::uint8_t> before(edited.begin(), edited.end());
  for (int n = 1; n < kFat2 + 9; ++n)
    EXPECT_TRUE(SectorOf(after, n) == SectorOf(before, n)) << "sector " << n << " was written";
}

// The entry of README.TXT points at cluster 2000 (sector 2032, on a side with no other data),
// which every FAT copy calls free: the entry reaches it all the same. A save that skips free
// sectors reads it, and one that marks bad sectors never marks it.
TEST_P(FatCopies, ASaveReadsWhatAnEntryReachesAndNeverMarksIt) {
  std::string disk = ReadFileBytes(image.Path());
  const std::vector<int> readme = image.Clusters("/README.TXT");
  const std::size_t entry = disk.find("README  TXT");
  ASSERT_NE(entry, std::string::npos);
  constexpr int kCluster = 2000, kSectorReached = kFirstDataSector + kCluster - 2;
  disk[entry + 26] = static_cast<char>(kCluster & 0xFF);
  disk[entry + 27] = static_cast<char>(kCluster >> 8);
  disk.replace(std::size_t(kSectorReached - 1) * kSector, kSector,
               SectorText(disk, kFirstDataSector + readme[0] - 2));
  for (const int cluster : readme) {
    SetEntry(disk, kFat1, cluster, 0);
    SetEntry(disk, kFat2, cluster, 0);
  }
  struct Case {
    const char* plan;
    bool markBad;
    disk::SectorState state;
  };
  for (const Case& c : {Case{"", false, disk::SectorState::kRead},
                        Case{"bad 2032\n", true, disk::SectorState::kUnreadable}}) {
    SCOPED_TRACE(c.plan);
    EngineHarness h(std::vector<std::uint8_t>(disk.begin(), disk.end()), c.plan, true, false,
                    Kind());
    h.program.state.SavedFileName = h.dir.Path("R.SAV");
    h.program.state.RecoverOptions[engine::recover_row::kJumpBad] = true;
    h.program.state.RecoverOptions[engine::recover_row::kMarkBad] = c.markBad;
    h.program.state.RetryCounter = 1;
    ASSERT_TRUE(h.RunSave());
    const disk::MapFileContents map = disk::ReadMapFile(h.dir.Path("R.SAV.map"));
    ASSERT_EQ(map.result, disk::MapRead::kRead) << map.error;
    EXPECT_EQ(map.states[kSectorReached], c.state);
    const std::vector<std::uint8_t> saved = ReadEngineFile(h.dir.Path("R.SAV"));
    if (c.state == disk::SectorState::kRead) {
      const auto at = saved.begin() + kSavedHeader + std::ptrdiff_t(kSectorReached - 1) * kSector;
      EXPECT_EQ(std::string(at, at + kSector), SectorText(disk, kSectorReached));
    }
    const std::vector<std::uint8_t> after = h.Disk();
    EXPECT_EQ(std::string(after.begin(), after.end()), disk) << "the disk was written";
  }
}

// A FIX scan meets an unreadable sector of README.TXT, whose clusters only its entry reaches:
// its first cluster, or one its size fills on from there. No cluster of README.TXT is marked bad
// and its bytes stay; a sector no entry reaches is marked, in both copies.
TEST_P(FatCopies, AScanNeverMarksWhatAnEntryReaches) {
  const std::string disk = ReadmeOnlyItsEntryReaches();
  struct Case {
    int sector;
    bool marked;
  };
  for (const Case& c :
       {Case{kReadmeSector, false}, Case{kReadmeSector + 3, false}, Case{2500, true}}) {
    SCOPED_TRACE(c.sector);
    WriteText(image.Path(), disk);
    WritePlan("plan.txt", "bad " + std::to_string(c.sector) + "\n");
    RunResult r = Run({"scan", "--preset", "fix", "--faults", File("plan.txt")});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    const std::string after = ReadFileBytes(image.Path());
    const int cluster = c.sector - kFirstDataSector + 2;
    for (const int copy : {kFat1, kFat2}) {
      EXPECT_EQ(EntryOf(after, copy, cluster), c.marked ? 0xFF7 : 0) << "copy at " << copy;
      for (int k = kReadmeCluster; k < kReadmeCluster + 6; ++k)
        EXPECT_EQ(EntryOf(after, copy, k), 0) << "cluster " << k << " was marked";
    }
    for (int n = kReadmeSector; n < kReadmeSector + 6; ++n)
      EXPECT_TRUE(SectorText(after, n) == SectorText(disk, n)) << "sector " << n;
  }
}

// EDIT's read ticks over the side README.TXT starts on, with a sector of it unreadable: the
// transfer's free sectors no entry reaches are marked bad, README.TXT's never.
TEST_P(FatCopies, EditTicksNeverMarkWhatAnEntryReaches) {
  const std::string disk = ReadmeOnlyItsEntryReaches();
  EngineHarness h(std::vector<std::uint8_t>(disk.begin(), disk.end()),
                  "bad " + std::to_string(kReadmeSector + 3) + "\n", true, false, Kind());
  h.program.state.EditOptions[engine::edit_row::kMarkBad] = true;
  h.display.start = 56 + 1;
  h.program.state.ActiveOperation = engine::Mode::kEdit;
  ASSERT_TRUE(engine::CheckDisk(h.program.session));
  engine::EditAction(h.program.session, engine::EditRequest::kStart);
  h.platform.RunFor(1000);
  engine::EditAction(h.program.session, engine::EditRequest::kStop);
  h.program.state.ActiveOperation = engine::Mode::kNone;
  const std::vector<std::uint8_t> bytes = h.Disk();
  const std::string after(bytes.begin(), bytes.end());
  for (const int copy : {kFat1, kFat2}) {
    for (int cluster = kReadmeCluster; cluster < kReadmeCluster + 6; ++cluster)
      EXPECT_EQ(EntryOf(after, copy, cluster), 0) << "cluster " << cluster << " was marked";
    EXPECT_EQ(EntryOf(after, copy, kReadmeCluster + 6), 0xFF7) << "the tick marked nothing";
  }
  for (int n = kReadmeSector; n < kReadmeSector + 6; ++n)
    EXPECT_TRUE(SectorText(after, n) == SectorText(disk, n)) << "sector " << n;
}

// A saved image whose README.TXT only its entry reaches, loaded with sides without data left
// out: README.TXT's side is written all the same, with the bytes mcopy gives of the file, and
// the image's FAT reaches the disk as it is.
TEST_P(FatCopies, ALoadWritesTheSideOfWhatAnEntryReaches) {
  const std::vector<std::uint8_t> readme = image.ExtractedFiles().at("/README.TXT");
  const std::string disk = ReadmeOnlyItsEntryReaches();
  MtoolsImage blank;
  ASSERT_TRUE(blank.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
  EngineHarness h(blank.Bytes(), "", true, false, Kind());
  OfferSavedImage(h, disk);
  h.program.state.RecoverOptions[engine::recover_row::kJumpBad] = true;
  h.RunLoad();
  EXPECT_EQ(h.outcome.ending, engine::Ending::kDone);
  const std::vector<std::uint8_t> bytes = h.Disk();
  const std::string after(bytes.begin(), bytes.end());
  const std::string written = after.substr(std::size_t(kReadmeSector - 1) * kSector, 6 * kSector);
  EXPECT_TRUE(written.substr(0, readme.size()) == std::string(readme.begin(), readme.end()))
      << "README.TXT's side was left out";
  for (int n = kFat1; n < kFat2 + 9; ++n)
    EXPECT_TRUE(SectorText(after, n) == SectorText(disk, n)) << "FAT sector " << n;
}

// Once the root directory is held, "SECTORS LEFT TO HAVE FULL DISK" counts README.TXT's
// transfers, which only its entry reaches; with the entry deleted they are free and not counted.
TEST_P(FatCopies, TheSectorsLeftCountWhatAnEntryReaches) {
  const std::string reached = ReadmeOnlyItsEntryReaches();
  std::string deleted = reached;
  deleted[deleted.find("README  TXT")] = static_cast<char>(0xE5);
  std::vector<int> left;
  int transfer = 0;
  for (const std::string* disk : std::vector<const std::string*>{&reached, &deleted}) {
    EngineHarness h(std::vector<std::uint8_t>(disk->begin(), disk->end()), "", true, false, Kind());
    h.program.state.SavedFileName = h.dir.Path("R.SAV");
    h.program.state.RecoverOptions[engine::recover_row::kJumpBad] = true;
    h.display.end = 1;  // track 0: the system area, the root directory among it
    ASSERT_TRUE(h.RunSave());
    ASSERT_TRUE(h.program.state.SectorHeld[kFirstDataSector - 1]);
    transfer = engine::SectorsPerTransfer(h.program.state);
    left.push_back(engine::CountSectorsLeftToRead(h.program.state, true));
  }
  EXPECT_EQ(left[0] - left[1], (6 + transfer - 1) / transfer * transfer);
}

// A save with --mark-bad marks the free sector it cannot read in the disk's FAT, while OUT keeps
// the FAT as it was read. The next run over the same OUT is still this disk's rescue.
TEST_P(FatCopies, MarkBadDoesNotLockItsOwnRescueOut) {
  const std::string original = ReadFileBytes(image.Path());
  const int freeSector = 2500;
  WritePlan("plan.txt", "bad " + std::to_string(freeSector) + "\n");
  RunResult r = Run({"save", "--mark-bad", "--faults", File("plan.txt"), File("out.img")});
  ASSERT_EQ(r.exitCode, 4) << r.out << r.err;
  const auto fat1 = [](const std::string& d) {
    return d.substr((kFat1 - 1) * kSector, 9 * kSector);
  };
  ASSERT_NE(fat1(ReadFileBytes(image.Path())), fat1(original)) << "no mark reached the disk";
  EXPECT_EQ(RunShell("fsck.fat -n " + image.Path()).exitCode, 0);

  WritePlan("none.txt", "");
  r = Run({"save", "--faults", File("none.txt"), File("out.img")});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("continuing the rescue in " + File("out.img") + ": 1 sector still to read"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFileBytes(File("out.img")), original) << "OUT keeps the FAT as it was read";

  // A FAT that differs in more than marks is still another disk.
  ASSERT_TRUE(image.Put("::/NEW.TXT", 3000, 5));
  r = Run({"save", "--faults", File("none.txt"), File("out.img")});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("of the disk in the drive differs"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Drives, FatCopies, ::testing::Values("", "--sim-usb"),
                         [](const auto& info) {
                           return std::string(*info.param ? "UsbFloppy" : "Floppy");
                         });

}  // namespace
}  // namespace sx::testing
