/*
 * Turns the arguments of a terminal command into BatchOptions, a text to print, or an error.
 * ParseBatchCommandLine declares the subcommands with CLI11, which fills a Raw with unchecked text
 * and writes options that need no check straight into BatchOptions. After parsing, Resolve checks
 * the Raw values, lays them over the defaults and assigns the operands; map and merge branch off
 * to ResolveFileCommand. The helpers that read a value from text return nothing for text they
 * refuse, and the caller words the error. IsBatchVerb, UnknownCommandText and ReportPathOf look at
 * the plain arguments without CLI11.
 */
#include "app/batch_command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/option_text.h"
#include "disk/backends/backend.h"
#include "disk/boot_sector.h"
#include "disk/disk_format.h"
#include "engine/shared_state.h"
#include "platform/drive_speed.h"

namespace sx::batch {

namespace {

// IsBatchVerb compares against these names. They are spelled again in kCommandList and in the
// add_subcommand calls, so a new command has to be entered in each place.
constexpr std::array<const char*, 7> kVerbs{"scan",  "save", "load", "format",
                                            "files", "map",  "merge"};
// The commands as a mistyped one lists them.
constexpr const char* kCommandList = "scan, save, load, format, files, map, merge";
// Taken from the default range, so the upper bound of --tracks and the end of the default range
// stay the same.
constexpr int kLastTrack = Tracks{}.last;
// The command line is read before a drive is set up: its transfer sizes are those of the disk
// every backend takes.
constexpr const disk::Geometry& kDisk = disk::Backend::kTakenGeometry;
constexpr int kSelectorItems = 4;

// "A-B" (or "A") with 0 <= A <= B <= kLastTrack.
std::optional<Tracks> ParseTracks(const std::string& text) {
  // "3-7" gives 3 and 7, and "5" gives 5 and 5. A missing side, as in "-5" or "5-", leaves an
  // empty string, on which stoi throws. Comparing the used length with the size refuses trailing
  // text: in "1-2-3" the second part is "2-3", of which stoi reads one character.
  Tracks t;
  const auto dash = text.find('-');
  try {
    std::size_t used = 0;
    const std::string first = text.substr(0, dash);
    t.first = std::stoi(first, &used);
    if (used != first.size()) return std::nullopt;
    t.last = t.first;
    if (dash != std::string::npos) {
      const std::string last = text.substr(dash + 1);
      t.last = std::stoi(last, &used);
      if (used != last.size()) return std::nullopt;
    }
  } catch (const std::exception&) {
    // stoi throws for text without a number and for a number too large for int; both count as a
    // refused range.
    return std::nullopt;
  }
  if (t.first < 0 || t.last > kLastTrack || t.first > t.last) return std::nullopt;
  return t;
}

// The transfer-size choice 1..4 whose transfers are `step` sectors long; 0 for none.
int SectorsPerReadFromStep(int step) {
  // Tries the choices one by one, so the sizes themselves stay in TransferLength and StepSizes
  // lists the same values that are accepted here.
  for (int choice = 1; choice <= kSelectorItems; ++choice)
    if (engine::TransferLength(kDisk, choice) == step) return choice;
  return 0;
}

// "18, 9, 3 or 1": the transfer sizes --step takes.
std::string StepSizes() {
  std::string text;
  for (int choice = 1; choice <= kSelectorItems; ++choice) {
    if (choice > 1) text += choice == kSelectorItems ? " or " : ", ";
    text += std::to_string(engine::TransferLength(kDisk, choice));
  }
  return text;
}

// "720, 1440, 1680 or 2880": what --size takes.
std::string SizeOptions(const char* separator = nullptr) {
  // Error texts call this without a separator; the help passes "|" to get the type name of --size.
  return disk::SizeOptionList(separator);
}

// The option values the CLI11 options write into before they are resolved.
struct Raw {
  // An empty string means the option was not given, and Resolve then leaves the default in
  // BatchOptions alone. Numbers are taken as text too, so a bad one reaches Resolve and is refused
  // in the program's own words rather than by CLI11.
  std::string tracks;
  std::string preset;
  std::string step;
  std::string speed;
  std::string retries;
  std::string retryTime;
  std::string seekRetries;
  std::string format;
  bool version = false;
  // Several commands share these fields, such as noSkipBad for scan and format. That works because
  // exactly one command is parsed per run.
  bool noRead = false, write = false, verify = false, markBad = false, noSkipBad = false,
       search = false, keep = false;
  bool noSalvage = false;
  bool skipFree = false, noSearch = false, quick = false, noKeepBad = false, noVerify = false;
  std::string size;
  std::optional<std::string> label;
  std::string prefer;
  std::vector<std::string> operands;
};

// --json and --quiet: every command has them.
void AddReport(CLI::App& cmd, BatchOptions& o) {
  cmd.add_option("-j,--json", o.jsonFile,
                 "write the report as JSON to FILE (- for the standard output, the summary "
                 "then on standard error)")
      ->type_name("FILE");
  cmd.add_flag("-q,--quiet", o.quiet, "print only the summary");
}

// The options of the five commands that can work on a drive. --speed goes through Raw because its
// range has to be checked; the others are stored directly, and Resolve later checks which of them
// may stand together.
void AddCommon(CLI::App& cmd, BatchOptions& o, Raw& raw) {
  AddReport(cmd, o);
  cmd.add_option("--trace", o.drive.traceFile, "write one line per device request")
      ->type_name("FILE");
  cmd.add_option("--sim", o.drive.simImage,
                 "a simulated drive over a raw image file (written back at the end)")
      ->type_name("IMAGE");
  cmd.add_flag("--demo", o.drive.demo, "a simulated drive holding the demo disk");
  cmd.add_option(
         "--faults", o.drive.faultPlan,
         "fault plan for the simulated drive (with --demo: instead of the demo's own faults)")
      ->type_name("PLAN");
  cmd.add_flag("--sim-usb", o.drive.simUsb, "drive the simulated disk as a USB floppy drive");
  cmd.add_option("--speed", raw.speed,
                 "the simulated drive at F times the real drive's speed, 0 to " +
                     NumberText(platform::kMaxDriveSpeed) + " " + SpeedDefaultText())
      ->type_name("F");
  cmd.add_flag("--volume", o.drive.forceVolume, "force the plain volume path");
  cmd.add_flag("--version", raw.version, "show the version");
}

// A number from the whole text, or nothing.
std::optional<double> NumberOf(const std::string& text) {
  // strtod turns an empty text into 0 and leaves end on the terminating zero, so without this test
  // an empty text would pass as a number.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Anything left after the number refuses the text, as in "2x". The finite test refuses "inf" and
  // "nan", which strtod accepts, and values too large for a double.
  if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Digits only, so a sign, a space or a decimal point is refused and the result is never negative;
// callers need to test just the upper limit.
std::optional<int> WholeNumberOf(const std::string& text) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
    return std::nullopt;
  // Nine digits reach at most 999999999, which fits a 32-bit int, so stoi cannot throw here.
  // Leading zeros count towards the nine.
  if (text.size() > 9) return std::nullopt;
  return std::stoi(text);
}

// A duration as --retry-time takes it: a whole number with s (seconds), m (minutes) or h
// (hours) after it, seconds without; in milliseconds.
std::optional<double> DurationMsOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // "10m" becomes the digits "10" with a unit of 60000, so 600000 ms; "90" keeps the unit of one
  // second and gives 90000 ms. The product is a double, as a large number of hours in milliseconds
  // would not fit an int.
  double unit = 1000;
  std::string digits = text;
  switch (text.back()) {
    case 's':
      digits.pop_back();
      break;
    case 'm':
      unit = 60 * 1000.0;
      digits.pop_back();
      break;
    case 'h':
      unit = 3600 * 1000.0;
      digits.pop_back();
      break;
    default:
      break;
  }
  // The suffix is gone by now, so a lone "m" arrives as an empty text and is refused, and "1h30m"
  // is refused for the h still inside it.
  const std::optional<int> count = WholeNumberOf(digits);
  if (!count) return std::nullopt;
  return *count * unit;
}

// --grid and --png FILE: the picture of the map at the end.
void AddPicture(CLI::App& cmd, BatchOptions& o) {
  cmd.add_flag("--grid", o.grid, "print the map as a grid at the end");
  cmd.add_option("--png", o.pngFile, "draw the map as the window's cells into FILE (PNG)")
      ->type_name("FILE");
}

// Only scan, save and format call this. For the other commands raw.tracks stays empty and Resolve
// keeps the default range.
void AddTracks(CLI::App& cmd, Raw& raw) {
  cmd.add_option("--tracks", raw.tracks,
                 "track range, 0-" + std::to_string(kLastTrack) + " (default the whole disk)")
      ->type_name("A-B");
}

// Text for the help alone; the number of operands is enforced in Resolve, which has to be kept in
// step with it.
const char* OperandText(Verb verb) {
  switch (verb) {
    case Verb::Save:
      return "DRIVE OUT (only OUT with --demo or --sim)";
    case Verb::Load:
      return "IMAGE DRIVE (only IMAGE with --demo or --sim)";
    case Verb::Files:
      return "DRIVE or IMAGE (none with --demo or --sim)";
    default:
      return "DRIVE (none with --demo or --sim)";
  }
}

// map MAP, merge A B OUT: files only, no drive.
std::string ResolveFileCommand(Verb verb, Raw& raw, BatchOptions& o) {
  // The last operand is always the image: MAP for map, OUT for merge. What stands before it goes
  // into sources, so map leaves sources empty and merge gets A and B. The count is checked first
  // because back() needs at least one operand.
  o.verb = verb;
  const std::size_t wanted = verb == Verb::Map ? 1 : 3;
  if (raw.operands.size() != wanted)
    return std::string("expected ") + (verb == Verb::Map ? "MAP" : "A B OUT") + " (got " +
           std::to_string(raw.operands.size()) + " operands)";
  o.image = raw.operands.back();
  o.sources.assign(raw.operands.begin(), raw.operands.end() - 1);
  if (!raw.prefer.empty() && raw.prefer != "A" && raw.prefer != "B")
    return "--prefer must be A or B";
  // Without --prefer this is false, so A is preferred. map does not offer the option and ends up
  // with false as well.
  o.preferB = raw.prefer == "B";
  return {};
}

// Returns an empty string on success, otherwise the text of the first check that fails. By then o
// may be partly filled, so the caller must drop it and report the error, as ParseBatchCommandLine
// does.
std::string Resolve(Verb verb, Raw& raw, BatchOptions& o) {
  if (verb == Verb::Map || verb == Verb::Merge) return ResolveFileCommand(verb, raw, o);
  o.verb = verb;
  if (!raw.tracks.empty()) {
    auto t = ParseTracks(raw.tracks);
    if (!t) return "--tracks must be a range A-B of tracks from 0 to " + std::to_string(kLastTrack);
    o.tracks = *t;
  }
  if (!raw.speed.empty()) {
    const std::optional<double> speed = NumberOf(raw.speed);
    if (!speed || *speed < 0 || *speed > platform::kMaxDriveSpeed) return SpeedRefusalText();
    o.drive.speed = *speed;
  }
  if (!raw.retries.empty()) {
    const std::optional<int> retries = WholeNumberOf(raw.retries);
    if (!retries || *retries > kMaxRetries)
      return "--retries must be a whole number from 0 to " + std::to_string(kMaxRetries);
    o.recover.retries = *retries;
  }
  if (!raw.seekRetries.empty()) {
    const std::optional<int> every = WholeNumberOf(raw.seekRetries);
    if (!every || *every > kMaxRetries)
      return "--seek-retries must be a whole number from 0 to " + std::to_string(kMaxRetries);
    o.recover.seekRetries = *every;
  }
  if (!raw.retryTime.empty()) {
    const std::optional<double> ms = DurationMsOf(raw.retryTime);
    if (!ms) return "--retry-time must be a duration such as 90s, 10m or 1h";
    o.recover.retryTimeMs = *ms;
  }
  if (!raw.preset.empty() && raw.preset != "fix" && raw.preset != "test")
    return "--preset must be fix or test";
  if (!raw.format.empty()) {
    if (raw.format != "raw" && raw.format != "sav") return "--format must be raw or sav";
    o.imageFormat = raw.format == "raw" ? disk::ImageKind::kRaw : disk::ImageKind::kSaved;
  }
  // A simulated drive is either the demo disk or an image file. The fault plan and the USB mode
  // only make sense on one of the two, so they are refused for a real drive.
  if (o.drive.demo && o.drive.simImage) return "--demo and --sim exclude each other";
  if (o.drive.faultPlan && !o.drive.demo && !o.drive.simImage)
    return "--faults needs --demo or --sim";
  if (o.drive.simUsb && !o.drive.demo && !o.drive.simImage)
    return "--sim-usb needs --demo or --sim";
  const bool simulated = o.drive.demo || o.drive.simImage.has_value();

  // Operands: [IMAGE] DRIVE or DRIVE [OUT]; a simulated drive takes the DRIVE's place.
  std::vector<std::string>& ops = raw.operands;
  // The count is the file operand, if the command has one, plus the drive, if it is a real one.
  // "save DRIVE OUT" wants 1 + 1 = 2, "save --demo OUT" wants 1, and "scan --demo" wants 0.
  const std::size_t files = (verb == Verb::Save || verb == Verb::Load) ? 1 : 0;
  const std::size_t wanted = files + (simulated ? 0 : 1);
  if (ops.size() != wanted) {
    // Builds the expected operands for the message: "DRIVE OUT" for save, "OUT" for save with
    // --demo. For scan, format and files with a simulated drive nothing is expected, so shape is
    // empty and gets its own text.
    const std::string drive = simulated ? "" : "DRIVE";
    std::string shape = verb == Verb::Save ? drive + (drive.empty() ? "" : " ") + "OUT"
                        : verb == Verb::Load
                            ? "IMAGE" + std::string(drive.empty() ? "" : " ") + drive
                        : verb == Verb::Files && !simulated ? "DRIVE|IMAGE"
                                                            : drive;
    if (shape.empty()) return "no DRIVE with --demo or --sim";
    return "expected " + shape + " (got " + std::to_string(ops.size()) + " operands)";
  }
  // The count check above makes these accesses valid. Load has its image first; save has it last,
  // which is ops[1] with a real drive and ops[0] with a simulated one, hence back().
  if (verb == Verb::Load) {
    o.image = ops[0];
    if (!simulated) o.drive.drive = ops[1];
  } else if (verb == Verb::Save) {
    if (!simulated) o.drive.drive = ops[0];
    o.image = ops.back();
  } else if (!simulated) {
    o.drive.drive = ops[0];
  }
  o.drive.driveGiven = !simulated;

  if (verb == Verb::Scan) {
    // The preset replaces the whole choice before the single options are applied, so its place on
    // the command line does not matter. Its values are positional and have to follow the order in
    // which ScanChoice declares its members.
    ScanChoice& s = o.scan;
    if (raw.preset == "fix") {
      s = ScanChoice{true, false, false, true, true, false, true, 1, 1};
    } else if (raw.preset == "test") {
      s = ScanChoice{true, true, true, false, false, true, true, 2, 1};
    }
    // Taken after the preset, so an option that repeats what the preset already holds changes
    // nothing and the preset number stays.
    const ScanChoice before = s;
    // Each option moves its field one way only; a field without an option keeps the value from the
    // preset or the default. After the rule below, --no-read lasts only when verify is on and
    // writeRead is off.
    if (raw.noRead) s.read = false;
    if (raw.write) s.writeRead = true;
    if (raw.verify) s.verify = true;
    if (raw.markBad) s.markBad = true;
    if (raw.noSkipBad) s.jumpBad = false;
    if (raw.search) s.search = true;
    if (raw.keep) s.keep = true;
    // A scan always reads or verifies, and never writes without reading first.
    if ((!s.read && !s.writeRead && !s.verify) || (s.writeRead && !s.read)) s.read = true;
    if (s.read != before.read || s.writeRead != before.writeRead || s.verify != before.verify ||
        s.markBad != before.markBad || s.jumpBad != before.jumpBad || s.search != before.search ||
        s.keep != before.keep)
      s.preset = 3;  // a changed preset is the user's own set
    // Handled after the comparison, so choosing another transfer size does not turn a preset into
    // the user's own set.
    if (!raw.step.empty()) {
      const std::optional<int> step = WholeNumberOf(raw.step);
      // Text that is no whole number and a number that matches no transfer size both end as 0, so
      // one message covers them.
      s.sectorsPerRead = step ? SectorsPerReadFromStep(*step) : 0;
      if (s.sectorsPerRead == 0) return "--step must be " + StepSizes();
    }
  }
  if (verb == Verb::Save || verb == Verb::Load) {
    // load offers neither --no-search nor --no-salvage, so for it those two fields keep their
    // defaults.
    o.recover.skipFree = raw.skipFree;
    if (raw.noSearch) o.recover.search = false;
    if (raw.noSalvage) o.recover.salvage = false;
  }
  if (verb == Verb::Format) {
    o.format.quick = raw.quick;
    // The command line names the exceptions, while the options hold the positive form, so each
    // flag is negated; without flags all three are true.
    o.format.keepBad = !raw.noKeepBad;
    o.format.skipBad = !raw.noSkipBad;
    o.format.verify = !raw.noVerify;
    if (!raw.size.empty()) {
      const std::optional<int> size = WholeNumberOf(raw.size);
      // An unreadable number and an unsupported size both leave the size unset, which the next
      // line reports. Without --size the field is not touched.
      o.format.size = size ? disk::FormatOfSizeOption(*size) : std::nullopt;
      if (!o.format.size) return "--size must be " + SizeOptions();
    }
    if (raw.label) {
      const std::optional<std::string> label = disk::VolumeLabelOf(*raw.label);
      if (!label)
        return "--label must be 1 to 11 letters, digits, spaces or ! # $ % & ' ( ) - @ ^ _ ` { } "
               "~";
      // Stores what VolumeLabelOf returned, not the text as typed.
      o.format.label = *label;
    }
  }
  return {};
}

// The option a refused value belongs to, from CLI11's "--name: …" text.
std::string OptionNamed(const std::string& parserText) {
  // Keeps what stands before the first colon. Without a colon the result is empty and the caller
  // writes "an option" instead.
  const auto colon = parserText.find(':');
  return colon == std::string::npos ? std::string() : parserText.substr(0, colon);
}

}  // namespace

// The comparison is exact, so "Scan" is not a command; UnknownCommandText then reports it unless
// something of that name exists.
bool IsBatchVerb(const std::string& firstArgument) {
  return std::find(kVerbs.begin(), kVerbs.end(), firstArgument) != kVerbs.end();
}

std::optional<std::string> UnknownCommandText(const std::string& firstArgument) {
  if (firstArgument.empty() || IsBatchVerb(firstArgument)) return std::nullopt;
  // Leaves options such as "-h" and paths such as "/dev/fd0" to the window.
  if (!std::isalpha(static_cast<unsigned char>(firstArgument[0]))) return std::nullopt;
  // A dot or slash ends the match, so "disk.img" is never reported as a mistyped command, even
  // when no such file exists.
  const bool word = std::all_of(firstArgument.begin(), firstArgument.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '_';
  });
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  // Passing ec keeps a failing lookup from throwing. The file system is asked only when the text
  // is a word.
  if (!word || std::filesystem::exists(std::filesystem::symlink_status(firstArgument, ec)))
    return std::nullopt;
  return "unknown command '" + firstArgument + "'; the commands are " + kCommandList;
}

std::optional<std::string> ReportPathOf(const std::vector<std::string>& args) {
  std::optional<std::string> path;
  // Starts at 1 because the command itself is at 0. This scan works without CLI11, since it is
  // needed when parsing has failed.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    if ((a == "-j" || a == "--json") && i + 1 < args.size()) {
      // Stepping over the value keeps it from being read as an option, so a value of "--" does not
      // end the search. A -j at the very end has no value and leaves an earlier path in place.
      path = args[++i];
    } else if (a.starts_with("--json=")) {
      path = a.substr(7);
    } else if (a.starts_with("-j") && a.size() > 2) {
      path = a.substr(2);
    }
  }
  return path;
}

std::string BatchUsageSummary() {
  return "Commands (no window; 'sectorix COMMAND --help' for each):\n"
         "  sectorix scan   [options] DRIVE        test the disk sector by sector\n"
         "  sectorix save   [options] DRIVE OUT    save the whole disk into OUT (continues a\n"
         "                                         rescue where OUT and OUT.map exist)\n"
         "  sectorix load   [options] IMAGE DRIVE  write a saved or raw image onto the disk\n"
         "  sectorix format [options] DRIVE        format the disk\n"
         "  sectorix files  [--map MAP] DRIVE|IMAGE  list the files hit by bad sectors\n"
         "  sectorix map    [--png FILE] MAP       show the map file MAP as a grid\n"
         "  sectorix merge  [--prefer B] A B OUT   merge two rescues of one disk into OUT\n";
}

std::variant<BatchOptions, HelpRequested, CommandLineError> ParseBatchCommandLine(
    const std::vector<std::string>& args) {
  // CLI11 keeps references to the fields of these two and writes through them during parse, so
  // they are declared before app and must not be moved until parsing is done.
  BatchOptions o;
  Raw raw;
  CLI::App app{"Test, repair, format and image 3.5-inch 1.44 MB floppy disks.", "sectorix"};
  app.require_subcommand(1, 1);
  app.set_help_flag("-h,--help", "show this text");
  // Unknown options are refused below with the program's own words; an option given twice
  // takes its last value, as the window's command line does.
  app.allow_extras();
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

  // A subcommand copies the help flag, the extras setting and the option defaults from app when it
  // is created, so the settings above have to come before the first add_subcommand.
  CLI::App* scan = app.add_subcommand("scan", "test the disk sector by sector");
  scan->add_option("--preset", raw.preset, "fix: repair (mark bad sectors); test: check only")
      ->type_name("fix|test");
  scan->add_flag("--no-read", raw.noRead, "do not read each transfer (with --verify)");
  scan->add_flag("--write", raw.write, "write each transfer back and read it again");
  scan->add_flag("--verify", raw.verify, "verify each transfer");
  scan->add_flag("--mark-bad", raw.markBad, "mark the free sectors of a failed transfer bad");
  scan->add_flag("--no-skip-bad", raw.noSkipBad, "also test transfers already marked bad");
  scan->add_flag("--search", raw.search, "narrow a failed transfer down to its bad sector");
  scan->add_flag("--keep", raw.keep, "keep good sectors' contents in memory");
  scan->add_option("--step", raw.step,
                   "sectors a transfer: " + StepSizes() + " (default " +
                       std::to_string(engine::TransferLength(kDisk, ScanChoice{}.sectorsPerRead)) +
                       ")")
      ->type_name("N");
  AddTracks(*scan, raw);

  CLI::App* save = app.add_subcommand("save", "save the whole disk into OUT");
  save->add_option("-r,--retries", raw.retries,
                   "retry passes over the sectors still unreadable (default " +
                       std::to_string(RecoverChoice{}.retries) + ")")
      ->type_name("N");
  save->add_option("--retry-time", raw.retryTime,
                   "time the retry passes may take: 90s, 10m, 1h (default no limit)")
      ->type_name("DURATION");
  save->add_option("--seek-retries", raw.seekRetries,
                   "move the head away and back after every K failed reads of a sector, 0 never "
                   "(default " +
                       std::to_string(RecoverChoice{}.seekRetries) + ")")
      ->type_name("K");
  save->add_option("--format", raw.format,
                   "OUT as a raw image or a saved image (default: sav when OUT ends in .sav, "
                   "else raw)")
      ->type_name("raw|sav");
  save->add_flag("--skip-free", raw.skipFree, "do not read sectors the FAT calls free (zeros)");
  // Stored directly, unlike the scan option of the same name, which goes through Raw because it
  // has to be laid over a preset first.
  save->add_flag("--mark-bad", o.recover.markBad, "mark the free sectors found bad on the disk");
  save->add_flag("--no-search", raw.noSearch, "abandon a failed transfer as a whole");
  save->add_flag("--no-salvage", raw.noSalvage,
                 "write zeros for a sector still unreadable, not the bytes its failed reads "
                 "handed over");
  save->add_flag("--force", o.recover.force,
                 "start anew over OUT (its map file missing or "
                 "another disk's)");
  AddTracks(*save, raw);

  CLI::App* load = app.add_subcommand("load", "write a saved or raw image onto the disk");
  load->add_flag("--mark-bad", o.recover.markBad, "carry the image's bad marks onto the disk");
  load->add_flag("--skip-free", raw.skipFree, "do not write sides without data from track 2 on");
  load->add_flag("-y,--yes", o.recover.yes, "write even over data on the disk");
  load->add_option("--format", raw.format,
                   "IMAGE is a raw image or a saved image (default: sav when IMAGE ends in .sav, "
                   "else raw)")
      ->type_name("raw|sav");

  CLI::App* format = app.add_subcommand("format", "format the disk");
  format->add_flag("--quick", raw.quick, "rewrite only the system area");
  format->add_flag("--no-keep-bad", raw.noKeepBad, "drop the disk's bad marks");
  format->add_flag("--no-skip-bad", raw.noSkipBad, "also format sides whose sectors are all bad");
  format->add_flag("--no-verify", raw.noVerify, "do not read back the sectors formatted");
  format->add_option("--size", raw.size, "the format to lay down (default: the disk's as found)")
      ->type_name(SizeOptions("|"));
  format->add_option("--label", raw.label, "the volume label (default NO NAME)")->type_name("NAME");
  format->add_flag("-y,--yes", o.recover.yes, "format even a disk that holds files");
  AddTracks(*format, raw);

  CLI::App* files = app.add_subcommand("files", "list the files hit by bad or unread sectors");
  files->add_option("--map", o.mapFile, "map file of IMAGE (default IMAGE.map)")->type_name("MAP");
  files->add_flag("--list", o.listFiles,
                  "list every file and directory: size, date, cluster, state, SHA-256");

  for (CLI::App* cmd : {scan, save, files})
    AddPicture(*cmd, o);
  // Every command whose disk check can meet "Error Reading Disk"; a save retries an unreadable
  // boot sector as any other and meets it only when the drive cannot read at all.
  for (CLI::App* cmd : {scan, load, format})
    cmd->add_flag("--ignore-errors", o.recover.ignoreErrors,
                  "answer Ignore instead of Abort when the boot sector cannot be read");
  save->add_flag("--ignore-errors", o.recover.ignoreErrors,
                 "answer Ignore instead of Abort when the drive cannot read the disk at all "
                 "(no disk)");

  CLI::App* map = app.add_subcommand("map", "show a map file as a grid of tracks and sectors");
  map->add_option("--png", o.pngFile, "also draw the map as the window's cells into FILE (PNG)")
      ->type_name("FILE");
  map->add_option("operands", raw.operands, "MAP (or IMAGE, whose map file is IMAGE.map)")
      ->type_name("");

  CLI::App* merge =
      app.add_subcommand("merge", "merge two rescues of the same disk into OUT and OUT.map");
  merge
      ->add_option("--prefer", raw.prefer,
                   "B: a sector read in both with different bytes is kept as B has it, read "
                   "(default A: as A has it, unreadable)")
      ->type_name("A|B");
  merge->add_option("operands", raw.operands, "A B OUT (each image with its map file)")
      ->type_name("");

  const std::array<std::pair<CLI::App*, Verb>, 5> driveCommands{{{scan, Verb::Scan},
                                                                 {save, Verb::Save},
                                                                 {load, Verb::Load},
                                                                 {format, Verb::Format},
                                                                 {files, Verb::Files}}};
  // The operands of every command go into the same vector without a limit here, so a wrong number
  // of them is reported by Resolve with the expected form.
  for (auto& [cmd, verb] : driveCommands) {
    AddCommon(*cmd, o, raw);
    cmd->add_option("operands", raw.operands, OperandText(verb))->type_name("");
    // Options that CLI11 does not know are collected in remaining() instead of raising an error;
    // the loop after parsing refuses the first of them by name.
    cmd->allow_extras();
  }
  for (auto& [cmd, verb] : driveCommands)
    cmd->footer(
        "DRIVE is /dev/fd0, another block device, a raw image file or a saved image of a whole "
        "disk.");
  for (CLI::App* cmd : {map, merge}) {
    AddReport(*cmd, o);
    cmd->add_flag("--version", raw.version, "show the version");
    cmd->allow_extras();
  }
  const std::array<std::pair<CLI::App*, Verb>, 7> commands{{driveCommands[0],
                                                            driveCommands[1],
                                                            driveCommands[2],
                                                            driveCommands[3],
                                                            driveCommands[4],
                                                            {map, Verb::Map},
                                                            {merge, Verb::Merge}}};

  // The vector form of parse takes its arguments from the back, so {"scan", "--demo"} has to be
  // passed as {"--demo", "scan"}. It also uses the vector up, which is why it gets a copy.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    // CallForHelp and ArgumentMismatch both derive from ParseError, so their handlers have to
    // stand before the general one.
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // With --help after a command, that command already counts as parsed and its own help is
    // shown; otherwise the help of the whole program is.
    for (auto& [cmd, verb] : commands)
      if (cmd->parsed()) return HelpRequested{cmd->help("sectorix")};
    return HelpRequested{app.help()};
  } catch (const CLI::ArgumentMismatch& e) {
    // An option at the end of the line without its value.
    const std::string name = OptionNamed(e.what());
    // args.front() is the command, so the message starts with its name as the errors further down
    // do.
    return CommandLineError{args.front() + ": " + (name.empty() ? std::string("an option") : name) +
                            " needs a value"};
  } catch (const CLI::ParseError& e) {
    return CommandLineError{e.what()};
  }
  for (auto& [cmd, verb] : commands) {
    if (!cmd->parsed()) continue;
    const std::string name = cmd->get_name();
    // Tested before the unknown options and before Resolve, so --version answers even when
    // operands are missing or an option value is bad.
    if (raw.version) return HelpRequested{VersionText()};
    if (const std::vector<std::string> extra = cmd->remaining(); !extra.empty())
      return CommandLineError{name + ": unknown option '" + extra.front() + "'"};
    if (std::string error = Resolve(verb, raw, o); !error.empty())
      return CommandLineError{name + ": " + error};
    return o;
  }
  // Reached only if no command of the table was parsed; require_subcommand(1, 1) makes parse throw
  // in that case, so this mainly gives the function a result on each path.
  return CommandLineError{"no command given"};
}

}  // namespace sx::batch
