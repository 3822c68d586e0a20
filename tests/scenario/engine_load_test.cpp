// RECOVER load over the simulated drive: the checks and refusals, the round trip, the FAT taken
// over, short images, failed writes, read errors and STOP.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "disk/bios.h"
#include "disk/image_file.h"
#include "disk/sector_io.h"
#include "engine/disk_check.h"
#include "engine/fat_access.h"
#include "engine/image_map.h"
#include "engine/load_image.h"
#include "engine/recording.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;
using testing::FatOf;
using testing::MakeTestDisk;

constexpr int kWrite = disk::bios::kWrite;

// A saved image of the first `sectors` sectors of a raw disk.
std::vector<std::uint8_t> ImageOf(const std::vector<std::uint8_t>& disk, int sectors,
                                  const std::string& magic = "SCTRX-Saved Disk Image") {
  // The header comes first and is 31 bytes long for the default magic (a full image is 1474591
  // bytes, 2880 * 512 = 1474560 of them sectors), so sector n starts at byte 31 + (n - 1) * 512 of
  // the file.
  std::vector<std::uint8_t> file = disk::ImageHeader(magic);
  // Takes the sectors from the front of the disk, so `sectors` must not exceed what the disk
  // holds; 82 sectors copy 41984 bytes. The cast widens before the multiplication.
  file.insert(file.end(), disk.begin(), disk.begin() + static_cast<std::ptrdiff_t>(sectors) * 512);
  return file;
}

// A saved image at path with the map file a complete save writes beside it: every sector read.
void WriteSavedImage(const std::string& path, const std::vector<std::uint8_t>& image) {
  testing::WriteEngineFile(path, image);
  // First line: current position and status; second line: start, length and status of a block.
  // 0x168000 is 2880 * 512, the whole disk. Offsets count from sector 1 of the disk, without the
  // image's header, and the text stays the same when the image itself is shorter.
  const std::string map = "0 +\n0 0x168000 +\n";
  testing::WriteEngineFile(path + ".map", std::vector<std::uint8_t>(map.begin(), map.end()));
}

// Writes in the walk, without the FAT writes of track 0.
std::vector<std::string> SideWrites(const EngineHarness& h) {
  // Requests read count@cylinder/head/sector. In the standard layout the FAT copies fill sectors 2
  // to 19, which appear here as 9 sectors from 0/0/2, 8 from 0/0/11 and the last one at 0/1/1.
  std::vector<std::string> out;
  // rfind(..., 0) == 0 is a prefix test. The colon in the last pattern keeps a one-sector write at
  // 0/1/10 or above from being dropped as well. Whole sides such as 18@0/0/1 and root directory
  // writes such as 1@0/1/2 stay in the list.
  for (const auto& w : h.Requests(kWrite))
    if (w.rfind("9@0/0/2", 0) != 0 && w.rfind("8@0/0/11", 0) != 0 && w.rfind("1@0/1/1:", 0) != 0)
      out.push_back(w);
  return out;
}

// Each refusal has to come before the first write, so every case checks the message, the write
// requests and the bytes of the disk.
TEST(EngineLoad, RefusesFilesItCannotUseAndLeavesTheDiskAlone) {
  const auto source = MakeTestDisk();
  struct Case {
    const char* what;
    std::function<std::vector<std::uint8_t>()> file;  // empty optional: no file
    // Guards the call of `file`: the "no file" case holds an empty std::function, and calling that
    // would throw.
    bool create;
    // END cursor position. 80 leaves room for 2880 sectors (80 cylinders of 36); at 79 the same
    // full image is longer than the range.
    int end;
    std::string text;
  };
  const std::string sizeText = "The disk image size is not compatible with a floppy disk sector.";
  // The first magic differs from the accepted one in letter case alone, so the comparison must be
  // case-sensitive. The 9-sector image is a whole number of sectors, yet it ends one sector before
  // the first FAT copy does (sectors 2 to 10).
  const Case cases[] = {
      {"another program's file", [&] { return ImageOf(source, 36, "SCTRX-saved disk image"); },
       true, 80, "The file provided was not saved with Sectorix."},
      {"no file", nullptr, false, 80, "Can't read the file provided."},
      {"an empty file", [] { return std::vector<std::uint8_t>(); }, true, 80,
       "Can't read the file provided."},
      {"not whole sectors",
       [&] {
         auto f = ImageOf(source, 36);
         // One byte past 36 sectors: without the header 18433 bytes remain, which 512 does not
         // divide.
         f.push_back(0);
         return f;
       },
       true, 80, sizeText},
      {"longer than the range", [&] { return ImageOf(source, 2880); }, true, 79,
       "The disk image size is not compatible\r\nwith the END cursor position."},
      {"too short to hold its FAT", [&] { return ImageOf(source, 9); }, true, 80, sizeText},
  };
  for (const Case& c : cases) {
    // A target made with false draws no question about overwriting data, so the refusal is the
    // first dialog.
    EngineHarness h(MakeTestDisk(false));
    const std::string path = h.dir.Path("IN.SAV");
    if (c.create) testing::WriteEngineFile(path, c.file());
    h.program.state.SavedFileName = path;
    h.display.end = c.end;
    const auto before = h.Disk();
    h.RunLoad();
    // ASSERT, not EXPECT: the next lines index the first dialog and must not run on an empty list.
    ASSERT_GE(h.platform.Dialogs().size(), 1u) << c.what;
    EXPECT_EQ(h.platform.Dialogs()[0].text, c.text) << c.what;
    EXPECT_EQ(h.platform.Dialogs()[0].title, "Error");
    // Comparing the disk alone would miss a write that put back the same bytes, so the requests
    // are checked too.
    EXPECT_TRUE(h.Requests(kWrite).empty()) << c.what;
    EXPECT_EQ(h.Disk(), before) << c.what;
  }
}

// A bad sector under image data refuses the load with either option value. Under a free cluster
// the option decides: on, the load goes round the sector; off, it is refused.
TEST(EngineLoad, BadDiskSectorsWhereTheImageHasDataOrFreeClusters) {
  struct Case {
    int badSector;
    bool jumpBad;
    bool refused;
  };
  // 40 holds data in the image; 1000 is a free cluster there.
  for (Case c : {Case{40, true, true}, Case{40, false, true}, Case{1000, false, true},
                 Case{1000, true, false}}) {
    auto target = MakeTestDisk(false);
    EngineHarness h(target);
    // The check comes first so that the bad mark below is set on top of the state taken from this
    // disk.
    engine::CheckDisk(h.program.session);
    h.program.state.SectorArea[c.badSector] = SectorAreaCode::kMarkedBad;
    // 4087 is 0xFF7, the FAT12 mark of a bad cluster. The table is indexed by sector number, not
    // by cluster number: sector 34 is cluster 2 in the standard layout.
    h.program.state.SectorFat[c.badSector] = 4087;
    // The FAT is written back on the strength of this flag; without it the mark would stay in
    // memory and not reach the disk.
    h.program.state.FatChanged = true;
    h.program.state.ActiveOperation = Mode::kScan;
    disk::OpenDevice(h.program.io);
    engine::WriteFatIfChanged(h.program.session);  // the mark on the disk
    disk::CloseDevice(h.program.io);
    // Back to idle before the load, which starts as an operation of its own.
    h.program.state.ActiveOperation = Mode::kNone;
    WriteSavedImage(h.dir.Path("IN.SAV"), ImageOf(MakeTestDisk(), 2880));
    h.program.state.SavedFileName = h.dir.Path("IN.SAV");
    h.program.state.RecoverOptions[4] = c.jumpBad;
    // Drops the FAT writes made while setting up; otherwise the refused cases would find write
    // requests that the load did not make.
    h.ClearTrace();
    h.RunLoad();
    const std::string refusal = "The floppy disk has bad sectors where data should be. (Sector " +
                                std::to_string(c.badSector) + ")";
    if (c.refused) {
      ASSERT_EQ(h.platform.Dialogs().size(), 1u) << c.badSector;
      EXPECT_EQ(h.platform.Dialogs()[0].text, refusal);
      EXPECT_TRUE(h.Requests(kWrite).empty());
    } else {
      EXPECT_TRUE(h.platform.Dialogs().empty());
      // The disk's bad mark stays where the image's cluster is free.
      EXPECT_EQ(FatOf(h.Disk())[c.badSector], 4087);
      EXPECT_EQ(h.program.state.SectorArea[c.badSector], SectorAreaCode::kMarkedBad);
      // An entry of the image's data shows that its FAT was really taken over, and that the kept
      // bad mark is not just a sign of an untouched disk.
      EXPECT_EQ(FatOf(h.Disk())[40], FatOf(MakeTestDisk())[40]);
    }
  }
}

// The roles are swapped here: the target holds the files and the image comes from the disk without
// them, so the question is about what would be lost.
TEST(EngineLoad, AsksBeforeWritingOverDataAndCancelTouchesNothing) {
  EngineHarness h(MakeTestDisk());
  WriteSavedImage(h.dir.Path("IN.SAV"), ImageOf(MakeTestDisk(false), 2880));
  h.program.state.SavedFileName = h.dir.Path("IN.SAV");
  // Answers are queued before the run, because the dialog opens and takes its answer inside
  // RunLoad.
  h.platform.QueueAnswer(platform::MessageResult::Cancel);
  const auto before = h.Disk();
  h.RunLoad();
  ASSERT_EQ(h.platform.Dialogs().size(), 1u);
  EXPECT_EQ(h.platform.Dialogs()[0].text,
            "Loading image with data on floppy disk.\r\nOK to continue?");
  EXPECT_EQ(h.platform.Dialogs()[0].buttons, platform::MessageButtons::OkCancel);
  EXPECT_EQ(h.Disk(), before);
}

TEST(EngineLoad, RoundTripIsByteForByte) {
  const auto source = MakeTestDisk();
  EngineHarness saver(source);
  saver.program.state.SavedFileName = saver.dir.Path("RT.SAV");
  ASSERT_TRUE(saver.RunSave());
  const auto image = testing::ReadEngineFile(saver.dir.Path("RT.SAV"));
  // 31 header bytes + 2880 * 512.
  ASSERT_EQ(image.size(), 1474591u);
  // The save must have left a readable map beside the image; the load below depends on it.
  ASSERT_EQ(ReadImageMap(saver.dir.Path("RT.SAV"), 2880).result, disk::MapRead::kRead);

  EngineHarness h(MakeTestDisk(false));
  testing::WriteEngineFile(h.dir.Path("RT.SAV"), image);
  // Without the map the load would put up a note, and the check for no dialogs would fail.
  std::filesystem::copy_file(saver.dir.Path("RT.SAV.map"), h.dir.Path("RT.SAV.map"));
  h.program.state.SavedFileName = h.dir.Path("RT.SAV");
  // A setting other than 1, to show that the load still writes whole sides of 18 and leaves the
  // value at 1 afterwards.
  h.program.state.SectorsPerRead = 3;
  h.RunLoad();
  EXPECT_TRUE(h.platform.Dialogs().empty());
  // Equal although most sides are skipped: the two test disks have the same bytes on the sides
  // left out.
  EXPECT_EQ(h.Disk(), source);
  EXPECT_EQ(h.program.state.SectorsPerRead, 1);
  // Tracks 0 and 1 always, later sides only where the image has clusters in use.
  const auto writes = SideWrites(h);
  EXPECT_EQ(writes.front(), "18@0/0/1:0");
  // B.BIN ends at sector 114 = 3 * 36 + 6, on side 0 of track 3 (sectors 109 to 126), so the walk
  // writes 4 sides, then 2, then 1.
  EXPECT_EQ(writes.size(), 4u + 3u);  // tracks 0, 1, both sides of 2, side 0 of 3
  // The sides left out were not written: never counted good.
  EXPECT_EQ(h.outcome.good, 7 * 18);
  // 7 sides are 126 sectors, which leaves 2754 counted as not read.
  EXPECT_EQ(h.outcome.notRead, 2880 - 7 * 18);
  EXPECT_NE(h.MdirDisk().find("2 files"), std::string::npos) << h.MdirDisk();
  std::string fsck;
  EXPECT_EQ(h.FsckDisk(&fsck), 0) << fsck;
}

// The image cuts B.BIN in the middle, so the load has to shorten both its FAT chain and the size
// in its directory entry; fsck would object if the two disagreed.
TEST(EngineLoad, AShortImageStopsAtItsEndAndTakesOverOnlyItsEntries) {
  const auto source = MakeTestDisk();  // B.BIN runs to sector 114 (track 3)
  EngineHarness h(MakeTestDisk(false));
  // Two cylinders and 10 sectors of the third.
  WriteSavedImage(h.dir.Path("S.SAV"), ImageOf(source, 72 + 10));
  h.program.state.SavedFileName = h.dir.Path("S.SAV");
  h.RunLoad();
  ASSERT_EQ(h.platform.Dialogs().size(), 1u);
  EXPECT_EQ(h.platform.Dialogs()[0].text,
            "The saved image holds only 82 sectors.\r\nThe rest of the disk will be empty.");
  // The image's last side, then the root directory sector holding B.BIN, its size cut.
  const auto writes = SideWrites(h);
  // Guards the index size() - 2 below, which would wrap round on a shorter list.
  ASSERT_GE(writes.size(), 2u);
  // Sector 82 is track 2, head 0, sector 10, so the last side is written with 10 sectors instead
  // of 18.
  EXPECT_EQ(writes[writes.size() - 2], "10@2/0/1:0");
  EXPECT_EQ(writes.back(), "1@0/1/2:0");
  const auto fat = FatOf(h.Disk());
  const auto sourceFat = FatOf(source);
  // Below the cut the chain is the source's own; sector 81 still points on to 82.
  for (int n = 34; n <= 81; ++n)
    EXPECT_EQ(fat[n], sourceFat[n]) << n;
  EXPECT_EQ(fat[82], 0xFFF);  // B.BIN ends with the image
  for (int n = 83; n <= 114; ++n)
    EXPECT_EQ(fat[n], 0) << n;
  std::string fsck;
  EXPECT_EQ(h.FsckDisk(&fsck), 0) << fsck;
  // The range counts as finished even though the image gave out at sector 82.
  EXPECT_EQ(h.program.state.CurrentSector, h.program.state.EndSector);
}

// The message counts sides, not sectors, and comes once at the end, however many sides failed.
TEST(EngineLoad, SidesThatFailedAreReportedOnceAndStayBadAfterTheReload) {
  // Sector 50 = track 1, head 0, sector 14; 90 = track 2, head 0, sector 18.
  EngineHarness h(MakeTestDisk(false), "bad 50 write\nbad 90 write");
  WriteSavedImage(h.dir.Path("IN.SAV"), ImageOf(MakeTestDisk(), 2880));
  h.program.state.SavedFileName = h.dir.Path("IN.SAV");
  h.RunLoad();
  ASSERT_EQ(h.platform.Dialogs().size(), 1u);
  EXPECT_EQ(h.platform.Dialogs()[0].text,
            "Can't write all the image to the floppy disk.\r\n(Track sides not written: 2)");
  // One failing sector marks all 18 of its side, since a side is written as a unit.
  for (int s = 1; s <= 18; ++s) {
    EXPECT_EQ(h.program.state.SectorTest[disk::kGeometry1440.SectorNumberAt(1, 0, s)],
              SectorTestCode::kFailed);
    EXPECT_EQ(h.program.state.SectorTest[disk::kGeometry1440.SectorNumberAt(2, 0, s)],
              SectorTestCode::kFailed);
  }
  // The side between the two failures was written, but a write is no test: it must not show as
  // failed, nor as tested.
  EXPECT_EQ(h.program.state.SectorTest[disk::kGeometry1440.SectorNumberAt(1, 1, 1)],
            SectorTestCode::kNotTested);
  // The entries were taken over anyway.
  EXPECT_EQ(FatOf(h.Disk())[50], FatOf(MakeTestDisk())[50]);
}

TEST(EngineLoad, AReadErrorInTheMiddleStopsWithAWarning) {
  EngineHarness h(MakeTestDisk(false));
  const std::string path = h.dir.Path("CUT.SAV");
  WriteSavedImage(path, ImageOf(MakeTestDisk(), 2880));
  h.program.state.SavedFileName = path;
  // With this option off, sides whose clusters are free in the image are written too. With it on,
  // the walk would make its last write on side 0 of track 3 and not reach the cut.
  h.program.state.RecoverOptions[4] = false;
  // The file loses its tail while the walk is on track 3.
  h.platform.OnEveryYield([&](int) {
    // True at every later yield as well; cutting the file again to the same length changes
    // nothing.
    if (h.program.state.CurrentSector >= disk::kGeometry1440.SectorNumberAt(3, 0, 1)) {
      // Keeps the header and 5 cylinders of 36 * 512 = 18432 bytes, tracks 0 to 4, so the last
      // side that can be read is track 4, head 1. A failed ASSERT here leaves the lambda, not the
      // test.
      ASSERT_EQ(truncate(path.c_str(), 31 + 5 * 18432), 0);
    }
  });
  h.RunLoad();
  ASSERT_EQ(h.platform.Dialogs().size(), 1u);
  EXPECT_EQ(h.platform.Dialogs()[0].text, "Can't read the file provided.");
  const auto writes = SideWrites(h);
  EXPECT_EQ(writes.back(), "18@4/1/1:0");
  // The FAT was still written: it holds the image's entries of the sides written.
  EXPECT_EQ(FatOf(h.Disk())[40], FatOf(MakeTestDisk())[40]);
  // The error path has to close the drive too.
  EXPECT_FALSE(h.program.disk.IsOpen());
}

TEST(EngineLoad, StopLeavesTheSidesWrittenAndWritesTheFat) {
  EngineHarness h(MakeTestDisk(false));
  WriteSavedImage(h.dir.Path("IN.SAV"), ImageOf(MakeTestDisk(), 2880));
  h.program.state.SavedFileName = h.dir.Path("IN.SAV");
  // Clearing ActiveOperation is what STOP does; the walk notices it after the yield.
  h.platform.OnEveryYield([&](int) {
    if (h.program.state.CurrentSector >= disk::kGeometry1440.SectorNumberAt(2, 0, 1))
      h.program.state.ActiveOperation = Mode::kNone;
  });
  h.RunLoad();
  const auto fat = FatOf(h.Disk());
  const auto sourceFat = FatOf(MakeTestDisk());
  EXPECT_EQ(fat[40], sourceFat[40]);
  // STOP came during the yield before the write of side (2, 0): that side is still written,
  // the next one is not.
  EXPECT_EQ(SideWrites(h).back(), "18@2/0/1:0");
  // Sector 80 lies on the last side written (73 to 90). Sector 100 is on the next one, so its
  // entry stays free although B.BIN runs on to 114 in the source.
  EXPECT_EQ(fat[80], sourceFat[80]);
  EXPECT_EQ(fat[100], 0);
}

// The map file decides; without one the image counts as read in full and a note says so.
TEST(EngineLoad, AnImageWhoseMapLacksTheFileSystemAsksFirst) {
  struct Case {
    const char* what;
    const char* map;  // nullptr: no map file
    bool asks;
  };
  // 0x4000 is the start of sector 33, the last of the root directory, and 0x4200 the start of
  // sector 34, the first of the data. Damage before 0x4200 asks, damage after it does not, and a
  // map that can't be parsed asks as well.
  const Case cases[] = {
      {"no map file", nullptr, false},
      {"every sector read", "0 +\n0 0x168000 +\n", false},
      {"a root sector unreadable", "0 ?\n0 0x4000 +\n0x4000 0x200 -\n0x4200 0x163E00 +\n", true},
      {"the boot sector not read", "0 ?\n0 0x200 ?\n0x200 0x167E00 +\n", true},
      {"a data sector not read", "0 ?\n0 0x4200 +\n0x4200 0x200 ?\n", false},
      {"not a map file", "garbage\n", true},
  };
  for (const Case& c : cases) {
    for (const auto answer : {platform::MessageResult::Cancel, platform::MessageResult::Ok}) {
      SCOPED_TRACE(std::string(c.what) +
                   (answer == platform::MessageResult::Ok ? " OK" : " Cancel"));
      EngineHarness h(MakeTestDisk(false));
      const std::string path = h.dir.Path("IN.SAV");
      // Written without the helper that adds a complete map, so that each case decides about the
      // map itself.
      testing::WriteEngineFile(path, ImageOf(MakeTestDisk(), 2880));
      if (c.map) {
        const std::string map = c.map;
        testing::WriteEngineFile(path + ".map", std::vector<std::uint8_t>(map.begin(), map.end()));
      }
      h.program.state.SavedFileName = path;
      // Answers are taken in the order queued, so the note's OK must go in before the answer under
      // test.
      if (!c.map) h.platform.QueueAnswer(platform::MessageResult::Ok);  // the note
      h.platform.QueueAnswer(answer);
      const auto before = h.Disk();
      h.RunLoad();
      std::vector<platform::MessageButtons> buttons;
      for (const auto& d : h.platform.Dialogs()) {
        EXPECT_EQ(d.title, "Error");
        EXPECT_EQ(d.icon, platform::MessageIcon::Warning);
        buttons.push_back(d.buttons);
      }
      if (c.asks) {
        ASSERT_EQ(h.platform.Dialogs().size(), 1u);
        EXPECT_EQ(h.platform.Dialogs()[0].text,
                  "The saved image lacks sectors of the disk's file system.\r\nWrite it to the "
                  "disk anyway?");
        EXPECT_EQ(buttons[0], platform::MessageButtons::OkCancel);
      } else if (!c.map) {
        ASSERT_EQ(h.platform.Dialogs().size(), 1u);
        EXPECT_EQ(h.platform.Dialogs()[0].text,
                  path + " has no map file: every sector counts as read");
        EXPECT_EQ(buttons[0], platform::MessageButtons::Ok);
      } else {
        EXPECT_TRUE(h.platform.Dialogs().empty());
      }
      // A case that does not ask has to load under both answers: a queued Cancel that no dialog
      // takes changes nothing.
      const bool loads = !c.asks || answer == platform::MessageResult::Ok;
      if (loads) {
        EXPECT_EQ(h.Disk(), MakeTestDisk());
        EXPECT_EQ(EndingName(h.outcome.ending), "done");
      } else {
        EXPECT_TRUE(h.Requests(kWrite).empty());
        EXPECT_EQ(h.Disk(), before);
      }
    }
  }
}

// A disk made by mkfs.fat with a root directory of 512 entries (sectors 20..51): a root sector
// past the program's own system area that the map file calls unreadable is asked about too.
TEST(EngineLoad, AnImageWhoseLargerRootDirectoryWasNotAllReadAsksFirst) {
  // Holds the formatted image apart from the harness directories, since a new harness is made for
  // each case.
  testing::EngineTempDir tmp;
  const std::string raw = tmp.Path("long-root.img");
  std::string out;
  ASSERT_EQ(testing::RunEngineCommand("mkfs.fat -C -r 512 '" + raw + "' 1440", &out), 0) << out;
  const auto disk = testing::ReadEngineFile(raw);
  struct Case {
    const char* what;
    const char* map;
    bool asks;
  };
  // 512 entries of 32 bytes fill 32 sectors. Sector 40 starts at 39 * 512 = 0x4E00, inside the
  // root directory; sector 52 starts at 51 * 512 = 0x6600, the first data sector. The limit must
  // therefore come from the image's own boot sector, as the standard layout's root ends at sector
  // 33.
  const Case cases[] = {
      {"root sector 40 unreadable", "0 ?\n0 0x4E00 +\n0x4E00 0x200 -\n0x5000 0x163000 +\n", true},
      {"its first data sector not read", "0 ?\n0 0x6600 +\n0x6600 0x200 ?\n0x6800 0x161800 +\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineHarness h(MakeTestDisk(false));
    const std::string path = h.dir.Path("IN.SAV");
    testing::WriteEngineFile(path, ImageOf(disk, 2880));
    const std::string map = c.map;
    testing::WriteEngineFile(path + ".map", std::vector<std::uint8_t>(map.begin(), map.end()));
    h.program.state.SavedFileName = path;
    // Queued for both cases: the second must load in full all the same, which shows that no
    // question was put.
    h.platform.QueueAnswer(platform::MessageResult::Cancel);
    const auto before = h.Disk();
    h.RunLoad();
    if (c.asks) {
      ASSERT_EQ(h.platform.Dialogs().size(), 1u);
      EXPECT_EQ(h.platform.Dialogs()[0].text, kImageLacksFileSystemText);
      EXPECT_TRUE(h.Requests(kWrite).empty());
      EXPECT_EQ(h.Disk(), before);
    } else {
      EXPECT_TRUE(h.platform.Dialogs().empty());
      EXPECT_EQ(h.Disk(), disk);
    }
  }
}

}  // namespace
}  // namespace sx::engine
