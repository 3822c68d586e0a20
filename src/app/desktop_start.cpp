/*
 * Starts the program and, when the start came from the desktop, turns a refused drive into a
 * question instead of an end. StartProgram makes a first attempt with the options as given; if the
 * drive was refused, it loops over question, answer and new attempt until a program starts, the
 * user quits or something other than the drive fails. Each attempt builds a new Program, and a
 * refused one is destroyed after its refusal text and exit code have been copied out.
 */
#include "app/desktop_start.h"

#include <cctype>

namespace sx {

namespace {

constexpr int kExitCannotUse = 2;
constexpr char kErrorTitle[] = "Error";
constexpr char kChoiceTitle[] = "Sectorix";
constexpr char kChooserTitle[] = "Open a disk image";

std::string Trimmed(std::string text) {
  // Both characters go in one loop, so mixed endings such as "found. ." are cleared too.
  while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}

void ShowRefusal(platform::Platform& platform, const std::string& refusal) {
  platform.MessageBox(refusal, kErrorTitle, platform::MessageIcon::Warning,
                      platform::MessageButtons::Ok);
}

NoDriveAnswer AskNoDriveChoice(platform::Platform& platform, const std::string& question) {
  const std::vector<std::string> buttons = {"Open image\u2026", "Demo", "Quit"};
  // The button's index is the enum's value, so `buttons` must keep the order of NoDriveAnswer. An
  // index that matches neither of the first two counts as Quit.
  const int chosen = platform.AskChoice(question, kChoiceTitle, platform::MessageIcon::Question,
                                        buttons, static_cast<int>(NoDriveAnswer::Quit));
  switch (chosen) {
    case static_cast<int>(NoDriveAnswer::OpenImage):
      return NoDriveAnswer::OpenImage;
    case static_cast<int>(NoDriveAnswer::Demo):
      return NoDriveAnswer::Demo;
    default:
      return NoDriveAnswer::Quit;
  }
}

// One start: the program, started, or why it was refused.
struct Attempt {
  std::unique_ptr<Program> program;  // null when refused
  int exitCode = 0;
  std::string refusal;
  bool driveRefused = false;  // the drive itself (not the trace file after it)
};

Attempt TryStart(platform::Platform& platform, const Options& options) {
  Attempt attempt;
  auto program = std::make_unique<Program>(platform, options);
  attempt.exitCode = program->Start();
  if (attempt.exitCode == 0) {
    attempt.program = std::move(program);
    return attempt;
  }
  attempt.refusal = program->StartRefusal();
  // Read while the refused program still exists. No backend means the drive did not open; with one
  // present, a later step of the start failed.
  attempt.driveRefused = program->disk.GetBackend() == nullptr;
  return attempt;
}

}  // namespace

std::string ShortRefusalReason(const std::string& refusal) {
  std::string reason = refusal.substr(0, refusal.find_first_of("\r\n"));
  // Each cut works on what the one before left, so the text ends at whichever mark came first.
  // "Cannot open X: busy (close it)." becomes "cannot open X: busy", while "USB drive missing"
  // keeps its capital because the second letter is one too.
  for (const char* advice : {" (", "; "})
    if (std::size_t at = reason.find(advice); at != std::string::npos) reason.erase(at);
  reason = Trimmed(std::move(reason));
  // "Cannot open …" inside the sentence: a capital followed by a small letter is made small.
  if (reason.size() > 1 && std::isupper(static_cast<unsigned char>(reason[0])) &&
      std::islower(static_cast<unsigned char>(reason[1])))
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

std::string NoDriveQuestion(const std::string& refusal) {
  return "No floppy drive could be opened (" + ShortRefusalReason(refusal) +
         ").\r\nOpen a disk image file, or try the demo disk?";
}

std::vector<platform::FileFilter> DiskImageFilters() {
  const std::vector<std::string> raw = {"*.img", "*.ima", "*.flp", "*.vfd",
                                        "*.dsk", "*.raw", "*.bin"};
  std::vector<std::string> all = raw;
  all.push_back("*.sav");
  return {{"Disk images", all},
          {"Raw disk images", raw},
          {"Saved images", {"*.sav"}},
          {"All files", {"*"}}};
}

StartedProgram StartProgram(platform::Platform& platform, const Options& options,
                            bool fromDesktop) {
  Attempt first = TryStart(platform, options);
  if (first.program || !fromDesktop) return {std::move(first.program), first.exitCode};
  // Another disk can help only when the DRIVE operand or the default drive was refused.
  if (!first.driveRefused || options.demo || options.simImage) {
    // Started from the desktop, standard error goes nowhere anyone looks: show the refusal too.
    ShowRefusal(platform, first.refusal);
    return {nullptr, first.exitCode};
  }
  const std::string question = NoDriveQuestion(first.refusal);
  for (;;) {
    // A fresh copy each round, so an image refused earlier does not stay set as the drive when
    // Demo is picked next.
    Options chosen = options;
    switch (AskNoDriveChoice(platform, question)) {
      case NoDriveAnswer::Quit:
        return {nullptr, kExitCannotUse};
      case NoDriveAnswer::Demo:
        chosen.demo = true;
        break;
      case NoDriveAnswer::OpenImage: {
        std::optional<std::string> file =
            platform.ChooseFileToOpen(kChooserTitle, DiskImageFilters());
        // Goes on with the for loop, not the switch: the question comes again without a start
        // being tried.
        if (!file) continue;
        chosen.drive = *file;
        chosen.driveGiven = true;
        break;
      }
    }
    Attempt next = TryStart(platform, chosen);
    if (next.program) return {std::move(next.program), 0};
    ShowRefusal(platform, next.refusal);
    // Only a refused drive leaves something to choose again.
    if (!next.driveRefused) return {nullptr, next.exitCode};
  }
}

}  // namespace sx
