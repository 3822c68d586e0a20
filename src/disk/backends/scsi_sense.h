#pragma once
// How a USB floppy drive's answers become BIOS status bytes: the sense data of a failed command
// (one table, first matching rule wins) and the failures of the transport below it.
#include <cstdint>
#include <span>

#include "disk/backends/scsi_transport.h"
#include "disk/bios.h"

namespace sx::disk::scsi {

namespace sense_key {
constexpr int kNoSense = 0x0;
constexpr int kRecoveredError = 0x1;
constexpr int kNotReady = 0x2;
constexpr int kMediumError = 0x3;
constexpr int kHardwareError = 0x4;
constexpr int kIllegalRequest = 0x5;
constexpr int kUnitAttention = 0x6;
constexpr int kDataProtect = 0x7;
constexpr int kAbortedCommand = 0xB;
}  // namespace sense_key

// Additional sense codes the backend acts on besides the table.
namespace asc {
constexpr int kInvalidCommand = 0x20;
constexpr int kInvalidFieldInCdb = 0x24;
constexpr int kInvalidFieldInParameters = 0x26;
constexpr int kMediumMayHaveChanged = 0x28;
constexpr int kMediumNotPresent = 0x3A;
}  // namespace asc

// The parts of sense data the status depends on.
struct Sense {
  bool valid = false;  // a fixed or descriptor format the parser knows
  int key = 0;
  int asc = 0;
  int ascq = 0;
  bool hasInformation = false;    // the INFORMATION field is valid
  std::uint64_t information = 0;  // for a medium error: the LBA of the failing block
};

// Parses sense data in fixed (70h/71h) or descriptor (72h/73h) format.
Sense ParseSense(std::span<const std::uint8_t> bytes);

// The BIOS status byte for a command that ended with CHECK CONDITION and this sense.
Status StatusFromSense(const Sense& sense);

// The BIOS status byte for a command the transport could not carry through: SG_IO's errno, or a
// host or driver status. 0 when the transport did its part (the SAM status then decides).
Status StatusFromTransport(const Reply& reply);

// A unit attention that tells of another medium (or none): the drive answers 6 for it once.
bool IsMediumChange(const Sense& sense);

// The drive refused the command or one of its fields (ILLEGAL REQUEST with an invalid opcode,
// an invalid field in the command block or in the parameter list).
bool IsRefused(const Sense& sense);

}  // namespace sx::disk::scsi
