// `sectorix files`: which files the sectors found bad or not read hit, on an image judged by its
// map file and on a simulated drive read once; the files named are the ones mshowfat says hold
// the sectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/binary_runner.h"
#include "support/mtools_image.h"

namespace sx::testing {
namespace {

constexpr int kFirstDataSector = 34;  // mkfs.fat's 1.44 MB layout: one sector a cluster

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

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
  const std::string json = ReadText(Dir() + "/r.json");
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
    std::istringstream trace(ReadText(Dir() + "/trace.txt"));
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
  EXPECT_EQ(ReadText(Dir() + "/out.txt").find("damaged files"), std::string::npos)
      << ReadText(Dir() + "/out.txt");
}

}  // namespace
}  // namespace sx::testing
