/*
 * Formats the numbers in the --speed texts with %g, which drops trailing zeros: 100.0 becomes 100,
 * while 0.5 stays as it is.
 */
#include "app/option_text.h"

#include <cstdio>

#include "app/options.h"
#include "platform/drive_speed.h"

namespace sx {

std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string SpeedRefusalText() {
  return "--speed must be a number from 0 to " + NumberText(platform::kMaxDriveSpeed);
}

std::string SpeedDefaultText() {
  return "(default " + NumberText(Options{}.speed) + "; 0 = no waiting, 20 = twenty times faster)";
}

}  // namespace sx
