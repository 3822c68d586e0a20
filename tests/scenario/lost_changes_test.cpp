// Work that could not be kept never ends with exit status 0: a --sim image that cannot be
// written back, a dump file that cannot be written, an export or import whose output cannot be
// written or is its own input. The message names the file; the exit status is 2.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

TEST(LostChanges, ConversionsRefuseTheirOwnInputAndUnwritableOutputs) {
  TempDir dir;
  Image raw(kSectors * kSectorBytes, '\0');
  for (std::size_t i = 0; i < raw.size(); i += kSectorBytes)
    raw[i] = static_cast<char>(i / kSectorBytes % 251 + 1);
  dir.Write("disk.img", raw);
  const std::string saved = SavedImageOf(raw);
  dir.Write("disk.sav", saved);
  ASSERT_EQ(link(dir.File("disk.img").c_str(), dir.File("hard.img").c_str()), 0);
  ASSERT_EQ(link(dir.File("disk.sav").c_str(), dir.File("hard.sav").c_str()), 0);
  ASSERT_EQ(symlink("disk.sav", dir.File("soft.sav").c_str()), 0);
  struct Case {
    const char* option;
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"--export-img", "disk.sav", "disk.sav"},   {"--export-img", "disk.sav", "./disk.sav"},
      {"--export-img", "disk.sav", "hard.sav"},   {"--export-img", "disk.sav", "soft.sav"},
      {"--import-img", "disk.img", "disk.img"},   {"--import-img", "disk.img", "hard.img"},
      {"--export-img", "disk.sav", "no/raw.img"}, {"--import-img", "disk.img", "no/disk.sav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.input + " " + c.output);
    const RunResult run = RunSectorix({c.option, c.input, c.output}, dir.Path());
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_NE(run.err.find(c.output), std::string::npos) << run.err;
    EXPECT_TRUE(dir.Read("disk.img") == raw);
    EXPECT_TRUE(dir.Read("disk.sav") == saved);
  }
}

TEST(LostChanges, AnUnwritableDumpFileFailsTheRun) {
  TempDir dir;
  dir.Write("script.txt", "wait 10\n");
  const RunResult run =
      RunSectorix({"--demo", "--dump", "/dev/full", "--script", "script.txt"}, dir.Path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("/dev/full"), std::string::npos) << run.err;
}

TEST(LostChanges, ASimImageThatCannotBeWrittenBackFailsTheRun) {
  TempDir dir;
  const Image demo = DemoImage();
  dir.Write("disk.img", demo);
  dir.Write("script.txt", Click(kTabFormat) + Click(kFormatQuick) + PressGo() + "waitidle\n");
  // The image may be written, but its folder takes no new file: the replacement cannot be made.
  ASSERT_EQ(chmod(dir.File("disk.img").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
  const RunResult run = RunSectorixUnprivileged(
      {"--sim", "disk.img", "--speed", "0", "--script", "script.txt"}, dir.Path());
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  EXPECT_EQ(run.exitCode, 2) << run.out;
  EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("disk.img"), std::string::npos) << run.err;
  EXPECT_TRUE(dir.Read("disk.img") == demo);
}

}  // namespace
}  // namespace sx::testing::matrix
