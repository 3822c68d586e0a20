/*
 * Builds the byte arrays of SCSI commands and picks fields out of the answers to them; nothing
 * here sends a command or keeps state, so the functions can be called in any order. The ten-byte
 * block commands share one helper, and the ten- and twelve-byte forms start from zeros, so a field
 * left unset goes out as 0. The functions that judge an answer test its length before they read a
 * field. Formatting a track takes two pieces that belong together: the command block and the
 * parameter list whose length it announces.
 */
#include "disk/backends/scsi_commands.h"

namespace sx::disk::scsi {
namespace {

// FORMAT UNIT byte 1: FmtData, no complete list, defect list format 7 (UFI).
constexpr std::uint8_t kFormatData = 0x10;
constexpr std::uint8_t kDefectListFormat = 0x07;
// Defect list header byte 1.
constexpr std::uint8_t kFormatOptionsValid = 0x80;
constexpr std::uint8_t kDisableCertification = 0x20;
constexpr std::uint8_t kSingleTrack = 0x10;
constexpr std::uint8_t kSideBit = 0x01;
constexpr std::uint8_t kDescriptorBytes = 8;
constexpr std::uint8_t kModeAllPages = 0x3F;
constexpr std::uint8_t kRemovableBit = 0x80;
constexpr std::uint8_t kDeviceTypeMask = 0x1F;
constexpr std::uint8_t kWriteProtectBit = 0x80;

// `at` must have room for four bytes; 2880 goes out as 00 00 0B 40.
void PutBig32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

void PutBig16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

// Byte 6 and the control byte 9 stay zero; the block address takes bytes 2 to 5 and the count
// bytes 7 and 8.
Cdb10 Transfer10(std::uint8_t code, std::uint8_t flags, std::uint32_t lba, std::uint16_t blocks) {
  Cdb10 cdb{};
  cdb[0] = code;
  cdb[1] = flags;
  PutBig32(&cdb[2], lba);
  PutBig16(&cdb[7], blocks);
  return cdb;
}

}  // namespace

// 00 0B 40 gives 2880. An empty span gives 0, and beyond eight bytes the first ones are shifted
// out.
std::uint64_t GetBig(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::uint8_t b : bytes)
    value = value << 8 | b;
  return value;
}

Cdb6 TestUnitReady() {
  return Cdb6{opcode::kTestUnitReady, 0, 0, 0, 0, 0};
}

Cdb6 RequestSense(std::uint8_t allocation) {
  return Cdb6{opcode::kRequestSense, 0, 0, 0, allocation, 0};
}

Cdb6 Inquiry(std::uint8_t allocation) {
  return Cdb6{opcode::kInquiry, 0, 0, 0, allocation, 0};
}

Cdb10 Read10(std::uint32_t lba, std::uint16_t blocks, bool fua) {
  return Transfer10(opcode::kRead10, fua ? kFua : 0, lba, blocks);
}

Cdb10 Write10(std::uint32_t lba, std::uint16_t blocks, bool fua) {
  return Transfer10(opcode::kWrite10, fua ? kFua : 0, lba, blocks);
}

Cdb10 Seek10(std::uint32_t lba) {
  return Transfer10(opcode::kSeek10, 0, lba, 0);
}

Cdb10 Verify10(std::uint32_t lba, std::uint16_t blocks) {
  return Transfer10(opcode::kVerify10, 0, lba, blocks);
}

Cdb10 ModeSense10(std::uint16_t allocation) {
  Cdb10 cdb{};
  cdb[0] = opcode::kModeSense10;
  cdb[2] = kModeAllPages;
  PutBig16(&cdb[7], allocation);
  return cdb;
}

Cdb12 FormatTrack(std::uint8_t track) {
  Cdb12 cdb{};
  cdb[0] = opcode::kFormatUnit;
  cdb[1] = kFormatData | kDefectListFormat;
  cdb[2] = track;
  // The announced length and the array from FormatTrackParameters share one constant, so they
  // cannot drift apart.
  PutBig16(&cdb[7], static_cast<std::uint16_t>(kFormatParameterBytes));
  return cdb;
}

std::array<std::uint8_t, kFormatParameterBytes> FormatTrackParameters(std::uint8_t head,
                                                                      std::uint32_t blocks,
                                                                      std::uint32_t blockBytes) {
  std::array<std::uint8_t, kFormatParameterBytes> list{};
  // Head 1 gives B1h, head 0 gives B0h; the mask keeps other bits of `head` out of the option
  // flags.
  list[1] = static_cast<std::uint8_t>(kFormatOptionsValid | kDisableCertification | kSingleTrack |
                                      (head & kSideBit));
  PutBig16(&list[2], kDescriptorBytes);
  PutBig32(&list[4], blocks);
  // Byte 8 is reserved; the block length takes the three bytes after it.
  list[9] = static_cast<std::uint8_t>(blockBytes >> 16);
  list[10] = static_cast<std::uint8_t>(blockBytes >> 8);
  list[11] = static_cast<std::uint8_t>(blockBytes);
  return list;
}

Cdb10 ReadFormatCapacities(std::uint16_t allocation) {
  Cdb10 cdb{};
  cdb[0] = opcode::kReadFormatCapacities;
  PutBig16(&cdb[7], allocation);
  return cdb;
}

std::optional<CurrentCapacity> ParseCurrentCapacity(std::span<const std::uint8_t> list) {
  constexpr std::size_t kHeaderBytes = 4;
  constexpr std::uint8_t kTypeMask = 0x03;
  // Both what arrived (at least 12 bytes) and the list length the drive states must cover one
  // whole descriptor.
  if (list.size() < kHeaderBytes + kDescriptorBytes || list[3] < kDescriptorBytes) return {};
  const auto descriptor = list.subspan(kHeaderBytes, kDescriptorBytes);
  CurrentCapacity current;
  current.blocks = static_cast<std::uint32_t>(GetBig(descriptor.subspan(0, 4)));
  // Byte 4 between the two numbers holds the type, so the block length is only three bytes: 00 02
  // 00 is 512.
  current.blockBytes = static_cast<std::uint32_t>(GetBig(descriptor.subspan(5, 3)));
  switch (descriptor[4] & kTypeMask) {
    case 1:
      current.medium = CurrentCapacity::Medium::kUnformatted;
      return current;
    case 2:
      current.medium = CurrentCapacity::Medium::kFormatted;
      return current;
    case 3:
      current.medium = CurrentCapacity::Medium::kNone;
      return current;
    default:
      return {};
  }
}

// The length test stands first so that a short answer is not indexed. 00 80 passes; 00 00 (fixed
// medium) and 05 80 (another device type) do not.
bool IsRemovableDirectAccess(const std::uint8_t* inquiry, std::size_t bytes) {
  // Peripheral qualifier 0 (a device is connected) and device type 0.
  return bytes >= 2 && (inquiry[0] & ~kDeviceTypeMask) == 0 &&
         (inquiry[0] & kDeviceTypeMask) == kDirectAccess && (inquiry[1] & kRemovableBit) != 0;
}

// A header shorter than four bytes counts as not protected.
bool ModeHeaderWriteProtected(const std::uint8_t* header, std::size_t bytes) {
  return bytes >= 4 && (header[3] & kWriteProtectBit) != 0;
}

}  // namespace sx::disk::scsi
