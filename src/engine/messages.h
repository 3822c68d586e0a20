#pragma once
// The engine's messages: a modal box with the title "Error", the warning icon and OK (or the
// buttons given). Texts break lines with a carriage return and a line feed.
#include <string>

#include "platform/platform.h"

namespace sx::engine {

struct Session;

constexpr const char* kErrorTitle = "Error";
constexpr const char* kLineBreak = "\r\n";

void ShowWarning(Session& session, const std::string& text);
platform::MessageResult AskWarning(Session& session, const std::string& text,
                                   platform::MessageButtons buttons);

}  // namespace sx::engine
