#pragma once
// Qt key events to the key codes the handlers compare (see platform::key).
class QKeyEvent;

namespace sx::platform::qt {

// 0 for keys the program has no code for.
int KeyCodeOf(const QKeyEvent& event);

}  // namespace sx::platform::qt
