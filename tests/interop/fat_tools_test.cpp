// FAT12 volumes written by us, checked by dosfstools and mtools; volumes written by those tools,
// read by us.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "disk/backends/sim_drive.h"
#include "disk/fat.h"
#include "disk/sector_io.h"
#include "engine/fat_access.h"
#include "engine/format.h"
#include "support/disk_bench.h"
#include "support/fake_platform.h"
#include "support/mtools_image.h"

namespace sx::disk {
namespace {

// The tool's full path, searched in PATH and the sbin directories; empty when missing.
std::string FindTool(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // fsck.fat and mkfs.fat often live in sbin directories that an ordinary user's PATH leaves out.
  // With PATH unset the string begins with a colon, and the empty first element is passed over
  // below.
  path += ":/usr/sbin:/sbin:/usr/local/sbin";
  std::stringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

using testing::RunShell;
using testing::ToolRun;

// Blank lines are dropped, so spacing in a tool's output never counts as a finding.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// fsck.fat -n findings: every line except the version banner, the closing summary, the note
// that nothing was changed and which FAT copy -F chose.
std::vector<std::string> FsckFindings(const std::string& output, const std::string& image) {
  std::vector<std::string> findings;
  for (const std::string& line : Lines(output)) {
    // rfind with position 0 is a prefix test. Whatever is not listed here counts as a finding, so
    // an extra remark from fsck.fat fails the test rather than passing unseen.
    if (line.rfind("fsck.fat ", 0) == 0 || line.rfind(image + ": ", 0) == 0 ||
        line == "Leaving filesystem unchanged." || line == "Using first FAT." ||
        line == "Using second FAT.")
      continue;
    findings.push_back(line);
  }
  return findings;
}

// The image file and the simulated drive are two separate copies of one disk. A test goes from
// tools to engine with ToolVolume, then Attach(LoadImage()), and back with SaveDisk before a tool
// looks at the result; without that call the tools would still see the old file.
class FatTools : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"fsck.fat", "mkfs.fat", "mdir", "mcopy", "mshowfat"}) {
      tools[tool] = FindTool(tool);
      // The skip leaves SetUp at once, so dir stays empty and the test body does not run.
      if (tools[tool].empty()) GTEST_SKIP() << tool << " is not installed";
    }
    // Process id and test name keep tests that run at the same time out of each other's files.
    dir = std::filesystem::temp_directory_path() /
          ("fat_tools_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    image = (dir / "disk.img").string();
    // Stops mtools from rejecting an image over its own boot sector checks; the tools inherit it
    // through the environment.
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
  }
  void TearDown() override {
    // An empty dir means SetUp skipped before it made one.
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  std::string Tool(const std::string& name, const std::string& args) {
    return tools[name] + " " + args;
  }
  void Attach(std::vector<std::uint8_t> bytes) {
    auto made = SimulatedDrive::FromImageBytes(platform, std::move(bytes));
    ASSERT_TRUE(made);
    // The raw pointer is taken before the move, because bench.disk holds the drive afterwards.
    // Each Attach points sim at the new drive.
    sim = made.get();
    bench.disk.Attach(std::move(made));
  }
  void SaveDisk() {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a tool opens it.
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(sim->Disk().data()), disk::kGeometry1440.Bytes());
  }
  std::vector<std::uint8_t> LoadImage() {
    std::ifstream in(image, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A volume made by mkfs.fat and filled by mcopy with files of the given sizes.
  void ToolVolume(const std::vector<std::size_t>& sizes) {
    // The size is given in blocks of 1024 bytes: 1440 of them make 2880 sectors.
    ASSERT_EQ(RunShell(Tool("mkfs.fat", "-C " + image + " 1440")).exitCode, 0);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      // Appended, not "F" + ...: GCC 12 warns falsely (-Wrestrict) on a literal + temporary.
      const std::string file =
          (dir / std::string("F").append(std::to_string(i)).append(".BIN")).string();
      std::string bytes(sizes[i], '\0');
      // File i starts at byte i and steps by 7 modulo 256, so F1.BIN begins 1, 8, 15 and differs
      // from F0.BIN.
      for (std::size_t b = 0; b < bytes.size(); ++b)
        bytes[b] = static_cast<char>(b * 7 + i);
      std::ofstream(file, std::ios::binary) << bytes;
      ASSERT_EQ(RunShell(Tool("mcopy", "-i " + image + " " + file + " ::")).exitCode, 0);
    }
  }
  void ExpectCleanFsck() {
    const ToolRun fsck = RunShell(Tool("fsck.fat", "-n " + image));
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    EXPECT_TRUE(FsckFindings(fsck.output, image).empty()) << fsck.output;
  }
  void ExpectEmptyRoot() {
    const ToolRun mdir = RunShell(Tool("mdir", "-i " + image + " ::"));
    EXPECT_EQ(mdir.exitCode, 0) << mdir.output;
    EXPECT_NE(mdir.output.find("No files"), std::string::npos) << mdir.output;
    // All 2847 data clusters must be free: 2880 sectors less 1 boot, 18 FAT and 14 root sectors,
    // times 512 bytes. One cluster left allocated would change the number.
    EXPECT_NE(mdir.output.find("1 457 664 bytes free"), std::string::npos) << mdir.output;
  }

  std::map<std::string, std::string> tools;
  std::filesystem::path dir;
  std::string image;
  testing::FakePlatform platform;
  // Built from platform, so it must stay declared after it.
  testing::DiskBench bench{platform};
  SimulatedDrive* sim = nullptr;
};

TEST_F(FatTools, FullFormatGivesAVolumeFsckAndMdirAccept) {
  Attach(std::vector<std::uint8_t>(disk::kGeometry1440.Bytes(), 0));
  bench.state.ActiveOperation = engine::Mode::kFormat;
  engine::FullFormat(bench.session);
  SaveDisk();
  ExpectCleanFsck();
  ExpectEmptyRoot();
}

TEST_F(FatTools, QuickFormatEmptiesAToolMadeVolume) {
  // The files take 1, 10 and 137 clusters, so both a single cluster and long chains have to be
  // released.
  ToolVolume({6, 5000, 70000});
  Attach(LoadImage());
  bench.state.ActiveOperation = engine::Mode::kFormat;
  engine::QuickFormat(bench.session);
  SaveDisk();
  ExpectCleanFsck();
  ExpectEmptyRoot();
}

TEST_F(FatTools, ToolMadeVolumeIsClassifiedAsItsFilesLie) {
  // 513 bytes is one more than a sector and needs a second cluster.
  const std::vector<std::size_t> sizes = {6, 5000, 70000, 513};
  ToolVolume(sizes);
  Attach(LoadImage());
  ASSERT_TRUE(engine::LoadFatAndClassify(bench.session));
  // The clusters of every file, as mshowfat gives them: "<a-b><c>..." ranges.
  std::set<int> used;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const ToolRun show =
        RunShell(Tool("mshowfat", "-i " + image + " ::F" + std::to_string(i) + ".BIN"));
    ASSERT_EQ(show.exitCode, 0) << show.output;
    std::size_t clusters = 0;
    for (std::size_t at = show.output.find('<'); at != std::string::npos;
         at = show.output.find('<', at + 1)) {
      int first = 0, last = 0;
      const std::string range = show.output.substr(at + 1, show.output.find('>', at) - at - 1);
      // "5-14" fills both numbers; a lone "5" fills only the first and is a range of one cluster.
      if (std::sscanf(range.c_str(), "%d-%d", &first, &last) < 2) last = first;
      for (int k = first; k <= last; ++k, ++clusters)
        used.insert(k);
    }
    // Sizes round up to whole clusters: 5000 bytes give 5511 / 512 = 10. This also shows that the
    // ranges were parsed in full.
    EXPECT_EQ(clusters, (sizes[i] + 511) / 512) << show.output;
  }
  // Sectors count from 1 and clusters from 2, with one sector to a cluster: sector 34 is cluster 2
  // and sector 2880 is cluster 2848.
  for (int s = 34; s <= 2880; ++s)
    ASSERT_EQ(bench.state.SectorArea[s],
              used.count(s - 32) ? SectorAreaCode::kUsed : SectorAreaCode::kFree)
        << "sector " << s;
  EXPECT_EQ(bench.state.SectorArea[1], SectorAreaCode::kBoot);
  // Sectors 19 and 20 lie on either side of the border between the second FAT and the root
  // directory.
  EXPECT_EQ(bench.state.SectorArea[19], SectorAreaCode::kFat2);
  EXPECT_EQ(bench.state.SectorArea[20], SectorAreaCode::kRoot);
}

TEST_F(FatTools, FatWrittenBackWithBadMarksReadsCorrectly) {
  ToolVolume({5000, 1200});
  Attach(LoadImage());
  ASSERT_TRUE(engine::LoadFatAndClassify(bench.session));
  const int marks[] = {200, 201, 1999, 2880};  // even and odd entries, the last cluster
  for (int s : marks) {
    // A mark on a sector in use would cut a file's chain and spoil the checks below.
    ASSERT_EQ(bench.state.SectorArea[s], SectorAreaCode::kFree);
    bench.state.SectorArea[s] = SectorAreaCode::kMarkedBad;
    // 4087 is 0xFF7, the FAT12 entry for a bad cluster. The area and the entry are set together so
    // that they agree.
    bench.state.SectorFat[s] = 4087;
  }
  OpenDevice(bench.io);
  ASSERT_TRUE(engine::WriteFat(bench.session, true));
  CloseDevice(bench.io);
  SaveDisk();

  for (const char* copy : {"1", "2"}) {  // both copies carry the same table
    const ToolRun fsck = RunShell(Tool("fsck.fat", std::string("-n -F ") + copy + " " + image));
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    EXPECT_TRUE(FsckFindings(fsck.output, image).empty()) << fsck.output;
    // 10 + 3 clusters of the files and the 4 bad ones.
    EXPECT_NE(fsck.output.find("2 files, 17/2847 clusters"), std::string::npos) << fsck.output;
  }
  const ToolRun mdir = RunShell(Tool("mdir", "-i " + image + " ::"));
  // 2847 - 17 = 2830 free clusters of 512 bytes; bad clusters do not count as free.
  EXPECT_NE(mdir.output.find("1 448 960 bytes free"), std::string::npos) << mdir.output;
  const std::string out = (dir / "back.bin").string();
  // Copying out follows the chain in the rewritten FAT, so a damaged entry would show in the
  // comparison. The new name keeps the source F0.BIN intact.
  ASSERT_EQ(RunShell(Tool("mcopy", "-n -i " + image + " ::F0.BIN " + out)).exitCode, 0);
  std::ifstream a((dir / "F0.BIN").string(), std::ios::binary), b(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
            std::string(std::istreambuf_iterator<char>(b), {}));

  // And we read our own marks back.
  Attach(LoadImage());
  // The tools have only read the image since SaveDisk, so this loads the FAT exactly as it was
  // written.
  ASSERT_TRUE(engine::LoadFatAndClassify(bench.session));
  for (int s : marks)
    EXPECT_EQ(bench.state.SectorArea[s], SectorAreaCode::kMarkedBad) << s;
}

}  // namespace
}  // namespace sx::disk
