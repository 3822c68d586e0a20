// The terminal's format: --size names the format to lay down (the disk's own by default; a disk
// of another format is left as it was), and every format writes a fresh volume serial number,
// the system's millisecond tick count as the boot sector is built.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/image_bytes.h"
#include "support/mtools_image.h"

namespace sx::testing {
namespace {

// Everything before the last slash of the image's path. Format passes it to RunSectorix as the
// directory to run in.
std::string DirOf(const MtoolsImage& image) {
  return image.Path().substr(0, image.Path().rfind('/'));
}

// Milliseconds of the steady clock cut to 32 bits, so the value wraps to 0 after 2^32 ms, about
// 49.7 days. The serial number test compares it with a number another process wrote, so both must
// count from the same start.
std::uint32_t SystemTickMs() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()));
}

class TerminalFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here keeps the test body from running, so no test meets a missing image.
    if (!ToolsInstalled({"mkfs.fat", "fsck.fat"})) GTEST_SKIP() << "dosfstools missing";
    ASSERT_TRUE(image.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
  }
  // `more` goes after the fixed arguments; an empty list formats with the defaults.
  RunResult Format(const std::vector<std::string>& more) {
    std::vector<std::string> args = {"format", "--sim", image.Path(), "--speed", "0", "--yes"};
    args.insert(args.end(), more.begin(), more.end());
    return RunSectorix(args, DirOf(image));
  }
  MtoolsImage image;
};

TEST_F(TerminalFormat, SizeNamesTheFormatToLayDown) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string says;  // in what the command prints on its error stream
  };
  // A value that is no known size ends with status 1; a known size that differs from the 1.44 MB
  // disk ends with 2.
  const Case cases[] = {
      {{"--size", "1000"}, 1, "--size must be 720, 1440, 1680 or 2880"},
      {{"--size", "big"}, 1, "--size must be 720, 1440, 1680 or 2880"},
      {{"--size", "720"},
       2,
       "nothing written: the disk in the drive is 1.44 MB; --size 720 formats a 720 KB disk"},
      {{"--size", "2880", "--quick"},
       2,
       "nothing written: the disk in the drive is 1.44 MB; --size 2880 formats a 2.88 MB disk"},
  };
  for (const Case& c : cases) {
    // Read anew for each case, so a write is pinned on the run that made it.
    const std::string before = ReadFileBytes(image.Path());
    const RunResult r = Format(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args[1] << ": " << r.err;
    EXPECT_EQ(ReadFileBytes(image.Path()), before) << c.args[1];
  }
  // The refused runs left the disk at 1.44 MB, so naming that size and naming none must both
  // succeed.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--size", "1440"}, std::vector<std::string>{}}) {
    const RunResult r = Format(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(image.Run("fsck.fat -n {IMG} >/dev/null"));
  }
}

TEST_F(TerminalFormat, EveryFormatWritesTheTickCountAsItsSerialNumber) {
  // The empty string stands for a format without the option; `*quick` is then the terminating
  // zero, which counts as false.
  for (const char* quick : {"", "--quick"}) {
    const std::uint32_t before = SystemTickMs();
    const RunResult r =
        Format(*quick ? std::vector<std::string>{quick} : std::vector<std::string>{});
    const std::uint32_t after = SystemTickMs();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string boot = ReadFileBytes(image.Path()).substr(0, 512);
    // Byte 39 is the highest: 12 34 56 78 reads as 0x12345678, the reverse of FAT's usual low byte
    // first. Without the uint8_t casts a signed char of 0x80 or more would extend its sign over
    // the higher bytes.
    const std::uint32_t serial =
        std::uint32_t(std::uint8_t(boot[39])) << 24 | std::uint32_t(std::uint8_t(boot[40])) << 16 |
        std::uint32_t(std::uint8_t(boot[41])) << 8 | std::uint32_t(std::uint8_t(boot[42]));
    // Between the ticks before and after the command (the counter may wrap between them).
    EXPECT_LE(serial - before, after - before)
        << quick << ": " << serial << " not in " << before << ".." << after;
  }
}

TEST_F(TerminalFormat, LabelNamesTheVolumeInTheBootSectorAndTheRootDirectory) {
  // Only this test needs mlabel, so SetUp does not ask for it.
  if (!ToolsInstalled({"mlabel"})) GTEST_SKIP() << "mtools missing";
  struct Case {
    std::vector<std::string> args;
    std::string bootLabel;  // bytes 43..53 of the boot sector
    std::string mlabel;     // what mlabel -s says
  };
  // Labels are stored in capitals and padded with spaces to 11 bytes. The cases share one image,
  // so the first one without a label also shows that the earlier {X}~! does not outlive a format.
  const Case cases[] = {
      {{"--label", "my disk"}, "MY DISK    ", "Volume label is MY DISK"},
      {{"--label", "BACKUP_2026", "--quick"}, "BACKUP_2026", "Volume label is BACKUP_2026"},
      {{"--label", "{x}~!"}, "{X}~!      ", "Volume label is {X}~!"},
      {{}, "NO NAME    ", "Volume has no label"},
      {{"--quick"}, "NO NAME    ", "Volume has no label"},
  };
  for (const Case& c : cases) {
    const RunResult r = Format(c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(image.Path()).substr(43, 11), c.bootLabel);
    EXPECT_TRUE(image.Run("fsck.fat -n {IMG} >/dev/null")) << c.bootLabel;
    const ToolRun label = RunShell("mlabel -s -i '" + image.Path() + "' ::");
    EXPECT_NE(label.output.find(c.mlabel), std::string::npos) << label.output;
  }
  // In turn: a character outside the set, 12 characters, none at all, and a dot, which is outside
  // the set too.
  for (const char* name : {"bad*name", "TWELVE CHARS", "", "dot.name"}) {
    const std::string before = ReadFileBytes(image.Path());
    const RunResult r = Format({"--label", name});
    EXPECT_EQ(r.exitCode, 1) << name;
    EXPECT_NE(r.err.find("--label must be 1 to 11 letters, digits, spaces or ! # $ % & ' ( ) - "
                         "@ ^ _ ` { } ~"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFileBytes(image.Path()), before) << name;
  }
}

}  // namespace
}  // namespace sx::testing
