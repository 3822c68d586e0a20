/*
 * Turns the arguments into an Options value or one error message, and builds the usage and version
 * texts. ParseCommandLine walks the arguments once from left to right and stops at the first
 * fault, so the caller gets either complete Options or a single message. Rules about options that
 * need or exclude each other are checked after the walk, which makes their order on the line
 * irrelevant. Files and drives are only named here, not opened.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/option_text.h"
#include "disk/disk_format.h"
#include "platform/drive_speed.h"
#include "platform/headless/headless_platform.h"

namespace sx {

std::string UsageText() {
  // The default drive, the default scale and the speed limit come from the same Options defaults
  // and constant the parser uses, so these parts of the help follow a change by themselves. The
  // option names and the rest are plain text: a new option in ParseCommandLine needs its line
  // added by hand.
  return "Usage: sectorix [options] [DRIVE]\n"
         "Test, repair, format and image 3.5-inch 1.44 MB floppy disks sector by sector.\n"
         "\n"
         "DRIVE is " +
         Options{}.drive +
         " (the default), another block device, a raw image file, or a saved image of a\n"
         "whole disk (read and written after its header).\n"
         "\n"
         "  --demo             a simulated drive holding a generated demo disk\n"
         "  --sim IMAGE        a simulated drive over a raw image file; the disk is written\n"
         "                     back to it on exit\n"
         "  --faults PLAN      fault plan for the simulated drive (with --demo or --sim);\n"
         "                     with --demo it replaces the demo disk's own faults\n"
         "  --sim-usb          drive the simulated disk as a USB floppy drive (SCSI commands)\n"
         "  --speed F          the simulated drive at F times the real drive's speed, 0 to " +
         NumberText(platform::kMaxDriveSpeed) + "\n                     " + SpeedDefaultText() +
         "\n"
         "  --volume           force the plain volume path (byte ranges of the device)\n"
         "  --trace FILE       write one line per device request\n"
         "  --dump FILE        write the state dump when the program ends\n"
         "  --script FILE      run a headless session from a script\n"
         "  --start-tick N     headless clock: start value of the tick counter\n"
         "  --local-time \"YYYY-MM-DD HH:MM:SS\"   headless clock: start local time\n"
         "  --print-window-id  print 'window ID' once the window is shown\n"
         "  --scale N          show each pixel as NxN screen pixels (default " +
         std::to_string(Options{}.scale) +
         ")\n"
         "  --export-img SAVED OUT.img   convert a saved image to a raw image, then exit\n"
         "  --import-img IMG OUT.SAV     convert a raw image to a saved image, then exit\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "\n"
         "\n"
         "Terminal commands (no window; 'sectorix COMMAND --help' for each):\n"
         "  sectorix scan [--preset fix|test] [--no-read] [--write] [--verify] [--mark-bad]\n"
         "                [--no-skip-bad] [--search] [--keep] [--ignore-errors] [--tracks A-B]\n"
         "                [--step 18|9|3|1] DRIVE\n"
         "  sectorix save [-r|--retries N] [--retry-time DURATION] [--seek-retries K]\n"
         "                [--no-salvage] [--skip-free] [--mark-bad] [--no-search]\n"
         "                [--ignore-errors] [--force] [--format raw|sav] [--tracks A-B] DRIVE OUT\n"
         "  sectorix load [--mark-bad] [--skip-free] [-y|--yes] [--ignore-errors]\n"
         "                [--format raw|sav] IMAGE DRIVE\n"
         "  sectorix format [--quick] [--no-keep-bad] [--no-skip-bad] [--no-verify] [-y|--yes]\n"
         "                [--size " +
         disk::SizeOptionList("|") +
         "] [--label NAME]\n"
         "                [--ignore-errors] [--tracks A-B] DRIVE\n"
         "  sectorix files [--map MAP] [--list] DRIVE|IMAGE\n"
         "  sectorix map [--png FILE] MAP|IMAGE\n"
         "  sectorix merge [--prefer A|B] A B OUT\n"
         "  each also: -j|--json FILE, -q|--quiet, --help and --version; the five that take a\n"
         "  DRIVE also the drive options above; scan, save and files also --grid (the map as a\n"
         "  grid) and --png FILE (drawn)\n"
         "  OUT and IMAGE are raw images unless their names end in .sav (or --format sav)\n"
         "\n"
         "Exit status: 0 done, 1 usage error, 2 a drive or file cannot be used,\n"
         "3 a script is malformed or failed. Terminal commands: 0 every sector good,\n"
         "1 usage error, 2 a drive or file cannot be used or a question was refused,\n"
         "4 sectors stay unreadable or unwritten, 128+N ended by signal N.\n";
}

std::string VersionText() {
  return std::string("sectorix ") + SECTORIX_VERSION + "\n";
}

namespace {

// True only when the whole of `s` is one number that fits T. from_chars stops without an error at
// the first character it cannot use, so "12x" yields 12 with the pointer on the x, and only the
// end test refuses it. Empty text and values too large for T come back as an error code.
template <typename T>
bool ParseNumber(const std::string& s, T& out) {
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

}  // namespace

// An option given twice keeps its last value, while a second DRIVE is refused. --help and
// --version only set flags and the walk goes on, so a fault later on the line still refuses it.
std::variant<Options, CommandLineError> ParseCommandLine(const std::vector<std::string>& args) {
  Options o;
  auto error = [](std::string m) { return CommandLineError{std::move(m)}; };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves `i` past it, so the loop does not
    // read it again as an option. It is taken as it stands, even with a leading dash: "--trace
    // --demo" traces to a file named --demo. False when nothing follows.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v, v2;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--demo") {
      o.demo = true;
    } else if (a == "--sim-usb") {
      o.simUsb = true;
    } else if (a == "--volume") {
      o.forceVolume = true;
    } else if (a == "--print-window-id") {
      o.printWindowId = true;
    } else if (a == "--test-pattern") {
      o.testPattern = true;
    } else if (a == "--sim" || a == "--faults" || a == "--trace" || a == "--dump" ||
               a == "--script") {
      if (!value(v)) return error("option " + a + " needs a file name");
      if (a == "--sim") o.simImage = v;
      if (a == "--faults") o.faultPlan = v;
      if (a == "--trace") o.traceFile = v;
      if (a == "--dump") o.dumpFile = v;
      if (a == "--script") o.scriptFile = v;
    } else if (a == "--speed") {
      if (!value(v)) return error(SpeedRefusalText());
      char* end = nullptr;
      double f = std::strtod(v.c_str(), &end);
      // Empty text needs its own test: strtod would return 0 with `end` on the terminator, just as
      // for a good number. strtod also accepts "inf" and "nan", and a NaN would pass both range
      // comparisons, so isfinite has to refuse it.
      if (v.empty() || *end != '\0' || !std::isfinite(f) || f < 0 || f > platform::kMaxDriveSpeed)
        return error(SpeedRefusalText());
      o.speed = f;
    } else if (a == "--start-tick") {
      // ParseNumber writes straight into `o`. A value half taken from bad text does no harm,
      // because the error returned drops `o` as a whole.
      if (!value(v) || !ParseNumber(v, o.startTick))
        return error("--start-tick needs a whole number from 0 to 4294967295");
    } else if (a == "--local-time") {
      // The parse serves only as a check here: its result is dropped and the text itself is kept.
      if (!value(v) || !platform::ParseLocalTime(v))
        return error("--local-time needs a time as \"YYYY-MM-DD HH:MM:SS\"");
      o.localTime = v;
    } else if (a == "--scale") {
      // The range is tested only after the number has parsed, by the order of the || operands.
      // With kMaxScale at 8, 1 and 8 pass while 0 and 9 are refused.
      if (!value(v) || !ParseNumber(v, o.scale) || o.scale < 1 || o.scale > kMaxScale)
        return error("--scale needs a whole number from 1 to " + std::to_string(kMaxScale));
    } else if (a == "--export-img" || a == "--import-img") {
      // || runs left to right, so `v` gets the first name and `v2` the second; for --export-img
      // that is the saved image, then the raw output.
      if (!value(v) || !value(v2)) return error("option " + a + " needs two file names");
      if (a == "--export-img")
        o.exportImg = std::make_pair(v, v2);
      else
        o.importImg = std::make_pair(v, v2);
    } else if (a.size() > 1 && a[0] == '-') {
      return error("unknown option '" + a + "'");
    } else {
      // Whatever is no option lands here as the DRIVE, a lone "-" included, since the test above
      // wants more than one character. `driveGiven` tells a typed drive from the default already
      // in `o.drive`.
      if (o.driveGiven) return error("more than one drive given ('" + o.drive + "', '" + a + "')");
      o.drive = a;
      o.driveGiven = true;
    }
  }
  // Counts the sources named on the line; the default drive does not count. "--demo disk.img"
  // makes 2 and is refused, and no source at all makes 0 and leaves the default.
  int sources = (o.demo ? 1 : 0) + (o.simImage ? 1 : 0) + (o.driveGiven ? 1 : 0);
  if (sources > 1) return error("--demo, --sim and a DRIVE exclude each other");
  // Checked after the walk, so that --faults may stand before the --demo or --sim it depends on.
  if (o.faultPlan && !o.demo && !o.simImage) return error("--faults needs --demo or --sim");
  if (o.simUsb && !o.demo && !o.simImage) return error("--sim-usb needs --demo or --sim");
  if (o.exportImg && o.importImg) return error("--export-img and --import-img exclude each other");
  return o;
}

}  // namespace sx
