// `sectorix files`: which files the sectors found bad or not read hit, on an image judged by its
// map file and on a simulated drive read once; the files named are the ones mshowfat says hold
// the sectors. `files --list`: every file and directory against mdir -/ (paths), mcopy -s -m
// (bytes and dates), mshowfat (first clusters) and sha256sum, on every layout and with damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/binary_runner.h"
#include "support/engine_harness.h"
#include "support/fat_layout_cases.h"
#include "support/image_bytes.h"
#include "support/mtools_image.h"

namespace sx::testing {
namespace {

constexpr int kFirstDataSector = 34;  // mkfs.fat's 1.44 MB layout: one sector a cluster

// A ddrescue map file of the whole disk with the given sectors unreadable.
std::string MapWithUnreadable(const std::vector<int>& sectors) {
  std::string text =
      "# Mapfile. Created by hand\n# current_pos  current_status  current_pass\n"
      "0x00000000     +               1\n#      pos        size  status\n";
  long long pos = 0;
  auto block = [&](long long end, char status) {
    if (end <= pos) return;
    char line[80];
    std::snprintf(line, sizeof line, "0x%08llX  0x%08llX  %c\n", pos, end - pos, status);
    text += line;
    pos = end;
  };
  for (const int s : sectors) {
    block((s - 1) * 512LL, '+');
    block(s * 512LL, '-');
  }
  block(1474560, '+');
  return text;
}

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

// sha256sum of every file below `root`, by path from there ("/DOCS/name.txt").
std::map<std::string, std::string> Sha256Sums(const std::string& root) {
  std::map<std::string, std::string> sums;
  std::istringstream lines(
      RunShell("cd " + Quoted(root) + " && find . -type f -exec sha256sum {} +").output);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 68) sums[line.substr(67)] = line.substr(0, 64);  // "HASH  ./path"
  return sums;
}

// The modification time of a file, as mcopy -m set it from the entry (both in UTC).
std::string ModifiedOf(const std::string& file) {
  std::string text = RunShell("TZ=UTC0 date -r " + Quoted(file) + " '+%Y-%m-%d %H:%M:%S'").output;
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

// The byte ranges [first, last] where two copies of a file differ.
nlohmann::json DifferingRanges(const std::vector<std::uint8_t>& a,
                               const std::vector<std::uint8_t>& b) {
  nlohmann::json ranges = nlohmann::json::array();
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const bool differ = i >= a.size() || i >= b.size() || a[i] != b[i];
    if (!differ) continue;
    if (!ranges.empty() && ranges.back()["last"] == i - 1)
      ranges.back()["last"] = i;
    else
      ranges.push_back({{"first", i}, {"last", i}});
  }
  return ranges;
}

// The list of a `files --list --json` run, checked for its exit status.
nlohmann::json ListOf(std::vector<std::string> args, const std::string& dir, int status) {
  const std::string json = dir + "/list.json";
  std::remove(json.c_str());
  args.insert(args.begin(), {"files", "--list", "--json", json});
  const RunResult r = RunSectorix(args, dir);
  EXPECT_EQ(r.exitCode, status) << r.out << r.err;
  const nlohmann::json doc = nlohmann::json::parse(ReadFileBytes(json), nullptr, false);
  EXPECT_TRUE(doc.is_object() && doc.contains("files")) << r.out << r.err;
  return doc.is_object() && doc.contains("files") ? doc["files"] : nlohmann::json::array();
}

// Every listed file by path.
std::map<std::string, nlohmann::json> ByPath(const nlohmann::json& files) {
  std::map<std::string, nlohmann::json> listed;
  for (const nlohmann::json& f : files)
    listed[f["path"]] = f;
  return listed;
}

class FilesCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolsInstalled({"mkfs.fat", "mmd", "mcopy", "mshowfat"}))
      GTEST_SKIP() << "dosfstools or mtools missing";
    ASSERT_TRUE(image.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
    ASSERT_TRUE(image.Run("mmd -i {IMG} ::/DOCS"));
    ASSERT_TRUE(image.Put("::/DOCS/A long letter name.txt", 9000, 1));
    ASSERT_TRUE(image.Put("::/README.TXT", 700, 2));
    letter = image.Clusters("/DOCS/A long letter name.txt");
    docs = image.Clusters("/DOCS");
    ASSERT_GE(letter.size(), 3u);
    ASSERT_FALSE(docs.empty());
  }
  static int SectorOfCluster(int cluster) { return kFirstDataSector + cluster - 2; }
  std::string Dir() const { return image.Path().substr(0, image.Path().rfind('/')); }

  MtoolsImage image;
  std::vector<int> letter, docs;
};

TEST_F(FilesCommand, ImageWithMapFileNamesTheFilesAndDirectoriesHit) {
  // The letter's second sector and the DOCS directory's sector are unreadable.
  const int letterSector = SectorOfCluster(letter[1]);
  const int docsSector = SectorOfCluster(docs[0]);
  { std::ofstream(image.Path() + ".map") << MapWithUnreadable({letterSector}); }
  RunResult r = RunSectorix({"files", "--json", Dir() + "/r.json", image.Path()}, Dir());
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_NE(r.out.find("/DOCS/A long letter name.txt (9000 bytes): lost bytes 512-1023"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("README.TXT"), std::string::npos) << r.out;
  const std::string json = ReadFileBytes(Dir() + "/r.json");
  EXPECT_NE(json.find("\"sector\": " + std::to_string(letterSector)), std::string::npos) << json;

  { std::ofstream(image.Path() + ".map") << MapWithUnreadable({docsSector}); }
  r = RunSectorix({"files", image.Path()}, Dir());
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_NE(r.out.find("/DOCS: entries"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the files they held cannot be named"), std::string::npos) << r.out;

  // A map file that names nothing lost: nothing is damaged.
  { std::ofstream(image.Path() + ".map") << MapWithUnreadable({}); }
  r = RunSectorix({"files", image.Path()}, Dir());
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("damaged files: none"), std::string::npos) << r.out;
}

TEST_F(FilesCommand, MapFileProblemsAreRefused) {
  RunResult r = RunSectorix({"files", "--map", Dir() + "/missing.map", image.Path()}, Dir());
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  { std::ofstream(image.Path() + ".map") << "not a map file\n"; }
  r = RunSectorix({"files", image.Path()}, Dir());
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("map file"), std::string::npos) << r.err;
  // Without a map file the image's sectors are taken as read, and the summary says so.
  std::remove((image.Path() + ".map").c_str());
  r = RunSectorix({"files", image.Path()}, Dir());
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("No map file"), std::string::npos) << r.out;
}

TEST_F(FilesCommand, DriveIsReadOnceAndItsFailuresNamed) {
  const int letterSector = SectorOfCluster(letter[2]);
  { std::ofstream(Dir() + "/plan.txt") << "bad " << letterSector << "\n"; }
  for (const char* usb : {"", "--sim-usb"}) {
    std::vector<std::string> args{
        "files",   "--sim", image.Path(), "--faults",          Dir() + "/plan.txt",
        "--speed", "0",     "--trace",    Dir() + "/trace.txt"};
    if (*usb) args.push_back(usb);
    RunResult r = RunSectorix(args, Dir());
    EXPECT_EQ(r.exitCode, 4) << usb << r.out << r.err;
    EXPECT_NE(r.out.find("/DOCS/A long letter name.txt (9000 bytes): lost bytes 1024-1535"),
              std::string::npos)
        << usb << r.out;
    // Every request a one-sector read, every sector read once (the failing one too: no retries),
    // and nothing of the free space beyond the files read.
    std::istringstream trace(ReadFileBytes(Dir() + "/trace.txt"));
    std::set<int> seen;
    int requests = 0, failures = 0;
    for (std::string line; std::getline(trace, line);) {
      std::istringstream fields(line);
      std::string tick, op, status;
      int count = 0, track = 0, head = 0, sector = 0;
      fields >> tick >> op >> count >> track >> head >> sector >> status;
      if (op == "00") continue;  // the USB drive's reset on open
      ++requests;
      EXPECT_EQ(op, "02") << line;
      EXPECT_EQ(count, 1) << line;
      const int number = track * 36 + head * 18 + sector;
      EXPECT_TRUE(seen.insert(number).second) << "read twice: " << line;
      if (status != "00") {
        ++failures;
        EXPECT_EQ(number, letterSector) << line;
      }
    }
    EXPECT_EQ(failures, 1) << usb;
    int lastUsed = SectorOfCluster(docs.back());
    for (const char* file : {"/DOCS/A long letter name.txt", "/README.TXT"})
      lastUsed = std::max(lastUsed, SectorOfCluster(image.Clusters(file).back()));
    EXPECT_EQ(*seen.rbegin(), lastUsed) << usb;
    EXPECT_GT(requests, 30) << usb;
  }
}

TEST_F(FilesCommand, SignalStopsTheDriveReadingWithoutAReport) {
  // At the drive's own pace the reading takes seconds; SIGINT comes after its first requests.
  const std::string trace = Dir() + "/stop-trace.txt";
  const std::string command = std::string(SECTORIX_BINARY) + " files --sim " + image.Path() +
                              " --speed 1 --trace " + trace + " > " + Dir() +
                              "/out.txt 2>&1 & p=$!;" + " while kill -0 $p && [ \"$(cat " + trace +
                              " 2>/dev/null | wc -l)\" -lt 3 ]; do sleep 0.05; done;" +
                              " kill -INT $p; wait $p; echo status=$?";
  { std::ofstream(Dir() + "/stop.sh") << command << "\n"; }
  ToolRun run = RunShell("bash " + Dir() + "/stop.sh");
  EXPECT_NE(run.output.find("status=130"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFileBytes(Dir() + "/out.txt").find("damaged files"), std::string::npos)
      << ReadFileBytes(Dir() + "/out.txt");
}

// A disk without a FAT12 layout says why in its note: the rule its boot sector breaks, or that
// the boot sector was unreadable or not read; on an image judged by its map file and on a drive.
TEST_F(FilesCommand, ADiskWithoutAFat12LayoutSaysWhy) {
  const std::string note =
      "This disk has no FAT12 file system that Sectorix knows: every sector is data. ";
  const std::vector<std::uint8_t> good = ReadEngineFile(image.Path());
  struct Case {
    const char* what;
    std::size_t at;     // the parameter block's byte patched to 0, or 0 for none
    const char* map;    // the map file, or "" for none
    const char* fault;  // the drive's fault plan
    const char* reason;
  };
  // Without its boot sector a disk whose FAT begins as the standard layout's is walked in that
  // layout: here both copies begin otherwise, so no layout is assumed.
  const auto clearFatStarts = [](std::vector<std::uint8_t>& disk) {
    for (const int first : {2, 11})
      disk[std::size_t(first - 1) * 512] = 0;
  };
  const std::string bootUnreadable = MapWithUnreadable({1});
  const std::string bootNotRead =
      "0x00000000 + 1\n0x00000000 0x00000200 ?\n0x00000200 0x00167E00 +\n";
  const Case cases[] = {
      {"no sectors a cluster", 13, "", "", "sectors per cluster is 0"},
      {"no root directory", 17, "", "", "root directory of 0 entries"},
      {"boot sector unreadable", 0, bootUnreadable.c_str(), "bad 1\n", "unreadable"},
      {"boot sector not read", 0, bootNotRead.c_str(), nullptr, "not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> disk = good;
    if (c.at) disk[c.at] = 0;
    if (c.at == 17) disk[18] = 0;  // the root entries are a word
    if (!c.at) clearFatStarts(disk);
    const std::string path = Dir() + "/nofat.img";
    WriteEngineFile(path, disk);
    std::remove((path + ".map").c_str());
    if (*c.map) std::ofstream(path + ".map") << c.map;
    const std::string expected = note + "(boot sector: " + c.reason + ")";
    RunResult r = RunSectorix({"files", path}, Dir());
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out << r.err;
    if (!c.fault) continue;  // a drive reads every sector it is asked for
    std::remove((path + ".map").c_str());
    { std::ofstream(Dir() + "/plan.txt") << c.fault; }
    r = RunSectorix({"files", "--sim", path, "--faults", Dir() + "/plan.txt", "--speed", "0"},
                    Dir());
    EXPECT_NE(r.out.find(expected), std::string::npos) << "on a drive\n" << r.out << r.err;
  }
}

}  // namespace
}  // namespace sx::testing

namespace sx::testing {
namespace {

// Every file and directory of every layout, intact: the paths in mdir -/'s order, the bytes'
// hashes as sha256sum gives them for mcopy's copies, sizes, dates and first clusters.
TEST(FilesList, ListsEveryFileAsMtoolsSeesItOnEveryLayout) {
  if (!ToolsInstalled({"mkfs.fat", "mformat", "mcopy", "mdir", "mshowfat", "sha256sum"}))
    GTEST_SKIP() << "dosfstools, mtools or coreutils missing";
  TempDir tree;
  WriteSourceTree(tree.Path());
  for (const FatCase& layout : kFatCases) {
    SCOPED_TRACE(layout.format);
    MtoolsImage image;
    const std::vector<std::uint8_t> disk = MakeFatDisk(layout.format, tree.Path());
    std::ofstream(image.Path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(disk.data()), std::streamsize(disk.size()));
    const std::string dir = image.Path().substr(0, image.Path().rfind('/'));
    const nlohmann::json files = ListOf({image.Path()}, dir, 0);

    std::vector<std::string> directories;
    const std::vector<std::string> paths = image.ListedPaths(&directories);
    ASSERT_EQ(files.size(), paths.size()) << files.dump(1);
    ASSERT_TRUE(
        image.Run("mkdir -p {DIR}/copy && TZ=UTC0 mcopy -s -n -m -i {IMG} '::*' {DIR}/copy"));
    const std::map<std::string, std::string> sums = Sha256Sums(dir + "/copy");
    int hashed = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const nlohmann::json& f = files[i];
      const std::string& path = paths[i];
      EXPECT_EQ(f["path"], path);
      EXPECT_EQ(f["state"], "intact") << path;
      EXPECT_TRUE(f["lost_ranges"].empty()) << path;
      const std::vector<int> clusters = image.Clusters(path);
      EXPECT_EQ(f["first_cluster"], clusters.empty() ? 0 : clusters.front()) << path;
      const bool directory =
          std::find(directories.begin(), directories.end(), path) != directories.end();
      EXPECT_EQ(f["type"], directory ? "directory" : "file") << path;
      if (directory) {
        EXPECT_FALSE(f.contains("sha256")) << path;
        continue;
      }
      ASSERT_EQ(sums.count(path), 1u) << path;
      EXPECT_EQ(f["sha256"], sums.at(path)) << path;
      EXPECT_EQ(f["size"], std::filesystem::file_size(dir + "/copy" + path)) << path;
      EXPECT_EQ(f["modified"], ModifiedOf(dir + "/copy" + path)) << path;
      ++hashed;
    }
    EXPECT_EQ(hashed, int(sums.size()));
  }
}

// The sectors a map file calls unreadable inside files, their bytes in the image not the
// original's: each damaged file's lost ranges are exactly where mcopy's copy from that image
// differs from the original, and its hash is sha256sum's of that copy.
TEST_F(FilesCommand, ListOfADamagedImageMatchesWhatMcopyCopies) {
  ASSERT_TRUE(image.Put("::/DOCS/EMPTY.TXT", 0, 3));
  const std::map<std::string, std::vector<std::uint8_t>> originals = image.ExtractedFiles();
  // The letter's second and third sectors (bytes 512-1535), its last, partly used one
  // (bytes 8704-8999), and the README's first sector of two.
  const std::vector<int> hit{SectorOfCluster(letter[1]), SectorOfCluster(letter[2]),
                             SectorOfCluster(letter.back()),
                             SectorOfCluster(image.Clusters("/README.TXT").front())};
  ASSERT_TRUE(std::is_sorted(hit.begin(), hit.end()));
  std::vector<std::uint8_t> bytes = image.Bytes();
  for (const int sector : hit)
    for (int i = 0; i < 512; ++i)
      bytes[std::size_t(sector - 1) * 512 + std::size_t(i)] ^= 0xFF;  // not what was written
  std::ofstream(image.Path(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  { std::ofstream(image.Path() + ".map") << MapWithUnreadable(hit); }

  const std::map<std::string, nlohmann::json> listed = ByPath(ListOf({image.Path()}, Dir(), 4));
  const std::map<std::string, std::vector<std::uint8_t>> copies = image.ExtractedFiles();
  ASSERT_TRUE(image.Run("mkdir -p {DIR}/copy && mcopy -s -n -m -i {IMG} '::*' {DIR}/copy"));
  const std::map<std::string, std::string> sums = Sha256Sums(Dir() + "/copy");
  ASSERT_EQ(copies.size(), 3u);
  for (const auto& [path, copy] : copies) {
    SCOPED_TRACE(path);
    ASSERT_EQ(listed.count(path), 1u);
    const nlohmann::json& f = listed.at(path);
    const nlohmann::json differing = DifferingRanges(originals.at(path), copy);
    EXPECT_EQ(f["lost_ranges"], differing);
    EXPECT_EQ(f["state"], differing.empty() ? "intact" : "damaged");
    EXPECT_EQ(f["sha256"], sums.at(path));
  }
  EXPECT_EQ(listed.at("/DOCS/A long letter name.txt")["lost_ranges"].size(), 2u);
  EXPECT_EQ(listed.at("/DOCS")["state"], "intact");

  // The summary lists the same, the path last and the lost bytes below it.
  const RunResult r = RunSectorix({"files", "--list", image.Path()}, Dir());
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_NE(r.out.find("files and directories: 4, damaged 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("damaged  " + sums.at("/README.TXT") + "  /README.TXT\n" +
                       "      lost bytes 0-511\n"),
            std::string::npos)
      << r.out;
}

// A drive read once: the failing sector's bytes are lost (zeros in the hash, as a save leaves
// them), on the simulated floppy drive and the simulated USB drive alike.
TEST_F(FilesCommand, ListOfADriveHashesWhatItRead) {
  const int lost = SectorOfCluster(letter[2]);
  { std::ofstream(Dir() + "/plan.txt") << "bad " << lost << "\n"; }
  ASSERT_TRUE(image.Run("mkdir -p {DIR}/original && mcopy -s -n -i {IMG} '::*' {DIR}/original"));
  const std::map<std::string, std::string> originals = Sha256Sums(Dir() + "/original");
  // What the letter holds with that sector zeroed, hashed by sha256sum.
  ASSERT_TRUE(
      image.Run("cp {IMG} {DIR}/zeroed.img && dd if=/dev/zero of={DIR}/zeroed.img bs=512 "
                "seek=" +
                std::to_string(lost - 1) + " count=1 conv=notrunc 2>/dev/null"));
  ASSERT_TRUE(
      image.Run("mcopy -n -i {DIR}/zeroed.img '::/DOCS/A long letter name.txt' "
                "{DIR}/zeroed-letter"));
  const std::string zeroed = Sha256Sums(Dir()).at("/zeroed-letter");
  for (const char* usb : {"", "--sim-usb"}) {
    SCOPED_TRACE(*usb ? usb : "--sim");
    std::vector<std::string> args{"--sim",   image.Path(), "--faults", Dir() + "/plan.txt",
                                  "--speed", "0"};
    if (*usb) args.push_back(usb);
    const std::map<std::string, nlohmann::json> listed = ByPath(ListOf(args, Dir(), 4));
    ASSERT_EQ(listed.size(), 3u);
    const nlohmann::json& letterFile = listed.at("/DOCS/A long letter name.txt");
    EXPECT_EQ(letterFile["state"], "damaged");
    EXPECT_EQ(letterFile["lost_ranges"], nlohmann::json::parse(R"([{"first":1024,"last":1535}])"));
    EXPECT_EQ(letterFile["sha256"], zeroed);
    EXPECT_EQ(listed.at("/README.TXT")["state"], "intact");
    EXPECT_EQ(listed.at("/README.TXT")["sha256"], originals.at("/README.TXT"));
    EXPECT_EQ(listed.at("/DOCS")["type"], "directory");
  }
}

}  // namespace
}  // namespace sx::testing
