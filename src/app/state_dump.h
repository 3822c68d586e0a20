#pragma once
// The state dump: `Name value` lines of the shared state in a fixed order, then how the last
// operation ended (new fields at the end).
#include <optional>
#include <string>

#include "engine/outcome.h"
#include "engine/shared_state.h"
#include "render/view_state.h"

namespace sx {

struct TrackRange {
  int startPosition = 1;
  int endPosition = 80;
};

// `lastOutcome` none: no operation has ended yet (LastEnding none, every count 0).
std::string FormatStateDump(const render::WindowState& s, TrackRange range,
                            const std::optional<engine::Outcome>& lastOutcome);
bool WriteStateDump(const std::string& path, const render::WindowState& s, TrackRange range,
                    const std::optional<engine::Outcome>& lastOutcome);

}  // namespace sx
