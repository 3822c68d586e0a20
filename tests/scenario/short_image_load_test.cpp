// LOAD of a saved image cut short (truncate) onto a disk full of another disk's data, by the real
// binary on the simulated floppy drive and on --sim-usb: the files, directories and chains that
// cross the cut end where the image ends, so fsck.fat finds nothing, every file wholly inside
// comes back byte for byte, a file cut part way is a prefix of the original, and nothing beyond
// the cut is listed.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "support/binary_runner.h"
#include "support/engine_harness.h"
#include "support/matrix_support.h"

namespace sx::testing::matrix {
namespace {

// The image ends at this sector: inside BIG.BIN, and one sector into a cluster of two of the
// second layout.
constexpr int kCutSector = 120;

std::string Quote(const std::string& path) {
  return "'" + path + "'";
}

void Shell(const std::string& command) {
  std::string out;
  ASSERT_EQ(RunEngineCommand(command, &out), 0) << command << "\n" << out;
}

void WriteFile(const std::string& path, std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 29 + i / 512 * 3 + static_cast<std::size_t>(seed)) % 251);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Files copied before BIG.BIN lie wholly before the cut; BIG.BIN crosses it; everything copied
// after it (files in the root, in SUB and in SUB/INNER, a directory, the clusters SUB grows by)
// lies beyond.
constexpr const char* kInside[] = {"KEEP.TXT", "SUB/first note.txt", "SUB/INNER/DEEP.TXT"};
constexpr const char* kCrossing = "BIG.BIN";

// The disk made by `format` (IMG for the image) holding the tree; the tree's files in `tree`.
Image SourceDisk(const std::string& format, const TempDir& dir) {
  const std::string tree = dir.File("tree");
  const std::string img = dir.File("source.img");
  std::string command = format;
  command.replace(command.find("IMG"), 3, Quote(img));
  Shell(command);
  Shell("mkdir -p " + Quote(tree + "/SUB/INNER") + " " + Quote(tree + "/LATEDIR"));
  WriteFile(tree + "/KEEP.TXT", 3000, 1);
  WriteFile(tree + "/SUB/first note.txt", 700, 2);
  WriteFile(tree + "/SUB/INNER/DEEP.TXT", 1500, 3);
  WriteFile(tree + "/BIG.BIN", 60000, 4);
  WriteFile(tree + "/beyond the end.dat", 2000, 5);
  WriteFile(tree + "/SUB/INNER/late inner file.txt", 900, 6);
  WriteFile(tree + "/LATEDIR/IN.TXT", 100, 7);
  const std::string m = "MTOOLS_SKIP_CHECK=1 ";
  const std::string i = " -i " + Quote(img) + " ";
  Shell(m + "mcopy" + i + Quote(tree + "/KEEP.TXT") + " ::");
  Shell(m + "mmd" + i + "::/SUB ::/SUB/INNER");
  Shell(m + "mcopy" + i + Quote(tree + "/SUB/first note.txt") + " ::/SUB");
  Shell(m + "mcopy" + i + Quote(tree + "/SUB/INNER/DEEP.TXT") + " ::/SUB/INNER");
  Shell(m + "mcopy" + i + Quote(tree + "/BIG.BIN") + " ::");
  Shell(m + "mcopy" + i + Quote(tree + "/beyond the end.dat") + " ::");
  Shell(m + "mcopy" + i + Quote(tree + "/SUB/INNER/late inner file.txt") + " ::/SUB/INNER");
  Shell(m + "mcopy -s" + i + Quote(tree + "/LATEDIR") + " ::");
  // Enough entries that SUB's directory needs clusters beyond the cut.
  std::string many;
  for (int n = 0; n < 40; ++n) {
    const std::string name = tree + "/F" + std::to_string(n) + ".TXT";
    WriteFile(name, 100, n);
    many.append(" ").append(Quote(name));
  }
  Shell(m + "mcopy" + i + many + " ::/SUB");
  return dir.Read("source.img");
}

// The disk the load writes over: one file of other bytes over most of it.
Image OldDisk(const TempDir& dir) {
  Shell("mkfs.fat -C -i 87654321 " + Quote(dir.File("old.img")) + " 1440");
  WriteFile(dir.File("OLD.BIN"), 1000000, 9);
  Shell("MTOOLS_SKIP_CHECK=1 mcopy -i " + Quote(dir.File("old.img")) + " " +
        Quote(dir.File("OLD.BIN")) + " ::");
  return dir.Read("old.img");
}

std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.insert(line);
  return lines;
}

TEST(ShortImageLoad, ChainsCrossingTheImageEndAreCutOnBothDrives) {
  if (!HaveFatTools()) GTEST_SKIP() << "dosfstools or mtools missing";
  for (const char* format :
       {"mkfs.fat -C -i 12345678 IMG 1440", "mkfs.fat -C -i 12345678 -s 2 -r 112 IMG 1440"}) {
    TempDir source;
    const Image disk = SourceDisk(format, source);
    for (bool usb : {false, true}) {
      SCOPED_TRACE(std::string(format) + (usb ? " on --sim-usb" : " on the floppy drive"));
      TempDir dir;
      dir.Write("disk.img", OldDisk(dir));
      dir.Write("short.sav", SavedImageOf(disk));
      Shell("truncate -s " + std::to_string(31 + kCutSector * 512) + " " +
            Quote(dir.File("short.sav")));
      char map[64];
      std::snprintf(map, sizeof map, "0 +\n0 0x%X +\n", kCutSector * 512);
      dir.Write("short.sav.map", map);
      std::vector<std::string> args = {"load", "--sim",   "disk.img", "--speed",
                                       "0",    "--quiet", "--yes",    "short.sav"};
      if (usb) args.insert(args.begin() + 1, "--sim-usb");
      const RunResult r = RunSectorix(args, dir.Path());
      ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

      EXPECT_EQ(FsckFindings(dir.File("disk.img")), "");
      const std::string out = dir.File("out");
      Shell("mkdir " + Quote(out) + " && MTOOLS_SKIP_CHECK=1 mcopy -s -n -i " +
            Quote(dir.File("disk.img")) + " '::/*' " + Quote(out));
      std::set<std::string> expected = {kCrossing};
      for (const char* name : kInside)
        expected.insert(name);
      EXPECT_EQ(Lines(Capture("cd " + Quote(out) + " && find . -type f | sed 's|^./||'")),
                expected);
      EXPECT_EQ(Lines(Capture("cd " + Quote(out) + " && find . -mindepth 1 -type d")),
                (std::set<std::string>{"./SUB", "./SUB/INNER"}));
      const std::string tree = source.File("tree/");
      for (const char* name : kInside) {
        EXPECT_EQ(RunEngineCommand("cmp " + Quote(tree + name) + " " + Quote(out + "/" + name)), 0)
            << name;
      }
      const std::string kept = Capture("stat -c %s " + Quote(out + "/" + kCrossing));
      const int keptBytes = std::stoi(kept);
      EXPECT_GT(keptBytes, 0);
      EXPECT_LT(keptBytes, 60000);
      EXPECT_EQ(RunEngineCommand("cmp -n " + std::to_string(keptBytes) + " " +
                                 Quote(tree + kCrossing) + " " + Quote(out + "/" + kCrossing)),
                0);
    }
  }
}

}  // namespace
}  // namespace sx::testing::matrix
