/*
 * Both calls end in the host's modal box; ShowWarning is AskWarning with a lone OK button, its
 * answer dropped.
 */
#include "engine/messages.h"

#include "engine/session.h"

namespace sx::engine {

void ShowWarning(Session& session, const std::string& text) {
  AskWarning(session, text, MessageButtons::Ok);
}

MessageResult AskWarning(Session& session, const std::string& text, MessageButtons buttons) {
  return session.host.MessageBox(text, kErrorTitle, MessageIcon::Warning, buttons);
}

}  // namespace sx::engine
