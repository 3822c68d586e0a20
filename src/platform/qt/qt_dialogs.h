#pragma once
// The standard dialogs: message boxes and the text prompt, modal to the application.
#include <optional>
#include <string>

#include "platform/platform.h"

class QWidget;

namespace sx::platform::qt {

// The first button is the default one. Esc and the close button answer Cancel, or OK on a box
// with only OK; Abort/Retry/Ignore and Yes/No boxes must be answered with a button.
MessageResult ShowMessageBox(QWidget* parent, const std::string& text, const std::string& title,
                             MessageIcon icon, MessageButtons buttons);
// nullopt when cancelled.
std::optional<std::string> AskText(QWidget* parent, const std::string& prompt,
                                   const std::string& title, const std::string& initial);

}  // namespace sx::platform::qt
