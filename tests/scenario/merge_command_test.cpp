// `sectorix merge` from the real binary: two saves of one disk with different fault plans,
// merged, equal byte for byte (cmp) to a rescue continued over both drives, image and map file;
// ddrescuelog's lists of the maps; conflicts, another disk, and OUT that is A or B refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/image_bytes.h"
#include "support/mtools_image.h"

namespace sx::testing {
namespace {

constexpr int kSector = kImageSectorBytes;
constexpr long kSavedHeader = kSavedImageHeaderBytes;

std::set<int> Joined(std::set<int> a, const std::set<int>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// cmp exits with 0 only for identical files. A missing or unreadable file gives another status, so
// an output that was never written counts as different.
bool Same(const std::string& a, const std::string& b) {
  return RunShell("cmp " + a + " " + b).exitCode == 0;
}

// Sector n of an image file (raw, or saved with its header).
std::string SectorOf(const std::string& path, int n) {
  // The size alone tells the two formats apart: more than 2880 sectors means a header comes first
  // and the sector is sought behind it, while exactly 2880 sectors means a raw image with no
  // offset.
  const std::string bytes = ReadFileBytes(path);
  return ImageSector(bytes, n, bytes.size() > 2880u * kSector ? kSavedHeader : 0);
}

// Overwrites sector n of a raw image with a pattern.
void Scribble(const std::string& path, int n) {
  // Opening for both reading and writing keeps the rest of the file; output alone would truncate
  // it to nothing. Sectors count from 1, so sector 1000 starts after 999 whole sectors. A saved
  // image would need its header added to the offset. The map file is left alone and still lists
  // the sector as read.
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(long{n - 1} * kSector);
  f << std::string(kSector, 'X');
}

// The fixture is built anew for each test, with its own disk and the two fault plans. Saves, maps
// and reports all go into the folder that holds the image.
class MergeCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolsInstalled({"mkfs.fat", "mcopy", "ddrescuelog", "cmp"}))
      GTEST_SKIP() << "dosfstools, mtools, gddrescue or cmp missing";
    ASSERT_TRUE(image.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
    ASSERT_TRUE(image.Put("::/LETTER.TXT", 30000, 1));
    ASSERT_TRUE(image.Put("::/BIG.BIN", 200000, 2));
    // Each drive fails some sectors; 700 fails in both.
    Plan("first.txt", "bad 40\nbad 700\nbad 2500\nweak 300 4\n");
    Plan("second.txt", "bad 100\nbad 700\nbad 1500\n");
  }
  std::string Dir() const { return image.Path().substr(0, image.Path().rfind('/')); }
  std::string File(const std::string& name) const { return Dir() + "/" + name; }
  void Plan(const std::string& name, const std::string& text) const {
    std::ofstream(File(name)) << text;
  }
  // Saving to a name that already holds a rescue continues it, so a test that wants a fresh save
  // needs an unused name. Exit status 4 is what a save returns when sectors stay unreadable, and
  // with these plans that is the expected result.
  RunResult Save(const std::string& plan, const std::string& out) const {
    return RunSectorix(
        {"save", "--sim", image.Path(), "--speed", "0", "--quiet", "--faults", File(plan), out},
        Dir());
  }
  RunResult Merge(std::vector<std::string> args) const {
    args.insert(args.begin(), "merge");
    return RunSectorix(args, Dir());
  }
  MtoolsImage image;
};

TEST_F(MergeCommand, TwoRescuesMergedEqualOneContinuedOverBothDrives) {
  struct Case {
    const char* a;
    const char* b;
    const char* out;  // also the continued rescue's format
  };
  for (const Case& c : std::vector<Case>{{"a.img", "b.img", "out.img"},
                                         {"a.img", "b.sav", "out.sav"},
                                         {"a.sav", "b.sav", "out.img"}}) {
    SCOPED_TRACE(std::string(c.a) + " + " + c.b + " -> " + c.out);
    const std::string continued = File(std::string("continued-") + c.out);
    // Two saves to one name make the reference: the second drive fills in 40 and 2500, which the
    // first could not read. Its own bad sectors 100 and 1500 do no harm, as the first drive has
    // read them already.
    ASSERT_EQ(Save("first.txt", continued).exitCode, 4);
    ASSERT_EQ(Save("second.txt", continued).exitCode, 4);
    ASSERT_EQ(Save("first.txt", File(c.a)).exitCode, 4);
    ASSERT_EQ(Save("second.txt", File(c.b)).exitCode, 4);

    RunResult r = Merge({File(c.a), File(c.b), File(c.out)});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_TRUE(Same(File(c.out), continued));
    EXPECT_TRUE(Same(File(c.out) + ".map", continued + ".map"))
        << ReadFileBytes(File(c.out) + ".map") << ReadFileBytes(continued + ".map");
    // Every sector read in either is read; only the one both failed stays unreadable.
    EXPECT_EQ(Listed(File(c.out) + ".map", '+'),
              Joined(Listed(File(c.a) + ".map", '+'), Listed(File(c.b) + ".map", '+')));
    EXPECT_EQ(Listed(File(c.out) + ".map", '-'), std::set<int>{700});
    // A lacks 40, 700 and 2500, so it gives 2880 - 3 = 2877; weak sector 300 counts as read. B
    // adds only 40 and 2500, which makes 2879 and leaves 700.
    EXPECT_NE(r.out.find("sectors read 2879 (from " + File(c.a) + " 2877, from " + File(c.b) +
                         " only 2), unreadable 1, not read 0\n  conflicts: none\n"),
              std::string::npos)
        << r.out;
    // The cases share names such as a.img and out.img. A file left behind would make the next
    // case's save continue it instead of starting afresh, so images and maps both go.
    for (const std::string& name : {continued, File(c.a), File(c.b), File(c.out)})
      for (const std::string& file : {name, name + ".map"})
        std::remove(file.c_str());
  }
}

// The merge names what its result lacks as the continued rescue over both drives does: the
// same notes and damaged files, in the same words, after its counts and conflicts; its report
// the same lists.
TEST_F(MergeCommand, ListsTheFilesItsResultLacksAsTheContinuedRescueDoes) {
  // Sector 100 (in BIG.BIN) fails in both drives.
  Plan("first.txt", "bad 40\nbad 100\n");
  // These plans replace the ones from SetUp. Sector 40 now comes from the second drive and 1500
  // from the first, so 100 is the only loss.
  Plan("second.txt", "bad 100\nbad 1500\n");
  const std::string continued = File("continued.img");
  ASSERT_EQ(Save("first.txt", continued).exitCode, 4);
  const RunResult save =
      RunSectorix({"save", "--sim", image.Path(), "--speed", "0", "--quiet", "--faults",
                   File("second.txt"), "-j", File("save.json"), continued},
                  Dir());
  ASSERT_EQ(save.exitCode, 4) << save.err;
  ASSERT_EQ(Save("first.txt", File("a.img")).exitCode, 4);
  ASSERT_EQ(Save("second.txt", File("b.img")).exitCode, 4);
  const RunResult r =
      Merge({"-j", File("merge.json"), File("a.img"), File("b.img"), File("out.img")});
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  // The damage listing starts after the line of sector counts. If that line is missing, the inner
  // search gives npos and so does the outer one, which the assertion below catches.
  const std::size_t counts = save.out.find("\n", save.out.find("  sectors good"));
  const std::string conflicts = "  conflicts: none\n";
  ASSERT_NE(counts, std::string::npos) << save.out;
  ASSERT_NE(r.out.find(conflicts), std::string::npos) << r.out;
  const std::string damage = save.out.substr(counts + 1);
  // Without this check, two empty listings would pass as equal.
  EXPECT_NE(damage.find("  damaged files: 1\n"), std::string::npos) << damage;
  EXPECT_EQ(r.out.substr(r.out.find(conflicts) + conflicts.size()), damage) << r.out;
  const nlohmann::json merged = nlohmann::json::parse(ReadFileBytes(File("merge.json")));
  const nlohmann::json saved = nlohmann::json::parse(ReadFileBytes(File("save.json")));
  for (const char* list : {"damaged_files", "bad_sectors", "notes"})
    EXPECT_EQ(merged[list], saved[list]) << list;
  // A lacks only 40 and 100: 2880 - 2 = 2878.
  EXPECT_EQ(merged["merge"]["from_a"], 2878);
  EXPECT_EQ(merged["out"]["complete"], false);
}

TEST_F(MergeCommand, ConflictIsListedAndKeptFromAOrB) {
  ASSERT_EQ(Save("first.txt", File("a.img")).exitCode, 4);
  ASSERT_EQ(Save("second.txt", File("b.img")).exitCode, 4);
  // Only the bytes change, so both maps still claim the sector and the merge has to compare the
  // contents to notice.
  Scribble(File("b.img"), 1000);  // read in both, different bytes in B
  struct Case {
    std::vector<std::string> flags;
    const char* kept;  // whose sector 1000 OUT holds
    bool read;         // OUT.map has it read
  };
  // With no preference A's bytes are kept but the sector is marked unreadable, as neither copy is
  // known to be right; --prefer B settles it and the sector counts as read. The second round
  // writes over the first one's out.img.
  for (const Case& c :
       std::vector<Case>{{{}, "a.img", false}, {{"--prefer", "B"}, "b.img", true}}) {
    SCOPED_TRACE(c.kept);
    std::vector<std::string> args = c.flags;
    args.insert(args.end(), {File("a.img"), File("b.img"), File("out.img")});
    RunResult r = Merge(args);
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_EQ(SectorOf(File("out.img"), 1000), SectorOf(File(c.kept), 1000));
    EXPECT_EQ(Listed(File("out.img.map"), '+').count(1000), c.read ? 1u : 0u);
    EXPECT_EQ(Listed(File("out.img.map"), '-'),
              (c.read ? std::set<int>{700} : std::set<int>{700, 1000}));
    const std::string whose =
        c.read ? File("b.img") + " has them, read" : File("a.img") + " has them, unreadable";
    // Sector 1000 has 999 before it: 999 / 36 gives track 27, and the remaining 27 are one full
    // head of 18 plus 9, hence head 1, sector 10.
    EXPECT_NE(r.out.find("  conflicts: 1 sector read in both with different bytes, kept as " +
                         whose + "\n    sector 1000 (track 27 head 1 sector 10)\n"),
              std::string::npos)
        << r.out;
  }
}

TEST_F(MergeCommand, RefusesAnotherDiskAndAnOutThatIsAOrB) {
  ASSERT_EQ(Save("first.txt", File("a.img")).exitCode, 4);
  ASSERT_EQ(Save("second.txt", File("b.img")).exitCode, 4);
  const std::string a = ReadFileBytes(File("a.img")), aMap = ReadFileBytes(File("a.img.map"));
  // Another disk: a file more changes its FAT.
  ASSERT_TRUE(image.Put("::/NEW.TXT", 3000, 4));
  // The difference shows in sector 3 because the first two files fill clusters 2 to 451. The new
  // file starts at cluster 452, whose 12-bit entry lies at byte 678, in the second sector of FAT
  // 1, which begins at sector 2.
  ASSERT_EQ(Save("second.txt", File("other.img")).exitCode, 4);
  // A hard link and a symbolic link give A and B second names, so comparing path strings would not
  // be enough to recognise them. Neither link gets a map file, yet the expected message is about
  // sameness, not a missing map.
  ASSERT_EQ(link(File("b.img").c_str(), File("b-link.img").c_str()), 0);
  ASSERT_EQ(symlink(File("a.img").c_str(), File("a-sym.img").c_str()), 0);
  std::ofstream(File("nomap.img")) << ReadFileBytes(File("b.img"));
  struct Case {
    std::vector<std::string> operands;
    std::string said;
  };
  for (const Case& c : std::vector<Case>{
           {{"a.img", "other.img", "out.img"},
            "FAT sector 3 of " + File("other.img") + " differs from the one in " + File("a.img") +
                ": not merged"},
           {{"a.img", "b.img", "a.img"}, File("a.img") + " is " + File("a.img")},
           {{"a.img", "b.img", "a-sym.img"}, File("a-sym.img") + " is " + File("a.img")},
           {{"a.img", "b.img", "b-link.img"}, File("b-link.img") + " is " + File("b.img")},
           {{"a.img", "a-sym.img", "out.img"}, "are the same rescue"},
           {{"a.img", "nomap.img", "out.img"},
            "cannot use the map file " + File("nomap.img.map") + ": no such file"},
       }) {
    std::vector<std::string> args;
    for (const std::string& name : c.operands)
      args.push_back(File(name));
    SCOPED_TRACE(c.said);
    RunResult r = Merge(args);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    // A refusal must leave A and its map as they were and create no output, not even a partial
    // one.
    EXPECT_EQ(ReadFileBytes(File("a.img")), a);
    EXPECT_EQ(ReadFileBytes(File("a.img.map")), aMap);
    struct stat st {};
    EXPECT_NE(stat(File("out.img").c_str(), &st), 0) << "out.img made";
    EXPECT_NE(stat(File("out.img.map").c_str(), &st), 0) << "out.img.map made";
  }
}

}  // namespace
}  // namespace sx::testing
