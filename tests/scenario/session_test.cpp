// Whole headless sessions of the real binary: command line, script, dump, exit codes.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "support/binary_runner.h"

namespace sx::testing {
namespace {

// The one-line script dumps before anything else has been asked of the program, so the file shows
// the values a session begins with. An exit code other than 0 stops the test here, before a
// missing dump is read.
TEST(Session, DumpAtStartHoldsTheStartValues) {
  TempDir dir;
  dir.Write("s.txt", "dump start.txt\n");
  RunResult r = RunSectorix({"--demo", "--script", "s.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string dump = dir.Read("start.txt");
  struct Field {
    const char* name;
    const char* value;
  };
  // Values are compared as text, so spacing and signs inside a list such as "-1 0 0 -1 -1" count
  // too. EXPECT lets the loop go on after a mismatch, and the field name in the message tells
  // which one failed.
  for (Field f :
       {Field{"ActiveOperation", "0"}, Field{"SelectedMode", "1"}, Field{"CurrentView", "3"},
        Field{"SectorsPerRead", "1"}, Field{"StartPosition", "1"}, Field{"EndPosition", "80"},
        Field{"RetryCounter", "200"}, Field{"RetryLimit", "0"}, Field{"SavedFileName", "SCTRX.SAV"},
        Field{"FatChanged", "0"}, Field{"ScanOptions", "0 0 -1 -1 0 0 0 -1 0 0"},
        Field{"FormatOptions", "-1 0 -1 -1 0 0"}, Field{"RecoverOptions", "-1 0 0 -1 -1"},
        Field{"EditOptions", "0 0 -1 0 0 0 0 0 0"},
        Field{"ScanUserOptions", "0 0 -1 -1 0 0 0 -1 0 0"}, Field{"EditTrack", "0"},
        Field{"EditHead", "0"}, Field{"EditSector", "0"}})
    EXPECT_EQ(DumpField(dump, f.name), f.value) << f.name;
  // One character for each sector of a 1.44 MB disk: 80 tracks x 2 heads x 18 sectors = 2880.
  EXPECT_EQ(DumpField(dump, "SectorArea"), std::string(2880, '3'));
  EXPECT_EQ(DumpField(dump, "SectorTest"), std::string(2880, '1'));
  EXPECT_EQ(DumpField(dump, "SectorHeld"), std::string(2880, '0'));
  // Only the length is checked: 2880 one-character values with a separator between neighbours take
  // 2880 + 2879 = 5759 characters.
  EXPECT_EQ(DumpField(dump, "SectorFat").size(), 2880u * 2 - 1);
  // Field order is part of the format.
  EXPECT_LT(dump.find("ActiveOperation"), dump.find("SelectedMode"));
  EXPECT_LT(dump.find("SectorHeld"), dump.find("SectorFat"));
}

// The table pins three failure codes: 1 for a bad command line, 2 for a script file that is not
// there, 3 for a script that fails. Both scripts begin with a valid line, so the message has to
// count lines from 1 and name the second.
TEST(Session, ScriptAndCommandLineErrorsGiveTheirExitCodes) {
  TempDir dir;
  dir.Write("bad.txt", "wait 10\nwait 1x\n");
  dir.Write("about.txt", "wait 5\nscreenshot about a.png\n");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  };
  for (const Case& c : {
           Case{{"--demo", "--script", "bad.txt"}, 3, "line 2"},
           Case{{"--demo", "--script", "about.txt"}, 3, "script line 2"},
           Case{{"--demo", "--script", "missing.txt"}, 2, "missing.txt"},
           Case{{"--bogus"}, 1, "--bogus"},
           Case{{"--demo", "--sim", "x.img"}, 1, "exclude"},
           Case{{"--faults", "plan.txt"}, 1, "--faults"},
           Case{{"--speed", "fast"}, 1, "--speed"},
           Case{{"--start-tick"}, 1, "--start-tick"},
           Case{{"--local-time", "2000-13-01 00:00:00"}, 1, "--local-time"},
       }) {
    RunResult r = RunSectorix(c.args, dir.Path());
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // The screenshot line is the one that fails in about.txt, and a failed command must leave no
  // picture behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.png")));
}

TEST(Session, HelpAndVersion) {
  TempDir dir;
  RunResult help = RunSectorix({"--help"}, dir.Path());
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--demo", "--sim", "--faults", "--speed", "--volume", "--trace",
                             "--dump", "--script", "--start-tick", "--local-time",
                             "--print-window-id", "--scale", "--export-img", "--import-img"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  RunResult version = RunSectorix({"--version"}, dir.Path());
  EXPECT_EQ(version.exitCode, 0);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix test
  // that leaves the version number free.
  EXPECT_EQ(version.out.rfind("sectorix ", 0), 0u);
}

}  // namespace
}  // namespace sx::testing

namespace sx::testing {
namespace {

TEST(Session, ImagesConvertBothWaysAndShortSavedImagesArePadded) {
  TempDir dir;
  std::string raw(1474560, '\0');
  // Marks the first byte of each sector with 1 to 251: sector 0 gets 1, sector 250 gets 251,
  // sector 251 gets 1 again. No mark is 0, so a sector lost to zero filling shows, and
  // neighbouring sectors differ, so a shifted one shows too.
  for (std::size_t i = 0; i < raw.size(); i += 512)
    raw[i] = static_cast<char>(i / 512 % 251 + 1);
  dir.Write("disk.img", raw);
  RunResult in = RunSectorix({"--import-img", "disk.img", "disk.sav"}, dir.Path());
  ASSERT_EQ(in.exitCode, 0) << in.err;
  std::string saved = dir.Read("disk.sav");
  // The header is 31 bytes, 30 of text and a closing 0x1A, and the raw sectors follow it
  // unchanged.
  ASSERT_EQ(saved.size(), 31u + raw.size());
  EXPECT_EQ(saved.substr(0, 30), "SCTRX-Saved Disk Image        ");
  EXPECT_EQ(saved[30], '\x1a');
  // The imported image holds every sector, and its map file says so.
  EXPECT_NE(dir.Read("disk.sav.map").find("0x00000000  0x00168000  +\n"), std::string::npos)
      << dir.Read("disk.sav.map");
  // The map is not named on the command line; export finds it beside the image as the image's name
  // plus ".map".
  RunResult out = RunSectorix({"--export-img", "disk.sav", "back.img"}, dir.Path());
  ASSERT_EQ(out.exitCode, 0) << out.err;
  EXPECT_EQ(dir.Read("back.img"), raw);
  EXPECT_NE(out.out.find("says 0 sectors were unreadable and 0 were not read"), std::string::npos)
      << out.out;
  // A map file naming 2 unreadable sectors and 16 not read.
  dir.Write("disk.sav.map", "0 ?\n0 0x400 +\n0x400 0x400 -\n0x800 0x2000 ?\n0x2800 0x165800 +\n");
  // Lengths are in bytes: 0x400 marked "-" is 2 sectors and 0x2000 marked "?" is 16. Offsets leave
  // out the 31-byte header, as the last range ends at 0x2800 + 0x165800 = 0x168000, the raw size.
  // Unread sectors do not make the export fail.
  out = RunSectorix({"--export-img", "disk.sav", "back.img"}, dir.Path());
  ASSERT_EQ(out.exitCode, 0) << out.err;
  EXPECT_NE(out.out.find("says 2 sectors were unreadable and 16 were not read"), std::string::npos)
      << out.out;
  // A single "?" sector (0x200 bytes) checks the singular wording, "1 was".
  dir.Write("disk.sav.map", "0 ?\n0 0x400 -\n0x400 0x200 ?\n0x600 0x167A00 +\n");
  out = RunSectorix({"--export-img", "disk.sav", "back.img"}, dir.Path());
  ASSERT_EQ(out.exitCode, 0) << out.err;
  EXPECT_NE(out.out.find("says 2 sectors were unreadable and 1 was not read"), std::string::npos)
      << out.out;
  // The bad map must be reported with the line at fault.
  dir.Write("disk.sav.map", "garbage\n");
  out = RunSectorix({"--export-img", "disk.sav", "back.img"}, dir.Path());
  EXPECT_NE(out.out.find("cannot be used (line 1"), std::string::npos) << out.out;

  // Keeps the header and ten sectors, so export has to supply 2880 - 10 = 2870 sectors of zeros
  // after byte 5120.
  dir.Write("short.sav", saved.substr(0, 31 + 512 * 10));
  RunResult pad = RunSectorix({"--export-img", "short.sav", "pad.img"}, dir.Path());
  ASSERT_EQ(pad.exitCode, 0) << pad.err;
  EXPECT_NE(pad.out.find("2870"), std::string::npos) << pad.out;
  std::string padded = dir.Read("pad.img");
  EXPECT_EQ(padded.size(), raw.size());
  EXPECT_EQ(padded.substr(0, 5120), raw.substr(0, 5120));
  EXPECT_EQ(padded.substr(5120), std::string(raw.size() - 5120, '\0'));

  // Each call has one thing wrong: a raw image of the wrong size, a raw image given where a saved
  // one with its header is needed, and a target that is a device. disk.img was imported above, so
  // in the last call only the target can be the cause.
  dir.Write("odd.img", "tiny");
  EXPECT_EQ(RunSectorix({"--import-img", "odd.img", "x.sav"}, dir.Path()).exitCode, 2);
  EXPECT_EQ(RunSectorix({"--export-img", "disk.img", "x.img"}, dir.Path()).exitCode, 2);
  EXPECT_EQ(RunSectorix({"--import-img", "disk.img", "/dev/null"}, dir.Path()).exitCode, 2);
}

}  // namespace
}  // namespace sx::testing

namespace sx::testing {
namespace {

// Collects the distinct option names that follow `dashes`, so the same scan serves plain help text
// and man page source, where a hyphen may be written as backslash and hyphen.
std::set<std::string> LongOptions(const std::string& text, const std::string& dashes) {
  std::set<std::string> found;
  for (std::size_t at = text.find(dashes); at != std::string::npos;
       at = text.find(dashes, at + 1)) {
    std::size_t start = at + dashes.size(), end = start;
    // A backslash belongs to the name only when a hyphen follows it. The cast is needed because
    // isalnum is undefined for negative char values.
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
            (text[end] == '\\' && end + 1 < text.size() && text[end + 1] == '-'))) {
      // An escaped hyphen is stepped over as a pair; the condition above has made sure that its
      // second character exists.
      end += text[end] == '\\' ? 2 : 1;
    }
    std::string name;
    // Dropping the backslashes makes both spellings equal: start\-tick becomes start-tick.
    for (std::size_t i = start; i < end; ++i)
      if (text[i] != '\\') name += text[i];
    // Skips bare dashes and longer runs of them, which have no letter after the marker.
    if (!name.empty() && std::isalpha(static_cast<unsigned char>(name[0]))) found.insert(name);
  }
  return found;
}

TEST(Session, HelpAndManPageNameTheSameOptions) {
  TempDir dir;
  std::string help = RunSectorix({"--help"}, dir.Path()).out;
  std::ifstream manFile(std::string(SECTORIX_SOURCE_DIR) + "/docs/sectorix.1");
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string man((std::istreambuf_iterator<char>(manFile)), std::istreambuf_iterator<char>());
  // A man page that could not be opened also reads as empty, and stops the test here.
  ASSERT_FALSE(man.empty());
  // Set equality works both ways: an option named in only one of the two texts fails the test.
  EXPECT_EQ(LongOptions(help, "--"), LongOptions(man, "\\-\\-"));
}

}  // namespace
}  // namespace sx::testing

namespace sx::testing {
namespace {

// GO stops an EDIT run while its read is under way; the close that follows waits for that stop,
// so no request ever reaches a closed drive (it would answer with its function number, 02).
TEST(Session, CloseAfterStoppingEditWaitsForTheRunToEnd) {
  TempDir dir;
  // The second click on 290 300 stops the run the first one started, and no wait stands between it
  // and the close, so the close arrives while the stop is still pending.
  dir.Write("edit.txt",
            "click 289 374\nmove 290 300\nwait 700\nclick 290 300\nwait 1000\nclick 290 300\n"
            "close\n");
  RunResult r = RunSectorix({"--demo", "--trace", "trace.txt", "--script", "edit.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream trace(dir.Read("trace.txt"));
  int lines = 0;
  std::string lastFunction;
  for (std::string line; std::getline(trace, line); ++lines) {
    // Every trace line has to end in status 00, so one request answered with an error fails the
    // test.
    EXPECT_EQ(line.substr(line.size() - 3), " 00") << line;
    std::istringstream fields(line);
    std::string tick;
    // Overwritten on each line, so after the loop it holds the function of the last request.
    fields >> tick >> lastFunction;
  }
  // Without this, an empty or very short trace would pass the status check in the loop.
  EXPECT_GT(lines, 5);
  EXPECT_EQ(lastFunction, "00");  // the close's reset comes last
}

}  // namespace
}  // namespace sx::testing
