// The map file reader over arbitrary text: a refusal says where and why; an accepted map gives
// 2880 sector states that the writer prints back to a text read as the same states, and merging
// a map with itself or with an empty one changes nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "disk/map_file.h"
#include "support.h"

namespace {

using sx::disk::AllSectors;
using sx::disk::CountStates;
using sx::disk::FormatMapFile;
using sx::disk::MapProgress;
using sx::disk::MergeMapStates;
using sx::disk::ParseMapFile;
using sx::disk::SectorState;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto states = ParseMapFile(text, &error);
  if (!states) {
    SX_FUZZ_CHECK(error.rfind("line ", 0) == 0);
    return 0;
  }
  const auto counts = CountStates(*states);
  SX_FUZZ_CHECK(counts.read + counts.unreadable + counts.notRead ==
                sx::disk::kGeometry1440.Sectors());
  const auto again = ParseMapFile(FormatMapFile(*states, 0, MapProgress::kStopped));
  SX_FUZZ_CHECK(again && *again == *states);
  SX_FUZZ_CHECK(MergeMapStates(*states, *states) == *states);
  SX_FUZZ_CHECK(MergeMapStates(*states, AllSectors(SectorState::kNotRead)) == *states);
  return 0;
}
