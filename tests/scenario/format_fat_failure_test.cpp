// A format whose FAT does not reach the disk has failed, whatever the sides did: a FAT write that
// fails, or a disk change during the walk, which ends it (no FAT is written over the disk then
// in the drive, even when it is the same disk put back). None of the first disk's FAT lands on
// another disk. On both drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/format.h"
#include "engine/outcome.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;
using testing::HarnessDrive;
using testing::MakeTestDisk;

constexpr const char* kFatWriteText = "Can't write disk File Allocation Table";
constexpr const char* kChangedText = "The disk in the drive was changed.";
constexpr int kFirstTrackOfRange = 40;

bool Shown(const EngineHarness& h, const std::string& text) {
  return std::any_of(h.platform.Dialogs().begin(), h.platform.Dialogs().end(),
                     [&](const auto& d) { return d.text.find(text) != std::string::npos; });
}

struct Case {
  const char* what;
  const char* faults;
  bool quick;
  // Puts another disk in at some moment of the run (or the same one again); nothing by default.
  void (*swap)(EngineHarness&, const std::string& otherDisk);
  Ending ending;
  const char* message;  // the warning shown, or nullptr for none
};

// Another disk once the walk has passed track 60.
void SwapDuringTheWalk(EngineHarness& h, const std::string& other) {
  h.platform.OnEveryYield([&h, other, done = false](int) mutable {
    if (done || h.program.state.CurrentSector <= disk::kGeometry1440.SectorNumberAt(60, 0, 1))
      return;
    done = true;
    h.drive->ChangeDisk(other);
  });
}

// The same disk again during the walk: the program cannot tell it from another one.
void SameDiskDuringTheWalk(EngineHarness& h, const std::string&) {
  h.platform.OnEveryYield([&h, done = false](int) mutable {
    if (done || h.program.state.CurrentSector <= disk::kGeometry1440.SectorNumberAt(60, 0, 1))
      return;
    done = true;
    h.drive->ChangeDisk("");
  });
}

TEST(FormatWithoutItsFat, FailsAndWritesNothingOfItOntoAnotherDisk) {
  const Case cases[] = {
      {"full format", "", false, nullptr, Ending::kDone, nullptr},
      {"full format whose FAT write fails", "bad 5 write", false, nullptr, Ending::kFailed,
       kFatWriteText},
      {"full format with another disk swapped in during the walk", "", false, SwapDuringTheWalk,
       Ending::kFailed, kChangedText},
      {"full format with the same disk put back during the walk", "", false, SameDiskDuringTheWalk,
       Ending::kFailed, kChangedText},
      {"quick format", "", true, nullptr, Ending::kDone, nullptr},
      {"quick format whose FAT write fails", "bad 12 write", true, nullptr, Ending::kFailed,
       kFatWriteText},
      {"quick format whose root directory write fails", "bad 25 write", true, nullptr,
       Ending::kFailed, kFatWriteText},
  };
  for (const HarnessDrive kind : {HarnessDrive::kFloppy, HarnessDrive::kUsb}) {
    for (const Case& c : cases) {
      const std::string what =
          std::string(kind == HarnessDrive::kUsb ? "USB drive, " : "floppy drive, ") + c.what;
      SCOPED_TRACE(what);
      EngineHarness h(MakeTestDisk(), c.faults, true, false, kind);
      const std::vector<std::uint8_t> otherBytes = MakeTestDisk(false);
      testing::WriteEngineFile(h.dir.Path("other.img"), otherBytes);
      if (c.swap) c.swap(h, h.dir.Path("other.img"));
      if (c.message) h.platform.QueueAnswer(platform::MessageResult::Ok);
      if (c.quick) {
        h.RunQuickFormat();
      } else {
        h.display.start = kFirstTrackOfRange + 1;
        h.RunFullFormat();
      }
      EXPECT_EQ(EndingName(h.outcome.ending), EndingName(c.ending));
      if (c.message) {
        EXPECT_TRUE(Shown(h, c.message));
      } else {
        EXPECT_TRUE(h.platform.Dialogs().empty()) << h.platform.Dialogs().front().text;
      }
      if (c.swap) {
        // The disk in the drive keeps its own system area.
        const std::vector<std::uint8_t> now = h.Disk();
        const std::vector<std::uint8_t> inDrive =
            c.swap == SameDiskDuringTheWalk ? MakeTestDisk() : otherBytes;
        for (int n = 1; n <= 33; ++n)
          EXPECT_EQ(testing::SectorOf(now, n), testing::SectorOf(inDrive, n))
              << "sector " << n << " of the disk in the drive was written";
      }
    }
  }
}

}  // namespace
}  // namespace sx::engine
