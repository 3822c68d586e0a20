#include "disk/boot_sector.h"

#include <algorithm>
#include <cstring>

#include "disk/bios.h"
#include "disk/sector_io.h"

namespace sx::disk {

namespace {

// Offsets of the boot sector's fields.
constexpr int kJumpOffset = 0;
constexpr int kOemOffset = 3;
constexpr int kBpbOffset = 11;
constexpr int kSerialOffset = 39;
constexpr int kLabelOffset = 43;
constexpr int kFsTypeOffset = 54;
constexpr int kBootCodeOffset = 62;
constexpr int kMessageOffset = 99;
constexpr int kSignatureOffset = 510;

constexpr std::uint8_t kJump[] = {0xEB, 0x3C, 0x90};
constexpr char kOemName[] = "        ";
// Offsets 11..38: bytes per sector 512, 1 sector per cluster, 1 reserved sector, 2 FATs,
// 224 root entries, 2880 sectors, media F0, 9 sectors per FAT, 18 sectors per track, 2 heads,
// 0 hidden sectors, 32-bit total 0, drive 0, reserved 0, extended signature 29h.
constexpr std::uint8_t kBiosParameters[] = {
    0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x40, 0x0B, 0xF0, 0x09, 0x00, 0x12,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x29};
// FAT's convention for a volume without a label (kNoVolumeLabel); eleven zero bytes would be an
// invalid label that fsck.fat reports and would rewrite.
constexpr std::size_t kLabelBytes = 11;
static_assert(kNoVolumeLabel.size() == kLabelBytes);
constexpr std::uint8_t kVolumeLabelAttribute = 0x08;
constexpr std::size_t kAttributeOffset = 11;
constexpr std::string_view kLabelSpecials = "!#$%&'()-@^_`{}~ ";
constexpr char kFsType[] = "FAT12   ";
// Runs at 7C00h + offset: reset drive A:, print the message with the teletype service, wait for
// a key, restart the boot.
constexpr std::uint8_t kBootCode[] = {
    0xFA,              // 62 cli
    0xBC, 0x00, 0x7C,  // 63 mov sp, 7C00h
    0xFB,              // 66 sti
    0xB2, 0x00,        // 67 mov dl, 0
    0x33, 0xC0,        // 69 xor ax, ax
    0xCD, 0x13,        // 71 int 13h: reset drive 0
    0x0E, 0x1F,        // 73 push cs; pop ds
    0xFC,              // 75 cld
    0xBE, 0x63, 0x7C,  // 76 mov si, 7C63h (the message)
    0xAC,              // 79 lodsb
    0x0A, 0xC0,        // 80 or al, al
    0x74, 0x09,        // 82 jz 93
    0xB4, 0x0E,        // 84 mov ah, 0Eh
    0xBB, 0x07, 0x00,  // 86 mov bx, 7
    0xCD, 0x10,        // 89 int 10h: print the character
    0xEB, 0xF2,        // 91 jmp 79
    0x33, 0xC0,        // 93 xor ax, ax
    0xCD, 0x16,        // 95 int 16h: wait for a key
    0xCD, 0x19,        // 97 int 19h: bootstrap
};
static_assert(sizeof kBootCode == kMessageOffset - kBootCodeOffset);
constexpr char kMessage[] =
    "Not a system disk or disk error.\r\nReplace or remove and press any key.";
static_assert(sizeof kMessage - 1 == 70);

// System-area writes of track 0, head 1: sector 19, then the root directory in two runs.

void Put(BootSector& b, int offset, const void* bytes, std::size_t length) {
  std::memcpy(b.data() + offset, bytes, length);
}

}  // namespace

std::optional<std::string> VolumeLabelOf(std::string_view name) {
  if (name.empty() || name.size() > kLabelBytes) return std::nullopt;
  std::string label;
  for (const char c : name) {
    if (c >= 'a' && c <= 'z') {
      label += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               kLabelSpecials.find(c) != std::string_view::npos) {
      label += c;
    } else {
      return std::nullopt;
    }
  }
  label.resize(kLabelBytes, ' ');
  return label;
}

void PutVolumeLabelEntry(std::span<std::uint8_t> entry, std::string_view label) {
  std::fill(entry.begin(), entry.end(), std::uint8_t{0});
  std::copy_n(label.begin(), std::min(label.size(), kLabelBytes), entry.begin());
  entry[kAttributeOffset] = kVolumeLabelAttribute;
}

BootSector BuildBootSector(std::uint32_t tick, std::string_view label) {
  BootSector b{};
  Put(b, kJumpOffset, kJump, sizeof kJump);
  Put(b, kOemOffset, kOemName, 8);
  Put(b, kBpbOffset, kBiosParameters, sizeof kBiosParameters);
  b[kSerialOffset + 0] = static_cast<std::uint8_t>(tick >> 24);
  b[kSerialOffset + 1] = static_cast<std::uint8_t>(tick >> 16);
  b[kSerialOffset + 2] = static_cast<std::uint8_t>(tick >> 8);
  b[kSerialOffset + 3] = static_cast<std::uint8_t>(tick);
  Put(b, kLabelOffset, label.data(), std::min(label.size(), kLabelBytes));
  Put(b, kFsTypeOffset, kFsType, 8);
  Put(b, kBootCodeOffset, kBootCode, sizeof kBootCode);
  Put(b, kMessageOffset, kMessage, sizeof kMessage - 1);
  b[kSignatureOffset] = 0x55;
  b[kSignatureOffset + 1] = 0xAA;
  return b;
}

BootSector BuildBootSector(DiskIo& io, std::string_view label) {
  return BuildBootSector(io.clock.TickCount(), label);
}

void WriteAddressFields(std::span<std::uint8_t> out, const Geometry& geometry, int track,
                        int head) {
  for (int i = 0; i < geometry.sectorsPerSide; ++i) {
    out[4 * i + 0] = static_cast<std::uint8_t>(track);
    out[4 * i + 1] = static_cast<std::uint8_t>(head);
    out[4 * i + 2] = static_cast<std::uint8_t>(i + 1);
    out[4 * i + 3] = static_cast<std::uint8_t>(SizeCode(geometry));
  }
}

Status WriteBootSector(DiskIo& io, std::string_view label) {
  const BootSector boot = BuildBootSector(io, label);
  std::copy(boot.begin(), boot.end(), io.buffer.begin());
  return SectorIo(io, Op::kWrite, {0, 0, 1}, 1);
}

}  // namespace sx::disk
