#pragma once
// The windowed platform on Qt 6 Widgets. This header is Qt-free so main.cpp can include it;
// everything that includes Qt lives in this folder's .cpp files.
// With a scale N, screen coordinates passed to and from the platform (Move, Position, CursorPos,
// ClientToScreen, ScreenArea) are screen pixels divided by N, so everything above the platform
// sees surface pixels only.
#include <memory>

#include "platform/platform.h"

namespace sx::platform {

struct QtPlatformSettings {
  int scale = 1;               // each surface pixel shown as scale x scale screen pixels
  double speed = 1.0;          // times the real drive's speed (0 = no waiting)
  bool printWindowId = false;  // print "window <X11 id>" once the first window is shown
};

// Sets up the environment for one surface pixel per screen pixel and creates the application
// object; `argc` and `argv` must outlive the platform. Exceptions: none; a missing display
// ends the program the way Qt does.
std::unique_ptr<Platform> CreateQtPlatform(int& argc, char** argv,
                                           const QtPlatformSettings& settings);

}  // namespace sx::platform
