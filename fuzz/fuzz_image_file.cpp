// The saved-image reader over arbitrary files: the input is the whole file. Opens it, checks its
// size, reads its FAT and all its sectors in the program's transfer sizes, and converts it to a
// raw image; every result must agree with the bytes of the file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/image_convert.h"
#include "disk/fat.h"
#include "disk/image_file.h"
#include "engine/shared_state.h"
#include "support.h"

namespace {

using sx::disk::ImageFile;
using sx::engine::PerSector;
using sx::engine::SharedState;

constexpr std::size_t kSector = 512;
constexpr std::size_t kDataStart = sx::disk::kImageDataStart;
constexpr std::uint8_t kUntouched = 0xA5;

std::string ExpectedHeader() {
  std::string header = sx::disk::kImageMagic;
  header.resize(sx::disk::kImageHeaderLength, ' ');
  return header;
}

bool HasMagic(std::span<const std::uint8_t> file) {
  const std::string header = ExpectedHeader();
  return file.size() >= header.size() &&
         std::memcmp(file.data(), header.data(), header.size()) == 0;
}

// The FAT as the file holds it (file sectors 2..10), missing bytes as zero.
void CheckFat(std::span<const std::uint8_t> file, ImageFile& image, SharedState& state) {
  PerSector<int> fat{};
  const bool whole = image.ReadImageFat(state.SectorBuffer, fat);
  SX_FUZZ_CHECK(whole == (file.size() >= kDataStart + kSector + sx::disk::kFatBytes));
  std::array<std::uint8_t, sx::disk::kFatBytes> expected{};
  if (file.size() > kDataStart + kSector) {
    const std::size_t have =
        std::min<std::size_t>(file.size() - kDataStart - kSector, sx::disk::kFatBytes);
    std::copy_n(file.begin() + kDataStart + kSector, have, expected.begin());
  }
  PerSector<int> unpacked{};
  sx::disk::UnpackFat(expected, unpacked);
  SX_FUZZ_CHECK(fat == unpacked);
  for (int n = 1; n <= sx::disk::kGeometry1440.Sectors(); ++n) {
    if (n < sx::engine::kFirstData)
      SX_FUZZ_CHECK(fat[n] == ToDigit(*sx::disk::SystemAreaCode(n)));
    else
      SX_FUZZ_CHECK(fat[n] >= 0 && fat[n] <= 0xFFF);
  }
}

// Reads the sectors from the first one on, in the counts the program uses (chosen by the
// file's own bytes), until a read comes up short.
void CheckSectors(std::span<const std::uint8_t> file, ImageFile& image, SharedState& state) {
  static constexpr int kCounts[] = {18, 9, 3, 1, 36};
  std::size_t at = kDataStart;
  for (std::size_t step = 0; step < 2 * sx::disk::kGeometry1440.Sectors(); ++step) {
    const int count = kCounts[(file.size() + step) % std::size(kCounts)];
    const std::size_t want = std::min(count * kSector, state.SectorBuffer.size());
    std::fill(state.SectorBuffer.begin(), state.SectorBuffer.end(), kUntouched);
    const bool ok = image.ReadImageSectors(state.SectorBuffer, count);
    const std::size_t have = at < file.size() ? std::min(want, file.size() - at) : 0;
    SX_FUZZ_CHECK(ok == (have == want));
    SX_FUZZ_CHECK(have == 0 || std::memcmp(file.data() + at, state.SectorBuffer.data(), have) == 0);
    static const std::vector<std::uint8_t> kUntouchedBytes(state.SectorBuffer.size(), kUntouched);
    SX_FUZZ_CHECK(std::memcmp(state.SectorBuffer.data() + have, kUntouchedBytes.data(),
                              state.SectorBuffer.size() - have) == 0);
    at += have;
    if (!ok) break;
  }
}

void CheckExport(std::span<const std::uint8_t> file, const std::string& savedPath) {
  const sx::fuzz::MemoryFile raw({});
  const sx::ConvertResult result = sx::ExportRawImage(savedPath, raw.Path());
  SX_FUZZ_CHECK((result.exitCode == 0) == HasMagic(file));
  if (result.exitCode != 0) return;
  const std::vector<std::uint8_t> out = raw.Contents();
  SX_FUZZ_CHECK(out.size() == static_cast<std::size_t>(sx::disk::kGeometry1440.Bytes()));
  const std::size_t data = file.size() > kDataStart ? file.size() - kDataStart : 0;
  const std::size_t copied =
      std::min<std::size_t>(data / kSector * kSector, sx::disk::kGeometry1440.Bytes());
  SX_FUZZ_CHECK(copied == 0 || std::memcmp(out.data(), file.data() + kDataStart, copied) == 0);
  // memcmp, not a loop: the comparisons of a loop over a whole disk would be traced one by one.
  static const std::vector<std::uint8_t> kZeros(sx::disk::kGeometry1440.Bytes(), 0);
  SX_FUZZ_CHECK(std::memcmp(out.data() + copied, kZeros.data(), out.size() - copied) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto state = std::make_unique<SharedState>();
  const std::span<const std::uint8_t> file(data, size);
  const sx::fuzz::MemoryFile saved(file);

  ImageFile image;
  const int opened = image.OpenImageFile(saved.Path());
  SX_FUZZ_CHECK(opened == (size == 0 ? -1 : HasMagic(file) ? 0 : -2));
  if (opened == 0) {
    SX_FUZZ_CHECK(image.Length() == static_cast<std::int64_t>(size));
    const bool sized = image.CheckImageSize(kDataStart, kSector, sx::disk::kFullImageBytes);
    SX_FUZZ_CHECK(sized ==
                  (size <= static_cast<std::size_t>(sx::disk::kFullImageBytes) &&
                   (static_cast<std::int64_t>(size) - static_cast<std::int64_t>(kDataStart)) %
                           static_cast<std::int64_t>(kSector) ==
                       0));
    CheckFat(file, image, *state);
    CheckSectors(file, image, *state);
    image.CloseImageFile();
    SX_FUZZ_CHECK(!image.IsOpen() && image.Length() == -1);
  }
  CheckExport(file, saved.Path());
  return 0;
}
