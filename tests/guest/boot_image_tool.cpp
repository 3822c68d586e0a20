// Writes a 1.44 MB disk image quick-formatted by the program's own FORMAT code (boot sector,
// both FATs, empty root directory) on a blank simulated disk. Used by the boot program test.
// Usage: sectorix_boot_image OUT.img
#include <cstdio>
#include <fstream>
#include <memory>

#include "app/options.h"
#include "app/program.h"
#include "disk/backends/sim_drive.h"
#include "engine/format.h"
#include "platform/headless/headless_platform.h"

namespace {

constexpr sx::engine::Mode kFormatOperation = sx::engine::Mode::kFormat;
constexpr int kKeepBadMarksRow = 3;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.img\n", argv[0]);
    return 1;
  }
  sx::platform::HeadlessPlatform platform(0, sx::platform::LocalTime{});
  sx::Program program(platform, sx::Options{});
  auto drive = sx::disk::SimulatedDrive::Blank(platform);
  const sx::disk::SimulatedDrive& disk = *drive;
  program.disk.Attach(std::move(drive));
  program.state.ActiveOperation = kFormatOperation;
  program.state.FormatOptions[kKeepBadMarksRow] = false;  // a blank disk has no FAT to keep from
  sx::engine::QuickFormat(program.session);
  program.state.ActiveOperation = sx::engine::Mode::kNone;

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  const auto bytes = disk.Disk();
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::perror(argv[1]);
    return 2;
  }
  return 0;
}
