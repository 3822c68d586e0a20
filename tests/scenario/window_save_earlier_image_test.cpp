// The window's SAVE into a file that already holds an image, as headless sessions of the real
// binary on both simulated drives: an image of the same disk with its map file keeps what it
// read (a sector that has gone bad since stays read, and is not read again); an image of another
// disk is replaced only when the user says Yes, and No leaves it byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

// Sectors of DISKLOG.TXT on the demo disk: one the earlier save read that has failed since,
// and three it did not read.
constexpr int kGoneBad = 45;
constexpr int kFirstNotRead = 40;
constexpr int kLastNotRead = 42;
constexpr int kHeldSide = SectorNumber(1, 1, 1);  // FLOPPY.BMP's side, 55..72
const std::string kAllRead = "0 +\n0 0x168000 +\n";

struct SaveRun {
  RunResult result;
  std::string saved, map, dump;
  bool partialLeft = false;
  std::vector<Request> trace;
};

SaveRun SaveInto(const char* drive, const std::string& earlier, const std::string& earlierMap,
                 const std::string& answers) {
  TempDir dir;
  dir.Write("disk.img", DemoImage());
  dir.Write("plan.txt", "bad " + std::to_string(kGoneBad) + "\n");
  dir.Write("SCTRX.SAV", earlier);
  dir.Write("SCTRX.SAV.map", earlierMap);
  dir.Write("script.txt", answers + Click(kTabRecover) + PressGo() + "waitidle\n");
  std::vector<std::string> args = {"--sim",   "disk.img", "--faults", "plan.txt",
                                   "--speed", "0",        "--trace",  "trace.txt",
                                   "--dump",  "dump.txt", "--script", "script.txt"};
  if (*drive) args.push_back(drive);
  SaveRun run;
  run.result = RunSectorix(args, dir.Path());
  run.saved = dir.Read("SCTRX.SAV");
  run.map = dir.Read("SCTRX.SAV.map");
  run.dump = dir.Read("dump.txt");
  run.partialLeft = std::filesystem::exists(dir.File("SCTRX.SAV.partial"));
  run.trace = ParseTrace(dir.Read("trace.txt"));
  return run;
}

bool Read(const std::vector<Request>& trace, int n) {
  return std::any_of(trace.begin(), trace.end(),
                     [n](const Request& r) { return r.function == kFnRead && r.Covers(n); });
}

class WindowSaveOverAnImage : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowSaveOverAnImage, OfTheSameDiskKeepsWhatItReadAndReadsTheRest) {
  const Image demo = DemoImage();
  // The earlier image lacks three sectors, zeros in the file and not read in its map file.
  Image lacking = demo;
  std::fill(lacking.begin() + (kFirstNotRead - 1) * kSectorBytes,
            lacking.begin() + kLastNotRead * kSectorBytes, '\0');
  const std::string map = "0 ?\n0 0x4E00 +\n0x4E00 0x600 ?\n0x5400 0x162C00 +\n";
  const SaveRun run = SaveInto(GetParam(), SavedImageOf(lacking), map, "");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err << run.result.out;
  EXPECT_EQ(run.result.out.find("message"), std::string::npos) << run.result.out;
  EXPECT_EQ(DumpField(run.dump, "LastEnding"), "done");
  // The whole disk: the sectors read before, the one gone bad among them, and the missing ones.
  EXPECT_TRUE(run.saved == SavedImageOf(demo)) << "the image is not the demo disk";
  EXPECT_NE(run.map.find("0x00000000  0x00168000  +"), std::string::npos) << run.map;
  // The side holding the missing sectors is read whole, the one gone bad in it fails; a side
  // the image holds whole is not read at all.
  EXPECT_TRUE(std::any_of(run.trace.begin(), run.trace.end(), [](const Request& r) {
    return r.function == kFnRead && r.status != 0 && r.Covers(kGoneBad);
  }));
  EXPECT_FALSE(Read(run.trace, kHeldSide)) << "a side the image held was read again";
  for (int n = kFirstNotRead; n <= kLastNotRead; ++n)
    EXPECT_TRUE(Read(run.trace, n)) << "sector " << n << " the image lacked was not read";
}

TEST_P(WindowSaveOverAnImage, OfAnotherDiskAsksAndNoLeavesItAsItWas) {
  const std::string other = SavedImageOf(EmptiedImage(DemoImage()));
  const std::string question =
      "message \"Error\" \"SCTRX.SAV holds an image of another disk.\\r\\nReplace it?\" -> ";
  SaveRun run = SaveInto(GetParam(), other, kAllRead, "answer No\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err << run.result.out;
  EXPECT_NE(run.result.out.find(question + "No"), std::string::npos) << run.result.out;
  EXPECT_TRUE(run.saved == other) << "the other disk's image was changed";
  EXPECT_EQ(run.map, kAllRead);
  EXPECT_FALSE(run.partialLeft);
  EXPECT_EQ(DumpField(run.dump, "LastEnding"), "refused");

  run = SaveInto(GetParam(), other, kAllRead, "answer Yes\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err << run.result.out;
  EXPECT_NE(run.result.out.find(question + "Yes"), std::string::npos) << run.result.out;
  EXPECT_EQ(DumpField(run.dump, "LastEnding"), "done");
  // A new rescue of this disk: the sector that does not read is not in it.
  EXPECT_NE(run.map.find("  -"), std::string::npos) << run.map;
  const Image demo = DemoImage();
  EXPECT_TRUE(run.saved.substr(31, 44 * kSectorBytes) == demo.substr(0, 44 * kSectorBytes));
}

INSTANTIATE_TEST_SUITE_P(Drives, WindowSaveOverAnImage, ::testing::Values("", "--sim-usb"),
                         [](const auto& info) {
                           return std::string(*info.param ? "UsbFloppy" : "Floppy");
                         });

}  // namespace
}  // namespace sx::testing::matrix
