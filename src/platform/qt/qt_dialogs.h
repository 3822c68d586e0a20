#pragma once
// The standard dialogs: message boxes, the choice box, the text prompt and the file chooser,
// modal to the application.
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

class QWidget;

namespace sx::platform::qt {

// The first button is the default one. Esc and the close button answer Cancel, or OK on a box
// with only OK; Abort/Retry/Ignore and Yes/No boxes must be answered with a button.
MessageResult ShowMessageBox(QWidget* parent, const std::string& text, const std::string& title,
                             MessageIcon icon, MessageButtons buttons);
// A message box with the caller's buttons, in the order given, the first the default one; each
// button's first letter is its access key (Alt+letter) unless an earlier button took it. Esc
// and the close button answer `escapeButton`. Returns the index of the button chosen.
int ShowChoiceBox(QWidget* parent, const std::string& text, const std::string& title,
                  MessageIcon icon, const std::vector<std::string>& buttons, int escapeButton);
// nullopt when cancelled.
std::optional<std::string> AskText(QWidget* parent, const std::string& prompt,
                                   const std::string& title, const std::string& initial);
// The file chooser (the desktop's own where Qt has one) for an existing file; nullopt when
// cancelled.
std::optional<std::string> ChooseOpenFile(QWidget* parent, const std::string& title,
                                          const std::vector<FileFilter>& filters);

}  // namespace sx::platform::qt
