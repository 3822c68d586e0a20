#pragma once
// Start-up from the desktop. A refusal there is shown in the window system's message box as well
// as on standard error; a drive that cannot be opened is not the end: the user is asked for a
// disk image file or the demo disk instead, until one opens or the user quits.
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/program.h"
#include "platform/platform.h"

namespace sx {

// The refusal as the start-up choice names it: its first line without the advice (a clause in
// parentheses or after "; ") and the closing full stop, a leading capital made small.
std::string ShortRefusalReason(const std::string& refusal);
// "No floppy drive could be opened (REASON).\r\nOpen a disk image file, or try the demo disk?"
std::string NoDriveQuestion(const std::string& refusal);
// The file chooser's types: disk images by their usual extensions (whatever their size, which
// the drive's set-up judges), raw images alone, saved images, all files.
std::vector<platform::FileFilter> DiskImageFilters();

// The choice's buttons, in the order shown.
enum class NoDriveAnswer { OpenImage = 0, Demo = 1, Quit = 2 };

struct StartedProgram {
  std::unique_ptr<Program> program;  // started; null when the start was refused
  int exitCode = 0;                  // the refusal's exit code when `program` is null
};

// Starts the program over `platform`. Without `fromDesktop` (standard error is a terminal) a
// refusal only ends it. From the desktop a refusal is shown in a message box, and one of the
// DRIVE operand (no --demo or --sim given) asks the choice: "Open image…" shows the file chooser
// and the file chosen opens as the DRIVE operand does (a refusal of it is shown, then the choice
// comes again; cancelling the chooser asks the choice again), "Demo" opens as --demo, "Quit"
// (also Esc) ends with exit status 2. The other options stay as given.
StartedProgram StartProgram(platform::Platform& platform, const Options& options, bool fromDesktop);

}  // namespace sx
