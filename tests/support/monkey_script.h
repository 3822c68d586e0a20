#pragma once
// Random headless sessions ("monkey" runs): a script of many random pointer and key events over
// the main window, biased towards its controls, with a random fault plan, all drawn from one
// seed; and the checks every state dump at the end of such a run must pass.
#include <cstdint>
#include <string>
#include <vector>

namespace sx::testing {

// The raw image a script's `disk change` puts in; the runner must provide it in the work folder.
constexpr const char* kMonkeyOtherDisk = "other.img";

struct MonkeyCase {
  std::string script;     // for --script (starts with `autoanswer on`, ends with `close`)
  std::string faultPlan;  // for --faults
};

// The same seed gives the same case on every machine. `events` counts the input events
// (pointer, key and disk events); waits come on top.
MonkeyCase MakeMonkeyCase(std::uint32_t seed, int events);

// What is wrong with a state dump written at the end of a run (empty: nothing).
std::vector<std::string> MonkeyDumpProblems(const std::string& dump);

}  // namespace sx::testing
