#pragma once
// Runs a parsed script on the headless platform's timeline: each command is due when the waits
// before it have passed, and is delivered inside the program's yields like a user's input.
#include <cstdint>
#include <vector>

#include "app/script.h"
#include "app/script_host.h"
#include "platform/headless/headless_platform.h"

namespace sx::script {

class ScriptRunner final : public platform::ScheduledEvents {
 public:
  ScriptRunner(platform::HeadlessPlatform& platform, ScriptHost& host,
               std::vector<Command> commands);

  std::optional<std::uint64_t> NextDue() override;
  void DeliverNext() override;
  bool Finished() const { return finished_; }

 private:
  // Moves past `wait` commands, adding their time; returns the command now waiting, if any.
  const Command* Current();
  void Execute(const Command& c);
  [[noreturn]] void Fail(const Command& c, const std::string& message);

  platform::HeadlessPlatform& platform_;
  ScriptHost& host_;
  std::vector<Command> commands_;
  std::size_t next_ = 0;
  std::uint64_t due_ = 0;  // when the current command is due
  bool closed_ = false;
  bool endPrepared_ = false;
  bool finished_ = false;
};

}  // namespace sx::script
