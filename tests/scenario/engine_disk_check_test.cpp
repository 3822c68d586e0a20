// The disk check's requests and what it leaves, case by case: the table every test that counts
// the check's requests takes its numbers from.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/disk_check.h"
#include "engine/recording.h"
#include "support/disk_check_requests.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;

std::vector<std::string> RequestsMade(const EngineHarness& h) {
  std::vector<std::string> made;
  for (const testing::EngineTraceEntry& e : h.Trace()) {
    char text[48];
    std::snprintf(text, sizeof text, "%02X %d@%d/%d/%d:%02X", e.function, e.count, e.track, e.head,
                  e.sector, e.status);
    made.push_back(text);
  }
  return made;
}

TEST(DiskCheck, RequestSequences) {
  for (const testing::DiskCheckCase& c : testing::kDiskCheckCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> disk = testing::MakeTestDisk();
    if (c.noFat12) disk[13] = 0;
    EngineHarness h(disk, c.faultPlan);
    if (c.ignore) h.platform.QueueAnswer(platform::MessageResult::Ignore);
    h.ClearTrace();
    ASSERT_TRUE(CheckDisk(h.program.session));

    const std::vector<std::string> expected(c.requests.begin(),
                                            c.requests.begin() + testing::RequestsOf(c));
    EXPECT_EQ(RequestsMade(h), expected);
    std::vector<std::string> dialogs;
    for (const auto& d : h.platform.Dialogs())
      dialogs.push_back(d.text);
    std::vector<std::string> shown;
    if (c.ignore) shown.push_back("Error Reading Disk");
    if (c.noLayoutReason)
      shown.push_back(std::string(kNoFat12Text) + "\r\n(boot sector: " + c.noLayoutReason + ")");
    EXPECT_EQ(dialogs, shown);
    const SharedState& s = h.program.state;
    EXPECT_EQ(s.DiskLayout.has_value(), c.noLayoutReason == nullptr);
    // The map is the disk's: its FAT's entries, or every sector data without a layout.
    EXPECT_EQ(s.SectorArea[40], SectorAreaCode::kUsed);
    EXPECT_EQ(s.SectorArea[500], c.noLayoutReason ? SectorAreaCode::kUsed : SectorAreaCode::kFree);
    EXPECT_FALSE(h.program.engine.FatUnreadable);
  }
}

}  // namespace
}  // namespace sx::engine
