#pragma once
// Program: the one object that owns everything the running program has — the platform, the
// shared state, the drive, the windows and their timers. Module procedures take it by reference.
#include <memory>
#include <string>

#include "app/options.h"
#include "engine/engine_state.h"
#include "engine/shared_state.h"
#include "platform/platform.h"

namespace sx {

class Program {
 public:
  Program(platform::Platform& platform, Options options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  platform::Platform& platform;
  const Options options;
  engine::SharedState state;
  engine::EngineState engine;  // display, FAT-unreadable flag, held EDIT requests

  // The main window and its persistent surface (created by the window shell).
  std::unique_ptr<platform::Window> mainWindow;
};

}  // namespace sx
