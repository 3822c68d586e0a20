// Another disk put into the drive while FORMAT or LOAD writes: the drive answers 6 once, and the
// operation ends there. The disk swapped in, with files nobody agreed to erase, is left byte
// for byte as it was; the operation fails and says the disk was changed. On both drives, for
// a change met by a side's format or write and by the system area's writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "disk/bios.h"
#include "disk/image_file.h"
#include "engine/outcome.h"
#include "support/engine_harness.h"
#include "support/mtools_image.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;
using testing::EngineTraceEntry;
using testing::HarnessDrive;
using testing::MakeTestDisk;

constexpr const char* kChangedText =
    "The disk in the drive was changed.\r\nSector marks will not be saved on this disk.";

enum class Run { kFullFormat, kQuickFormat, kLoad };

struct Case {
  const char* what;
  Run run;
  int startTrack;  // the START cursor's track, 1-based as the display gives it
  // The other disk goes in as the request after this one ends (the hook runs before the trace
  // records the request ending): function, count, track, head, sector.
  EngineTraceEntry follows;
};

bool Same(const EngineTraceEntry& a, const EngineTraceEntry& b) {
  return a.function == b.function && a.count == b.count && a.track == b.track && a.head == b.head &&
         a.sector == b.sector;
}

EngineTraceEntry Request(int function, int count, int track, int head, int sector) {
  return {function, count, track, head, sector, 0, 0};
}

// A FAT12 disk of its own, made by dosfstools and filled by mtools.
std::vector<std::uint8_t> OtherDisk() {
  testing::MtoolsImage other;
  std::string error;
  if (!other.Run("mkfs.fat -C {IMG} 1440", &error)) ADD_FAILURE() << error;
  EXPECT_TRUE(other.Put("::/KEEP.BIN", 400000, 3));
  EXPECT_TRUE(other.Put("::/NOTES.TXT", 9000, 5));
  return other.Bytes();
}

// A saved image of a whole raw disk, with the map file a complete save writes beside it.
void WriteSavedImage(const std::string& path, const std::vector<std::uint8_t>& disk) {
  std::vector<std::uint8_t> file = disk::ImageHeader();
  file.insert(file.end(), disk.begin(), disk.end());
  testing::WriteEngineFile(path, file);
  const std::string map = "0 +\n0 0x168000 +\n";
  testing::WriteEngineFile(path + ".map", std::vector<std::uint8_t>(map.begin(), map.end()));
}

bool Writes(const EngineTraceEntry& e) {
  return e.function == disk::bios::kWrite || e.function == disk::bios::kFormat;
}

TEST(DiskSwappedInDuringAWrite, IsLeftAsItWasAndTheOperationFails) {
  if (!testing::ToolsInstalled({"mkfs.fat", "mcopy", "fsck.fat", "cmp"}))
    GTEST_SKIP() << "dosfstools or mtools missing";
  constexpr int kFormat = disk::bios::kFormat;
  constexpr int kWrite = disk::bios::kWrite;
  const Case cases[] = {
      {"full format, at a side of the walk", Run::kFullFormat, 1, Request(kFormat, 18, 10, 0, 0)},
      {"full format, at the FAT after the first side", Run::kFullFormat, 1,
       Request(kFormat, 18, 0, 0, 0)},
      {"full format, at the root directory after side 0/1", Run::kFullFormat, 1,
       Request(kFormat, 18, 0, 1, 0)},
      {"full format without track 0, at a side of the walk", Run::kFullFormat, 41,
       Request(kFormat, 18, 50, 0, 0)},
      {"quick format, at the second FAT copy", Run::kQuickFormat, 1, Request(kWrite, 1, 0, 0, 1)},
      {"quick format, at the root directory", Run::kQuickFormat, 1, Request(kWrite, 1, 0, 1, 1)},
      {"load, at track 1", Run::kLoad, 1, Request(kWrite, 18, 0, 0, 1)},
      {"load, at a side of the walk", Run::kLoad, 1, Request(kWrite, 18, 2, 0, 1)},
  };
  const std::vector<std::uint8_t> other = OtherDisk();
  for (const HarnessDrive kind : {HarnessDrive::kFloppy, HarnessDrive::kUsb}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind == HarnessDrive::kUsb ? "USB drive, " : "floppy drive, ") +
                   c.what);
      // A load goes onto an empty disk, so it asks nothing before it writes.
      EngineHarness h(MakeTestDisk(c.run != Run::kLoad), "", true, false, kind);
      testing::WriteEngineFile(h.dir.Path("other.img"), other);
      const std::string image = h.dir.Path("SCTRX.SAV");
      WriteSavedImage(image, MakeTestDisk());
      h.program.state.SavedFileName = image;
      bool swapped = false;
      h.platform.AfterEveryRequest([&] {
        const std::vector<EngineTraceEntry> trace = h.Trace();
        if (swapped || trace.empty() || !Same(trace.back(), c.follows)) return;
        swapped = true;
        h.drive->ChangeDisk(h.dir.Path("other.img"));
      });
      h.platform.QueueAnswer(platform::MessageResult::Ok);
      h.display.start = c.startTrack;
      if (c.run == Run::kFullFormat) h.RunFullFormat();
      if (c.run == Run::kQuickFormat) h.RunQuickFormat();
      if (c.run == Run::kLoad) h.RunLoad();
      ASSERT_TRUE(swapped) << "the request to swap after never came";

      std::string cmp;
      EXPECT_EQ(
          testing::RunEngineCommand(
              "cmp '" + h.dir.Path("other.img") + "' '" + h.WriteDisk("after.img") + "'", &cmp),
          0)
          << "the disk swapped in was written: " << cmp;
      std::string fsck;
      EXPECT_EQ(h.FsckDisk(&fsck), 0) << fsck;
      EXPECT_EQ(EndingName(h.outcome.ending), EndingName(Ending::kFailed));
      std::vector<std::string> shown;
      for (const auto& dialog : h.platform.Dialogs())
        shown.push_back(dialog.text);
      // A load that had written track 0 leaves the disk taken out without a usable file system.
      const std::string text = c.run == Run::kLoad ? std::string(kChangedText) +
                                                         "\r\nThe disk's file system is not usable."
                                                   : kChangedText;
      EXPECT_EQ(shown, std::vector<std::string>{text});
      // The change was met by a write, and nothing was written after it.
      const std::vector<EngineTraceEntry> trace = h.Trace();
      const auto change = std::find_if(trace.begin(), trace.end(),
                                       [](const EngineTraceEntry& e) { return e.status == 6; });
      ASSERT_NE(change, trace.end());
      EXPECT_TRUE(Writes(*change));
      EXPECT_TRUE(std::none_of(change + 1, trace.end(), Writes)) << "written after the change";
    }
  }
}

}  // namespace
}  // namespace sx::engine
