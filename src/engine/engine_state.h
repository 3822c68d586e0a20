#pragma once
// State the engine keeps beyond the shared state: the display it draws through, whether the
// sector map's FAT entries came from a FAT that could not be read, and the EDIT requests held
// while another request is in progress.
#include "engine/display.h"

namespace sx::engine {

struct EngineState {
  // The window's display; nullptr until the main window sets it (then nothing is drawn).
  Display* display = nullptr;
  Display& Draw() { return display ? *display : nullDisplay; }

  // The map's FAT entries were built from a FAT that could not be read: marks are not written
  // back while this is set.
  bool FatUnreadable = false;

  // EDIT: a stop (request 9) or a realignment (request 8) that arrived while a request was in
  // progress, carried out when that request ends.
  bool EditStopHeld = false;
  bool EditAlignHeld = false;

 private:
  NullDisplay nullDisplay;
};

}  // namespace sx::engine
