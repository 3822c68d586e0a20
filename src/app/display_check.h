#pragma once
// Whether a window can be opened at all: a program that needs one (the window, its test
// pattern) asks before the window system is started, which would otherwise abort without a
// display.
#include <optional>
#include <string>

namespace sx {

// The environment variables that say where the display is.
struct DisplayEnvironment {
  std::optional<std::string> display;         // DISPLAY
  std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
  std::optional<std::string> qtPlatform;      // QT_QPA_PLATFORM (offscreen etc. need none)
};
DisplayEnvironment CurrentDisplayEnvironment();

// Empty when a window can be shown; otherwise the text to print (ending in a newline) before
// leaving with exit status 2.
std::optional<std::string> MissingDisplayText(const DisplayEnvironment& environment);

// MissingDisplayText for this process, printed to standard error: true when the caller can go
// on, false when it must exit with status 2.
bool RequireDisplay();

}  // namespace sx
