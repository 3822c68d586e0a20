/*
 * Checks the bytes sent to a SCSI floppy drive and the reading of its replies, with no device
 * involved. Command builders are compared byte for byte with literal blocks; the reply parsers get
 * hand-made buffers, some cut short, and must not report more than those bytes support.
 */
#include "disk/backends/scsi_commands.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace sx::disk::scsi {
namespace {

// Widening to int lets blocks of 6, 10 and 12 bytes share one table and one expected type.
template <typename Array>
std::vector<int> Bytes(const Array& a) {
  return std::vector<int>(a.begin(), a.end());
}

TEST(ScsiCommands, CommandBlocks) {
  struct Case {
    const char* what;
    std::vector<int> got;
    std::vector<int> expected;
  };
  // Multi-byte fields go out high byte first; 0x01020304 has four different bytes, so a swapped
  // order shows. LBA 441 is 12 tracks × 2 heads × 18 sectors = 432, plus 9 because sectors count
  // from 1. The 12 in FORMAT UNIT is the length of the parameter list tested below, so the two
  // must change together.
  const Case cases[] = {
      {"TEST UNIT READY", Bytes(TestUnitReady()), {0x00, 0, 0, 0, 0, 0}},
      {"REQUEST SENSE", Bytes(RequestSense(18)), {0x03, 0, 0, 0, 18, 0}},
      {"INQUIRY", Bytes(Inquiry(36)), {0x12, 0, 0, 0, 36, 0}},
      // Track 12, head 0, sector 10 is LBA 441 (01B9h); a side is 18 blocks.
      {"READ(10)", Bytes(Read10(441, 18, false)), {0x28, 0, 0, 0, 0x01, 0xB9, 0, 0, 18, 0}},
      {"READ(10) FUA",
       Bytes(Read10(0x01020304, 0x0506, true)),
       {0x28, 0x08, 0x01, 0x02, 0x03, 0x04, 0, 0x05, 0x06, 0}},
      {"WRITE(10) FUA", Bytes(Write10(2879, 1, true)), {0x2A, 0x08, 0, 0, 0x0B, 0x3F, 0, 0, 1, 0}},
      {"VERIFY(10)", Bytes(Verify10(36, 9)), {0x2F, 0, 0, 0, 0, 36, 0, 0, 9, 0}},
      {"MODE SENSE(10)", Bytes(ModeSense10(192)), {0x5A, 0, 0x3F, 0, 0, 0, 0, 0, 192, 0}},
      {"FORMAT UNIT", Bytes(FormatTrack(79)), {0x04, 0x17, 79, 0, 0, 0, 0, 0, 12, 0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(ScsiCommands, FormatParameterListNamesTheSide) {
  // Defect list header: FOV | DCRT | SingleTrack | side, 8 bytes of descriptor; then 2880
  // blocks (0B40h), a reserved byte and the block length 512 (000200h).
  EXPECT_EQ(Bytes(FormatTrackParameters(0, 2880, 512)),
            (std::vector<int>{0, 0xB0, 0, 8, 0, 0, 0x0B, 0x40, 0, 0, 0x02, 0}));
  // Only the lowest bit of the second byte differs between the sides: B0h for head 0, B1h for head
  // 1.
  EXPECT_EQ(Bytes(FormatTrackParameters(1, 2880, 512)),
            (std::vector<int>{0, 0xB1, 0, 8, 0, 0, 0x0B, 0x40, 0, 0, 0x02, 0}));
}

TEST(ScsiCommands, InquiryAndModeHeaders) {
  const std::uint8_t removableDisk[] = {0x00, 0x80};
  const std::uint8_t fixedDisk[] = {0x00, 0x00};
  const std::uint8_t cdrom[] = {0x05, 0x80};
  // The low five bits still say direct access here, but the qualifier in the top three is not
  // zero, so checking the device type alone would accept it.
  const std::uint8_t notConnected[] = {0x20, 0x80};
  EXPECT_TRUE(IsRemovableDirectAccess(removableDisk, 2));
  EXPECT_FALSE(IsRemovableDirectAccess(removableDisk, 1));
  EXPECT_FALSE(IsRemovableDirectAccess(fixedDisk, 2));
  EXPECT_FALSE(IsRemovableDirectAccess(cdrom, 2));
  EXPECT_FALSE(IsRemovableDirectAccess(notConnected, 2));
  const std::uint8_t protectedHeader[] = {0, 6, 0x94, 0x80, 0, 0, 0, 0};
  const std::uint8_t writable[] = {0, 6, 0x94, 0x00, 0, 0, 0, 0};
  EXPECT_TRUE(ModeHeaderWriteProtected(protectedHeader, 8));
  EXPECT_FALSE(ModeHeaderWriteProtected(writable, 8));
  // The write-protect bit is in byte 3, just past a length of 3, so false here means the bit was
  // not received, not that the disk is writable.
  EXPECT_FALSE(ModeHeaderWriteProtected(protectedHeader, 3));
}

// The current capacity descriptor after the list header: blocks, type, block length.
TEST(ScsiCommands, FormatCapacitiesCurrentDescriptor) {
  EXPECT_EQ(Bytes(ReadFormatCapacities(0xFC)),
            (std::vector<int>{0x23, 0, 0, 0, 0, 0, 0, 0, 0xFC, 0}));
  using Medium = CurrentCapacity::Medium;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> list;
    std::optional<Medium> medium;  // nothing: no descriptor read
    std::uint32_t blocks, blockBytes;
  };
  // Byte 3 of the list gives the length of the descriptors. In the first case 16 means two of
  // them, and only the first is the current one. In the last case it is 0, so the plausible bytes
  // after it must be ignored. With no medium the sizes are still filled in, so a caller has to
  // look at the medium before using them.
  const Case cases[] = {
      {"formatted 1.44 MB",
       {0, 0, 0, 16, 0, 0, 0x0B, 0x40, 0x02, 0, 0x02, 0, 0, 0, 0x0B, 0x40, 0, 0, 0x02, 0},
       Medium::kFormatted,
       2880,
       512},
      {"unformatted double density",
       {0, 0, 0, 8, 0, 0, 0x05, 0xA0, 0x01, 0, 0x02, 0},
       Medium::kUnformatted,
       1440,
       512},
      {"no medium", {0, 0, 0, 8, 0, 0, 0x0B, 0x40, 0x03, 0, 0x02, 0}, Medium::kNone, 2880, 512},
      {"reserved type", {0, 0, 0, 8, 0, 0, 0x0B, 0x40, 0x00, 0, 0x02, 0}, std::nullopt, 0, 0},
      {"list shorter than its descriptor",
       {0, 0, 0, 8, 0, 0, 0x0B, 0x40, 0x02},
       std::nullopt,
       0,
       0},
      {"header of an empty list",
       {0, 0, 0, 0, 0, 0, 0x0B, 0x40, 0x02, 0, 0x02, 0},
       std::nullopt,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<CurrentCapacity> current = ParseCurrentCapacity(c.list);
    ASSERT_EQ(current.has_value(), c.medium.has_value());
    // Cases that expect nothing end here, so their zero sizes are not compared.
    if (!current) continue;
    EXPECT_EQ(current->medium, *c.medium);
    EXPECT_EQ(current->blocks, c.blocks);
    EXPECT_EQ(current->blockBytes, c.blockBytes);
  }
}

}  // namespace
}  // namespace sx::disk::scsi
