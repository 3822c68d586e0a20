#pragma once
// The window's own state beside the engine's: the mode whose panel is shown, the view, and
// whether the main window takes input (not while the About box is open). The engine never sees
// it; rendering reads it with the engine's model.
#include "engine/shared_state.h"
#include "render/views.h"

namespace sx::render {

struct ViewState {
  engine::Mode SelectedMode = engine::Mode::kScan;
  View CurrentView = View::kFull;
  bool MainWindowActive = true;
};

// What the window draws from: the engine's state and the window's own.
struct WindowState : engine::SharedState, ViewState {
  // Sets every variable of both to its start value.
  void Reset() {
    SharedState::Reset();
    static_cast<ViewState&>(*this) = ViewState{};
  }
};

}  // namespace sx::render
