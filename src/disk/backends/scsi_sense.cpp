/*
 * Reduces the outcome of a command to one BIOS status in two stages. StatusFromTransport judges
 * the errno, host and driver fields of a Reply and ignores its SAM status byte. For a command that
 * reached the drive and failed there, ParseSense extracts the key and codes from the raw bytes,
 * and StatusFromSense looks them up in an ordered table. IsMediumChange asks the same table, while
 * IsRefused tests the codes itself. No state is kept, so answering a disk change just once is up
 * to the caller.
 */
#include "disk/backends/scsi_sense.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "disk/backends/scsi_commands.h"
#include "disk/bios.h"

namespace sx::disk::scsi {
namespace {

// Parsed keys and codes lie between 0 and 255, so a negative value cannot collide with a real one.
constexpr int kAny = -1;

// Sense data formats (response codes).
constexpr std::uint8_t kFixedCurrent = 0x70;
constexpr std::uint8_t kFixedDeferred = 0x71;
constexpr std::uint8_t kDescriptorCurrent = 0x72;
constexpr std::uint8_t kDescriptorDeferred = 0x73;
constexpr std::uint8_t kResponseCodeMask = 0x7F;
constexpr std::uint8_t kFixedValidBit = 0x80;
constexpr std::uint8_t kSenseKeyMask = 0x0F;
constexpr std::size_t kFixedMinimum = 14;  // up to the ASCQ
// Descriptors start after this header, whose byte 7 tells how many bytes follow it.
constexpr std::size_t kDescriptorHeader = 8;
constexpr std::uint8_t kInformationDescriptor = 0x00;
constexpr std::uint8_t kInformationValidBit = 0x80;

// Additional sense codes of the table.
constexpr int kAscNoSeekComplete = 0x02;
constexpr int kAscIdAddressMarkNotFound = 0x12;
constexpr int kAscDataAddressMarkNotFound = 0x13;
constexpr int kAscRecordNotFound = 0x14;
constexpr int kAscPositioningError = 0x15;
constexpr int kAscLbaOutOfRange = 0x21;
constexpr int kAscWriteProtected = 0x27;
constexpr int kAscPowerOnReset = 0x29;

// A rule applies only when all three fields match.
struct SenseRule {
  int key;  // kAny matches every value
  int asc;
  int ascq;
  Status status;
};

// The one table. A unit attention of another medium answers 6 (a drive just reset may hold any
// disk, so power-on/reset counts as one); a recovered error moved all its data; the addressing
// and positioning codes keep their own BIOS bytes ahead of the sense keys they come with.
constexpr std::array kSenseTable{
    SenseRule{sense_key::kUnitAttention, asc::kMediumMayHaveChanged, kAny, Status::kDiskChanged},
    SenseRule{sense_key::kUnitAttention, asc::kMediumNotPresent, kAny, Status::kDiskChanged},
    SenseRule{sense_key::kUnitAttention, kAscPowerOnReset, kAny, Status::kDiskChanged},
    SenseRule{sense_key::kRecoveredError, kAny, kAny, Status::kOk},
    SenseRule{kAny, kAscRecordNotFound, kAny, Status::kSectorNotFound},
    SenseRule{sense_key::kIllegalRequest, kAscLbaOutOfRange, kAny, Status::kSectorNotFound},
    SenseRule{kAny, kAscIdAddressMarkNotFound, kAny, Status::kAddressMarkNotFound},
    SenseRule{kAny, kAscDataAddressMarkNotFound, kAny, Status::kAddressMarkNotFound},
    SenseRule{kAny, kAscNoSeekComplete, kAny, Status::kSeekFailed},
    SenseRule{kAny, kAscPositioningError, kAny, Status::kSeekFailed},
    SenseRule{sense_key::kMediumError, kAny, kAny, Status::kCrcError},
    SenseRule{sense_key::kDataProtect, kAscWriteProtected, kAny, Status::kWriteProtected},
    SenseRule{sense_key::kNotReady, kAny, kAny, Status::kTimeout},
};

// Everything else: the drive failed in a way we cannot name.
constexpr Status kOtherSense = Status::kControllerFailure;

bool Matches(int rule, int value) {
  return rule == kAny || rule == value;
}

}  // namespace

// Empty input, an unknown response code or too few bytes give a Sense with valid false, which
// StatusFromSense turns into kOtherSense.
Sense ParseSense(std::span<const std::uint8_t> bytes) {
  Sense sense;
  if (bytes.empty()) return sense;
  // The top bit is not part of the code: in fixed format F0h is 70h with the information field
  // marked valid.
  const std::uint8_t code = bytes[0] & kResponseCodeMask;
  if (code == kFixedCurrent || code == kFixedDeferred) {
    if (bytes.size() < kFixedMinimum) return sense;
    sense.valid = true;
    sense.key = bytes[2] & kSenseKeyMask;
    sense.asc = bytes[12];
    sense.ascq = bytes[13];
    sense.hasInformation = (bytes[0] & kFixedValidBit) != 0;
    // Stored even when the valid bit is clear, so hasInformation has to be checked before this
    // value is used.
    sense.information = GetBig(bytes.subspan(3, 4));
  } else if (code == kDescriptorCurrent || code == kDescriptorDeferred) {
    // Four bytes are enough for the key and both codes; a shorter tail only costs the information
    // field.
    if (bytes.size() < 4) return sense;
    sense.valid = true;
    sense.key = bytes[1] & kSenseKeyMask;
    sense.asc = bytes[2];
    sense.ascq = bytes[3];
    // Walk the descriptors for the information descriptor (type 0, 12 bytes).
    std::size_t at = kDescriptorHeader;
    // Bounded by both the bytes received and the length announced: 32 bytes with 12 in byte 7 end
    // the walk at 20. Without a full header the end is 0, so byte 7 is not read and the loop does
    // not run.
    const std::size_t end =
        bytes.size() < kDescriptorHeader ? 0 : std::min(bytes.size(), kDescriptorHeader + bytes[7]);
    while (at + 2 <= end) {
      // The length byte leaves out the type byte and itself, so an information descriptor carries
      // 10 and spans 12. The sum is at least 2, which keeps the walk moving even over a zero
      // length.
      const std::size_t length = 2u + bytes[at + 1];
      // A descriptor that runs past the end was cut off; reading its value would leave the buffer.
      if (at + length > end) break;
      if (bytes[at] == kInformationDescriptor && length >= 12) {
        sense.hasInformation = (bytes[at + 2] & kInformationValidBit) != 0;
        sense.information = GetBig(bytes.subspan(at + 4, 8));
      }
      at += length;
    }
  }
  return sense;
}

Status StatusFromSense(const Sense& sense) {
  if (!sense.valid) return kOtherSense;
  // Order decides where rules overlap. Key 3 with code 14h answers kSectorNotFound before the
  // general medium error rule can say kCrcError, while key 1 with 14h is already kOk. Code 3Ah
  // means a changed disk only under a unit attention; with key 2 it falls through to kTimeout.
  for (const SenseRule& rule : kSenseTable) {
    if (Matches(rule.key, sense.key) && Matches(rule.asc, sense.asc) &&
        Matches(rule.ascq, sense.ascq)) {
      return rule.status;
    }
  }
  return kOtherSense;
}

// The errno comes first because the other fields hold just their defaults when SG_IO itself
// failed.
Status StatusFromTransport(const Reply& reply) {
  if (reply.error != 0) {
    switch (reply.error) {
      case ENODEV:
      case ENXIO:
      case ENOMEDIUM:
      case ETIMEDOUT:
        return Status::kTimeout;  // the drive is gone or did not answer
      default:
        return Status::kControllerFailure;
    }
  }
  switch (reply.host) {
    case 0:
      break;
    case kHostNoConnect:
    case kHostBusBusy:
    case kHostTimeout:
    case kHostBadTarget:
      return Status::kTimeout;
    default:
      return Status::kControllerFailure;
  }
  if (reply.driver == kDriverTimeout) return Status::kTimeout;
  if (reply.driver != 0) return Status::kControllerFailure;
  return Status::kOk;
}

// A table rule that yields kDiskChanged automatically counts as a medium change here.
bool IsMediumChange(const Sense& sense) {
  return sense.valid && StatusFromSense(sense) == Status::kDiskChanged;
}

// An address out of range (21h) is an illegal request too, but it concerns the block asked for and
// not support for the command, so it returns false.
bool IsRefused(const Sense& sense) {
  return sense.valid && sense.key == sense_key::kIllegalRequest &&
         (sense.asc == asc::kInvalidCommand || sense.asc == asc::kInvalidFieldInCdb ||
          sense.asc == asc::kInvalidFieldInParameters);
}

}  // namespace sx::disk::scsi
