#pragma once
// Program: the one object that owns everything the running program has — the platform, the
// shared state, the drive, the windows and their timers. Module procedures take it by reference.
#include <memory>
#include <string>

#include "app/options.h"
#include "app/script_host.h"
#include "app/state_dump.h"
#include "disk/device.h"
#include "engine/engine_state.h"
#include "engine/shared_state.h"
#include "platform/platform.h"

namespace sx {

class Program final : public script::ScriptHost, public platform::WindowHandler {
 public:
  Program(platform::Platform& platform, Options options);
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Creates and shows the main window.
  void Start();
  // The close button's path: ends what runs, writes what must be written, quits.
  void Close();
  TrackRange CurrentTrackRange() const;

  // ScriptHost
  bool OperationInProgress() const override;
  bool WriteDump(const std::string& path) override;
  platform::Window* AboutWindow() override;
  std::string DiskEvent(const std::string& action, const std::string& file) override;
  void PrepareScriptEnd() override;

  // WindowHandler of the main window
  void OnCloseRequest() override { Close(); }

  platform::Platform& platform;
  const Options options;
  engine::SharedState state;
  engine::EngineState engine;  // display, FAT-unreadable flag, held EDIT requests
  disk::Device disk;           // the drive: backend, path in force, open state, trace

  // The main window and its persistent surface.
  std::unique_ptr<platform::Window> mainWindow;

 private:
  bool closing_ = false;
};

// Client size of the main window in FULL VIEW.
constexpr int kMainWindowWidth = 572;
constexpr int kFullViewHeight = 405;

}  // namespace sx
