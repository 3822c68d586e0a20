// RECOVER save over the simulated drive: retries of weak and dead sectors, the FAT twin, held
// sectors, skipped transfers, the file, and the sound handling of files that cannot be kept.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "disk/bios.h"
#include "disk/image_file.h"
#include "disk/map_file.h"
#include "engine/disk_check.h"
#include "engine/option_rows.h"
#include "engine/recording.h"
#include "engine/save_image.h"
#include "support/disk_check_requests.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;
using testing::ReadEngineFile;
using testing::SavedFileSector;
using testing::SectorOf;

constexpr int kRead = disk::bios::kRead;

int CountRequests(const std::vector<std::string>& requests, const std::string& r) {
  return static_cast<int>(std::count(requests.begin(), requests.end(), r));
}

// The 0-based sector numbers of one status in a map file, one a line, as ddrescuelog lists them.
std::string ListedSectors(const std::string& mapFile, char status) {
  std::string out;
  const int rc = testing::RunEngineCommand(
      std::string("ddrescuelog -b512 -l'") + status + "' '" + mapFile + "' 2>&1", &out);
  return rc == 0 ? out : "ddrescuelog failed: " + out;
}

TEST(EngineSave, WeakDeadAndFatSectorsOfAWholeDisk) {
  // 40: readable on the 5th attempt; 60 (track 1, head 1, sector 6): never; 12 (second FAT):
  // never, but its twin 3 is read first and stands in for it.
  const auto original = testing::MakeTestDisk();
  EngineHarness h(original, "weak 40 4\nbad 60\nbad 12");
  h.program.state.SavedFileName = h.dir.Path("DISK.SAV");
  h.program.state.RetryCounter = 3;
  ASSERT_TRUE(h.RunSave());
  ASSERT_EQ(h.platform.UnansweredDialogs(), 0);
  EXPECT_TRUE(h.platform.Dialogs().empty());

  const auto file = ReadEngineFile(h.dir.Path("DISK.SAV"));
  ASSERT_EQ(file.size(), 1474591u);
  const std::string header(file.begin(), file.begin() + 30);
  EXPECT_EQ(header, "SCTRX-Saved Disk Image        ");
  EXPECT_EQ(file[30], 0x1A);
  EXPECT_FALSE(std::filesystem::exists(h.dir.Path("DISK.SAV.partial")));

  const auto reads = h.Requests(kRead);
  // The weak sector: the transfer's read stops at it (its 1st attempt), the drive says where;
  // read alone it fails its 2nd to 4th attempts and the last read the counter allows finds it
  // good.
  EXPECT_EQ(CountRequests(reads, "1@1/0/4:16"), 3);
  EXPECT_EQ(CountRequests(reads, "1@1/0/4:0"), 1);
  EXPECT_EQ(SavedFileSector(file, 40), SectorOf(original, 40));
  EXPECT_EQ(h.program.state.SectorTest[40], SectorTestCode::kGood);
  // The dead sector: read alone 1 + RetryLimit times, then abandoned as zeros, never with the
  // leftovers of the last read (sector 59 read just before it).
  EXPECT_EQ(CountRequests(reads, "1@1/1/6:16"), 4);
  EXPECT_EQ(h.program.state.SectorTest[60], SectorTestCode::kFailed);
  EXPECT_FALSE(h.program.state.SectorHeld[60]);
  EXPECT_EQ(SavedFileSector(file, 60), std::vector<std::uint8_t>(512, 0));
  // The map file beside it names exactly the sectors not read unreadable, as ddrescuelog reads
  // it: the dead one and the FAT sector its twin stands in for.
  EXPECT_EQ(ListedSectors(h.dir.Path("DISK.SAV.map"), '-'), "11\n59\n");
  EXPECT_FALSE(std::filesystem::exists(h.dir.Path("DISK.SAV.partial.map")));
  // The second FAT's sector is tried as any other (after the one try of the disk check, which
  // compared the copies), then its twin in memory stands in: the file holds the twin's bytes,
  // but the sector was not read.
  EXPECT_EQ(CountRequests(reads, "1@0/0/12:16"), 1 + 4);
  EXPECT_EQ(SavedFileSector(file, 12), SectorOf(original, 3));
  EXPECT_EQ(h.program.state.SectorTest[12], SectorTestCode::kFailed);
  EXPECT_FALSE(h.program.state.SectorHeld[12]);
  EXPECT_EQ(h.program.engine.FatStandIns, std::vector<int>{12});
  // Every other sector of the file is the disk's, the free ones skipped as zeros.
  for (int n = 1; n <= 2880; ++n) {
    if (n == 60 || n == 12) continue;
    ASSERT_EQ(SavedFileSector(file, n), SectorOf(original, n)) << "sector " << n;
  }
  EXPECT_EQ(h.program.state.RetryCounter, 3);
  EXPECT_EQ(h.program.state.RetryLimit, 3);
  EXPECT_FALSE(h.program.disk.IsOpen());
}

TEST(EngineSave, HeldSectorsAreNotReadAgain) {
  EngineHarness h;
  h.program.state.SavedFileName = h.dir.Path("A.SAV");
  h.display.end = 2;
  ASSERT_TRUE(h.RunSave());
  // The memory copy survives (no disk change): the second save reads nothing.
  engine::CheckDisk(h.program.session);
  h.ClearTrace();
  h.program.state.ActiveOperation = Mode::kRecover;
  SaveDiskImage(h.program.session);
  EXPECT_TRUE(h.Requests(kRead).empty());
  EXPECT_EQ(ReadEngineFile(h.dir.Path("A.SAV")).size(), 31u + 72 * 512);
}

TEST(EngineSave, StopKeepsTheEarlierImageAndTheSectorsWalkedInThePartialFile) {
  EngineHarness h;
  h.program.state.SavedFileName = h.dir.Path("B.SAV");
  h.platform.OnEveryYield([&](int) {
    if (h.program.state.CurrentSector > disk::kGeometry1440.SectorNumberAt(2, 0, 1))
      h.program.state.ActiveOperation = Mode::kNone;
  });
  const std::vector<std::uint8_t> earlier(1000, 0x5A);
  testing::WriteEngineFile(h.dir.Path("B.SAV"), earlier);
  testing::WriteEngineFile(h.dir.Path("B.SAV.map"), {'#', '\n'});
  ASSERT_TRUE(h.RunSave());
  // The complete earlier image and its map file stay as they were; no message.
  EXPECT_EQ(ReadEngineFile(h.dir.Path("B.SAV")), earlier);
  EXPECT_EQ(ReadEngineFile(h.dir.Path("B.SAV.map")), (std::vector<std::uint8_t>{'#', '\n'}));
  EXPECT_TRUE(h.platform.Dialogs().empty());
  const auto file = ReadEngineFile(h.dir.Path("B.SAV.partial"));
  EXPECT_EQ(file.size(), 31u + 3 * 36 * 512);
  // Its map file claims the sectors walked (held or skipped as free) and nothing after them.
  const auto map = disk::ReadMapFile(h.dir.Path("B.SAV.partial.map"));
  ASSERT_EQ(map.result, disk::MapRead::kRead) << map.error;
  for (int n = 1; n <= 2880; ++n) {
    const bool claimed = map.states[n] == disk::SectorState::kRead;
    ASSERT_EQ(claimed, n <= 3 * 36 && h.program.state.SectorHeld[n]) << "sector " << n;
  }
  EXPECT_FALSE(h.program.disk.IsOpen());
}

TEST(EngineSave, AnImgNameGetsTheWholeDiskRawWithWhatTheRangeLeftAsZeros) {
  // Tracks 0..19 (the save starts on track 0, the END cursor on 19) into a raw image, a dead
  // sector inside: the file is always the whole disk, each sector at (n - 1) x 512; what the
  // range did not read is zeros and not read in its map file.
  const auto original = testing::MakeTestDisk();
  EngineHarness h(original, "bad 400");
  h.program.state.SavedFileName = h.dir.Path("PART.IMG");
  h.program.state.RetryCounter = 1;
  h.program.state.RecoverOptions[recover_row::kJumpBad] = false;
  h.display.end = 20;
  ASSERT_TRUE(h.RunSave());
  const auto file = ReadEngineFile(h.dir.Path("PART.IMG"));
  ASSERT_EQ(file.size(), 1474560u);
  const int first = 1, last = disk::kGeometry1440.SectorNumberAt(19, 1, 18);
  for (int n = 1; n <= 2880; ++n) {
    const auto at = file.begin() + static_cast<std::ptrdiff_t>(n - 1) * 512;
    const std::vector<std::uint8_t> held(at, at + 512);
    const bool read = n >= first && n <= last && n != 400;
    ASSERT_EQ(held, read ? SectorOf(original, n) : std::vector<std::uint8_t>(512, 0))
        << "sector " << n;
  }
  std::string read;
  for (int n = first; n <= last; ++n)
    if (n != 400) read += std::to_string(n - 1) + "\n";
  EXPECT_EQ(ListedSectors(h.dir.Path("PART.IMG.map"), '+'), read);
  EXPECT_EQ(ListedSectors(h.dir.Path("PART.IMG.map"), '-'), "399\n");

  // Stopped after track 1: the partial raw image is the whole disk too, holding what its map
  // file claims.
  EngineHarness stopped(original);
  stopped.program.state.SavedFileName = stopped.dir.Path("STOP.img");
  stopped.program.state.RecoverOptions[recover_row::kJumpBad] = false;
  stopped.platform.OnEveryYield([&](int) {
    if (stopped.program.state.CurrentSector > disk::kGeometry1440.SectorNumberAt(1, 1, 1))
      stopped.program.state.ActiveOperation = Mode::kNone;
  });
  ASSERT_TRUE(stopped.RunSave());
  const auto partial = ReadEngineFile(stopped.dir.Path("STOP.img.partial"));
  ASSERT_EQ(partial.size(), 1474560u);
  const auto map = disk::ReadMapFile(stopped.dir.Path("STOP.img.partial.map"));
  ASSERT_EQ(map.result, disk::MapRead::kRead) << map.error;
  int claimed = 0;
  for (int n = 1; n <= 2880; ++n) {
    if (map.states[n] != disk::SectorState::kRead) continue;
    ++claimed;
    const auto at = partial.begin() + static_cast<std::ptrdiff_t>(n - 1) * 512;
    ASSERT_EQ(std::vector<std::uint8_t>(at, at + 512), SectorOf(original, n)) << "sector " << n;
  }
  EXPECT_GE(claimed, 36);
  EXPECT_LT(claimed, 3 * 36);
}

TEST(EngineSave, RefusesTargetsThatCannotBeWritten) {
  struct Case {
    const char* what;
    std::function<std::string(const testing::EngineTempDir&)> target;
  };
  const Case cases[] = {
      {"missing directory", [](const auto& d) { return d.Path("nowhere/X.SAV"); }},
      {"a directory",
       [](const auto& d) {
         std::filesystem::create_directory(d.Path("DIR.SAV"));
         return d.Path("DIR.SAV");
       }},
      {"a link to a directory",
       [](const auto& d) {
         std::filesystem::create_directory(d.Path("sub"));
         std::filesystem::create_directory_symlink(d.Path("sub"), d.Path("LINK.SAV"));
         return d.Path("LINK.SAV");
       }},
      {"a device", [](const auto&) { return std::string("/dev/null"); }},
  };
  for (const Case& c : cases) {
    EngineHarness h;
    h.program.state.SavedFileName = c.target(h.dir);
    ASSERT_TRUE(h.RunSave()) << c.what;
    ASSERT_EQ(h.platform.Dialogs().size(), 1u) << c.what;
    const auto& d = h.platform.Dialogs()[0];
    EXPECT_EQ(d.text, "Can't write the file provided.") << c.what;
    EXPECT_EQ(d.title, "Error");
    EXPECT_EQ(d.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(d.buttons, platform::MessageButtons::Ok);
    // The disk check read the boot sector and the FAT (the second copy to compare with the
    // first); the save itself read nothing.
    EXPECT_EQ(h.Requests(kRead), (std::vector<std::string>{"1@0/0/1:0", "1@0/0/1:0", "9@0/0/2:0",
                                                           "8@0/0/11:0", "1@0/1/1:0"}))
        << c.what;
    EXPECT_FALSE(h.program.disk.IsOpen());
  }
}

TEST(EngineSave, ALinkToAFileKeepsTheLinkAndReplacesItsFile) {
  EngineHarness h;
  testing::WriteEngineFile(h.dir.Path("real.sav"), {1, 2, 3});
  std::filesystem::create_symlink(h.dir.Path("real.sav"), h.dir.Path("LINK.SAV"));
  h.program.state.SavedFileName = h.dir.Path("LINK.SAV");
  h.display.end = 1;
  ASSERT_TRUE(h.RunSave());
  EXPECT_TRUE(std::filesystem::is_symlink(h.dir.Path("LINK.SAV")));
  EXPECT_EQ(ReadEngineFile(h.dir.Path("real.sav")).size(), 31u + 36 * 512);
}

// A file-size limit makes the appends fail part-way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(EngineSave, AFailedAppendKeepsTheEarlierImageAndSaysWhereThePartIs) {
  EngineHarness h(testing::MakeTestDisk(), "bad 500");
  const std::string target = h.dir.Path("KEEP.SAV");
  const std::vector<std::uint8_t> earlier(1000, 0x5A);
  testing::WriteEngineFile(target, earlier);
  h.program.state.SavedFileName = target;
  h.program.state.RecoverOptions[3] = true;  // mark abandoned sectors bad
  h.program.state.RecoverOptions[4] = false;
  h.program.state.RetryCounter = 1;
  {
    FileSizeLimit limit(400 * 1024);
    ASSERT_TRUE(h.RunSave());
  }
  EXPECT_EQ(ReadEngineFile(target), earlier);
  ASSERT_EQ(h.platform.Dialogs().size(), 1u);
  EXPECT_EQ(h.platform.Dialogs()[0].text,
            "Can't write the file provided.\r\nWhat was saved is in " + target + ".partial");
  EXPECT_TRUE(std::filesystem::exists(target + ".partial"));
  // It ended as STOP ends it: the mark made before the failure is on the disk.
  EXPECT_EQ(testing::FatOf(h.Disk())[500], 4087);
  EXPECT_EQ(h.program.state.SectorTest[2000], SectorTestCode::kNotTested);
  EXPECT_FALSE(h.program.disk.IsOpen());
}

TEST(EngineSave, SkippedTransfersAreZerosAndNotTested) {
  EngineHarness h;
  h.program.state.SavedFileName = h.dir.Path("Z.SAV");
  h.display.end = 10;
  ASSERT_TRUE(h.RunSave());
  const auto reads = h.Requests(kRead);
  // Track 9 is all free: not read, zeros in the file, neither held nor claimed by the map file,
  // and not tested: the map on screen, the outcome and the map file agree.
  for (const auto& r : reads)
    EXPECT_EQ(r.find("@9/"), std::string::npos) << r;
  EXPECT_FALSE(h.program.state.SectorHeld[disk::kGeometry1440.SectorNumberAt(9, 0, 1)]);
  const auto file = ReadEngineFile(h.dir.Path("Z.SAV"));
  EXPECT_EQ(SavedFileSector(file, disk::kGeometry1440.SectorNumberAt(9, 0, 1)),
            std::vector<std::uint8_t>(512, 0));
  const auto map = disk::ReadMapFile(h.dir.Path("Z.SAV.map"));
  ASSERT_EQ(map.result, disk::MapRead::kRead) << map.error;
  EXPECT_EQ(map.states[1], disk::SectorState::kRead);
  int read = 0;
  int notRead = 0;
  for (int n = 1; n <= 10 * 36; ++n) {
    const disk::SectorState state = map.states[n];
    const SectorTestCode expected =
        state == disk::SectorState::kRead ? SectorTestCode::kGood : SectorTestCode::kNotTested;
    ASSERT_NE(state, disk::SectorState::kUnreadable) << "sector " << n;
    ASSERT_EQ(h.program.state.SectorTest[n], expected) << "sector " << n;
    ASSERT_EQ(h.program.state.SectorHeld[n], state == disk::SectorState::kRead) << "sector " << n;
    ++(state == disk::SectorState::kRead ? read : notRead);
  }
  EXPECT_EQ(map.states[disk::kGeometry1440.SectorNumberAt(9, 1, 18)], disk::SectorState::kNotRead);
  EXPECT_EQ(h.program.state.SectorTest[disk::kGeometry1440.SectorNumberAt(9, 1, 18)],
            SectorTestCode::kNotTested);
  // The cell drawn last for it says the same.
  const auto drawn =
      std::find_if(h.display.testCells.rbegin(), h.display.testCells.rend(),
                   [](const auto& c) { return c.track == 9 && c.head == 1 && c.sector == 18; });
  ASSERT_NE(drawn, h.display.testCells.rend());
  EXPECT_EQ(drawn->code, SectorTestCode::kNotTested);
  EXPECT_EQ(h.outcome.good, read);
  EXPECT_EQ(h.outcome.notRead, notRead);
  EXPECT_GT(notRead, 0);
}

TEST(EngineSave, AnUnreadFatSectorTakesItsTwinFromTheDiskOrIsLostAsZeros) {
  // Sector 3 (first FAT) never reads; its twin 12 is not held when the save gives sector 3 up,
  // so it is read there and then and stands in: the file holds its bytes, the map file still
  // names sector 3 unreadable. With 12 dead too, sector 3 is lost: zeros.
  struct Case {
    const char* plan;
    bool twinReadable;
  };
  for (const Case& c : {Case{"bad 3", true}, Case{"bad 3\nbad 12", false}}) {
    SCOPED_TRACE(c.plan);
    const auto original = testing::MakeTestDisk();
    EngineHarness h(original, c.plan);
    h.platform.QueueAnswer(platform::MessageResult::Yes);  // the FAT prompt, if any
    h.program.state.SavedFileName = h.dir.Path("T.SAV");
    h.program.state.RetryCounter = 1;
    h.display.end = 1;
    ASSERT_TRUE(h.RunSave());
    const auto file = ReadEngineFile(h.dir.Path("T.SAV"));
    ASSERT_EQ(file.size(), 31u + 36 * 512);
    EXPECT_FALSE(h.program.state.SectorHeld[3]);
    EXPECT_EQ(h.program.state.SectorHeld[12], c.twinReadable);
    EXPECT_EQ(SavedFileSector(file, 3),
              c.twinReadable ? SectorOf(original, 12) : std::vector<std::uint8_t>(512, 0));
    EXPECT_EQ(ListedSectors(h.dir.Path("T.SAV.map"), '-'), c.twinReadable ? "2\n" : "2\n11\n");
    EXPECT_EQ(h.program.engine.FatStandIns,
              c.twinReadable ? std::vector<int>{3} : std::vector<int>{});
    for (int n = 13; n <= 36; ++n)
      ASSERT_EQ(SavedFileSector(file, n), SectorOf(original, n)) << "sector " << n;
  }
}

TEST(EngineSave, AGivenUpTransferKeepsTheSectorsTheDiskCheckReadGood) {
  // Sector 15 fails the first side as a whole, read once: the boot sector and the first FAT,
  // read good by the disk check and the FAT load, are still held, saved and claimed read.
  const auto original = testing::MakeTestDisk();
  EngineHarness h(original, "bad 15");
  h.program.state.SavedFileName = h.dir.Path("K.SAV");
  h.program.state.RetryCounter = 0;
  h.display.end = 1;
  ASSERT_TRUE(h.RunSave());
  EXPECT_EQ(CountRequests(h.Requests(kRead), "18@0/0/1:16"), 1);
  const auto file = ReadEngineFile(h.dir.Path("K.SAV"));
  const auto map = disk::ReadMapFile(h.dir.Path("K.SAV.map"));
  ASSERT_EQ(map.result, disk::MapRead::kRead) << map.error;
  for (int n = 1; n <= 10; ++n) {
    EXPECT_TRUE(h.program.state.SectorHeld[n]) << "sector " << n;
    EXPECT_EQ(h.program.state.SectorTest[n], SectorTestCode::kGood) << "sector " << n;
    EXPECT_EQ(map.states[n], disk::SectorState::kRead) << "sector " << n;
    EXPECT_EQ(SavedFileSector(file, n), SectorOf(original, n)) << "sector " << n;
  }
}

TEST(EngineSave, AMapFromAnUnreadableFatReadsEveryTransfer) {
  // Both copies of the FAT's first sector fail: the map calls everything free, so JUMP must not
  // skip: track 5, free by that map but holding nothing here, is read all the same.
  EngineHarness h(testing::MakeTestDisk(), "bad 2\nbad 11");
  h.platform.QueueAnswer(platform::MessageResult::Yes);
  h.program.state.SavedFileName = h.dir.Path("U.SAV");
  h.program.state.RetryCounter = 0;
  h.display.end = 6;
  ASSERT_TRUE(h.RunSave());
  ASSERT_TRUE(h.program.engine.FatUnreadable);
  const auto reads = h.Requests(kRead);
  EXPECT_EQ(CountRequests(reads, "18@5/0/1:0"), 1);
  EXPECT_EQ(CountRequests(reads, "18@5/1/1:0"), 1);
  EXPECT_TRUE(h.program.state.SectorHeld[disk::kGeometry1440.SectorNumberAt(5, 1, 18)]);
}

TEST(EngineSave, ADiskChangeStopsTheSaveAndKeepsWhatWasRead) {
  // The walk's third request answers 06.
  EngineHarness h(testing::MakeTestDisk(),
                  "change after " + std::to_string(testing::kDiskCheckRequests + 3));
  const std::string target = h.dir.Path("C.SAV");
  h.program.state.SavedFileName = target;
  h.program.state.RecoverOptions[4] = false;
  ASSERT_TRUE(h.RunSave());
  ASSERT_EQ(h.platform.Dialogs().size(), 1u);
  const auto& d = h.platform.Dialogs()[0];
  EXPECT_EQ(d.text,
            "The disk was changed during the save.\r\nWhat was read is in " + target + ".partial");
  EXPECT_EQ(d.title, "Error");
  EXPECT_EQ(d.icon, platform::MessageIcon::Warning);
  EXPECT_FALSE(std::filesystem::exists(target));
  // Stopped at once: no request after the one that met the change.
  const auto trace = h.Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().status, disk::ToNumber(disk::Status::kDiskChanged));
  const auto partial = ReadEngineFile(target + ".partial");
  const auto map = disk::ReadMapFile(target + ".partial.map");
  ASSERT_EQ(map.result, disk::MapRead::kRead) << map.error;
  EXPECT_EQ(disk::CountStates(map.states).read, static_cast<int>((partial.size() - 31) / 512));
  // The memory copy is forgotten when the operation ends.
  ForgetHeldAfterDiskChange(h.program.session);
  EXPECT_EQ(CountSectorsNotHeld(h.program.state), disk::kGeometry1440.Sectors());
}

TEST(EngineSave, SkippedSidesAreNotHeldAndSectorsLeftCountsWhatASaveWouldRead) {
  EngineHarness h;
  h.program.state.SavedFileName = h.dir.Path("L.SAV");
  h.display.end = 10;
  ASSERT_TRUE(h.RunSave());
  // With JUMP on, every sector with data is held: nothing left to read.
  ASSERT_FALSE(h.display.sectorsLeft.empty());
  EXPECT_EQ(h.display.sectorsLeft.back(), 0);
  // With JUMP off, every sector not held is still to be read.
  const int notHeld = CountSectorsNotHeld(h.program.state);
  EXPECT_GT(notHeld, 70 * 36);
  EXPECT_EQ(CountSectorsLeftToRead(h.program.state, false), notHeld);
  // A save with JUMP off reads the sides the first one skipped, and only those.
  engine::CheckDisk(h.program.session);
  h.ClearTrace();
  h.program.state.RecoverOptions[4] = false;
  h.program.state.ActiveOperation = Mode::kRecover;
  SaveDiskImage(h.program.session);
  const auto reads = h.Requests(kRead);
  EXPECT_EQ(CountRequests(reads, "18@9/1/1:0"), 1);
  EXPECT_EQ(CountRequests(reads, "18@0/0/1:0"), 0);
  EXPECT_EQ(h.display.sectorsLeft.back(), 70 * 36);
}

TEST(EngineSave, AnImageThatCannotBeReplacedStaysDescribedInThePartialFile) {
  // NAME.map cannot be removed (a directory with a file in it): NAME stays as it was, and the
  // finished work is in NAME.partial with a map file that claims it.
  EngineHarness h;
  const std::string target = h.dir.Path("R.SAV");
  const std::vector<std::uint8_t> earlier(100, 0x33);
  testing::WriteEngineFile(target, earlier);
  std::filesystem::create_directory(target + ".map");
  testing::WriteEngineFile(target + ".map/x", {1});
  h.program.state.SavedFileName = target;
  h.display.end = 1;
  ASSERT_TRUE(h.RunSave());
  EXPECT_EQ(ReadEngineFile(target), earlier);
  ASSERT_EQ(h.platform.Dialogs().size(), 1u);
  EXPECT_EQ(h.platform.Dialogs()[0].text,
            "Can't write the file provided.\r\nWhat was saved is in " + target + ".partial");
  EXPECT_EQ(ReadEngineFile(target + ".partial").size(), 31u + 36 * 512);
  const auto map = disk::ReadMapFile(target + ".partial.map");
  ASSERT_EQ(map.result, disk::MapRead::kRead) << map.error;
  EXPECT_EQ(map.states[1], disk::SectorState::kRead);
  EXPECT_EQ(map.states[37], disk::SectorState::kNotRead);
}

}  // namespace
}  // namespace sx::engine
