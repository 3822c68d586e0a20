// A full format over tracks 40..79 writes the FAT it loaded at the start back at the end: onto
// another disk swapped in meanwhile it would take that disk's files away. A disk change ends
// the format at once: no further side and no FAT, with a warning, whether another disk went in
// or the same one was put back (the program cannot tell them apart while it formats).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/binary_runner.h"
#include "support/matrix_support.h"
#include "support/mtools_image.h"

namespace sx::testing::matrix {
namespace {

constexpr const char* kChangedText = "The disk in the drive was changed.";

// The start cursor (track 1 at x 4..13) dragged onto track 41: the range is tracks 40..79.
std::string StartAtTrack40() {
  return "press 8 8\nwait 100\nmove 287 8\nwait 200\nrelease 287 8\nwait 100\n";
}

bool WritesSystemArea(const Request& q) {
  return q.function == kFnWrite && q.First() <= 33 && q.Last() >= 1;
}

struct SwapCase {
  const char* what;
  const char* diskEvent;  // the script's disk command in the middle of the format
  const char* change;     // or the fault plan's change of the same disk
};

TEST(FullFormatWithoutTrackZero, StopsAtADiskChangeAndWritesNoFat) {
  if (!ToolsInstalled({"mkfs.fat", "mcopy"})) GTEST_SKIP() << "dosfstools or mtools missing";
  // A second FAT12 disk with files of its own, made by dosfstools and mtools.
  MtoolsImage other;
  std::string error;
  ASSERT_TRUE(other.Run("mkfs.fat -C {IMG} 1440", &error)) << error;
  ASSERT_TRUE(other.Put("::/OWN.BIN", 300000, 7)) << "mcopy failed";
  ASSERT_TRUE(other.Put("::/MORE.TXT", 20000, 9)) << "mcopy failed";
  const Image otherDisk = [&] {
    const auto bytes = other.Bytes();
    return Image(bytes.begin(), bytes.end());
  }();
  const SwapCase cases[] = {
      {"another disk", "disk change other.img\n", ""},
      {"the same disk again", "", "change after 40\n"},
  };
  for (const bool usb : {false, true}) {
    for (const SwapCase& c : cases) {
      SCOPED_TRACE(std::string(usb ? "--sim-usb, " : "floppy drive, ") + c.what);
      TempDir dir;
      const Image demo = DemoImage();
      dir.Write("disk.img", demo);
      dir.Write("other.img", otherDisk);
      dir.Write("plan.txt", c.change);
      dir.Write("script.txt", "autoanswer on\n" + Click(kTabFormat) + StartAtTrack40() + PressGo() +
                                  "wait 3000\n" + c.diskEvent + "waitidle\n");
      std::vector<std::string> args = {"--sim", "disk.img", "--faults",  "plan.txt", "--speed",
                                       "0",     "--trace",  "trace.txt", "--script", "script.txt"};
      if (usb) args.push_back("--sim-usb");
      const RunResult r = RunSectorix(args, dir.Path());
      ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
      const std::vector<Request> trace = ParseTrace(dir.Read("trace.txt"));
      const auto change = std::find_if(trace.begin(), trace.end(),
                                       [](const Request& q) { return q.status == 0x06; });
      ASSERT_NE(change, trace.end()) << "the change did not reach the format";
      // The change came partway through the range, and nothing was written after it.
      ASSERT_TRUE(std::any_of(trace.begin(), change, [](const Request& q) {
        return q.function == kFnFormat && q.track >= 40;
      }));
      EXPECT_TRUE(std::none_of(change + 1, trace.end(), [](const Request& q) {
        return q.function == kFnFormat || q.function == kFnWrite;
      }));
      EXPECT_FALSE(std::any_of(trace.begin(), trace.end(), [](const Request& q) {
        return q.function == kFnFormat && q.track < 40;
      }));
      EXPECT_FALSE(std::any_of(trace.begin(), trace.end(), WritesSystemArea));
      EXPECT_NE(r.out.find(kChangedText), std::string::npos) << r.out;
      // The disk the format ran on keeps its own system area.
      const Image after = dir.Read("disk.img");
      EXPECT_EQ(after.substr(0, 33 * kSectorBytes), demo.substr(0, 33 * kSectorBytes));
    }
  }
}

}  // namespace
}  // namespace sx::testing::matrix
