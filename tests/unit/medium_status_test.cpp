#include <gtest/gtest.h>

#include "disk/bios.h"

namespace sx::disk {
namespace {

// Only the statuses of the medium itself may mark sectors bad; every other byte, the
// disk change, the missing disk and the protected disk included, never does.
TEST(MediumStatus, OnlyFailuresOfTheMediumCount) {
  for (int value = 0; value <= 0xFF; ++value) {
    const bool medium =
        value == 0x02 || value == 0x04 || value == 0x10 || value == 0x40 || value == 0xFF;
    EXPECT_EQ(IsMediumFailure(static_cast<Status>(value)), medium) << std::hex << value;
  }
}

}  // namespace
}  // namespace sx::disk
