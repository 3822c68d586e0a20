/*
 * Maps disk formats to what the Linux floppy driver expects and narrows down which format a disk
 * holds. RateCandidates lists the formats to try for a drive type; once a disk reads at one of
 * those rates, FormatAtRate uses its boot sector to choose among the formats sharing that rate.
 */
#include "disk/backends/floppy_media.h"

namespace sx::disk::floppy {
namespace {

constexpr std::uint8_t kRate500k = 0x00;
constexpr std::uint8_t kRate250k = 0x02;
constexpr std::uint8_t kRate1M = 0x03;
constexpr std::uint8_t kPerpendicular = 0x40;

// Gaps and step rates of the kernel's formats D720, H1440, H1680 and E2880.
struct DriverTiming {
  unsigned gap;
  unsigned spec1;
  unsigned formatGap;
  const char* name;
};
DriverTiming TimingOf(DiskFormat format) {
  switch (format) {
    case DiskFormat::k720:
      return {0x2A, 0xDF, 0x50, "D720"};
    case DiskFormat::k1680:
      return {0x1C, 0xCF, 0x0C, "H1680"};
    case DiskFormat::k2880:
      return {0x1B, 0xAF, 0x54, "E2880"};
    // Leaves the switch for the return below, which thus also serves any value without a case.
    case DiskFormat::k1440:
      break;
  }
  return {0x1B, 0xCF, 0x6C, "H1440"};
}

// The sectors-a-track field of a FAT boot sector's parameter block (offset 24, little-endian).
constexpr std::size_t kSectorsPerTrackOffset = 24;
// Low byte first: 12h 00h gives 18. A span too short to hold the field gives 0.
int BootSectorsPerTrack(std::span<const std::uint8_t> bootSector) {
  if (bootSector.size() < kSectorsPerTrackOffset + 2) return 0;
  return bootSector[kSectorsPerTrackOffset] | bootSector[kSectorsPerTrackOffset + 1] << 8;
}

}  // namespace

std::uint8_t RateCode(DiskFormat format) {
  switch (FactsOf(format).rateKbps) {
    case 250:
      return kRate250k;
    case 1000:
      // The two parts share no bits, so the result is 43h.
      return kRate1M | kPerpendicular;
    default:
      return kRate500k;
  }
}

floppy_struct DriverFormat(DiskFormat format) {
  const Geometry& g = FactsOf(format).geometry;
  const DriverTiming timing = TimingOf(format);
  // The values are positional and must follow the field order of the kernel's floppy_struct; the
  // literal 0 is its stretch field.
  return {static_cast<unsigned>(g.Sectors()),
          static_cast<unsigned>(g.sectorsPerSide),
          static_cast<unsigned>(g.heads),
          static_cast<unsigned>(g.tracks),
          0,
          static_cast<unsigned char>(timing.gap),
          RateCode(format),
          static_cast<unsigned char>(timing.spec1),
          static_cast<unsigned char>(timing.formatGap),
          timing.name};
}

bool Is35InchDrive(int cmos) {
  return cmos == kCmos720 || cmos == kCmos1440 || IsExtraDensityDrive(cmos);
}

bool IsExtraDensityDrive(int cmos) {
  return cmos == kCmos2880Ami || cmos == kCmos2880;
}

std::vector<DiskFormat> RateCandidates(const floppy_drive_params& params) {
  std::vector<DiskFormat> candidates;
  if (params.cmos != kCmos720) candidates.push_back(DiskFormat::k1440);
  candidates.push_back(DiskFormat::k720);
  if (IsExtraDensityDrive(params.cmos)) candidates.push_back(DiskFormat::k2880);
  return candidates;
}

DiskFormat AssumedFormat(const floppy_drive_params& params) {
  return params.cmos == kCmos720 ? DiskFormat::k720 : DiskFormat::k1440;
}

DiskFormat FormatAtRate(DiskFormat readAt, std::span<const std::uint8_t> bootSector) {
  const int sectorsPerTrack = BootSectorsPerTrack(bootSector);
  const int rate = FactsOf(readAt).rateKbps;
  for (const FormatFacts& facts : Formats()) {
    // The rate must match as well as the sector count, so a damaged boot sector cannot lead to a
    // format of a rate the disk was not read at.
    if (facts.rateKbps == rate && facts.geometry.sectorsPerSide == sectorsPerTrack)
      return facts.format;
  }
  return readAt;
}

}  // namespace sx::disk::floppy
