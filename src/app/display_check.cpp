/*
 * Judges from three environment variables whether a window can be opened, without contacting a
 * display. Reading the environment is kept apart from the judgement, so MissingDisplayText depends
 * on its argument alone; RequireDisplay joins the two and prints the refusal.
 */
#include "app/display_check.h"

#include <cstdio>
#include <cstdlib>

namespace sx {

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// A variable set to the empty string counts as not set: DISPLAY= on its own still leads to the
// refusal.
bool Set(const std::optional<std::string>& value) {
  return value && !value->empty();
}

}  // namespace

DisplayEnvironment CurrentDisplayEnvironment() {
  return {Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"), Variable("QT_QPA_PLATFORM")};
}

std::optional<std::string> MissingDisplayText(const DisplayEnvironment& environment) {
  if (Set(environment.display) || Set(environment.waylandDisplay)) return std::nullopt;
  // A window-system plugin chosen by hand that is neither X nor Wayland (offscreen, vnc, ...)
  // brings its own display.
  if (Set(environment.qtPlatform) && environment.qtPlatform->rfind("xcb", 0) != 0 &&
      environment.qtPlatform->rfind("wayland", 0) != 0)
    return std::nullopt;
  return std::string(
      "sectorix: no display found (DISPLAY is not set).\n"
      "Run it on a desktop, or use --script FILE for a headless session.\n");
}

bool RequireDisplay() {
  const std::optional<std::string> missing = MissingDisplayText(CurrentDisplayEnvironment());
  if (!missing) return true;
  std::fputs(missing->c_str(), stderr);
  return false;
}

}  // namespace sx
