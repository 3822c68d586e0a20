// The map file: sector states to ddrescue's mapfile text and back, checked against ddrescuelog
// itself; what ddrescue writes is read, garbage is refused; the merge; the file I/O.
#include "disk/map_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/engine_harness.h"

namespace sx::disk {
namespace {

using S = SectorState;

SectorStates Mixed() {
  SectorStates states = AllSectors(S::kRead);
  states[1] = S::kUnreadable;
  for (int n = 101; n <= 118; ++n)
    states[n] = S::kNotRead;
  states[2880] = S::kUnreadable;  // the last sector
  states[1501] = S::kNotRead;
  return states;
}

std::string Ddrescuelog(const std::string& args) {
  std::string out;
  const int rc = testing::RunEngineCommand("ddrescuelog " + args + " 2>&1", &out);
  return rc == 0 ? out : "failed: " + out;
}

std::string Lines(std::initializer_list<int> numbers) {
  std::string text;
  for (int n : numbers)
    text += std::to_string(n) + "\n";
  return text;
}

TEST(MapFile, TextRoundTripsAndDdrescuelogCountsEveryState) {
  const SectorStates states = Mixed();
  const std::string text = FormatMapFile(states, 0x2000, MapProgress::kStopped);
  const auto parsed = ParseMapFile(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, states);
  const MapCounts counts = CountStates(states);
  EXPECT_EQ(counts.unreadable, 2);
  EXPECT_EQ(counts.notRead, 19);
  EXPECT_EQ(counts.read, 2880 - 21);

  testing::TempDir dir;
  ASSERT_TRUE(WriteMapFileText(dir.File("x.map"), text));
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.map.tmp")));
  EXPECT_EQ(Ddrescuelog("-b512 -l- " + dir.File("x.map")), Lines({0, 2879}));
  std::string notRead;
  for (int i = 100; i < 118; ++i)
    notRead += std::to_string(i) + "\n";
  notRead += "1500\n";
  EXPECT_EQ(Ddrescuelog("-b512 -l? " + dir.File("x.map")), notRead);
  // The status line as ddrescuelog understands it.
  const std::string summary = Ddrescuelog("-t " + dir.File("x.map"));
  EXPECT_NE(summary.find("current pos:     8192 B"), std::string::npos) << summary;
  EXPECT_NE(summary.find("bad-sector:     1024 B,  in      2 area(s)"), std::string::npos)
      << summary;

  const MapFileContents read = ReadMapFile(dir.File("x.map"));
  EXPECT_EQ(read.result, MapRead::kRead);
  EXPECT_EQ(read.states, states);
}

// The header: ddrescue's own first line with this program's name, a comment saying what the disk
// and each state symbol are (the symbols the block lines use), the status line under its
// heading, then the block lines' heading; ddrescuelog reads the map as a map of the whole disk.
TEST(MapFile, HeaderSaysWhatTheDiskAndTheStatesAre) {
  for (const MapProgress progress : {MapProgress::kStopped, MapProgress::kFinished}) {
    const std::string text = FormatMapFile(AllSectors(S::kNotRead), 0x2000, progress);
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; lines.size() < 6 && std::getline(in, line);)
      lines.push_back(line);
    const auto symbol = [](S state) { return std::string(1, static_cast<char>(state)); };
    const std::vector<std::string> header = {
        "# Mapfile. Created by Sectorix",
        "# Disk: " + std::to_string(disk::kGeometry1440.Sectors()) + " sectors of " +
            std::to_string(disk::kGeometry1440.sectorBytes) + " bytes; " + symbol(S::kRead) +
            " read, " + symbol(S::kUnreadable) + " unreadable, " + symbol(S::kNotRead) +
            " not read",
        "# current_pos  current_status  current_pass",
        std::string("0x00002000     ") + static_cast<char>(progress) + "               1",
        "#      pos        size  status",
        "0x00000000  0x00168000  ?",
    };
    EXPECT_EQ(lines, header);

    testing::TempDir dir;
    ASSERT_TRUE(WriteMapFileText(dir.File("h.map"), text));
    const std::string summary = Ddrescuelog("-t " + dir.File("h.map"));
    EXPECT_NE(summary.find("current pos:     8192 B"), std::string::npos) << summary;
    EXPECT_NE(summary.find("non-tried:    1474 kB,  in      1 area(s)"), std::string::npos)
        << summary;
  }
}

TEST(MapFile, ReadsWhatDdrescueWritesAtAnyGranularity) {
  // A mapfile made by ddrescuelog from a block list, and hand-made ones in ddrescue's other
  // spellings: decimal numbers, blocks not on sector boundaries, trimming states, a map that
  // ends before the disk does.
  testing::TempDir dir;
  std::string out;
  ASSERT_EQ(testing::RunEngineCommand("printf '3\\n7\\n' | ddrescuelog -b512 -s1474560 -c " +
                                          dir.File("made.map") + " 2>&1",
                                      &out),
            0)
      << out;
  const MapFileContents made = ReadMapFile(dir.File("made.map"));
  ASSERT_EQ(made.result, MapRead::kRead) << made.error;
  // -c marks the listed blocks finished and the rest bad.
  for (int n = 1; n <= 2880; ++n)
    ASSERT_EQ(made.states[n], (n == 4 || n == 8) ? S::kRead : S::kUnreadable) << n;

  const auto partial = ParseMapFile(
      "# Mapfile. Created by GNU ddrescue\n"
      "# current_pos  current_status  current_pass\r\n"
      "1024     *               2\n"
      "0  1000  +\n"          // sector 1 whole, sector 2 in part
      "1000  24  +\n"         // the rest of sector 2
      "1024  0x100  *\n"      // half of sector 3 failed
      "0x500  256  +\n"       // the other half read
      "0x600  0x200  /\n"     // sector 4 not scraped
      "0x800  0x1000  ?\n");  // sectors 5..12 not tried; the rest is not in the map
  ASSERT_TRUE(partial);
  EXPECT_EQ((*partial)[1], S::kRead);
  EXPECT_EQ((*partial)[2], S::kRead);
  EXPECT_EQ((*partial)[3], S::kUnreadable);
  EXPECT_EQ((*partial)[4], S::kUnreadable);
  EXPECT_EQ((*partial)[5], S::kNotRead);
  EXPECT_EQ((*partial)[2880], S::kNotRead);
  EXPECT_EQ(CountStates(*partial).read, 2);
}

TEST(MapFile, RefusesGarbageWithAReason) {
  const char* const cases[] = {
      "",                                       // no status line
      "# only comments\n",                      // no status line
      "hello world\n",                          // not a status line
      "0 X 1\n0 512 +\n",                       // unknown current status
      "0 + 1\n0 512 +\n1024 512 +\n",           // a gap
      "0 + 1\n0 1024 +\n512 512 -\n",           // an overlap
      "0 + 1\n512 512 +\n",                     // does not start at 0
      "0 + 1\n0 0 +\n",                         // an empty block
      "0 + 1\n0 0x168001 +\n",                  // past the end of the disk
      "0 + 1\n0 512 x\n",                       // unknown block status
      "0 + 1\n0 512\n",                         // a field missing
      "0 + 1\n0 512 + extra\n",                 // stray text
      "0 + 1\n0 -512 +\n",                      // a negative size
      "0 + 1\n0 0xZZ +\n",                      // not a number
      "0 + 1\n0 99999999999999999999999 +\n",   // too large
      "0 + 1\n0 0x168000 +\n0x168000 512 +\n",  // beyond the disk after a whole map
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(ParseMapFile(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  testing::TempDir dir;
  dir.Write("bad.map", "not a map\n");
  const MapFileContents bad = ReadMapFile(dir.File("bad.map"));
  EXPECT_EQ(bad.result, MapRead::kInvalid);
  EXPECT_NE(bad.error.find("line 1"), std::string::npos) << bad.error;
  EXPECT_EQ(bad.states, AllSectors(S::kNotRead));
  std::filesystem::create_directory(dir.File("dir.map"));
  EXPECT_EQ(ReadMapFile(dir.File("dir.map")).result, MapRead::kInvalid);
  const MapFileContents missing = ReadMapFile(dir.File("none.map"));
  EXPECT_EQ(missing.result, MapRead::kMissing);
  EXPECT_EQ(missing.states, AllSectors(S::kNotRead));
}

TEST(MapFile, MergeKeepsTheBestOfBoth) {
  SectorStates a = AllSectors(S::kNotRead);
  SectorStates b = AllSectors(S::kNotRead);
  a[1] = S::kRead;  // read once, unreadable the other time
  b[1] = S::kUnreadable;
  a[2] = S::kUnreadable;  // unreadable, not tried the other time
  b[3] = S::kRead;
  const SectorStates m = MergeMapStates(a, b);
  EXPECT_EQ(m[1], S::kRead);
  EXPECT_EQ(m[2], S::kUnreadable);
  EXPECT_EQ(m[3], S::kRead);
  EXPECT_EQ(m[4], S::kNotRead);
  EXPECT_EQ(MergeMapStates(b, a), m);
}

TEST(MapFile, WritesReplaceWholeAndRemovalIsQuiet) {
  testing::TempDir dir;
  const std::string path = dir.File("img.map");
  ASSERT_TRUE(WriteMapFileText(path, "first"));
  ASSERT_TRUE(WriteMapFileText(path, "second"));
  EXPECT_EQ(dir.Read("img.map"), "second");
  EXPECT_TRUE(RemoveMapFile(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(RemoveMapFile(path));  // already gone
  EXPECT_FALSE(WriteMapFileText(dir.File("missing/img.map"), "x"));
  EXPECT_EQ(MapFilePath("A.SAV"), "A.SAV.map");
}

}  // namespace
}  // namespace sx::disk
