// The terminal commands' command line: operands, the option rows each flag sets (presets, then
// flags, then the method rule), and the refusals.
#include "app/batch_command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/command_line.h"
#include "app/option_text.h"
#include "engine/shared_state.h"
#include "platform/drive_speed.h"

namespace sx::batch {
namespace {

// Splits at whitespace only, with no quoting, so a line in these tests can hold no empty word and
// no operand with a space in it. Runs of spaces count as one.
std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string word; in >> word;)
    out.push_back(word);
  return out;
}

// For lines that must be accepted. A refusal is recorded with its message but does not stop the
// test: default options come back, so the caller's own checks may fail after it. A help or version
// request also ends in the default options, without a recorded failure, so such lines are parsed
// directly in their tests.
BatchOptions Parsed(const std::string& line) {
  auto result = ParseBatchCommandLine(Split(line));
  if (auto* error = std::get_if<CommandLineError>(&result))
    ADD_FAILURE() << line << ": " << error->message;
  if (auto* options = std::get_if<BatchOptions>(&result)) return *options;
  return {};
}

// Gives the refusal's text, or "(accepted)" when the parser returned anything but an error. Help
// and version requests therefore count as accepted here.
std::string ErrorOf(const std::string& line) {
  auto result = ParseBatchCommandLine(Split(line));
  auto* error = std::get_if<CommandLineError>(&result);
  return error ? error->message : std::string("(accepted)");
}

TEST(BatchCommandLine, VerbsAreRecognised) {
  for (const char* verb : {"scan", "save", "load", "format", "files"})
    EXPECT_TRUE(IsBatchVerb(verb));
  // Verbs match exactly in case, so "Scan" is none, and an empty argument is none either.
  for (const char* other : {"--demo", "/dev/fd0", "disk.img", "Scan", ""})
    EXPECT_FALSE(IsBatchVerb(other));
}

TEST(BatchCommandLine, AMistypedCommandIsToldFromADriveOrImage) {
  // A digit or hyphen inside a word still leaves it a mistyped command ("format2", "copy-disk"),
  // while a leading digit does not ("2disk"). The whole sentence is compared, so a change to the
  // list of commands has to be made here as well.
  for (const char* typo : {"sav", "Scan", "format2", "copy-disk"})
    EXPECT_EQ(UnknownCommandText(typo),
              std::string("unknown command '") + typo +
                  "'; the commands are scan, save, load, format, files, map, merge")
        << typo;
  // Commands, options, paths and file names (a dot, a slash) are no mistyped commands.
  for (const char* other :
       {"scan", "files", "--demo", "-h", "/dev/fd0", "disk.img", "./disk", "dir/disk", "2disk", ""})
    EXPECT_EQ(UnknownCommandText(other), std::nullopt) << other;
}

TEST(BatchCommandLine, ShortOptionsAndTheImageFormat) {
  const BatchOptions save = Parsed("save --demo -q -j r.json -r 7 out.img");
  EXPECT_TRUE(save.quiet);
  EXPECT_EQ(save.jsonFile, "r.json");
  EXPECT_EQ(save.recover.retries, 7);
  // Without --format the parser leaves the kind unset, even though the image name ends in .img.
  EXPECT_EQ(save.imageFormat, std::nullopt);
  EXPECT_TRUE(Parsed("load --demo -y in.img").recover.yes);
  // Name and flag disagree in both of these lines, which shows that imageFormat comes from the
  // flag and not from the file name's ending.
  EXPECT_EQ(Parsed("save --demo --format sav out.img").imageFormat, disk::ImageKind::kSaved);
  EXPECT_EQ(Parsed("load --demo --format raw in.sav").imageFormat, disk::ImageKind::kRaw);
  // An option given twice takes its last value.
  EXPECT_EQ(Parsed("scan --demo --speed 0 --speed 20").drive.speed, 20.0);
  for (const char* command : {"scan", "save", "load", "format", "files"}) {
    // The line has neither drive nor image, which alone would be refused ("scan" is among the
    // refusals below). The version request has to win over the missing operands.
    auto result = ParseBatchCommandLine({command, "--version"});
    auto* version = std::get_if<HelpRequested>(&result);
    ASSERT_NE(version, nullptr) << command;
    EXPECT_EQ(version->text, VersionText()) << command;
  }
}

TEST(BatchCommandLine, OperandsAndCommonOptions) {
  // Options may stand before, between and after the operands. The operands go by their order: the
  // first is the drive, the second the image.
  BatchOptions save = Parsed("save --trace t.txt /dev/fd0 out.img --json r.json --quiet");
  EXPECT_EQ(save.verb, Verb::Save);
  EXPECT_EQ(save.drive.drive, "/dev/fd0");
  EXPECT_TRUE(save.drive.driveGiven);
  EXPECT_EQ(save.image, "out.img");
  EXPECT_EQ(save.drive.traceFile, "t.txt");
  EXPECT_EQ(save.jsonFile, "r.json");
  EXPECT_TRUE(save.quiet);

  // With a simulated drive the line's single operand is the image and not the drive, so driveGiven
  // stays false. Speed 0 is a value of its own and must not be taken for a missing one.
  BatchOptions simulated = Parsed("save --demo --faults plan.txt --sim-usb --speed 0 out.sav");
  EXPECT_TRUE(simulated.drive.demo);
  EXPECT_FALSE(simulated.drive.driveGiven);
  EXPECT_EQ(simulated.image, "out.sav");
  EXPECT_EQ(simulated.drive.faultPlan, "plan.txt");
  EXPECT_TRUE(simulated.drive.simUsb);
  EXPECT_EQ(simulated.drive.speed, 0.0);

  // The word after --sim belongs to that option, which leaves image.sav as the only operand and so
  // as the image to load.
  BatchOptions load = Parsed("load --sim disk.img --yes image.sav");
  EXPECT_EQ(load.verb, Verb::Load);
  EXPECT_EQ(load.image, "image.sav");
  EXPECT_EQ(load.drive.simImage, "disk.img");
  EXPECT_TRUE(load.recover.yes);

  BatchOptions files = Parsed("files --map other.map disk.img");
  EXPECT_EQ(files.verb, Verb::Files);
  // For files the operand lands in drive.drive even when it names an image file, so code that
  // handles this verb must look there and not in image.
  EXPECT_EQ(files.drive.drive, "disk.img");
  EXPECT_EQ(files.mapFile, "other.map");
}

TEST(BatchCommandLine, ScanRowsFollowPresetsFlagsAndTheMethodRule) {
  // One command line and the rows it must leave set. The order of steps shows in the combined
  // lines: "--preset fix --search" starts from fix's rows, adds search, and then no longer counts
  // as fix.
  struct Case {
    const char* line;
    bool read, writeRead, verify, markBad, jumpBad, search, keep;
    // 1 is fix and 2 is test. 3 is what a line gets when it names no preset, or names one that a
    // flag then changed.
    int preset;
  };
  // A lone --no-read is not refused: read is switched on again, because without verifying there
  // would be nothing left to do. With --verify it stays off, and with --write it comes back on
  // along with writeRead.
  const Case cases[] = {
      {"scan --demo", true, false, false, false, true, false, false, 3},
      {"scan --demo --preset fix", true, false, false, true, true, false, true, 1},
      {"scan --demo --preset test", true, true, true, false, false, true, true, 2},
      // A flag that changes a preset makes the rows the user's own.
      {"scan --demo --preset fix --search", true, false, false, true, true, true, true, 3},
      // A flag the preset already has leaves it current.
      {"scan --demo --preset fix --mark-bad", true, false, false, true, true, false, true, 1},
      // Read may be off only while verifying; writing always reads back.
      {"scan --demo --no-read", true, false, false, false, true, false, false, 3},
      {"scan --demo --no-read --verify", false, false, true, false, true, false, false, 3},
      {"scan --demo --no-read --write", true, true, false, false, true, false, false, 3},
      {"scan --demo --no-skip-bad --keep", true, false, false, false, false, false, true, 3},
  };
  for (const Case& c : cases) {
    const ScanChoice s = Parsed(c.line).scan;
    EXPECT_EQ(s.read, c.read) << c.line;
    EXPECT_EQ(s.writeRead, c.writeRead) << c.line;
    EXPECT_EQ(s.verify, c.verify) << c.line;
    EXPECT_EQ(s.markBad, c.markBad) << c.line;
    EXPECT_EQ(s.jumpBad, c.jumpBad) << c.line;
    EXPECT_EQ(s.search, c.search) << c.line;
    EXPECT_EQ(s.keep, c.keep) << c.line;
    EXPECT_EQ(s.preset, c.preset) << c.line;
  }
  // sectorsPerRead holds the number of a choice and not a count of sectors: no --step gives 1,
  // --step 9 gives 2 and --step 1 gives 4. engine::TransferLength turns the choice into a length,
  // and a step outside the choices, such as 4, is refused.
  EXPECT_EQ(Parsed("scan --demo").scan.sectorsPerRead, 1);
  EXPECT_EQ(Parsed("scan --demo --step 9").scan.sectorsPerRead, 2);
  EXPECT_EQ(Parsed("scan --demo --step 1").scan.sectorsPerRead, 4);
}

TEST(BatchCommandLine, RecoverAndFormatDefaultsDifferFromTheWindowOnlyWhereMeant) {
  const RecoverChoice save = Parsed("save --demo out.img").recover;
  EXPECT_FALSE(save.skipFree);  // an archive image is complete by default
  EXPECT_TRUE(save.search);
  EXPECT_FALSE(save.markBad);
  EXPECT_EQ(save.retries, 200);
  EXPECT_EQ(save.seekRetries, 3);
  // Zero is a valid count and must replace the default of 3, not be read as an absent option.
  EXPECT_EQ(Parsed("save --demo --seek-retries 0 out.img").recover.seekRetries, 0);
  const RecoverChoice tuned = Parsed(
                                  "save --demo --retries 3 --skip-free --no-search --mark-bad "
                                  "--ignore-errors --force o.sav")
                                  .recover;
  EXPECT_EQ(tuned.retries, 3);
  // These flags are checked as one condition, so a failure here does not tell which of them was
  // lost.
  EXPECT_TRUE(tuned.skipFree && !tuned.search && tuned.markBad && tuned.ignoreErrors &&
              tuned.force);

  const FormatChoice full = Parsed("format --demo").format;
  // A plain format is the full one, with both bad-sector rows on. Each row has its own --no- flag,
  // and --quick alone is not what clears them in the second line.
  EXPECT_FALSE(full.quick);
  EXPECT_TRUE(full.keepBad && full.skipBad);
  const FormatChoice quick = Parsed("format --demo --quick --no-keep-bad --no-skip-bad").format;
  EXPECT_TRUE(quick.quick);
  EXPECT_FALSE(quick.keepBad || quick.skipBad);
}

// Every command whose disk check can ask "Error Reading Disk" takes --ignore-errors; files,
// which asks nothing, refuses it.
TEST(BatchCommandLine, IgnoreErrorsIsTakenWhereTheQuestionCanBeMet) {
  for (const char* line : {"scan --demo --ignore-errors", "save --demo --ignore-errors o.img",
                           "load --demo --ignore-errors i.img", "format --demo --ignore-errors"}) {
    EXPECT_EQ(ErrorOf(line), "(accepted)") << line;
    // The flag is kept in recover for all four commands, scan and format included, and not in the
    // options of the command itself.
    EXPECT_TRUE(Parsed(line).recover.ignoreErrors) << line;
    std::string command(line);
    // Cuts the line at its first space, which leaves the verb: "scan --demo --ignore-errors"
    // becomes "scan". Its help is then asked for, so that a flag the parser takes is also one the
    // help lists.
    command = command.substr(0, command.find(' '));
    auto result = ParseBatchCommandLine(Split(command + " --help"));
    auto* help = std::get_if<HelpRequested>(&result);
    ASSERT_NE(help, nullptr) << command;
    EXPECT_NE(help->text.find("--ignore-errors"), std::string::npos) << command;
  }
  EXPECT_NE(ErrorOf("files --demo --ignore-errors"), "(accepted)");
}

TEST(BatchCommandLine, Tracks) {
  // Both ends are inclusive and counted from 0, so the whole disk is 0 to 79. A single number
  // gives a range of one track, as 5 gives {5, 5}.
  EXPECT_EQ(Parsed("scan --demo").tracks, (Tracks{0, 79}));
  EXPECT_EQ(Parsed("scan --demo --tracks 10-20").tracks, (Tracks{10, 20}));
  EXPECT_EQ(Parsed("format --demo --tracks 5").tracks, (Tracks{5, 5}));
  // Covers a reversed range, an end one past the last track, a lone negative number and stray
  // characters. The message must name --tracks, so a refusal for some other reason does not pass.
  for (const char* bad : {"20-10", "0-80", "-3", "a-b", "1-2x", "1--2"})
    EXPECT_NE(ErrorOf(std::string("scan --demo --tracks ") + bad).find("--tracks"),
              std::string::npos)
        << bad;
}

TEST(BatchCommandLine, Refusals) {
  // Only the refusal is checked, not its wording. A line added here should therefore have a single
  // fault and be valid otherwise, or it may pass for the wrong reason.
  const char* refused[] = {
      "scan",                             // no drive
      "scan /dev/fd0 /dev/fd1",           // two drives
      "save /dev/fd0",                    // no OUT
      "save --demo a.sav b.sav",          // a drive besides the simulated one
      "load image.sav",                   // no drive
      "scan --demo --sim disk.img",       // two simulated drives
      "scan --faults plan.txt /dev/fd0",  // a fault plan needs a simulated drive
      "scan --sim-usb /dev/fd0",          // so does the simulated USB drive
      "scan --demo --speed 101",          // beyond the speed range
      "scan --demo --speed -1",
      "scan --demo --step 4",
      "scan --demo --preset repair",
      "save --demo --retries -1 out.sav",
      "scan --demo --frobnicate",
      "format --demo --retries 3",  // another command's flag
      "scan --demo --format sav",   // only save and load name an image
      "save --demo --format dsk out.img",
      "save --demo --retries 10000 out.img",
      "save --demo --seek-retries -1 out.img",
      "save --demo --seek-retries x out.img",
      "scan --demo --seek-retries 3",  // only save retries
      "save --demo out.img --json",    // a value missing
  };
  for (const char* line : refused)
    EXPECT_NE(ErrorOf(line), "(accepted)") << line;
}

TEST(BatchCommandLine, TheReportPathIsFoundOnALineThatDoesNotParse) {
  // The path is picked from the bare words, without parsing the line, so that a refused command
  // can still be reported. It may be a separate word or joined on ("--json=r.json", "-jr.json").
  // The last one given wins, and "-" is handed back as it stands.
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases{
      {"scan --speed 200 -j r.json", "r.json"},
      {"scan --json r.json --speed 200", "r.json"},
      {"save --json=r.json", "r.json"},
      {"save -jr.json --json last.json", "last.json"},
      {"merge -j - a b", "-"},
      {"scan --speed 200", std::nullopt},
      {"scan -j", std::nullopt},            // no value: no report
      {"scan -- -j r.json", std::nullopt},  // operands after --
      {"load -j r.json", "r.json"},
  };
  for (const auto& [line, path] : cases)
    EXPECT_EQ(ReportPathOf(Split(line)), path) << line;
}

TEST(BatchCommandLine, HelpOfACommandListsItsFlags) {
  auto result = ParseBatchCommandLine(Split("save --help"));
  auto* help = std::get_if<HelpRequested>(&result);
  ASSERT_NE(help, nullptr);
  // Each command's help is its own: save's must list the flags below, although the line names
  // neither a drive nor OUT.
  for (const char* flag : {"--retries", "--seek-retries", "--skip-free", "--no-search",
                           "--ignore-errors", "--force", "--tracks", "--json", "--sim-usb"})
    EXPECT_NE(help->text.find(flag), std::string::npos) << flag;
  EXPECT_EQ(help->text.find("--preset"), std::string::npos);  // scan's, not save's
}

// Every default and limit a help text or refusal prints is the one the parser goes by: the help
// says "(default N)" with N the value an absent option leaves, and each limit named in a refusal
// is the last value accepted.
TEST(BatchCommandLine, TheDefaultsAndLimitsTheTextsPrintAreTheParsersOwn) {
  // An empty string stands for a line that did not ask for help. Every search in it then fails and
  // names the command and the text it looked for, instead of dereferencing a null pointer.
  const auto helpOf = [](const std::string& command) {
    auto result = ParseBatchCommandLine(Split(command + " --help"));
    auto* help = std::get_if<HelpRequested>(&result);
    return help ? help->text : std::string();
  };
  // The expected numbers come from parsing lines that leave the options out, so a changed default
  // needs no edit here, only a help text that follows it.
  const BatchOptions save = Parsed("save --demo out.img");
  const BatchOptions scan = Parsed("scan --demo");
  struct Default {
    const char* command;
    std::string printed;
  };
  // Save's help prints two retry defaults, 200 and 3, and the words "0 never" tie the second to
  // --seek-retries. For scan the step is printed as a length in sectors, hence the conversion
  // through TransferLength, and the track range comes out as "0-79".
  const Default defaults[] = {
      {"save", "(default " + std::to_string(save.recover.retries) + ")"},
      {"save", "0 never (default " + std::to_string(save.recover.seekRetries) + ")"},
      {"scan",
       "(default " +
           std::to_string(engine::TransferLength(disk::kGeometry1440, scan.scan.sectorsPerRead)) +
           ")"},
      {"scan", "(default " + NumberText(scan.drive.speed) + ";"},
      {"scan", "0-" + std::to_string(scan.tracks.last) + " (default the whole disk)"},
  };
  for (const Default& d : defaults)
    EXPECT_NE(helpOf(d.command).find(d.printed), std::string::npos)
        << d.command << ": " << d.printed;

  // A limit is tested from both sides. For --tracks, 79 must be accepted, 80 must be refused, and
  // that refusal must end in " to 79".
  struct Limit {
    const char* option;
    std::string last;     // the largest value accepted
    std::string beyond;   // the next one, refused
    const char* command;  // the line before the option
  };
  const Limit limits[] = {
      {"--retries", std::to_string(kMaxRetries), std::to_string(kMaxRetries + 1),
       "save --demo out.img"},
      {"--seek-retries", std::to_string(kMaxRetries), std::to_string(kMaxRetries + 1),
       "save --demo out.img"},
      {"--tracks", std::to_string(scan.tracks.last), std::to_string(scan.tracks.last + 1),
       "scan --demo"},
      {"--speed", NumberText(platform::kMaxDriveSpeed), NumberText(platform::kMaxDriveSpeed + 1),
       "scan --demo"},
  };
  for (const Limit& l : limits) {
    // The line ends in a space so that either value can be appended to it as the option's
    // argument.
    const std::string line = std::string(l.command) + " " + l.option + " ";
    EXPECT_EQ(ErrorOf(line + l.last), "(accepted)") << l.option;
    EXPECT_TRUE(ErrorOf(line + l.beyond).ends_with(" to " + l.last)) << ErrorOf(line + l.beyond);
  }
}

// The window's command line too: its help prints the defaults an absent option leaves.
TEST(WindowCommandLine, TheDefaultsItsHelpPrintsAreTheParsersOwn) {
  const auto parsed = ParseCommandLine({});
  // Has to stop the test when it fails, because std::get throws if the variant holds another type.
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  // A reference into parsed, which has to stay alive and unchanged as long as o is used.
  const Options& o = std::get<Options>(parsed);
  const std::string usage = UsageText();
  EXPECT_NE(usage.find("(default " + NumberText(o.speed) + ";"), std::string::npos) << usage;
  EXPECT_NE(usage.find("pixels (default " + std::to_string(o.scale) + ")"), std::string::npos)
      << usage;
  EXPECT_NE(usage.find("DRIVE is " + o.drive + " (the default)"), std::string::npos) << usage;
  // The largest scale is itself accepted, and one more is refused with a text that names that
  // largest scale.
  EXPECT_TRUE(
      std::holds_alternative<Options>(ParseCommandLine({"--scale", std::to_string(kMaxScale)})));
  const auto tooLarge = ParseCommandLine({"--scale", std::to_string(kMaxScale + 1)});
  ASSERT_TRUE(std::holds_alternative<CommandLineError>(tooLarge));
  EXPECT_TRUE(
      std::get<CommandLineError>(tooLarge).message.ends_with(" to " + std::to_string(kMaxScale)));
  const auto refused = ParseCommandLine({"--speed", NumberText(platform::kMaxDriveSpeed + 1)});
  ASSERT_TRUE(std::holds_alternative<CommandLineError>(refused));
  // The terminal command's refusal in the same words, after its command's name.
  EXPECT_EQ("scan: " + std::get<CommandLineError>(refused).message,
            ErrorOf("scan --demo --speed " + NumberText(platform::kMaxDriveSpeed + 1)));
}

}  // namespace
}  // namespace sx::batch
