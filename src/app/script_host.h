#pragma once
// What a scripted session needs from the running program beyond the platform's own input.
#include <string>

namespace sx::platform {
class Window;
}

namespace sx::script {

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // An operation runs (its dispatcher has not returned, or an EDIT run goes on).
  virtual bool OperationInProgress() const = 0;
  // Writes the state dump; false when the file cannot be written.
  virtual bool WriteDump(const std::string& path) = 0;
  // The About box window while it is open, else nullptr.
  virtual platform::Window* AboutWindow() = 0;
  // A simulated-drive event; returns an error text, empty on success.
  virtual std::string DiskEvent(const std::string& action, const std::string& file) = 0;
  // The end of the script: an EDIT run gets its stop request, an open About box is closed.
  virtual void PrepareScriptEnd() = 0;
  // The close button's path.
  virtual void Close() = 0;
};

}  // namespace sx::script
