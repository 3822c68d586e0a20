// The command line parser over arbitrary arguments: the input is the arguments separated by NUL
// bytes. An accepted command line keeps the option rules (one of --demo, --sim, DRIVE; --faults
// only with a simulated drive; a speed of 0 or more; a scale of 1 or more; a local time that
// parses); a refused one says why.
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "platform/headless/headless_platform.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size && args.size() <= 64; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  if (size == 0) args.clear();
  const auto parsed = sx::ParseCommandLine(args);
  if (const auto* error = std::get_if<sx::CommandLineError>(&parsed)) {
    SX_FUZZ_CHECK(!error->message.empty());
    return 0;
  }
  const sx::Options& o = std::get<sx::Options>(parsed);
  SX_FUZZ_CHECK(o.demo + o.simImage.has_value() + o.driveGiven <= 1);
  if (o.faultPlan) SX_FUZZ_CHECK(o.demo || o.simImage);
  if (o.simUsb) SX_FUZZ_CHECK(o.demo || o.simImage);
  SX_FUZZ_CHECK(std::isfinite(o.speed) && o.speed >= 0);
  SX_FUZZ_CHECK(o.scale >= 1);
  if (o.localTime) SX_FUZZ_CHECK(sx::platform::ParseLocalTime(*o.localTime).has_value());
  return 0;
}
