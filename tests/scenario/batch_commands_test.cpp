// The terminal commands scan, save, load and format run as the real binary on the simulated
// floppy and USB drives, checked with tools nobody here wrote: ddrescuelog reads the map files,
// the images are compared sector by sector with the disk mkfs.fat and mtools made, mshowfat
// names the files that truly hold the dead sectors, python3-jsonschema checks the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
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
constexpr int kSector = kImageSectorBytes;
constexpr long kSavedHeader = kSavedImageHeaderBytes;

// The sectors ddrescuelog lists as read that differ from the source disk.
std::vector<int> ReadSectorsThatDiffer(const std::string& out, long offset,
                                       const std::string& source) {
  const std::string image = ReadFileBytes(out), disk = ReadFileBytes(source);
  std::vector<int> differ;
  for (const int n : Listed(out + ".map", '+'))
    if (ImageSector(image, n, offset) != ImageSector(disk, n, 0)) differ.push_back(n);
  return differ;
}

// The sectors (first, count) of every read request in a trace file.
std::vector<std::pair<int, int>> TracedReads(const std::string& path) {
  std::vector<std::pair<int, int>> reads;
  std::istringstream trace(ReadFileBytes(path));
  for (std::string line; std::getline(trace, line);) {
    std::istringstream fields(line);
    std::string tick, op;
    int count = 0, track = 0, head = 0, sector = 0;
    fields >> tick >> op >> count >> track >> head >> sector;
    if (op == "02") reads.emplace_back(track * 36 + head * 18 + sector, count);
  }
  return reads;
}

bool SchemaValid(const std::string& json) {
  return RunShell(
             "python3 -c 'import json,sys,jsonschema; "
             "jsonschema.validate(json.load(open(sys.argv[1])), json.load(open(sys.argv[2])))' " +
             json + " " SECTORIX_SOURCE_DIR "/docs/report.schema.json")
             .exitCode == 0;
}

class BatchCommands : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!ToolsInstalled({"mkfs.fat", "mmd", "mcopy", "mshowfat", "ddrescuelog", "fsck.fat"}))
      GTEST_SKIP() << "dosfstools, mtools or gddrescue missing";
    ASSERT_TRUE(image.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
    ASSERT_TRUE(image.Run("mmd -i {IMG} ::/DOCS"));
    ASSERT_TRUE(image.Put("::/DOCS/LETTER.TXT", 9000, 1));
    ASSERT_TRUE(image.Put("::/README.TXT", 700, 2));
    ASSERT_TRUE(image.Put("::/BIG.BIN", 60000, 3));
    letter = image.Clusters("/DOCS/LETTER.TXT");
    big = image.Clusters("/BIG.BIN");
    ASSERT_GE(letter.size(), 3u);
    ASSERT_GE(big.size(), 100u);
    // Two sectors of files and one of free space that no read ever gets.
    dead = {SectorOfCluster(letter[1]), SectorOfCluster(big[60]), 2500};
    WritePlan("plan.txt", dead);
  }
  static int SectorOfCluster(int cluster) { return kFirstDataSector + cluster - 2; }
  std::string Dir() const { return image.Path().substr(0, image.Path().rfind('/')); }
  std::string File(const std::string& name) const { return Dir() + "/" + name; }
  void WritePlan(const std::string& name, const std::set<int>& sectors) const {
    std::ofstream plan(File(name));
    for (const int n : sectors)
      plan << "bad " << n << "\n";
  }
  // The common arguments: the simulated drive on the image, no waiting, the drive kind.
  std::vector<std::string> Drive(std::vector<std::string> args) const {
    args.insert(args.end(), {"--sim", image.Path(), "--speed", "0"});
    if (*GetParam()) args.push_back(GetParam());
    return args;
  }
  RunResult Run(std::vector<std::string> args) {
    return RunSectorix(Drive(std::move(args)), Dir());
  }

  MtoolsImage image;
  std::vector<int> letter, big;
  std::set<int> dead;
};

TEST_P(BatchCommands, SaveListsTheDeadSectorsTheFilesTheyHitAndCopiesTheRest) {
  // A weak sector too: its first read alone fails (after three transfers that held it), the
  // second is good.
  std::ofstream(File("plan.txt"), std::ios::app) << "weak " << SectorOfCluster(letter[5]) << " 4\n";
  RunResult r =
      Run({"save", "--faults", File("plan.txt"), "--json", File("r.json"), File("out.img")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  // ddrescuelog's bad blocks are the plan's dead sectors; every other sector is read and equal
  // to the source disk.
  EXPECT_EQ(Listed(File("out.img.map"), '-'), dead);
  EXPECT_EQ(Listed(File("out.img.map"), '+').size(), 2880u - dead.size());
  EXPECT_EQ(ReadSectorsThatDiffer(File("out.img"), 0, image.Path()), std::vector<int>{});
  EXPECT_EQ(ReadFileBytes(File("out.img")).size(), 1474560u);
  // The files named are those mshowfat says hold the dead sectors, with the bytes lost.
  EXPECT_NE(r.out.find("/DOCS/LETTER.TXT (9000 bytes): lost bytes 512-1023"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("/BIG.BIN (60000 bytes): lost bytes 30720-31231"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("README.TXT"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("sectors good 2876, recovered after retries 1, unreadable 3, not read 0"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(SchemaValid(File("r.json"))) << ReadFileBytes(File("r.json"));
  EXPECT_NE(ReadFileBytes(File("r.json")).find("\"operation\": \"save\""), std::string::npos);
}

TEST_P(BatchCommands, NoRetriesKeepsWhatTheDiskCheckReadAndNamesTheFilesHit) {
  // Sector 15 (FAT 2) fails the whole first side, read once with no retries; a sector of
  // BIG.BIN is dead too. The boot sector and FAT 1 were read good by the disk check.
  WritePlan("plan0.txt", {15, SectorOfCluster(big[60])});
  RunResult r = Run({"save", "--retries", "0", "--faults", File("plan0.txt"), "--json",
                     File("r.json"), File("out.img")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  const std::set<int> read = Listed(File("out.img.map"), '+');
  for (int n = 1; n <= 10; ++n)
    EXPECT_EQ(read.count(n), 1u) << "sector " << n << " read good but not kept";
  EXPECT_EQ(Listed(File("out.img.map"), '-').count(SectorOfCluster(big[60])), 1u);
  EXPECT_EQ(ReadSectorsThatDiffer(File("out.img"), 0, image.Path()), std::vector<int>{});
  // With the boot sector kept, the files are known: the one hit is named, with only its dead
  // sector lost (the read pass takes the good sectors of a failed transfer, retries or not).
  EXPECT_NE(r.out.find("/BIG.BIN (60000 bytes): lost bytes 30720-31231"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("damaged files: none"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("no FAT12 file system"), std::string::npos) << r.out;
  EXPECT_TRUE(SchemaValid(File("r.json"))) << ReadFileBytes(File("r.json"));
}

TEST_P(BatchCommands, WithNoRetriesADiskWithEverySeventhSectorDeadGivesEveryReadableSector) {
  std::set<int> everySeventh;
  for (int n = 7; n <= 2880; n += 7)
    everySeventh.insert(n);
  WritePlan("seventh.txt", everySeventh);
  RunResult r = Run({"save", "--retries", "0", "--faults", File("seventh.txt"), "--json",
                     File("r.json"), File("out.img")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_EQ(Listed(File("out.img.map"), '-'), everySeventh);
  EXPECT_EQ(Listed(File("out.img.map"), '+').size(), 2469u);
  EXPECT_EQ(ReadSectorsThatDiffer(File("out.img"), 0, image.Path()), std::vector<int>{});
  // One pass, the read pass, and no retry.
  const nlohmann::json report = nlohmann::json::parse(ReadFileBytes(File("r.json")));
  ASSERT_EQ(report["passes"].size(), 1u) << report.dump();
  EXPECT_EQ(report["passes"][0]["pass"], "read");
  EXPECT_EQ(report["sectors"]["good"], 2469);
  EXPECT_EQ(report["sectors"]["recovered"], 0);
  EXPECT_TRUE(SchemaValid(File("r.json"))) << ReadFileBytes(File("r.json"));
}

TEST_P(BatchCommands, TheRetryTimeEndsTheRetriesKeepsEverythingAndExits4) {
  RunResult r = Run({"save", "--retry-time", "4s", "--faults", File("plan.txt"), "--json",
                     File("r.json"), File("out.img")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_NE(r.err.find("sectorix: retry time limit reached: 3 sectors still unreadable\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Listed(File("out.img.map"), '-'), dead);
  EXPECT_EQ(Listed(File("out.img.map"), '+').size(), 2880u - dead.size());
  EXPECT_EQ(ReadSectorsThatDiffer(File("out.img"), 0, image.Path()), std::vector<int>{});
  // The read pass, then retry passes until their drive time reached the limit: far fewer than
  // the 196 the default retries would leave.
  const nlohmann::json report = nlohmann::json::parse(ReadFileBytes(File("r.json")));
  ASSERT_GE(report["passes"].size(), 2u) << report.dump();
  EXPECT_LT(report["passes"].size(), 40u) << report.dump();
  EXPECT_EQ(report["passes"][0]["pass"], "read");
  double retryTime = 0;
  for (std::size_t i = 1; i < report["passes"].size(); ++i) {
    EXPECT_EQ(report["passes"][i]["pass"], "retry");
    EXPECT_EQ(report["passes"][i]["retry"], i);
    EXPECT_EQ(report["passes"][i]["sectors"], 3);
    retryTime += report["passes"][i]["drive_time_ms"].get<double>();
  }
  EXPECT_GE(retryTime, 4000);
  EXPECT_TRUE(SchemaValid(File("r.json"))) << ReadFileBytes(File("r.json"));
  // A duration is a whole number of seconds, minutes or hours.
  r = Run({"save", "--retry-time", "ten", File("out2.img")});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("--retry-time must be a duration such as 90s, 10m or 1h"), std::string::npos)
      << r.err;
}

TEST_P(BatchCommands, AScanTakesItsReportFromTheSectorsItReadAndReadsNothingAfterItsWalk) {
  RunResult r = Run({"scan", "--search", "--faults", File("plan.txt"), "--trace", File("t.txt")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_NE(r.out.find("/DOCS/LETTER.TXT (9000 bytes): lost bytes 512-1023"), std::string::npos)
      << r.out;
  // The walk's last read (the side holding sector 2880) is the command's last.
  const std::vector<std::pair<int, int>> reads = TracedReads(File("t.txt"));
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.back().first + reads.back().second - 1, 2880) << ReadFileBytes(File("t.txt"));
}

TEST_P(BatchCommands, ContinuedRescueReadsOnlyWhatIsMissingAndEndsIdentical) {
  ASSERT_EQ(Run({"save", "--faults", File("plan.txt"), "--quiet", File("out.img")}).exitCode, 4);
  // Another drive reads all but the free sector 2500; a third reads that one too, and only it,
  // one sector a request.
  WritePlan("free.txt", {2500});
  RunResult r = Run({"save", "--faults", File("free.txt"), "--quiet", File("out.img")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_NE(
      r.err.find("continuing the rescue in " + File("out.img") + ": 3 sectors still to read\n"),
      std::string::npos)
      << r.err;
  WritePlan("none.txt", {});
  r = Run(
      {"save", "--faults", File("none.txt"), "--quiet", "--trace", File("t.txt"), File("out.img")});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(
      r.err.find("continuing the rescue in " + File("out.img") + ": 1 sector still to read\n"),
      std::string::npos)
      << r.err;
  int dataReads = 0;
  for (const auto& [first, count] : TracedReads(File("t.txt"))) {
    if (first + count - 1 < kFirstDataSector) continue;  // the disk check and the same-disk check
    ++dataReads;
    EXPECT_EQ(count, 1) << "read of sectors " << first << ".." << first + count - 1;
    EXPECT_EQ(dead.count(first), 1u) << "read of sector " << first << ", which OUT holds";
  }
  EXPECT_EQ(dataReads, 1);
  EXPECT_EQ(ReadFileBytes(File("out.img")), ReadFileBytes(image.Path()));
  EXPECT_TRUE(Listed(File("out.img.map"), '-').empty());
  EXPECT_EQ(Listed(File("out.img.map"), '+').size(), 2880u);
}

TEST_P(BatchCommands, ContinueOnAnotherDiskOrWithoutMapIsRefused) {
  ASSERT_EQ(Run({"save", "--faults", File("plan.txt"), "--quiet", File("out.img")}).exitCode, 4);
  const std::string map = ReadFileBytes(File("out.img.map"));
  const std::string out = ReadFileBytes(File("out.img"));
  // Another disk: a file more changes its FAT.
  ASSERT_TRUE(image.Put("::/NEW.TXT", 3000, 4));
  RunResult r = Run({"save", "--quiet", File("out.img")});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("FAT sector 2 of the disk in the drive differs"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("continuing the rescue"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(File("out.img.map")), map);
  EXPECT_EQ(ReadFileBytes(File("out.img")), out);
  // --force starts anew on this disk.
  r = Run({"save", "--quiet", "--force", File("out.img")});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadFileBytes(File("out.img")), ReadFileBytes(image.Path()));

  // OUT without its map file is not taken for a rescue.
  std::remove(File("out.img.map").c_str());
  r = Run({"save", "--quiet", File("out.img")});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("without its map file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
}

TEST_P(BatchCommands, SignalsEndTheSaveConsistentAndItContinuesToTheSameImage) {
  // A saved image, stopped by each signal in turn, each run continuing the last.
  const std::string out = File("out.sav");
  const std::string source = ReadFileBytes(image.Path());
  std::size_t readBefore = 0;
  for (const auto& [signal, status] :
       std::vector<std::pair<std::string, int>>{{"INT", 130}, {"TERM", 143}, {"HUP", 129}}) {
    // The signal comes once the run has made 50 requests, some 20 beyond its disk checks.
    const std::string trace = File("stop-trace.txt");
    std::remove(trace.c_str());
    std::string command = std::string(SECTORIX_BINARY) + " save --sim " + image.Path() +
                          " --speed 3 --quiet --trace " + trace + " " + GetParam() + " " + out +
                          " >/dev/null 2>&1 & p=$!; while kill -0 $p && [ \"$(cat " + trace +
                          " 2>/dev/null | wc -l)\" -le 50 ]; do sleep 0.05; done; kill -" + signal +
                          " $p; wait $p; echo status=$?";
    { std::ofstream(File("stop.sh")) << command << "\n"; }
    ToolRun run = RunShell("bash " + File("stop.sh"));
    EXPECT_NE(run.output.find("status=" + std::to_string(status)), std::string::npos)
        << signal << ": " << run.output;
    // ddrescuelog reads the map file; everything it claims is in the image.
    const std::size_t read = Listed(out + ".map", '+').size();
    EXPECT_GT(read, readBefore) << signal;
    EXPECT_LT(read, 2880u) << signal;
    EXPECT_EQ(ReadSectorsThatDiffer(out, kSavedHeader, image.Path()), std::vector<int>{}) << signal;
    readBefore = read;
  }
  RunResult r = Run({"save", "--quiet", out});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadFileBytes(out).substr(kSavedHeader), source);
  EXPECT_EQ(ReadFileBytes(out).substr(0, 22), "SCTRX-Saved Disk Image");
}

TEST_P(BatchCommands, AKilledSaveKeepsWhatItFlushedAndTheNextRunTakesIt) {
  const std::string out = File("out.sav");
  const std::string trace = File("kill-trace.txt");
  // Killed once the run has made 60 requests, some forty sides into the disk.
  std::string command = std::string(SECTORIX_BINARY) + " save --sim " + image.Path() +
                        " --speed 3 --quiet --trace " + trace + " " + GetParam() + " " + out +
                        " >/dev/null 2>&1 & p=$!; while kill -0 $p && [ \"$(cat " + trace +
                        " 2>/dev/null | wc -l)\" -le 60 ]; do sleep 0.05; done; kill -KILL $p; " +
                        "wait $p; echo status=$?";
  { std::ofstream(File("kill.sh")) << command << "\n"; }
  ToolRun run = RunShell("bash " + File("kill.sh"));
  ASSERT_NE(run.output.find("status=137"), std::string::npos) << run.output;
  // The run's own image (from track 0) and its map file: ddrescuelog finds sectors read, and
  // each holds the disk's bytes.
  const std::string left = out + ".run0.partial";
  const std::set<int> flushed = Listed(left + ".map", '+');
  EXPECT_GT(flushed.size(), 18u * 4) << "the killed run's map file claims almost nothing";
  EXPECT_LT(flushed.size(), 2880u);
  EXPECT_EQ(ReadSectorsThatDiffer(left, kSavedHeader, image.Path()), std::vector<int>{});
  // The next run takes them in and reads none of them again.
  RunResult r = Run({"save", "--quiet", "--trace", File("t.txt"), out});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("continuing the rescue"), std::string::npos) << r.err;
  for (const auto& [first, count] : TracedReads(File("t.txt"))) {
    if (first + count - 1 < kFirstDataSector) continue;  // the disk check and the same-disk check
    for (int n = first; n < first + count; ++n)
      EXPECT_EQ(flushed.count(n), 0u) << "sector " << n << " read again";
  }
  EXPECT_EQ(ReadFileBytes(out).substr(kSavedHeader), ReadFileBytes(image.Path()));
  EXPECT_EQ(Listed(out + ".map", '+').size(), 2880u);
  EXPECT_FALSE(std::ifstream(left).good()) << "the killed run's files were left behind";
}

TEST_P(BatchCommands, WorkLeftByAKilledRunOfAnotherDiskIsNotTakenIn) {
  // OUT holds this disk's system area; beside it lies a killed run's image of another disk
  // (another FAT), every sector claimed read.
  const std::string source = ReadFileBytes(image.Path());
  const std::string out = File("out.img");
  { std::ofstream(out, std::ios::binary) << source; }
  { std::ofstream(out + ".map") << "0 ?\n0 0x4200 +\n0x4200 0x163E00 ?\n"; }
  // The other disk: another FAT (an entry changed in both copies), other data.
  std::string other = source;
  for (const int fat : {2, 11})
    other[std::size_t(fat - 1) * kSector + 300] ^= 0x0F;
  std::fill(other.begin() + std::ptrdiff_t(kFirstDataSector - 1) * kSector, other.end(), '\x5a');
  std::string saved = "SCTRX-Saved Disk Image";
  saved.resize(30, ' ');
  saved += '\x1a';
  { std::ofstream(out + ".run0.partial", std::ios::binary) << saved << other; }
  { std::ofstream(out + ".run0.partial.map") << "0 ?\n0 0x168000 +\n"; }
  RunResult r = Run({"save", "--quiet", out});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(ReadFileBytes(out) == source) << "sectors of the other disk went into OUT";
  EXPECT_FALSE(std::ifstream(out + ".run0.partial").good());
}

TEST_P(BatchCommands, ProgressLineRedrawsOnATerminalAndPrintsLinesOtherwise) {
  // Under script(1) the output is a terminal: one line redrawn with carriage returns.
  std::string command = std::string("script -qec '") + SECTORIX_BINARY + " scan --sim " +
                        image.Path() + " --speed 0 " + GetParam() + "' /dev/null </dev/null";
  ToolRun terminal = RunShell(command);
  EXPECT_NE(terminal.output.find("\rscan   track 79 head 1  100%  bad 0  retries 0  elapsed"),
            std::string::npos)
      << terminal.output;
  EXPECT_NE(terminal.output.find("scan " + image.Path() + ": done"), std::string::npos)
      << terminal.output;
  // Into a pipe: a plain line every ten tracks and the last one at 100 %, no carriage return;
  // nothing with --quiet.
  RunResult piped = Run({"scan", "--faults", File("plan.txt")});
  EXPECT_EQ(piped.exitCode, 4) << piped.out << piped.err;
  EXPECT_EQ(piped.out.find('\r'), std::string::npos);
  int lines = 0;
  for (std::size_t at = 0; (at = piped.out.find("scan   track ", at)) != std::string::npos; ++at)
    ++lines;
  EXPECT_EQ(lines, 9) << piped.out;
  RunResult quiet = Run({"scan", "--quiet"});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.out << quiet.err;
  EXPECT_EQ(quiet.out.find("track"), std::string::npos) << quiet.out;
}

TEST_P(BatchCommands, LoadAsksBeforeWritingOverDataAndFormatReportsWhatFailed) {
  // The image to load: the disk with one file more.
  MtoolsImage other;
  ASSERT_TRUE(other.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
  ASSERT_TRUE(other.Put("::/OTHER.TXT", 5000, 5));
  const std::string before = ReadFileBytes(image.Path());
  RunResult r = Run({"load", other.Path()});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("give --yes"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(image.Path()), before);
  // A file that is no image is refused by the load itself, after the question.
  { std::ofstream(File("notes.sav")) << "not a disk image\n"; }
  r = Run({"load", "--yes", "--quiet", File("notes.sav")});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("not saved with Sectorix"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(image.Path()), before);
  r = Run({"load", "--yes", "--quiet", other.Path()});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadFileBytes(image.Path()), ReadFileBytes(other.Path()));

  // A sector that cannot be written: the full format ends with status 4; the quick one,
  // writing only the system area, with 0 and a disk fsck.fat finds clean.
  { std::ofstream(File("wplan.txt")) << "bad 1000 write\n"; }
  r = Run({"format", "--yes", "--quiet", "--faults", File("wplan.txt"), "--json", File("f.json")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_TRUE(SchemaValid(File("f.json"))) << ReadFileBytes(File("f.json"));
  // Every side formatted but the FAT (sector 5) or the root directory (sector 25) not written:
  // the format failed, status 4.
  for (const auto& [plan, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"bad 5 write\n", {"--tracks", "40-79"}}, {"bad 25 write\n", {"--quick"}}}) {
    SCOPED_TRACE(plan);
    { std::ofstream(File("fatplan.txt")) << plan; }
    std::vector<std::string> command = {
        "format", "--yes", "--quiet", "--faults", File("fatplan.txt"), "--json", File("fat.json")};
    command.insert(command.end(), args.begin(), args.end());
    r = Run(command);
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_NE(ReadFileBytes(File("fat.json")).find("\"outcome\": \"failed\""), std::string::npos)
        << ReadFileBytes(File("fat.json"));
  }
  r = Run({"format", "--quick", "--quiet"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(RunShell("fsck.fat -n " + image.Path()).exitCode, 0);
  EXPECT_EQ(RunShell("mdir -i " + image.Path() + " -b ::/").output, "");
}

// The FAT12 entry of a cluster in a raw image's first FAT.
int FatEntry(const std::string& image, int cluster) {
  const std::size_t at = kSector + std::size_t(cluster) * 3 / 2;
  const int pair = static_cast<unsigned char>(image[at]) | static_cast<unsigned char>(image[at + 1])
                                                               << 8;
  return cluster % 2 ? pair >> 4 : pair & 0xFFF;
}

// The requests of one function ("02" read, "04" verify) in a trace file.
int TracedRequests(const std::string& path, const std::string& function) {
  std::istringstream trace(ReadFileBytes(path));
  int requests = 0;
  for (std::string line; std::getline(trace, line);) {
    std::istringstream fields(line);
    std::string tick, op;
    fields >> tick >> op;
    if (op == function) ++requests;
  }
  return requests;
}

TEST_P(BatchCommands, FormatAsksOverFilesVerifiesEverySideAndCountsWhatItDid) {
  // The disk holds files: without --yes nothing is written.
  const std::string before = ReadFileBytes(image.Path());
  RunResult r = Run({"format", "--quiet"});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("Formatting floppy disk with files on it. OK to continue? -> Cancel"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("nothing written: give --yes"), std::string::npos) << r.err;
  EXPECT_TRUE(ReadFileBytes(image.Path()) == before) << "the refused format wrote the disk";

  // Sector 1000 (track 27, head 1) formats but fails its verify: the side is failed, and its
  // free sectors, 991..1008, are marked bad on the disk.
  { std::ofstream(File("vplan.txt")) << "bad 1000 verify\n"; }
  r = Run({"format", "--yes", "--faults", File("vplan.txt"), "--json", File("f.json"), "--trace",
           File("t.txt")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_NE(r.out.find("sectors formatted 2880, verified 2862, failed 18, not formatted 0"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(TracedRequests(File("t.txt"), "04"), 160);
  const std::string json = ReadFileBytes(File("f.json"));
  EXPECT_TRUE(SchemaValid(File("f.json"))) << json;
  EXPECT_NE(json.find("\"good\": 2862"), std::string::npos) << json;
  EXPECT_NE(json.find("\"verified\": 2862"), std::string::npos) << json;
  const std::string formatted = ReadFileBytes(image.Path());
  for (int n = kFirstDataSector; n <= 2880; ++n)
    ASSERT_EQ(FatEntry(formatted, n - kFirstDataSector + 2), n >= 991 && n <= 1008 ? 0xFF7 : 0)
        << "sector " << n;
  EXPECT_EQ(RunShell("fsck.fat -n " + image.Path()).exitCode, 0);

  // Without the verify nothing is read back and nothing is called good; the empty disk is
  // formatted without a question.
  r = Run({"format", "--no-verify", "--json", File("n.json"), "--trace", File("n.txt")});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("OK to continue"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("sectors formatted 2862, verified 0, failed 0, not formatted 18"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(TracedRequests(File("n.txt"), "04"), 0);
  EXPECT_NE(ReadFileBytes(File("n.json")).find("\"good\": 0"), std::string::npos)
      << ReadFileBytes(File("n.json"));

  // The quick format reads back the system area it wrote.
  r = Run({"format", "--quick", "--trace", File("q.txt")});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("sectors formatted 33, verified 33, failed 0, not formatted 0"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(TracedRequests(File("q.txt"), "04"), 2);
}

TEST_P(BatchCommands, UsageAndDriveErrorsHaveTheirStatus) {
  EXPECT_EQ(Run({"save", "--no-such-flag", File("out.img")}).exitCode, 1);
  EXPECT_EQ(RunSectorix({"scan", File("no-such-drive")}, Dir()).exitCode, 2);
  // No disk in the drive: "Error Reading Disk" answered Abort, nothing is saved, status 2. A
  // boot sector the medium fails no longer stops a save (it is retried as any other sector):
  // only a drive that cannot read at all does.
  { std::ofstream(File("nodisk.txt")) << "nodisk\n"; }
  RunResult r = Run({"save", "--faults", File("nodisk.txt"), File("out.img")});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("Error Reading Disk -> Abort (give --ignore-errors"), std::string::npos)
      << r.err;
}

TEST_P(BatchCommands, SaveOfATrackRangeCoversTheWholeDiskWithTheRestNotRead) {
  RunResult r = Run({"save", "--quiet", "--tracks", "10-20", File("part.img")});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  std::set<int> range;
  for (int n = 10 * 36 + 1; n <= 21 * 36; ++n)
    range.insert(n);
  EXPECT_EQ(Listed(File("part.img.map"), '+'), range);
  EXPECT_TRUE(Listed(File("part.img.map"), '-').empty());
  EXPECT_EQ(ReadFileBytes(File("part.img")).size(), 1474560u);
  EXPECT_EQ(ReadSectorsThatDiffer(File("part.img"), 0, image.Path()), std::vector<int>{});
  EXPECT_NE(r.out.find("sectors good 396, recovered after retries 0, unreadable 0, not read 0"),
            std::string::npos)
      << r.out;
}

// The first line a command printed.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

TEST_P(BatchCommands, AScanWithoutTheSearchCallsWhatItFoundPossible) {
  const int deadSector = SectorOfCluster(big[60]);
  WritePlan("one.txt", {deadSector});
  // One failed transfer of a whole side, not narrowed down: its 18 sectors are counted apart,
  // and the file it holds is possibly damaged, not found unreadable.
  RunResult r = Run({"scan", "--faults", File("one.txt"), "--json", File("s.json")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_NE(r.out.find("unreadable 0, 18 in failed transfers (not narrowed down), not read 0"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("possibly damaged files: 1\n    /BIG.BIN (60000 bytes): possibly lost "),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find(": lost bytes"), std::string::npos) << r.out;
  EXPECT_TRUE(SchemaValid(File("s.json"))) << ReadFileBytes(File("s.json"));
  const std::string json = ReadFileBytes(File("s.json"));
  EXPECT_NE(json.find("\"in_failed_transfers\": 18"), std::string::npos) << json;
  EXPECT_NE(json.find("\"possible\": true"), std::string::npos) << json;
  // With the search the transfer is narrowed down to its dead sector: found unreadable.
  r = Run({"scan", "--search", "--faults", File("one.txt"), "--json", File("s.json")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_NE(r.out.find("unreadable 1, not read 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("damaged files: 1\n    /BIG.BIN (60000 bytes): lost bytes 30720-31231"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("possibly"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("in failed transfers"), std::string::npos) << r.out;
  EXPECT_NE(ReadFileBytes(File("s.json")).find("\"possible\": false"), std::string::npos);
}

TEST_P(BatchCommands, ARangeWithoutTrackZeroStillNamesTheFilesItHitAndStartsAtItsTrack) {
  const int deadSector = SectorOfCluster(big[60]);
  const int track = (deadSector - 1) / 36;
  ASSERT_GE(track, 1);
  WritePlan("one.txt", {deadSector});
  const std::string range = std::to_string(track) + "-79";
  for (const char* verb : {"save", "scan"}) {
    SCOPED_TRACE(verb);
    std::vector<std::string> args{verb,     "--tracks",    range, "--faults", File("one.txt"),
                                  "--json", File("r.json")};
    if (std::string(verb) == "save") args.push_back(File("part.img"));
    if (std::string(verb) == "scan") args.push_back("--search");
    RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_NE(r.out.find("/BIG.BIN (60000 bytes): lost bytes 30720-31231"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("no FAT12 file system"), std::string::npos) << r.out;
    // Only the range is judged: the one dead sector, held by the file, is the one listed.
    const std::string json = ReadFileBytes(File("r.json"));
    EXPECT_NE(json.find("\"sector\": " + std::to_string(deadSector)), std::string::npos) << json;
    EXPECT_EQ(json.find("\"DATA\""), std::string::npos) << json;
    EXPECT_TRUE(SchemaValid(File("r.json"))) << json;
    // Into a pipe the first progress line is the range's first track (a save's names its
    // pass).
    char first[60];
    std::snprintf(first, sizeof first, "%-6s %strack %2d head 0", verb,
                  std::string(verb) == "save" ? "read             " : "", track);
    EXPECT_EQ(FirstLine(r.out).rfind(first, 0), 0u) << r.out;
  }
  // The save kept only the range: the system area stays not read in its map file.
  EXPECT_EQ(Listed(File("part.img.map"), '+').count(1), 0u);

  RunResult r = Run({"format", "--yes", "--tracks", "35-47"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(FirstLine(r.out).rfind("format track 35 head 0    0%", 0), 0u) << r.out;
}

TEST_P(BatchCommands, ALoadCountsTheSectorsItCouldNotWriteAsUnwritten) {
  MtoolsImage other;
  ASSERT_TRUE(other.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
  ASSERT_TRUE(other.Put("::/OTHER.TXT", 5000, 5));
  { std::ofstream(File("wplan.txt")) << "bad 1000 write\n"; }
  RunResult r = Run({"load", "--yes", "--quiet", "--faults", File("wplan.txt"), "--json",
                     File("l.json"), other.Path()});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  const std::string json = ReadFileBytes(File("l.json"));
  EXPECT_TRUE(SchemaValid(File("l.json"))) << json;
  // The summary's counts are the JSON's load counts, the failed side among the unwritten.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  ASSERT_TRUE(doc.is_object() && doc.contains("load")) << json;
  const int unwritten = doc["load"]["unwritten"];
  EXPECT_GE(unwritten, 1);
  EXPECT_NE(r.out.find("sectors written " + std::to_string(2880 - unwritten) + ", unwritten " +
                       std::to_string(unwritten) + ", not written 0"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("unreadable"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Drives, BatchCommands, ::testing::Values("", "--sim-usb"),
                         [](const auto& info) {
                           return std::string(*info.param ? "UsbFloppy" : "Floppy");
                         });

}  // namespace
}  // namespace sx::testing
