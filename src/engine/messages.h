#pragma once
// The engine's messages: a modal box with the title "Error", the warning icon and OK (or the
// buttons given). Texts break lines with a carriage return and a line feed.
#include <string>

#include "engine/host.h"

namespace sx::engine {

struct Session;

constexpr const char* kErrorTitle = "Error";
constexpr const char* kLineBreak = "\r\n";
// A write the drive refused as write-protected (3): the operation that wrote ends there.
constexpr const char* kWriteProtectedText = "The disk is write-protected.";

void ShowWarning(Session& session, const std::string& text);
MessageResult AskWarning(Session& session, const std::string& text, MessageButtons buttons);

}  // namespace sx::engine
