// A disk whose boot sector cannot be read, through the real binary on the simulated floppy and
// USB drives: the save reads the rest and retries the boot sector as any other sector, the
// damage report and `files` walk the disk in the standard layout where its FAT is found, and
// the commands whose disk check still asks take --ignore-errors. Checked with tools nobody here
// wrote: mkfs.fat and mcopy make the disk, ddrescuelog reads the map file, cmp compares the
// images, mcopy and sha256sum give the files the report calls intact.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/binary_runner.h"
#include "support/image_bytes.h"
#include "support/mtools_image.h"

namespace sx::testing {
namespace {

constexpr int kFirstDataSector = 34;  // mkfs.fat's 1.44 MB layout: one sector a cluster
constexpr const char* kAssumedByFat1 =
    "Boot sector unreadable: the standard 1.44 MB layout is assumed, as FAT 1 begins with F0 FF "
    "FF.";
constexpr const char* kNoFat12 = "This disk has no FAT12 file system that Sectorix knows";

class LostBootSector : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!ToolsInstalled(
            {"mkfs.fat", "mmd", "mcopy", "mshowfat", "ddrescuelog", "cmp", "sha256sum"}))
      GTEST_SKIP() << "dosfstools, mtools, gddrescue or coreutils missing";
    ASSERT_TRUE(image.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
    ASSERT_TRUE(image.Run("mmd -i {IMG} ::/DOCS"));
    ASSERT_TRUE(image.Put("::/DOCS/LETTER.TXT", 9000, 1));
    ASSERT_TRUE(image.Put("::/README.TXT", 700, 2));
    ASSERT_TRUE(image.Put("::/BIG.BIN", 60000, 3));
    const std::vector<int> big = image.Clusters("/BIG.BIN");
    ASSERT_GE(big.size(), 100u);
    bigDead = kFirstDataSector + big[60] - 2;
  }
  std::string Dir() const { return image.Path().substr(0, image.Path().rfind('/')); }
  std::string File(const std::string& name) const { return Dir() + "/" + name; }
  void WritePlan(const std::string& name, const std::set<int>& sectors) const {
    std::ofstream plan(File(name));
    for (const int n : sectors)
      plan << "bad " << n << "\n";
  }
  RunResult Run(std::vector<std::string> args) {
    args.insert(args.end(), {"--sim", image.Path(), "--speed", "0"});
    if (*GetParam()) args.push_back(GetParam());
    return RunSectorix(args, Dir());
  }
  // The sectors in which cmp finds `a` and `b` to differ.
  static std::set<int> SectorsCmpFindsDiffering(const std::string& a, const std::string& b) {
    const ToolRun cmp = RunShell("cmp -l " + a + " " + b);
    std::set<int> sectors;
    std::istringstream lines(cmp.output);
    for (long offset = 0; lines >> offset;) {
      sectors.insert(int((offset - 1) / kImageSectorBytes) + 1);
      std::string rest;
      std::getline(lines, rest);
    }
    return sectors;
  }
  // The read requests of a trace file that begin at sector 1.
  static int ReadsOfFirstSector(const std::string& trace) {
    std::istringstream lines(ReadFileBytes(trace));
    int reads = 0;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string tick, op;
      int count = 0, track = -1, head = -1, sector = -1;
      fields >> tick >> op >> count >> track >> head >> sector;
      reads += op == "02" && track == 0 && head == 0 && sector == 1;
    }
    return reads;
  }
  // Every file's SHA-256 as sha256sum gives it over what mcopy copies off the source disk.
  std::map<std::string, std::string> SourceFileHashes() {
    std::map<std::string, std::string> hashes;
    if (!image.Run("rm -rf {DIR}/copied && mkdir {DIR}/copied && "
                   "mcopy -s -n -m -i {IMG} '::*' {DIR}/copied"))
      return hashes;
    const ToolRun sums = RunShell("cd " + File("copied") + " && find . -type f | xargs sha256sum");
    std::istringstream lines(sums.output);
    for (std::string hash, path; lines >> hash >> path;)
      hashes[path.substr(1)] = hash;  // "./DOCS/LETTER.TXT" -> "/DOCS/LETTER.TXT"
    return hashes;
  }

  MtoolsImage image;
  int bigDead = 0;
};

TEST_P(LostBootSector, TheSaveReadsEverythingElseAndTheReportWalksTheAssumedLayout) {
  WritePlan("plan.txt", {1, bigDead});
  RunResult r = Run({"save", "--retries", "3", "--faults", File("plan.txt"), "--trace",
                     File("t.txt"), "--json", File("r.json"), File("out.img")});
  // Nothing asked: the boot sector is retried with the others and stays lost.
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_EQ(r.err.find("Error Reading Disk"), std::string::npos) << r.err;
  EXPECT_EQ(Listed(File("out.img.map"), '-'), (std::set<int>{1, bigDead}));
  EXPECT_EQ(Listed(File("out.img.map"), '+').size(), 2878u);
  EXPECT_EQ(SectorsCmpFindsDiffering(File("out.img"), image.Path()), (std::set<int>{1, bigDead}));
  EXPECT_NE(r.out.find("sectors good 2878, recovered after retries 0, unreadable 2, not read 0"),
            std::string::npos)
      << r.out;
  // The boot sector is read retries + 1 times in all, the disk check's reads counted.
  EXPECT_EQ(ReadsOfFirstSector(File("t.txt")), 4);
  const nlohmann::json report =
      nlohmann::json::parse(ReadFileBytes(File("r.json")), nullptr, false);
  ASSERT_EQ(report["passes"].size(), 4u) << report.dump(1);
  EXPECT_EQ(report["passes"][1]["sectors"], 2) << report.dump(1);
  // The report names the file the dead sector hit, in the layout it says it assumed.
  EXPECT_NE(r.out.find(kAssumedByFat1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/BIG.BIN (60000 bytes): lost bytes 30720-31231"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find(kNoFat12), std::string::npos) << r.out;

  // `files` on the rescued image says the same, and every file it calls intact holds the bytes
  // mcopy copies off the source disk.
  r = RunSectorix({"files", "--list", "--json", File("f.json"), File("out.img")}, Dir());
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_NE(r.out.find(kAssumedByFat1), std::string::npos) << r.out;
  const nlohmann::json files = nlohmann::json::parse(ReadFileBytes(File("f.json")), nullptr, false);
  const std::map<std::string, std::string> source = SourceFileHashes();
  ASSERT_EQ(source.size(), 3u);
  std::set<std::string> intact, damaged;
  for (const nlohmann::json& f : files["files"]) {
    if (f["type"] != "file") continue;
    const std::string path = f["path"];
    const bool whole = f["state"] == "intact";
    (whole ? intact : damaged).insert(path);
    if (whole) {
      EXPECT_EQ(f["sha256"], source.at(path)) << path;
    }
  }
  EXPECT_EQ(intact, (std::set<std::string>{"/DOCS/LETTER.TXT", "/README.TXT"}));
  EXPECT_EQ(damaged, (std::set<std::string>{"/BIG.BIN"}));
}

// The layout is assumed only where a FAT copy begins as the standard layout's does.
TEST_P(LostBootSector, TheLayoutIsAssumedOnlyWhereAFatCopyBeginsAsTheStandardOnes) {
  struct Case {
    const char* name;
    std::set<int> dead;
    bool overwriteFatStarts;  // both copies' first bytes made F9 FF FF (another format's media)
    const char* note;         // what the report says of the layout
  };
  const Case cases[] = {
      {"FAT 1 readable", {1}, false, kAssumedByFat1},
      {"only FAT 2's first sector readable",
       {1, 2},
       false,
       "Boot sector unreadable: the standard 1.44 MB layout is assumed, as FAT 2 begins with F0 "
       "FF FF."},
      {"neither copy's first sector readable", {1, 2, 11}, false, kNoFat12},
      {"another media byte in both copies", {1}, true, kNoFat12},
  };
  const std::vector<std::uint8_t> clean = image.Bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream disk(image.Path(), std::ios::binary | std::ios::trunc);
      std::vector<std::uint8_t> bytes = clean;
      if (c.overwriteFatStarts)
        for (const int first : {2, 11})
          bytes[std::size_t(first - 1) * kImageSectorBytes] = 0xF9;
      disk.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    WritePlan("plan.txt", c.dead);
    const RunResult r = Run({"files", "--faults", File("plan.txt"), "--json", File("f.json")});
    EXPECT_NE(r.out.find(c.note), std::string::npos) << r.out << r.err;
    // In the assumed layout the files are found and none is hit; without one, none is named.
    const bool assumed = std::string(c.note) != kNoFat12;
    EXPECT_NE(r.out.find("damaged files: none"), std::string::npos) << r.out;
    const nlohmann::json report =
        nlohmann::json::parse(ReadFileBytes(File("f.json")), nullptr, false);
    bool bootNamed = false;
    for (const nlohmann::json& bad : report["bad_sectors"])
      if (bad["sector"] == 1) bootNamed = bad["file"] == "BOOT SECTOR";
    EXPECT_EQ(bootNamed, assumed) << report.dump(1);
  }
}

// "Error Reading Disk" stops the commands whose disk check asks it, unless --ignore-errors;
// the save asks it only of a drive that cannot read at all (no disk).
TEST_P(LostBootSector, EveryCommandTheQuestionStopsTakesIgnoreErrors) {
  WritePlan("dead.txt", {1});
  { std::ofstream(File("nodisk.txt")) << "nodisk\n"; }
  ASSERT_TRUE(image.Run("cp {IMG} {DIR}/load.img"));
  struct Case {
    std::vector<std::string> command;
    const char* plan;
    bool asks;
  };
  const Case cases[] = {
      {{"scan"}, "dead.txt", true},
      {{"load", "--yes", File("load.img")}, "dead.txt", true},
      {{"format", "--yes"}, "dead.txt", true},
      {{"save", File("s.img")}, "dead.txt", false},
      {{"save", File("n.img")}, "nodisk.txt", true},
  };
  for (const Case& c : cases) {
    for (const bool ignore : {false, true}) {
      std::vector<std::string> args = c.command;
      if (c.command[0] == "save") args.insert(args.end(), {"--retries", "0", "--force"});
      args.insert(args.end(), {"--faults", File(c.plan)});
      if (ignore) args.push_back("--ignore-errors");
      SCOPED_TRACE(c.command[0] + " " + c.plan + (ignore ? " --ignore-errors" : ""));
      const RunResult r = Run(args);
      const bool asked = r.err.find("Error Reading Disk") != std::string::npos;
      EXPECT_EQ(asked, c.asks) << r.err;
      if (!c.asks) {
        EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
      } else if (ignore) {
        EXPECT_NE(r.err.find("Error Reading Disk -> Ignore (--ignore-errors)"), std::string::npos)
            << r.err;
        EXPECT_NE(r.exitCode, 2) << r.out << r.err;
      } else {
        EXPECT_NE(r.err.find("Error Reading Disk -> Abort (give --ignore-errors"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Drives, LostBootSector, ::testing::Values("", "--sim-usb"),
                         [](const auto& info) {
                           return std::string(*info.param ? "UsbFloppy" : "Floppy");
                         });

}  // namespace
}  // namespace sx::testing
