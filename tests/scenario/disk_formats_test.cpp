// The terminal commands on every 3.5-inch format the program knows, each disk made by mformat or
// mkfs.fat with files on it: save writes the disk byte for byte with a map file of the disk's
// size, the saved image passes fsck.fat and gives every file back through mcopy, scan and files
// name the format in the summary and the report, a fault plan's sector number lies where the
// disk's geometry puts it, and LOAD puts an image only onto a disk of its own format.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "disk/disk_format.h"
#include "support/binary_runner.h"
#include "support/image_bytes.h"
#include "support/mtools_image.h"

namespace sx::testing {
namespace {

using disk::DiskFormat;

// A format and the shell command that makes an empty disk of it. MtoolsImage::Run puts its image's
// path in place of {IMG}.
struct MadeDisk {
  DiskFormat format;
  const char* command;  // makes {IMG}
};

// AnImageGoesOnlyOntoADiskOfItsOwnFormat picks rows by position (0, 2, 3 and 4), so moving or
// inserting a row means changing the indexes there. The 720 KB format appears twice because the
// two tools lay it out independently.
const MadeDisk kMadeDisks[] = {
    {DiskFormat::k720, "mformat -C -f 720 -i {IMG} ::"},
    {DiskFormat::k720, "mkfs.fat -C {IMG} 720 >/dev/null"},
    {DiskFormat::k1440, "mkfs.fat -C {IMG} 1440 >/dev/null"},
    {DiskFormat::k1680, "mkfs.fat -C -g 2/21 -s 4 -r 16 -M 0xF0 {IMG} 1680 >/dev/null"},
    {DiskFormat::k2880, "mformat -C -f 2880 -i {IMG} ::"},
};

// A disk of `made`'s format with a directory and three files, by the tools alone.
void MakeDisk(MtoolsImage& image, const MadeDisk& made) {
  // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void.
  ASSERT_TRUE(image.Run(made.command)) << made.command;
  // The directory has to exist before LETTER.TXT is put into it.
  ASSERT_TRUE(image.Run("mmd -i {IMG} ::/DOCS"));
  ASSERT_TRUE(image.Put("::/DOCS/LETTER.TXT", 9000, 1));
  ASSERT_TRUE(image.Put("::/README.TXT", 700, 2));
  // 60000 bytes fill 118 sectors of 512, so this file runs over several tracks.
  ASSERT_TRUE(image.Put("::/BIG.BIN", 60000, 3));
}

// The temporary directory without its closing slash. The runs work in it, so relative names such
// as out.img land beside the image.
std::string DirOf(const MtoolsImage& image) {
  return image.Path().substr(0, image.Path().rfind('/'));
}

// The line of `text` that ends in `path`; empty when none does.
std::string LineWith(const std::string& text, const std::string& path) {
  // The two spaces before the path and the line end after it make the match exact: "/README.TXT"
  // does not match a line for "/DOCS/README.TXT".
  const std::size_t at = text.find("  " + path + "\n");
  if (at == std::string::npos) return {};
  // Takes the text from after the previous line end up to the end of the path. For "ok  /A" after
  // "sum\n", `at` is 6 and the line end is at 3, so 6 characters are taken from 4. On the first
  // line rfind gives npos, and the unsigned sums wrap round to start 0 and length at + path.size()
  // + 2.
  return text.substr(text.rfind('\n', at) + 1, at + path.size() + 2 - text.rfind('\n', at) - 1);
}

nlohmann::json ReadJson(const std::string& path) {
  return nlohmann::json::parse(ReadFileBytes(path));
}

class DiskFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a machine without the tools reports a
    // skip instead of a failure.
    if (!ToolsInstalled({"mkfs.fat", "mformat", "mmd", "mcopy", "fsck.fat"}))
      GTEST_SKIP() << "dosfstools or mtools missing";
  }
};

TEST_F(DiskFormats, SaveScanAndFilesTakeEachFormatAsItIs) {
  for (const MadeDisk& made : kMadeDisks) {
    const disk::FormatFacts& facts = disk::FactsOf(made.format);
    SCOPED_TRACE(made.command);
    MtoolsImage image;
    MakeDisk(image, made);
    const std::string dir = DirOf(image);
    const std::vector<std::string> paths = image.ListedPaths();
    const auto files = image.ExtractedFiles();
    const std::string described = disk::DescribeFormat(made.format);
    // The summary has no disk line for a 1.44 MB disk. The text is empty then, and the searches
    // below expect the sector counts in its place.
    const std::string named = made.format == DiskFormat::k1440 ? "" : "  disk: " + described + "\n";

    RunResult save = RunSectorix(
        {"save", "--sim", image.Path(), "--speed", "0", "--json", "save.json", "out.img"}, dir);
    ASSERT_EQ(save.exitCode, 0) << save.err;
    EXPECT_EQ(ReadFileBytes(dir + "/out.img"), ReadFileBytes(image.Path()));
    EXPECT_NE(ReadFileBytes(dir + "/out.img.map")
                  .find("# Disk: " + std::to_string(facts.geometry.Sectors()) + " sectors of 512"),
              std::string::npos);
    EXPECT_EQ(ReadJson(dir + "/save.json")["disk_format"]["description"], described);
    EXPECT_EQ(ReadJson(dir + "/save.json")["disk_format"]["sectors_per_side"],
              facts.geometry.sectorsPerSide);

    // The saved image is a file system the tools read whole.
    MtoolsImage saved;
    // Copied into an image of its own, so that the tools read the saved bytes and not the source
    // disk. The quotes keep the path one word for the shell.
    ASSERT_TRUE(saved.Run("cp '" + dir + "/out.img' {IMG}"));
    // With -n fsck.fat checks without writing, so the listing and extraction below still see what
    // save wrote.
    EXPECT_TRUE(saved.Run("fsck.fat -n {IMG} >/dev/null"));
    EXPECT_EQ(saved.ListedPaths(), paths);
    EXPECT_EQ(saved.ExtractedFiles(), files);

    RunResult scan = RunSectorix({"scan", "--sim", image.Path(), "--speed", "0", "--quiet"}, dir);
    EXPECT_EQ(scan.exitCode, 0) << scan.err;
    // The pieces are searched as one string, so for a 1.44 MB disk the counts must follow the
    // "done" line directly, and a disk line between them would fail. The comma keeps a longer
    // number from matching.
    EXPECT_NE(scan.out.find("scan " + image.Path() + ": done\n" + named + "  sectors good " +
                            std::to_string(facts.geometry.Sectors()) + ","),
              std::string::npos)
        << scan.out;

    RunResult listed = RunSectorix({"files", "--list", dir + "/out.img"}, dir);
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find(named + "  sectors good " + std::to_string(facts.geometry.Sectors())),
              std::string::npos)
        << listed.out;
    // Looked up in the file's own line, so one file's state cannot stand in for another's.
    for (const char* path : {"/DOCS/LETTER.TXT", "/README.TXT", "/BIG.BIN"})
      EXPECT_NE(LineWith(listed.out, path).find(" intact "), std::string::npos)
          << path << " in " << listed.out;
  }
}

TEST_F(DiskFormats, AFaultPlansSectorLiesWhereTheDisksGeometryPutsIt) {
  // Sector n of a disk lies on track (n - 1) / (sectors a track): the dead sector is the first
  // of track 3's head 1 on each disk.
  for (const MadeDisk& made : kMadeDisks) {
    const disk::Geometry& g = disk::FactsOf(made.format).geometry;
    SCOPED_TRACE(made.command);
    MtoolsImage image;
    MakeDisk(image, made);
    const std::string dir = DirOf(image);
    // With two heads, seven sides come before track 3's head 1. At 18 sectors a side the number is
    // 7 * 18 + 1 = 127, at 9 it is 64, so a program that assumed one fixed geometry would report
    // another place.
    const int dead = g.SectorNumberAt(3, 1, 1);
    // The temporary stream closes at the end of this statement, so the plan is complete on disk
    // before the program starts.
    std::ofstream(dir + "/plan.txt") << "bad " << dead << "\n";
    RunResult save = RunSectorix({"save", "--sim", image.Path(), "--faults", "plan.txt", "--speed",
                                  "0", "--retries", "0", "--json", "r.json", "out.img"},
                                 dir);
    EXPECT_EQ(save.exitCode, 4) << save.err;
    const nlohmann::json bad = ReadJson(dir + "/r.json")["bad_sectors"];
    // An ASSERT, because indexing a const JSON array past its end is undefined.
    ASSERT_EQ(bad.size(), 1u) << bad.dump();
    EXPECT_EQ(bad[0]["sector"], dead);
    // The number alone would match under any geometry. Track, head and sector of the side show
    // that it was split by this disk's own.
    EXPECT_EQ(bad[0]["track"], 3);
    EXPECT_EQ(bad[0]["head"], 1);
    EXPECT_EQ(bad[0]["sector_of_side"], 1);
  }
}

TEST_F(DiskFormats, AnImageGoesOnlyOntoADiskOfItsOwnFormat) {
  struct Case {
    DiskFormat image, disk;
  };
  // The pairs go both ways: a 720 KB image would fit on a 1.44 MB disk and still has to be
  // refused.
  const Case cases[] = {
      {DiskFormat::k720, DiskFormat::k1440},
      {DiskFormat::k1440, DiskFormat::k720},
      {DiskFormat::k2880, DiskFormat::k1440},
      {DiskFormat::k1680, DiskFormat::k720},
  };
  for (const Case& c : cases) {
    const disk::FormatFacts& image = disk::FactsOf(c.image);
    const disk::FormatFacts& drive = disk::FactsOf(c.disk);
    SCOPED_TRACE(std::string(image.name) + " onto " + drive.name);
    MtoolsImage source;
    // These indexes follow the order of kMadeDisks.
    MakeDisk(source, kMadeDisks[c.image == DiskFormat::k720    ? 0
                                : c.image == DiskFormat::k1440 ? 2
                                : c.image == DiskFormat::k1680 ? 3
                                                               : 4]);
    const std::string dir = DirOf(source);
    const std::string diskPath = dir + "/drive.img";
    // The disk in the drive is all zeros and holds no file system, so its size is what tells its
    // format. The stream closes with the statement, before the file is read back.
    std::ofstream(diskPath, std::ios::binary)
        .write(std::string(std::size_t(drive.geometry.Bytes()), '\0').data(),
               drive.geometry.Bytes());
    const std::string before = ReadFileBytes(diskPath);
    RunResult load =
        RunSectorix({"load", "--sim", diskPath, "--speed", "0", "--yes", source.Path()}, dir);
    EXPECT_EQ(load.exitCode, 2);
    EXPECT_NE(load.err.find(std::string("The image is a ") + image.name +
                            " disk; the disk in the drive is " + drive.name + "."),
              std::string::npos)
        << load.err;
    EXPECT_NE(load.err.find(std::string("nothing written: put in a ") + image.name +
                            " disk to load this image"),
              std::string::npos)
        << load.err;
    // The refusal has to come before the first write, so the zeros must still be there.
    EXPECT_EQ(ReadFileBytes(diskPath), before);
  }
}

TEST_F(DiskFormats, AnImageGoesWholeOntoADiskOfItsOwnFormat) {
  for (const MadeDisk& made : kMadeDisks) {
    SCOPED_TRACE(made.command);
    MtoolsImage source;
    MakeDisk(source, made);
    const std::string dir = DirOf(source);
    MtoolsImage target;
    // The same command makes a target of the same format without files, so the files found on it
    // afterwards came from the load.
    ASSERT_TRUE(target.Run(made.command));
    RunResult load =
        RunSectorix({"load", "--sim", target.Path(), "--speed", "0", "--yes", source.Path()}, dir);
    EXPECT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(ReadFileBytes(target.Path()), ReadFileBytes(source.Path()));
    EXPECT_TRUE(target.Run("fsck.fat -n {IMG} >/dev/null"));
    EXPECT_EQ(target.ExtractedFiles(), source.ExtractedFiles());
  }
}

TEST_F(DiskFormats, FormatLeavesADiskOfAnotherFormatThanItLaysDownAsItWas) {
  for (const MadeDisk& made : kMadeDisks) {
    // 1.44 MB is the format that FORMAT writes, so there is no refusal to test.
    if (made.format == DiskFormat::k1440) continue;
    SCOPED_TRACE(made.command);
    MtoolsImage image;
    MakeDisk(image, made);
    const std::string before = ReadFileBytes(image.Path());
    for (const char* quick : {"", "--quick"}) {
      std::vector<std::string> args = {"format", "--sim", image.Path(), "--speed", "0", "--yes"};
      // The full format has no option of its own. Adding the empty string would hand the program
      // an empty argument.
      if (*quick) args.push_back(quick);
      RunResult format = RunSectorix(args, DirOf(image));
      EXPECT_EQ(format.exitCode, 2) << quick;
      EXPECT_NE(format.err.find("The disk in the drive is " + disk::DescribeFormat(made.format) +
                                "; FORMAT writes the 1.44 MB format only."),
                std::string::npos)
          << format.err;
      // Compared after each run with the bytes taken before both, so neither the full nor the
      // quick format may write before it refuses.
      EXPECT_EQ(ReadFileBytes(image.Path()), before) << quick;
    }
  }
}

}  // namespace
}  // namespace sx::testing
