/*
 * Passes the engine's warnings to the platform's message box; ShowWarning offers only OK and drops
 * the answer, so questions go through AskWarning.
 */
#include "engine/messages.h"

#include "engine/session.h"

namespace sx::engine {

void ShowWarning(Session& session, const std::string& text) {
  AskWarning(session, text, platform::MessageButtons::Ok);
}

platform::MessageResult AskWarning(Session& session, const std::string& text,
                                   platform::MessageButtons buttons) {
  return session.platform.MessageBox(text, kErrorTitle, platform::MessageIcon::Warning, buttons);
}

}  // namespace sx::engine
