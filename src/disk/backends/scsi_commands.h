#pragma once
// The command blocks UsbFloppy sends, as the UFI command set of USB floppy drives (a subset of
// SCSI block commands) lays them out. Multi-byte fields are big-endian.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace sx::disk::scsi {

namespace opcode {
constexpr std::uint8_t kTestUnitReady = 0x00;
constexpr std::uint8_t kRequestSense = 0x03;
constexpr std::uint8_t kFormatUnit = 0x04;
constexpr std::uint8_t kInquiry = 0x12;
constexpr std::uint8_t kReadFormatCapacities = 0x23;
constexpr std::uint8_t kRead10 = 0x28;
constexpr std::uint8_t kWrite10 = 0x2A;
constexpr std::uint8_t kSeek10 = 0x2B;
constexpr std::uint8_t kVerify10 = 0x2F;
constexpr std::uint8_t kModeSense10 = 0x5A;
}  // namespace opcode

// A big-endian field of up to 8 bytes (command blocks, sense data).
std::uint64_t GetBig(std::span<const std::uint8_t> bytes);

using Cdb6 = std::array<std::uint8_t, 6>;
using Cdb10 = std::array<std::uint8_t, 10>;
// UFI drives take 12-byte command blocks; the shorter ones are padded with zeros by the drive's
// transport, so the 6- and 10-byte forms are sent as they are.
using Cdb12 = std::array<std::uint8_t, 12>;

// Force unit access: the drive reads from or writes to the medium, not its own buffer.
constexpr std::uint8_t kFua = 0x08;

Cdb6 TestUnitReady();
Cdb6 RequestSense(std::uint8_t allocation);
Cdb6 Inquiry(std::uint8_t allocation);
Cdb10 Read10(std::uint32_t lba, std::uint16_t blocks, bool fua);
Cdb10 Write10(std::uint32_t lba, std::uint16_t blocks, bool fua);
// The head to the track of block `lba`; no data moves.
Cdb10 Seek10(std::uint32_t lba);
// Verify with BYTCHK 0: the drive reads the blocks and checks them, no data moves.
Cdb10 Verify10(std::uint32_t lba, std::uint16_t blocks);
// All pages (3Fh) of the current values; the header's device-specific byte carries WP.
Cdb10 ModeSense10(std::uint16_t allocation);

// FORMAT UNIT of one track (FmtData 1, CmpList 0, defect list format 7, the track number,
// interleave 0 = the drive's own) with a parameter list of kFormatParameterBytes.
Cdb12 FormatTrack(std::uint8_t track);
constexpr std::size_t kFormatParameterBytes = 12;
// Its parameter list: the defect list header (FOV, DCRT: no certification, SingleTrack, the
// side in bit 0, defect list length 8) and one format descriptor (the number of blocks and the
// block length of the whole 1.44 MB medium).
std::array<std::uint8_t, kFormatParameterBytes> FormatTrackParameters(std::uint8_t head,
                                                                      std::uint32_t blocks,
                                                                      std::uint32_t blockBytes);

// READ FORMAT CAPACITIES: the capacity list header (4 bytes, the list's length in byte 3), the
// current capacity descriptor (blocks, the descriptor type, the block length), and the
// formattable capacities after it. kFormatCapacitiesBytes holds the header, the current
// descriptor and 30 formattable ones.
constexpr std::size_t kFormatCapacitiesBytes = 4 + 8 * 31;
Cdb10 ReadFormatCapacities(std::uint16_t allocation);
// What the current capacity descriptor says of the medium: an unformatted one (its blocks are
// the most it can be formatted to: its density), a formatted one (the blocks it holds now), or
// none in the drive.
struct CurrentCapacity {
  enum class Medium { kUnformatted, kFormatted, kNone };
  Medium medium = Medium::kNone;
  std::uint32_t blocks = 0;
  std::uint32_t blockBytes = 0;
};
// Nothing when the list is too short for a current descriptor or its type is reserved.
std::optional<CurrentCapacity> ParseCurrentCapacity(std::span<const std::uint8_t> list);

// INQUIRY data: the peripheral device type (0 = direct access) and the removable-medium bit.
constexpr std::size_t kInquiryBytes = 36;
constexpr std::uint8_t kDirectAccess = 0x00;
bool IsRemovableDirectAccess(const std::uint8_t* inquiry, std::size_t bytes);

// MODE SENSE(10) header: the write protection bit of the device-specific byte.
constexpr std::size_t kModeHeaderBytes = 8;
bool ModeHeaderWriteProtected(const std::uint8_t* header, std::size_t bytes);

}  // namespace sx::disk::scsi
