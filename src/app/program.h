#pragma once
// Program: the one object that owns everything the running program has — the platform, the
// shared state, the drive, the windows and their timers. Module procedures take it by reference.
#include <memory>
#include <string>

#include "app/options.h"
#include "app/script_host.h"
#include "app/state_dump.h"
#include "disk/device.h"
#include "disk/disk_io.h"
#include "engine/engine_state.h"
#include "engine/session.h"
#include "engine/shared_state.h"
#include "platform/platform.h"
#include "render/view_state.h"
#include "resources/skin.h"

namespace sx {

namespace mainwindow {
class Central;
}

class Program final : public script::ScriptHost {
 public:
  Program(platform::Platform& platform, Options options);
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Sets up the drive and opens the main window. Returns 0, or the exit code after printing
  // why the program cannot start (kept for StartRefusal).
  int Start();
  const std::string& StartRefusal() const { return startRefusal_; }
  // The close button's path (also SIGINT, SIGTERM and the end of a script).
  void Close() override;
  // The end of the close path: the drive finished (a --sim image written back), the dump
  // written, the event loop told to end.
  void Quit();
  TrackRange CurrentTrackRange() const;

  // ScriptHost
  bool OperationInProgress() const override;
  bool WriteDump(const std::string& path) override;
  platform::Window* AboutWindow() override;
  std::string DiskEvent(const std::string& action, const std::string& file) override;
  void PrepareScriptEnd() override;

  platform::Platform& platform;
  const Options options;
  render::WindowState state;   // the engine's state and the window's own
  engine::EngineState engine;  // display, FAT-unreadable flag, held EDIT requests
  disk::Device disk;           // the drive: backend, path in force, open state, trace
  // What the disk layer works with (the drive, its clock, the transfer buffer) and what the
  // engine's operations work with; both over the members above.
  disk::DiskIo io{disk, platform, state.SectorBuffer, disk::kGeometry1440, {}, {}, {}, {}, {}};
  engine::Session session{state, engine, io, platform};

  const resources::Skin skin;  // every picture of the skin, drawn once at start-up
  // The main window (created by Start).
  std::unique_ptr<mainwindow::Central> central;

 private:
  bool quitting_ = false;
  std::string startRefusal_;  // why Start failed
};

}  // namespace sx
