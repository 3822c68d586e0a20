/*
 * Runs the program's start and its end. Start sets up the drive, checks that the window can show
 * the disk, and only then creates the window and connects the close signal. Close goes through the
 * window when there is one and otherwise straight to Quit, which finishes the drive, writes the
 * dump and ends the event loop with the exit code.
 */
#include "app/program.h"

#include <cstdio>

#include "disk/drive_setup.h"
#include "disk/sector_io.h"
#include "engine/edit.h"
#include "mainwindow/central.h"
#include "mainwindow/shown_disks.h"

namespace sx {

namespace {
constexpr int kExitCannotWrite = 2;
constexpr int kExitWindowRefusesDisk = 2;  // as a drive that cannot be used
}  // namespace

Program::Program(platform::Platform& platformRef, Options opts)
    : platform(platformRef), options(std::move(opts)) {}

Program::~Program() {
  // The window goes before the drive and the state it draws from.
  central.reset();
}

int Program::Start() {
  disk::SetupStatus drive = disk::SetUpDrive(disk, platform, options);
  if (drive.exitCode == 0) {
    // The window starts on the disk's own map, or refuses the disk.
    disk::FindDeviceGeometry(io);
    // Judges the geometry found just above, so that call has to come first. A refusal is stored as
    // a drive failure and takes the same way out below.
    if (std::optional<std::string> refusal = mainwindow::WindowRefusal(io.geometry))
      drive = {kExitWindowRefusesDisk, *refusal};
  }
  if (drive.exitCode != 0) {
    startRefusal_ = drive.message;
    std::fprintf(stderr, "sectorix: %s\n", drive.message.c_str());
    return drive.exitCode;
  }
  central =
      std::make_unique<mainwindow::Central>(platform, session, state, skin, [this] { Quit(); });
  central->Load();
  platform.SetCloseSignalHandler([this] { Close(); });
  return 0;
}

// Without a window the default range is returned, so a state dump can be written even then.
TrackRange Program::CurrentTrackRange() const {
  if (!central) return TrackRange{};
  return TrackRange{central->StartPosition(), central->EndPosition()};
}

void Program::Close() {
  if (central)
    central->CloseButton();
  else
    Quit();
}

void Program::Quit() {
  if (quitting_) return;
  // Set before any work, so a second call, such as a signal during closing, does not finish the
  // drive twice.
  quitting_ = true;
  // Work that could not be kept (the --sim image, the dump) fails the run.
  int exitCode = 0;
  if (std::string error = disk.Finish(); !error.empty()) {
    std::fprintf(stderr, "sectorix: %s\n", error.c_str());
    exitCode = kExitCannotWrite;
  }
  // Tried even when finishing the drive failed; either failure alone sets the exit code.
  if (options.dumpFile && !WriteDump(*options.dumpFile)) {
    std::fprintf(stderr, "sectorix: cannot write the dump file %s\n", options.dumpFile->c_str());
    exitCode = kExitCannotWrite;
  }
  platform.Quit(exitCode);
}

bool Program::OperationInProgress() const {
  return central ? central->OperationInProgress() : state.ActiveOperation != engine::Mode::kNone;
}

bool Program::WriteDump(const std::string& path) {
  return WriteStateDump(path, state, CurrentTrackRange(), engine.LastOutcome);
}

platform::Window* Program::AboutWindow() {
  return central ? central->AboutWindow() : nullptr;
}

std::string Program::DiskEvent(const std::string& action, const std::string& file) {
  return disk.DiskEvent(action, file);
}

void Program::PrepareScriptEnd() {
  if (!central) return;
  central->CloseAbout();
  if (state.ActiveOperation == engine::Mode::kEdit) central->GoRelease();
}

}  // namespace sx
