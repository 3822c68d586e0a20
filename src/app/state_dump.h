#pragma once
// The state dump: `Name value` lines of the shared state in a fixed order (new fields at the end).
#include <string>

#include "engine/shared_state.h"

namespace sx {

struct TrackRange {
  int startPosition = 1;
  int endPosition = 80;
};

std::string FormatStateDump(const engine::SharedState& s, TrackRange range);
bool WriteStateDump(const std::string& path, const engine::SharedState& s, TrackRange range);

}  // namespace sx
