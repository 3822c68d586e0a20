// Naming what holds a sector from the held sectors only, on disks made by mkfs.fat and filled
// by mtools: the files mshowfat places there, the legend's areas where nothing more is known,
// and one walk for as long as the sectors it read stay the same.
#include "engine/sector_names.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "disk/fat.h"
#include "support/mtools_image.h"

namespace sx::engine {
namespace {

using testing::MtoolsImage;

class SectorNamesOnTools : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::ToolsInstalled({"mkfs.fat", "mcopy", "mmd", "mshowfat"}))
      GTEST_SKIP() << "dosfstools or mtools missing";
    Make("mkfs.fat -C {IMG} 1440");
  }

  void Make(const std::string& format) {
    std::string error;
    ASSERT_TRUE(image.Run("rm -f {IMG} && " + format, &error)) << error;
    ASSERT_TRUE(image.Run("mmd -i {IMG} ::/DOCS", &error)) << error;
    ASSERT_TRUE(image.Put("::/readme.txt", 300, 1));
    ASSERT_TRUE(image.Put("::/A long file name.text", 1200, 2));
    ASSERT_TRUE(image.Put("::/DOCS/report.doc", 20000, 3));
    const std::vector<std::uint8_t> bytes = image.Bytes();
    ASSERT_EQ(bytes.size(), std::size_t(disk::kGeometry1440.Bytes()));
    state.MemoryImageBytes = bytes;
    state.SectorHeld.fill(false);
    // The map as the disk check leaves it: the boot sector's layout, the FAT's entries, areas.
    state.DiskLayout = disk::ReadLayout(std::span(bytes).first(disk::kGeometry1440.sectorBytes),
                                        disk::kGeometry1440);
    ASSERT_TRUE(state.DiskLayout);
    layout = *state.DiskLayout;
    disk::UnpackFat(
        std::span<const std::uint8_t, disk::kFatBytes>(
            bytes.data() + std::size_t(layout.reservedSectors) * disk::kGeometry1440.sectorBytes,
            disk::kFatBytes),
        layout, state.SectorFat);
    for (int n = 1; n <= disk::kGeometry1440.Sectors(); ++n) {
      state.SectorArea[n] =
          disk::SystemAreaCode(layout, n).value_or(disk::AreaFromEntry(state.SectorFat[n]));
    }
  }

  // The sector number of a file's cluster on this disk (one sector a cluster).
  int SectorOf(const std::string& path, std::size_t index) {
    const std::vector<int> clusters = image.Clusters(path);
    EXPECT_GT(clusters.size(), index) << path;
    return clusters.size() > index ? layout.FirstSectorOfCluster(clusters[index]) : 0;
  }

  void Hold(int first, int last) {
    for (int n = first; n <= last; ++n)
      state.SectorHeld[n] = true;
  }

  MtoolsImage image;
  disk::Layout layout;
  SharedState state;
  SectorNames names;
};

TEST_F(SectorNamesOnTools, HeldDirectoriesNameTheFilesAndTheMapNamesTheRest) {
  Hold(1, disk::kGeometry1440.Sectors());
  const int readme = SectorOf("/readme.txt", 0);
  const int longName = SectorOf("/A long file name.text", 2);
  const int report = SectorOf("/DOCS/report.doc", 30);
  const int docs = SectorOf("/DOCS", 0);
  struct Case {
    int sector;
    const char* name;
  };
  const Case cases[] = {
      {readme, "README.TXT"},
      {longName, "ALONGF~1.TEX"},  // the short name of a long one
      {report, "REPORT.DOC"},
      {docs, "DOCS"},
      {1, "BOOT"},
      {2, "FAT 1"},
      {10, "FAT 1"},
      {11, "FAT 2"},
      {20, "ROOT"},
      {33, "ROOT"},
      {disk::kGeometry1440.Sectors(), "FREE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sector);
    EXPECT_EQ(names.HolderName(state, true, c.sector), c.name);
  }
  state.SectorArea[disk::kGeometry1440.Sectors()] = SectorAreaCode::kMarkedBad;
  EXPECT_EQ(names.HolderName(state, true, disk::kGeometry1440.Sectors()), "BAD");
  EXPECT_EQ(names.Walks(), 1);
}

TEST_F(SectorNamesOnTools, WithoutTheDirectorySectorsOnlyTheAreaIsKnown) {
  const int readme = SectorOf("/readme.txt", 0);
  const int report = SectorOf("/DOCS/report.doc", 0);
  // Nothing held: the map's FAT alone names no file.
  EXPECT_EQ(names.HolderName(state, true, readme), "USED");
  // The root held, DOCS not: the root's files are known, what DOCS holds is not.
  Hold(kFirstRoot, kLastRoot);
  EXPECT_EQ(names.HolderName(state, true, readme), "README.TXT");
  EXPECT_EQ(names.HolderName(state, true, SectorOf("/DOCS", 0)), "DOCS");
  EXPECT_EQ(names.HolderName(state, true, report), "USED");
  // A FAT that could not be read and is not held: a chain is known to its first cluster only.
  const int secondOfReport = SectorOf("/DOCS/report.doc", 1);
  Hold(SectorOf("/DOCS", 0), SectorOf("/DOCS", 0));
  EXPECT_EQ(names.HolderName(state, true, secondOfReport), "REPORT.DOC");
  EXPECT_EQ(names.HolderName(state, false, report), "REPORT.DOC");
  EXPECT_EQ(names.HolderName(state, false, secondOfReport), "USED");
}

TEST_F(SectorNamesOnTools, WalksAgainOnlyWhenASectorItReadChanged) {
  Hold(1, disk::kGeometry1440.Sectors());
  const int readme = SectorOf("/readme.txt", 0);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(names.HolderName(state, true, readme), "README.TXT");
  // A file's own bytes are no directory's: still the same walk.
  state.MemoryImage(readme)[0] ^= 0xFF;
  EXPECT_EQ(names.HolderName(state, true, readme), "README.TXT");
  EXPECT_EQ(names.Walks(), 1);
  // The root entry renamed in the memory copy: walked again, the new name shown.
  const auto root = state.MemoryImage(kFirstRoot);
  auto entry =
      std::search(root.begin(), root.end(), std::begin("README  TXT"), std::end("README  TXT") - 1);
  ASSERT_NE(entry, root.end());
  std::copy_n("NOTES   TXT", 11, entry);
  EXPECT_EQ(names.HolderName(state, true, readme), "NOTES.TXT");
  EXPECT_EQ(names.Walks(), 2);
  // A root sector no longer held: the file is not known any more.
  state.SectorHeld[kFirstRoot] = false;
  EXPECT_EQ(names.HolderName(state, true, readme), "USED");
  EXPECT_EQ(names.Walks(), 3);
}

TEST_F(SectorNamesOnTools, TheMapsOwnLayoutIsWalked) {
  // One FAT, 112 root entries, 4 reserved sectors: the FAT is sectors 5..13, the root 14..20,
  // the data area begins at sector 21.
  Make("mkfs.fat -C -f 1 -r 112 -R 4 {IMG} 1440");
  ASSERT_EQ(layout.FirstRootSector(), 14);
  const int docs = SectorOf("/DOCS", 0);
  Hold(layout.FirstRootSector(), layout.FirstDataSector() - 1);
  Hold(docs, docs);
  const int report = SectorOf("/DOCS/report.doc", 30);
  EXPECT_EQ(names.HolderName(state, true, report), "REPORT.DOC");  // the chain from the map
  EXPECT_EQ(names.HolderName(state, true, 5), "FAT 1");
  EXPECT_EQ(names.HolderName(state, true, 14), "ROOT");
  // A FAT not read in full and not held: only each chain's first cluster is known.
  EXPECT_EQ(names.HolderName(state, false, SectorOf("/DOCS/report.doc", 0)), "REPORT.DOC");
  EXPECT_EQ(names.HolderName(state, false, report), "USED");
  // The held FAT gives the chain again.
  Hold(layout.FirstFatSector(0), layout.FirstRootSector() - 1);
  EXPECT_EQ(names.HolderName(state, false, report), "REPORT.DOC");
  // A disk without a FAT12 the program knows: nothing is walked.
  disk::MapAllData(state);
  EXPECT_EQ(names.HolderName(state, true, docs), "USED");
  EXPECT_EQ(names.HolderName(state, true, 14), "USED");
}

}  // namespace
}  // namespace sx::engine
