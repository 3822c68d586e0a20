// The file a terminal save writes, as the real binary treats it on the simulated floppy and USB
// drives: a rescue started anew never destroys the earlier one before it has read something,
// OUT is never the disk being rescued, one run works on an OUT at a time (the window's save and
// load included), and a save that finds its file system full stops with status 2 and every
// continue adds to OUT. ddrescuelog reads the map files; the images are compared with the disk
// mkfs.fat and mcopy made.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "support/binary_runner.h"
#include "support/image_bytes.h"
#include "support/matrix_process.h"
#include "support/matrix_support.h"
#include "support/mtools_image.h"

namespace sx::testing {
namespace {

namespace fs = std::filesystem;
using matrix::RunningSectorix;

constexpr std::size_t kSector = 512;
constexpr std::size_t kSavedHeader = 31;
// The map file of an earlier rescue that read every sector.
constexpr const char* kAllRead = "0 +\n0 0x168000 +\n";

// The file's bytes, or "<missing>" so that a missing file never equals an empty one.
std::string ReadText(const std::string& path) {
  return fs::exists(path) ? ReadFileBytes(path) : "<missing>";
}

// The sectors a map file claims read whose bytes in the image differ from the disk's.
std::vector<int> ClaimedButWrong(const std::string& image, std::size_t offset,
                                 const std::string& disk) {
  const std::string bytes = ReadText(image), source = ReadText(disk);
  std::vector<int> wrong;
  for (const int n : Listed(image + ".map", '+')) {
    const std::size_t at = offset + std::size_t(n - 1) * kSector;
    if (at + kSector > bytes.size() ||
        bytes.compare(at, kSector, source, std::size_t(n - 1) * kSector, kSector) != 0)
      wrong.push_back(n);
  }
  return wrong;
}

int TraceLines(const std::string& path) {
  const std::string text = ReadText(path);
  return text == "<missing>" ? 0 : static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Waits until the run's trace holds more than `lines` requests: the run is in its walk.
bool WaitForRequests(const std::string& trace, int lines) {
  for (int i = 0; i < 1200; ++i) {
    if (TraceLines(trace) > lines) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class RescueOutput : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!ToolsInstalled({"mkfs.fat", "mcopy", "ddrescuelog"}))
      GTEST_SKIP() << "dosfstools, mtools or gddrescue missing";
    ASSERT_TRUE(disk.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
    ASSERT_TRUE(disk.Put("::/LETTER.TXT", 9000, 1));
    ASSERT_TRUE(disk.Put("::/BIG.BIN", 300000, 2));
    // The earlier rescue in OUT: another disk, every sector read.
    ASSERT_TRUE(other.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
    ASSERT_TRUE(other.Put("::/OLD.TXT", 20000, 3));
    earlier = ReadText(other.Path());
  }
  std::string File(const std::string& name) const { return dir.File(name); }
  std::vector<std::string> Drive(std::vector<std::string> args) const {
    args.insert(args.end(), {"--sim", disk.Path(), "--speed", "0"});
    if (*GetParam()) args.push_back(GetParam());
    return args;
  }
  RunResult Run(std::vector<std::string> args) const {
    return RunSectorix(Drive(std::move(args)), dir.Path());
  }
  // out.img holds the earlier rescue with its map file.
  void WriteEarlierRescue() const {
    dir.Write("out.img", earlier);
    dir.Write("out.img.map", kAllRead);
  }
  // The names in the directory, but for the runs' own output files.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      if (entry.path().filename().string()[0] != '.') names.insert(entry.path().filename());
    return names;
  }

  TempDir dir;
  MtoolsImage disk, other;
  std::string earlier;
};

TEST_P(RescueOutput, ARescueStartedAnewReplacesOutOnlyOnceItHasReadASector) {
  struct Case {
    const char* what;
    const char* plan;
    int exitCode;
    bool replaced;
    std::string said;  // a message the run must give, "" for none
  };
  const Case cases[] = {
      {"no disk", "nodisk\n", 2, false, "the disk in the drive cannot be read"},
      {"bad sectors", "bad 100\nbad 2000\n", 4, true, ""},
      // The work is merged into OUT before the message names it.
      {"disk changed mid-walk", "change after 40\n", 4, true,
       "The disk was changed during the save. What was read is in " + File("out.img") +
           " with its map file " + File("out.img.map")},
      {"write-protected", "protect\n", 0, true, ""},
      {"unformatted side", "unformatted 10 1\n", 4, true, ""},
      {"clean", "", 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteEarlierRescue();
    dir.Write("plan.txt", c.plan);
    const RunResult r =
        Run({"save", "--quiet", "--force", "--faults", File("plan.txt"), File("out.img")});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(".run"), std::string::npos) << "a message names a work file: " << r.err;
    if (c.replaced) {
      // The new rescue is OUT: what its map file claims is the disk's.
      EXPECT_FALSE(Listed(File("out.img.map"), '+').empty());
      EXPECT_EQ(ClaimedButWrong(File("out.img"), 0, disk.Path()), std::vector<int>{});
      if (c.exitCode == 0) {
        EXPECT_TRUE(ReadText(File("out.img")) == ReadText(disk.Path()));
      }
    } else {
      EXPECT_TRUE(ReadText(File("out.img")) == earlier) << "the earlier rescue was destroyed";
      EXPECT_EQ(ReadText(File("out.img.map")), kAllRead);
    }
    // Nothing is left beside OUT but OUT, its map file and the run's inputs.
    EXPECT_EQ(Names(), (std::set<std::string>{"out.img", "out.img.map", "plan.txt"}));
  }
  // OUT a symbolic link to a file in another directory: the file it names is replaced, the link
  // and the map file beside it stay where they are.
  fs::create_directories(File("real"));
  fs::create_directories(File("names"));
  dir.Write("real/r.img", earlier);
  ASSERT_EQ(symlink("../real/r.img", File("names/out.img").c_str()), 0);
  dir.Write("names/out.img.map", kAllRead);
  const RunResult r = Run({"save", "--quiet", "--force", File("names/out.img")});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(fs::is_symlink(File("names/out.img")));
  EXPECT_TRUE(ReadText(File("real/r.img")) == ReadText(disk.Path()));
  EXPECT_EQ(Listed(File("names/out.img.map"), '+').size(), 2880u);
  EXPECT_EQ(std::distance(fs::directory_iterator(File("real")), fs::directory_iterator()), 1);
}

TEST_P(RescueOutput, OutThatIsTheDiskBeingRescuedIsRefused) {
  const std::string image = disk.Path();
  const std::string before = ReadText(image);
  ASSERT_EQ(symlink(image.c_str(), File("link.img").c_str()), 0);
  ASSERT_EQ(link(image.c_str(), File("hard.img").c_str()), 0);
  for (const std::string& out : {image, File("link.img"), File("hard.img")}) {
    for (const bool force : {false, true}) {
      SCOPED_TRACE(out + (force ? " --force" : ""));
      std::vector<std::string> args = {"save", "--quiet"};
      if (force) args.push_back("--force");
      args.push_back(out);
      const RunResult r = Run(args);
      EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
      EXPECT_EQ(r.err, "sectorix: " + out + " is the disk being rescued\n");
      EXPECT_TRUE(ReadText(image) == before) << "the disk being rescued was written";
      EXPECT_FALSE(fs::exists(out + ".map"));
      EXPECT_FALSE(fs::exists(out + ".partial"));
    }
  }
  // The same for a DRIVE operand that is an image file (the floppy path only: --sim-usb plays a
  // --sim image).
  if (!*GetParam()) {
    const RunResult r =
        RunSectorix({"save", "--force", "--quiet", image, File("hard.img")}, dir.Path());
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("is the disk being rescued"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadText(image) == before);
  }
  // load, --export-img and --import-img refuse their own input.
  const RunResult load = Run({"load", "--yes", "--quiet", File("hard.img")});
  EXPECT_EQ(load.exitCode, 2) << load.out << load.err;
  EXPECT_NE(load.err.find("hard.img is the disk it would be loaded onto"), std::string::npos)
      << load.err;
  ASSERT_EQ(RunSectorix({"--import-img", image, File("saved.sav")}, dir.Path()).exitCode, 0);
  ASSERT_EQ(symlink(File("saved.sav").c_str(), File("saved-link.img").c_str()), 0);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--import-img", image, File("hard.img")},
           {"--export-img", File("saved.sav"), File("saved-link.img")}}) {
    const RunResult r = RunSectorix(args, dir.Path());
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("itself"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(ReadText(image) == before);
}

TEST_P(RescueOutput, OneRunWorksOnAnOutAtATime) {
  // A save of SCTRX.SAV under way, slowly.
  const std::string out = File("SCTRX.SAV");
  std::vector<std::string> first = {"save",    "--quiet", "--sim",   disk.Path(),
                                    "--speed", "3",       "--trace", File(".first.txt")};
  if (*GetParam()) first.push_back(GetParam());
  first.push_back(out);
  RunningSectorix running(first, dir.Path());
  ASSERT_TRUE(running.Started());
  ASSERT_TRUE(WaitForRequests(File(".first.txt"), 20)) << running.Err();
  ASSERT_EQ(symlink(out.c_str(), File("alias.sav").c_str()), 0);
  // OUT and its map file stay as they are until the run under way merges its work.
  auto outFiles = [&] { return ReadText(out) + "|" + ReadText(out + ".map"); };
  const std::string before = outFiles();
  const std::string otherBefore = ReadText(other.Path());

  // Every other terminal run on it is refused before it touches anything.
  const std::vector<std::vector<std::string>> seconds = {
      {"save", "--quiet", out},
      {"save", "--quiet", "--force", out},
      {"save", "--quiet", File("alias.sav")},
      {"load", "--yes", "--quiet", "--sim", other.Path(), out},
  };
  for (const auto& args : seconds) {
    SCOPED_TRACE(args[0] + " " + args.back());
    std::vector<std::string> command = args;
    command.insert(command.end() - 1, {"--trace", File("second.txt")});
    if (args[0] == "save") command.insert(command.end() - 1, {"--speed", "0"});
    if (args[0] == "save") command.insert(command.end() - 1, {"--sim", disk.Path()});
    if (*GetParam()) command.insert(command.end() - 1, GetParam());
    const RunResult r = RunSectorix(command, dir.Path());
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(r.err, "sectorix: " + args.back() + " is in use by another Sectorix\n");
    EXPECT_EQ(TraceLines(File("second.txt")), 0) << "the refused run used the drive";
  }
  // The window's save and load of the same file: refused with the same text, title "Error".
  for (const bool load : {false, true}) {
    SCOPED_TRACE(load ? "window load" : "window save");
    std::string script = "input SCTRX.SAV\nanswer OK\n" + matrix::Click(matrix::kTabRecover);
    if (load) script += matrix::Click(matrix::kRecoverLoad);
    script += matrix::Click(matrix::kRecoverFileName) + matrix::PressGo() + "waitidle\n";
    dir.Write(".window.txt", script);
    std::vector<std::string> window = {"--sim", other.Path(), "--speed",
                                       "0",     "--script",   ".window.txt"};
    if (*GetParam()) window.push_back(GetParam());
    const RunResult r = RunSectorix(window, dir.Path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("message \"Error\" \"SCTRX.SAV is in use by another Sectorix\" -> OK"),
              std::string::npos)
        << r.out;
  }
  EXPECT_TRUE(outFiles() == before) << "a refused run changed the rescue under way";
  EXPECT_FALSE(fs::exists(out + ".partial")) << "the refused window save made its file";
  EXPECT_TRUE(ReadText(other.Path()) == otherBefore) << "a refused load wrote the disk";
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Wait(), 128 + 15) << running.Err();
  // The lock goes with the run: the next one continues the rescue.
  const RunResult next = Run({"save", "--quiet", out});
  EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
  EXPECT_TRUE(ReadText(out).substr(kSavedHeader) == ReadText(disk.Path()));
  EXPECT_FALSE(fs::exists(out + ".lock"));
}

// A small file system of its own, mounted for the test and unmounted after it.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& path, const std::string& size) : path_(path) {
    fs::create_directories(path);
    mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) umount(path_.c_str());
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST_P(RescueOutput, AFullFileSystemStopsTheSaveWithStatus2AndEachContinueAddsToOut) {
  // Room for OUT and about half a second image: a run's own file does not fit.
  SmallFileSystem small(File("small"), "2200k");
  if (!small.Mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  const std::string out = File("small/out.sav");
  std::size_t readBefore = 0;
  int status = -1;
  for (int run = 1; run <= 4 && status != 0; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const RunResult r = Run({"save", "--quiet", "--json", File("report.json"), out});
    status = r.exitCode;
    const std::size_t read = Listed(out + ".map", '+').size();
    // Each run's new sectors reach OUT, and OUT holds what its map file claims.
    EXPECT_GT(read, readBefore) << r.err;
    EXPECT_EQ(ClaimedButWrong(out, kSavedHeader, disk.Path()), std::vector<int>{});
    readBefore = read;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(File("small")))
      names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"out.sav", "out.sav.map"}));
    // The first run's own file cannot fit; a later one may finish.
    if (run > 1 && status == 0) break;
    EXPECT_EQ(status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("sectorix: Can't write the file provided. What was saved is in " + out +
                         " with its map file " + out + ".map\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("sectorix: no room for the rescue beside " + out + ": the run needed "),
              std::string::npos)
        << r.err;
    EXPECT_NE(ReadText(File("report.json")).find("\"outcome\": \"failed\""), std::string::npos)
        << ReadText(File("report.json"));
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readBefore, 2880u);
  EXPECT_TRUE(ReadText(out).substr(kSavedHeader) == ReadText(disk.Path()));

  // Too little room even for OUT: nothing is left behind, and the room it needs is said.
  SmallFileSystem tiny(File("tiny"), "1m");
  ASSERT_TRUE(tiny.Mounted());
  const RunResult r = Run({"save", "--quiet", File("tiny/out.img")});
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("no room for the rescue beside " + File("tiny/out.img") +
                       ": the run needed 1440 KiB there"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::is_empty(File("tiny")));
}

INSTANTIATE_TEST_SUITE_P(Drives, RescueOutput, ::testing::Values("", "--sim-usb"),
                         [](const auto& info) {
                           return std::string(*info.param ? "UsbFloppy" : "Floppy");
                         });

}  // namespace
}  // namespace sx::testing
