#include "app/program.h"

#include <cstdio>

namespace sx {

Program::Program(platform::Platform& platformRef, Options opts)
    : platform(platformRef), options(std::move(opts)) {}

Program::~Program() = default;

void Program::Start() {
  mainWindow = platform.CreateWindow(*this, kMainWindowWidth, kFullViewHeight);
  mainWindow->SetTitle("Sectorix");
  mainWindow->Show();
  platform.SetCloseSignalHandler([this] { Close(); });
}

TrackRange Program::CurrentTrackRange() const {
  return TrackRange{};
}

void Program::Close() {
  if (closing_) return;
  closing_ = true;
  if (options.dumpFile && !WriteDump(*options.dumpFile))
    std::fprintf(stderr, "sectorix: cannot write the dump file %s\n", options.dumpFile->c_str());
  platform.Quit(0);
}

bool Program::OperationInProgress() const {
  return state.ActiveOperation != 0;
}

bool Program::WriteDump(const std::string& path) {
  return WriteStateDump(path, state, CurrentTrackRange());
}

platform::Window* Program::AboutWindow() {
  return nullptr;
}

std::string Program::DiskEvent(const std::string&, const std::string&) {
  return "this drive is not a simulated drive";
}

void Program::PrepareScriptEnd() {}

}  // namespace sx
