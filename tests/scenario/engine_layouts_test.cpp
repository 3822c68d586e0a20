// Every FAT12 layout mkfs.fat and mformat make of a 1.44 MB disk, and disks with no FAT12 at
// all, through SCAN with the repair preset, SAVE with the default options and LOAD, checked by
// dosfstools and mtools: the right clusters marked in every FAT copy, every file given back
// byte for byte, and nothing written onto a disk without a FAT.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "disk/bios.h"
#include "disk/layout.h"
#include "engine/option_rows.h"
#include "engine/recording.h"
#include "support/binary_runner.h"
#include "support/engine_harness.h"
#include "support/fat_layout_cases.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;
using testing::EngineTempDir;
using testing::ExpectFilesOn;
using testing::FatCase;
using testing::kFatCases;
using testing::MakeFatDisk;
using testing::RawCase;
using testing::RawCases;
using testing::ReadEngineFile;
using testing::RunEngineCommand;
using testing::WriteSourceTree;

constexpr std::size_t kDiskBytes = testing::kLayoutDiskBytes;

std::string Quote(const std::string& path) {
  return "'" + path + "'";
}

int FsckStatus(const std::string& image, std::string* output) {
  return RunEngineCommand("fsck.fat -n " + Quote(image), output);
}

// Little-endian fields of the boot sector, read here without the program's own reader.
int Word(const std::vector<std::uint8_t>& disk, std::size_t at) {
  return disk[at] | disk[at + 1] << 8;
}

struct FatGeometry {
  int spc, reserved, fats, spf, rootSectors, firstData, clusters;
};

FatGeometry GeometryOf(const std::vector<std::uint8_t>& disk) {
  FatGeometry g{};
  g.spc = disk[13];
  g.reserved = Word(disk, 14);
  g.fats = disk[16];
  g.spf = Word(disk, 22);
  g.rootSectors = Word(disk, 17) * 32 / 512;
  g.firstData = g.reserved + g.fats * g.spf + g.rootSectors;  // 0-based block of cluster 2
  g.clusters = (2880 - g.firstData) / g.spc;
  return g;
}

int EntryOf(const std::vector<std::uint8_t>& disk, const FatGeometry& g, int copy, int cluster) {
  const std::size_t fat = static_cast<std::size_t>(g.reserved + copy * g.spf) * 512;
  const std::size_t j = fat + static_cast<std::size_t>(cluster) * 3 / 2;
  const int pair = disk[j] | disk[j + 1] << 8;
  return cluster % 2 == 0 ? pair & 0xFFF : pair >> 4;
}

// Bad sectors in free space: one sector of track 60, head 0, and the last sector of track 70,
// head 1 (the last sector of a side, where a cluster of two may run on to the next side).
constexpr int kBadSectors[] = {60 * 36 + 5, 70 * 36 + 36};

void ApplyRepairPreset(SharedState& s) {
  for (int row = 4; row <= 10; ++row)
    s.ScanOptions[row] = kScanPreset1[static_cast<std::size_t>(row - 4)];
}

class FatLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = dir.Path("tree");
    WriteSourceTree(tree);
  }
  EngineTempDir dir;
  std::string tree;
};

TEST_F(FatLayouts, RepairScanMarksTheFreeClustersOfTheFailingSidesInEveryCopy) {
  for (const FatCase& c : kFatCases) {
    const std::vector<std::uint8_t> before = MakeFatDisk(c.format, tree);
    const FatGeometry g = GeometryOf(before);
    std::string plan;
    for (int n : kBadSectors)
      plan += "bad " + std::to_string(n) + "\n";
    EngineHarness h(before, plan);
    ApplyRepairPreset(h.program.state);
    ASSERT_TRUE(h.RunScan()) << c.format;
    const std::vector<std::uint8_t> after = h.Disk();

    // The preset reads whole sides without the search: every free cluster with a sector on a
    // side that failed is marked, in every copy; nothing else in the FATs changes.
    std::set<int> failingSides;
    for (int n : kBadSectors)
      failingSides.insert((n - 1) / 18);
    std::set<int> expected;
    for (int cluster = 2; cluster < g.clusters + 2; ++cluster) {
      const int first = g.firstData + (cluster - 2) * g.spc;  // 0-based block
      bool onFailingSide = false;
      for (int b = first; b < first + g.spc; ++b)
        onFailingSide = onFailingSide || failingSides.count(b / 18) > 0;
      if (onFailingSide && EntryOf(before, g, 0, cluster) == 0) expected.insert(cluster);
    }
    ASSERT_FALSE(expected.empty()) << c.format;
    for (int copy = 0; copy < g.fats; ++copy)
      for (int cluster = 2; cluster < g.clusters + 2; ++cluster) {
        const int want = expected.count(cluster) ? 0xFF7 : EntryOf(before, g, 0, cluster);
        ASSERT_EQ(EntryOf(after, g, copy, cluster), want)
            << c.format << ": copy " << copy << ", cluster " << cluster;
      }
    // Outside the FATs not a byte changed.
    const std::size_t fatsEnd = static_cast<std::size_t>(g.reserved + g.fats * g.spf) * 512;
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + g.reserved * 512, after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(fatsEnd), before.end(),
                           after.begin() + static_cast<std::ptrdiff_t>(fatsEnd)))
        << c.format;

    const std::string image = h.WriteDisk();
    std::string fsck;
    EXPECT_EQ(FsckStatus(image, &fsck), 0) << c.format << "\n" << fsck;
    ExpectFilesOn(image, tree, c.format);
    for (const auto& dialog : h.platform.Dialogs())
      EXPECT_EQ(dialog.text.find("FAT12"), std::string::npos) << c.format;
  }
}

TEST_F(FatLayouts, SaveThenExportAndLoadOntoAFormattedDiskGiveEveryFileBack) {
  for (const FatCase& c : kFatCases) {
    const std::vector<std::uint8_t> disk = MakeFatDisk(c.format, tree);
    EngineHarness h(disk);
    const std::string saved = dir.Path("disk.sav");
    h.program.state.SavedFileName = saved;
    ASSERT_TRUE(h.RunSave()) << c.format;
    EXPECT_EQ(h.Disk(), disk) << c.format;  // a save writes nothing

    const std::string exported = dir.Path("exported.img");
    const testing::RunResult r =
        testing::RunSectorix({"--export-img", saved, exported}, dir.Root());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectFilesOn(exported, tree, std::string(c.format) + " (saved, exported)");

    // LOAD of the image onto a blank disk that FORMAT prepared.
    EngineHarness blank(std::vector<std::uint8_t>(kDiskBytes, 0));
    blank.RunFullFormat();
    blank.program.state.SavedFileName = saved;
    blank.RunLoad();
    const std::string loaded = blank.WriteDisk("loaded.img");
    std::string fsck;
    EXPECT_EQ(FsckStatus(loaded, &fsck), 0) << c.format << "\n" << fsck;
    ExpectFilesOn(loaded, tree, std::string(c.format) + " (loaded)");
    EXPECT_EQ(blank.program.state.DiskLayout, disk::ReadLayout(disk, disk::kGeometry1440))
        << c.format;
  }
}

TEST_F(FatLayouts, FullFormatKeepsTheBadClustersOfTheDisksOwnLayout) {
  // Two sectors a cluster: the repair scan marks clusters, the format keeps every sector of
  // them bad in the standard layout it lays down.
  const std::vector<std::uint8_t> disk = MakeFatDisk("mkfs.fat -C -i 12345678 -s 2 IMG 1440", tree);
  const int bad = 60 * 36 + 5;
  EngineHarness h(disk, "bad " + std::to_string(bad) + "\n");
  ApplyRepairPreset(h.program.state);
  h.program.state.SectorsPerRead = 4;  // single sectors: only the failing sector's cluster
  ASSERT_TRUE(h.RunScan());
  const FatGeometry g = GeometryOf(disk);
  const int cluster = (bad - 1 - g.firstData) / g.spc + 2;
  ASSERT_EQ(EntryOf(h.Disk(), g, 1, cluster), 0xFF7);

  h.program.state.FormatOptions[format_row::kKeepBad] = true;
  h.RunFullFormat();
  const SharedState& s = h.program.state;
  EXPECT_EQ(s.DiskLayout, disk::kStandardLayout);
  const int first = g.firstData + (cluster - 2) * g.spc + 1;  // sector number
  for (int n = 1; n <= 2880; ++n)
    EXPECT_EQ(s.SectorArea[n] == SectorAreaCode::kMarkedBad, n == first || n == first + 1) << n;
  std::string fsck;
  EXPECT_EQ(FsckStatus(h.WriteDisk(), &fsck), 0) << fsck;
}

TEST_F(FatLayouts, DisksWithoutAFat12AreAllDataAndNeverWritten) {
  for (const RawCase& c : RawCases(tree)) {
    std::string plan;
    for (int n : kBadSectors)
      plan += "bad " + std::to_string(n) + "\n";
    EngineHarness h(c.disk, plan);
    ApplyRepairPreset(h.program.state);
    ASSERT_TRUE(h.RunScan()) << c.what;
    EXPECT_TRUE(h.Requests(disk::bios::kWrite).empty()) << c.what;
    EXPECT_EQ(h.Disk(), c.disk) << c.what;
    const SharedState& s = h.program.state;
    EXPECT_FALSE(s.DiskLayout.has_value()) << c.what;
    EXPECT_EQ(std::count(s.SectorArea.begin() + 1, s.SectorArea.end(), SectorAreaCode::kUsed), 2880)
        << c.what;
    // The notice, with the rule the boot sector breaks on a line of its own.
    const std::string notice = std::string(kNoFat12Text) + "\r\n(boot sector: ";
    const auto noticeOf = [&](const std::string& text) {
      if (!text.starts_with(notice) || !text.ends_with(")")) return false;
      return !c.reason || text == notice + c.reason + ")";
    };
    int notices = 0;
    for (const auto& dialog : h.platform.Dialogs())
      notices += noticeOf(dialog.text);
    EXPECT_EQ(notices, 1) << c.what;

    // Once per disk: a second SCAN says nothing more.
    ASSERT_TRUE(h.RunScan()) << c.what;
    notices = 0;
    for (const auto& dialog : h.platform.Dialogs())
      notices += noticeOf(dialog.text);
    EXPECT_EQ(notices, 1) << c.what;

    // SAVE with the default options reads every sector (no JUMP over "free" ones); the export
    // is the disk, byte for byte.
    EngineHarness clean(c.disk);
    const std::string saved = dir.Path("raw.sav");
    clean.program.state.SavedFileName = saved;
    ASSERT_TRUE(clean.RunSave()) << c.what;
    const std::string exported = dir.Path("raw.img");
    const testing::RunResult r =
        testing::RunSectorix({"--export-img", saved, exported}, dir.Root());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadEngineFile(exported), c.disk) << c.what;

    // LOAD of that image onto a FORMATted disk copies it as it is, every side, no FAT.
    EngineHarness blank(std::vector<std::uint8_t>(kDiskBytes, 0));
    blank.RunFullFormat();
    blank.program.state.SavedFileName = saved;
    blank.RunLoad();
    EXPECT_EQ(blank.Disk(), c.disk) << c.what;

    // A full format keeping bad marks finds none to keep, and lays down the standard layout.
    EngineHarness format(c.disk);
    format.program.state.FormatOptions[format_row::kKeepBad] = true;
    format.RunFullFormat();
    EXPECT_EQ(format.program.state.DiskLayout, disk::kStandardLayout) << c.what;
    std::string fsck;
    EXPECT_EQ(FsckStatus(format.WriteDisk(), &fsck), 0) << c.what << "\n" << fsck;
  }
}

}  // namespace
}  // namespace sx::engine
