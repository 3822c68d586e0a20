// Work cut off in the middle: the close button, SIGTERM and SIGKILL while a SAVE, a LOAD, a
// FORMAT or an EDIT run is under way, on real processes. The script meets the test at a named
// pipe in the middle of the walk (virtual time 10 s of a walk of about 30 s), so the signal
// arrives at a known place; the close case closes at that place.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "disk/map_file.h"
#include "support/binary_runner.h"
#include "support/matrix_process.h"
#include "support/matrix_support.h"
#include "support/mtools_image.h"

namespace sx::testing::matrix {
namespace {

enum class Work { kSave, kLoad, kFormat, kEdit };
enum class Cut { kClose, kTerm, kKill };

const char* Name(Work w) {
  static const char* const kNames[] = {"save", "load", "format", "edit"};
  return kNames[static_cast<int>(w)];
}
const char* Name(Cut c) {
  static const char* const kNames[] = {"close", "SIGTERM", "SIGKILL"};
  return kNames[static_cast<int>(c)];
}

constexpr int kEditSide = disk::kGeometry1440.SectorNumberAt(79, 0, 1);
// The map file of the earlier image: every sector read.
const std::string kEarlierMap = "0 +\n0 0x168000 +\n";
constexpr int kMidWalkMs = 10000;

// Every side is walked (no jumping over sides without data), so the walk lasts long enough to
// be met in its middle.
std::string StartScript(Work w) {
  switch (w) {
    case Work::kSave:
      // SCTRX.SAV holds another disk's image: the save asks first, and replaces it.
      return "answer Yes\n" + Click(kTabRecover) + Click(kRecoverJump) + PressGo() + "wait " +
             std::to_string(kMidWalkMs) + "\n";
    case Work::kLoad:
      return Click(kTabRecover) + Click(kRecoverLoad) + Click(kRecoverJump) + PressGo() + "wait " +
             std::to_string(kMidWalkMs) + "\n";
    case Work::kFormat:
      return Click(kTabFormat) + PressGo() + "wait " + std::to_string(kMidWalkMs) + "\n";
    case Work::kEdit:
      // Marks set while the reads are off (a request during another one is dropped), then
      // the reads go on until the cut.
      return Click(kTabEdit) + PressGo() + "move 150 200\nwait 1000\nkey Left\nwait 300\n" +
             Click(kEditRead) + "wait 1000\n" + Click(kEditSetBad) + "wait 500\n" +
             Click(kEditRead) + "wait 1000\n";
  }
  return "";
}

int OperationCode(Work w) {
  return w == Work::kSave || w == Work::kLoad ? 3 : w == Work::kFormat ? 2 : 4;
}

struct Outcome {
  int exitCode = -1;
  std::string midDump;  // the state where the cut came
  std::string out, err;
  Image disk;           // the --sim image afterwards
  std::string saved;    // SCTRX.SAV afterwards
  std::string partial;  // SCTRX.SAV.partial afterwards ("" when there is none)
  bool partialExists = false;
  disk::MapFileContents savedMap;      // SCTRX.SAV.map afterwards
  disk::MapFileContents partialMap;    // SCTRX.SAV.partial.map afterwards
  std::vector<int> partialListedRead;  // the sectors ddrescuelog lists there as read
  std::vector<Request> trace;
  std::string fsck;
  std::set<std::string> files;
};

Outcome RunCut(Work w, Cut c, const Image& disk, const std::string& saved) {
  TempDir dir;
  dir.Write("disk.img", disk);
  dir.Write("SCTRX.SAV", saved);
  dir.Write("SCTRX.SAV.map", kEarlierMap);
  std::string script = StartScript(w);
  if (c == Cut::kClose) {
    script += "dump mid.txt\nclose\n";
  } else {
    EXPECT_TRUE(MakeFifo(dir.File("meet1")) && MakeFifo(dir.File("meet2")));
    script += "dump meet1\ndump meet2\nwait 100000\n";
  }
  dir.Write("script.txt", script);
  Outcome o;
  {
    RunningSectorix p(
        {"--sim", "disk.img", "--speed", "0", "--trace", "trace.txt", "--script", "script.txt"},
        dir.Path());
    EXPECT_TRUE(p.Started());
    if (c != Cut::kClose) {
      // After the first pipe is read, the program is on its way into the second one: nothing
      // else happens in between, so the cut comes exactly there.
      EXPECT_TRUE(p.ReadPipe(dir.File("meet1"), o.midDump)) << p.Err();
      p.Signal(c == Cut::kTerm ? SIGTERM : SIGKILL);
      std::string ignored;
      if (c == Cut::kTerm) p.ReadPipe(dir.File("meet2"), ignored);
    }
    o.exitCode = p.Wait();
    o.out = p.Out();
    o.err = p.Err();
  }
  if (c == Cut::kClose) o.midDump = dir.Read("mid.txt");
  o.disk = dir.Read("disk.img");
  o.saved = dir.Read("SCTRX.SAV");
  o.partialExists = std::filesystem::exists(dir.File("SCTRX.SAV.partial"));
  o.partial = dir.Read("SCTRX.SAV.partial");
  o.savedMap = disk::ReadMapFile(dir.File("SCTRX.SAV.map"));
  o.partialMap = disk::ReadMapFile(dir.File("SCTRX.SAV.partial.map"));
  std::istringstream listed(
      RunShell("ddrescuelog -b512 -l+ " + dir.File("SCTRX.SAV.partial.map")).output);
  for (int block; listed >> block;)
    o.partialListedRead.push_back(block + 1);
  o.trace = ParseTrace(dir.Read("trace.txt"));
  if (HaveFatTools()) {
    o.fsck = FsckFindings(dir.File("disk.img"));
    o.files = RootFiles(dir.File("disk.img"));
  }
  return o;
}

// A saved image file cut at a whole sector: the right header, then sectors 1..k of the disk.
void ExpectSavedPrefix(const std::string& file, const Image& disk) {
  const std::string whole = SavedImageOf(disk);
  ASSERT_GT(file.size(), 31u);
  EXPECT_LT(file.size(), whole.size()) << "the save ran to its end: not cut in the middle";
  EXPECT_EQ((file.size() - 31) % disk::kGeometry1440.sectorBytes, 0u);
  EXPECT_TRUE(file == whole.substr(0, file.size())) << "the file is not the disk's sectors";
}

class Interrupted : public ::testing::TestWithParam<std::tuple<Work, Cut>> {};

TEST_P(Interrupted, LeavesFilesAndDiskWhole) {
  const auto [work, cut] = GetParam();
  const Image demo = DemoImage();
  const Image emptied = EmptiedImage(demo);
  // SAVE replaces an earlier image of another disk; LOAD reads the demo disk's image onto the
  // emptied disk; FORMAT and EDIT work on the demo disk.
  const Image disk = work == Work::kLoad ? emptied : demo;
  const std::string saved = SavedImageOf(work == Work::kLoad ? demo : emptied);
  const Outcome o = RunCut(work, cut, disk, saved);

  EXPECT_EQ(DumpField(o.midDump, "ActiveOperation"), std::to_string(OperationCode(work)))
      << "not met in the middle of the work";
  if (cut == Cut::kKill) {
    EXPECT_EQ(o.exitCode, 128 + SIGKILL);
    // Nothing is written back: the image is the old disk, never a part of the new one.
    EXPECT_TRUE(o.disk == disk) << "a killed run changed the --sim image";
  } else {
    EXPECT_EQ(o.exitCode, 0) << o.err << o.out;
    // The one question: whether a save replaces the other disk's image.
    const std::string replace =
        "message \"Error\" \"SCTRX.SAV holds an image of another disk.\\r\\nReplace it?\" -> Yes\n";
    std::string messages;
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("message ", 0) == 0) messages += line + "\n";
    EXPECT_EQ(messages, work == Work::kSave ? replace : "") << o.out;
  }
  // No request reached a device that the close had closed, and no fault is planned.
  for (const Request& r : o.trace)
    EXPECT_EQ(r.status, 0) << "request " << r.function << " at " << r.First() << " failed";

  switch (work) {
    case Work::kSave:
      EXPECT_TRUE(o.disk == disk);
      // The earlier image and its map file survive whatever the cut; what the save had got so
      // far is beside them, with a map file that claims no sector it does not hold.
      EXPECT_EQ(o.saved, saved);
      ASSERT_EQ(o.savedMap.result, disk::MapRead::kRead);
      EXPECT_EQ(disk::CountStates(o.savedMap.states).read, kSectors);
      ASSERT_TRUE(o.partialExists);
      ExpectSavedPrefix(o.partial, demo);
      ASSERT_EQ(o.partialMap.result, disk::MapRead::kRead) << o.partialMap.error;
      {
        const int held =
            static_cast<int>((o.partial.size() - 31) / disk::kGeometry1440.sectorBytes);
        const disk::MapCounts counts = disk::CountStates(o.partialMap.states);
        // A killed save's map file claims what was flushed before the kill: some of what the
        // file holds (the side under way may be missing), never more.
        if (cut == Cut::kKill) {
          EXPECT_GT(counts.read, 0) << "the killed save's map file claims nothing";
          EXPECT_LE(counts.read, held);
        } else {
          EXPECT_EQ(counts.read, held);
        }
        for (int n = 1; n <= counts.read; ++n)
          EXPECT_EQ(o.partialMap.states[n], disk::SectorState::kRead);
        // ddrescuelog reads the same claims, and each claimed sector holds the disk's bytes.
        EXPECT_EQ(static_cast<int>(o.partialListedRead.size()), counts.read);
        for (const int n : o.partialListedRead) {
          ASSERT_LE(n, held) << "sector " << n << " claimed but not in the file";
          EXPECT_TRUE(o.partial.substr(31 + std::size_t(n - 1) * disk::kGeometry1440.sectorBytes,
                                       disk::kGeometry1440.sectorBytes) == SectorOf(demo, n))
              << "sector " << n;
        }
      }
      break;
    case Work::kLoad:
      EXPECT_EQ(o.saved, saved) << "a load changed the file it loads";
      if (cut != Cut::kKill) {
        // The stopped load wrote every side holding data and then the FAT: the image's entries
        // for the sides written, the disk's own (free) for the rest: the demo disk exactly.
        EXPECT_TRUE(o.disk == demo) << "the stopped load left another disk";
        EXPECT_EQ(o.fsck, "");
      }
      break;
    case Work::kFormat:
      if (cut != Cut::kKill) {
        EXPECT_TRUE(FatCopiesAgree(o.disk));
        EXPECT_TRUE(UsedSectors(o.disk).empty());
        EXPECT_TRUE(o.files.empty() || !HaveFatTools());
        EXPECT_EQ(o.fsck, "");
        // Sides formatted hold the filler (beyond the system area), the others what they held.
        for (int n = 34; n <= kSectors; ++n) {
          const bool formatted = std::any_of(o.trace.begin(), o.trace.end(), [&](const Request& r) {
            return r.function == kFnFormat && r.Covers(n);
          });
          const std::string want = formatted ? std::string(512, '\xf6') : SectorOf(disk, n);
          EXPECT_EQ(SectorOf(o.disk, n), want) << "sector " << n;
          if (SectorOf(o.disk, n) != want) break;
        }
        EXPECT_LT(std::count_if(o.trace.begin(), o.trace.end(),
                                [](const Request& r) { return r.function == kFnFormat; }),
                  160)
            << "the format ran to its end: not cut in the middle";
      }
      break;
    case Work::kEdit:
      if (cut != Cut::kKill) {
        // The marks reach the disk when the run stops on the close path.
        std::set<int> side;
        for (int n = kEditSide; n < kEditSide + 18; ++n)
          side.insert(n);
        EXPECT_EQ(BadMarkedSectors(o.disk), side);
        EXPECT_EQ(UsedSectors(o.disk), UsedSectors(demo));
        EXPECT_TRUE(FatCopiesAgree(o.disk));
        EXPECT_EQ(o.fsck, "");
      }
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(AllCuts, Interrupted,
                         ::testing::Combine(::testing::Values(Work::kSave, Work::kLoad,
                                                              Work::kFormat, Work::kEdit),
                                            ::testing::Values(Cut::kClose, Cut::kTerm, Cut::kKill)),
                         [](const ::testing::TestParamInfo<Interrupted::ParamType>& info) {
                           std::string name = std::string(Name(std::get<0>(info.param))) + "_" +
                                              Name(std::get<1>(info.param));
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// A terminal rescue started anew (--force) over an earlier one, cut by a signal in its walk:
// the earlier rescue, OUT and its map file, is byte for byte as it was; a stopped run says
// where what it read is, and a rescue started anew after it replaces OUT as if it had not been.
class InterruptedForcedSave : public ::testing::TestWithParam<std::tuple<int, const char*>> {};

TEST_P(InterruptedForcedSave, LeavesTheEarlierRescueWhole) {
  const auto [signal, drive] = GetParam();
  const Image demo = DemoImage();
  const std::string earlier = SavedImageOf(EmptiedImage(demo));
  TempDir dir;
  dir.Write("disk.img", demo);
  dir.Write("OUT.SAV", earlier);
  dir.Write("OUT.SAV.map", kEarlierMap);
  std::vector<std::string> args = {"save",    "--force", "--quiet", "--sim",     "disk.img",
                                   "--speed", "3",       "--trace", ".trace.txt"};
  if (*drive) args.push_back(drive);
  args.push_back("OUT.SAV");
  int exitCode = -1;
  std::string err;
  {
    RunningSectorix p(args, dir.Path());
    ASSERT_TRUE(p.Started());
    // Cut some 40 requests into the walk, past the disk checks.
    bool inWalk = false;
    for (int i = 0; i < 1200 && !inWalk; ++i) {
      inWalk = ParseTrace(dir.Read(".trace.txt")).size() > 50;
      if (!inWalk) usleep(50000);
    }
    ASSERT_TRUE(inWalk) << p.Err();
    p.Signal(signal);
    exitCode = p.Wait();
    err = p.Err();
  }
  EXPECT_EQ(exitCode, 128 + signal) << err;
  EXPECT_TRUE(dir.Read("OUT.SAV") == earlier) << "the earlier rescue was destroyed";
  EXPECT_EQ(dir.Read("OUT.SAV.map"), kEarlierMap);
  if (signal != SIGKILL) {
    EXPECT_NE(err.find("sectorix: OUT.SAV is as it was; what was read is in OUT.SAV.partial with "
                       "its map file OUT.SAV.partial.map"),
              std::string::npos)
        << err;
    // ddrescuelog reads what the stopped run claims; each claimed sector is the disk's.
    std::istringstream listed(
        RunShell("ddrescuelog -b512 -l+ " + dir.File("OUT.SAV.partial.map")).output);
    const std::string partial = dir.Read("OUT.SAV.partial");
    int claimed = 0;
    for (int block; listed >> block; ++claimed)
      EXPECT_TRUE(partial.substr(31 + std::size_t(block) * disk::kGeometry1440.sectorBytes,
                                 disk::kGeometry1440.sectorBytes) == SectorOf(demo, block + 1))
          << "sector " << block + 1;
    EXPECT_GT(claimed, 0);
  }
  std::vector<std::string> again = {"save",     "--force", "--quiet", "--sim",
                                    "disk.img", "--speed", "0"};
  if (*drive) again.push_back(drive);
  again.push_back("OUT.SAV");
  const RunResult r = RunSectorix(again, dir.Path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(dir.Read("OUT.SAV") == SavedImageOf(demo));
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "disk.img" || name == "OUT.SAV" || name == "OUT.SAV.map" || name[0] == '.')
        << name << " left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedForcedSave,
                         ::testing::Combine(::testing::Values(SIGINT, SIGTERM, SIGKILL),
                                            ::testing::Values("", "--sim-usb")),
                         [](const auto& info) {
                           const int signal = std::get<0>(info.param);
                           return std::string(signal == SIGINT    ? "SIGINT"
                                              : signal == SIGTERM ? "SIGTERM"
                                                                  : "SIGKILL") +
                                  (*std::get<1>(info.param) ? "_UsbFloppy" : "_Floppy");
                         });

}  // namespace
}  // namespace sx::testing::matrix
