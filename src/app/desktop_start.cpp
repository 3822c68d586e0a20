#include "app/desktop_start.h"

#include <cctype>

namespace sx {

namespace {

constexpr int kExitCannotUse = 2;
constexpr char kErrorTitle[] = "Error";
constexpr char kChoiceTitle[] = "Sectorix";
constexpr char kChooserTitle[] = "Open a disk image";

std::string Trimmed(std::string text) {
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

// A program over `options`, started, or the refusal left in `refusal`.
std::unique_ptr<Program> TryStart(platform::Platform& platform, const Options& options,
                                  int& exitCode, std::string& refusal, bool& driveRefused) {
  auto program = std::make_unique<Program>(platform, options);
  exitCode = program->Start();
  if (exitCode == 0) return program;
  refusal = program->StartRefusal();
  // No backend attached: the drive itself was refused (not the trace file after it).
  driveRefused = program->disk.GetBackend() == nullptr;
  return nullptr;
}

}  // namespace

std::string ShortRefusalReason(const std::string& refusal) {
  std::string reason = refusal.substr(0, refusal.find_first_of("\r\n"));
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
  StartedProgram started;
  std::string refusal;
  bool driveRefused = false;
  started.program = TryStart(platform, options, started.exitCode, refusal, driveRefused);
  if (started.program || !fromDesktop) return started;
  if (!driveRefused || options.demo || options.simImage) {
    // Started from the desktop, standard error goes nowhere anyone looks: show the refusal too.
    ShowRefusal(platform, refusal);
    return started;
  }
  const std::string question = NoDriveQuestion(refusal);
  for (;;) {
    Options attempt = options;
    switch (AskNoDriveChoice(platform, question)) {
      case NoDriveAnswer::Quit:
        return {nullptr, kExitCannotUse};
      case NoDriveAnswer::Demo:
        attempt.demo = true;
        break;
      case NoDriveAnswer::OpenImage: {
        std::optional<std::string> file =
            platform.ChooseFileToOpen(kChooserTitle, DiskImageFilters());
        if (!file) continue;
        attempt.drive = *file;
        attempt.driveGiven = true;
        break;
      }
    }
    std::string why;
    started.program = TryStart(platform, attempt, started.exitCode, why, driveRefused);
    if (started.program) return started;
    ShowRefusal(platform, why);
    // Only a refused drive leaves something to choose again.
    if (!driveRefused) return started;
  }
}

}  // namespace sx
