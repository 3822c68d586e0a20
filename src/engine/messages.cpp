#include "engine/messages.h"

#include "app/program.h"

namespace sx::engine {

void ShowWarning(Program& program, const std::string& text) {
  AskWarning(program, text, platform::MessageButtons::Ok);
}

platform::MessageResult AskWarning(Program& program, const std::string& text,
                                   platform::MessageButtons buttons) {
  return program.platform.MessageBox(text, kErrorTitle, platform::MessageIcon::Warning, buttons);
}

}  // namespace sx::engine
