// RECOVER's save and load of a file another instance works on: refused at once with the
// warning "NAME is in use by another Sectorix", before a file is made or the disk is written.
// The other instance is played by the lock taken here (a flock of another open file counts as
// another holder, also in one process).
#include <gtest/gtest.h>

#include <filesystem>

#include "disk/backends/image_lock.h"
#include "disk/bios.h"
#include "disk/image_file.h"
#include "engine/outcome.h"
#include "support/engine_harness.h"

namespace sx::engine {
namespace {

using testing::EngineHarness;

TEST(EngineWorkLock, SaveAndLoadOfAFileInUseAreRefusedWithAWarning) {
  for (const bool load : {false, true}) {
    SCOPED_TRACE(load ? "load" : "save");
    EngineHarness h(testing::MakeTestDisk());
    const std::string name = h.dir.Path("DISK.SAV");
    // An earlier image of another disk: nothing of it may change.
    std::vector<std::uint8_t> earlier = disk::ImageHeader();
    earlier.resize(earlier.size() + 2880 * 512, 0x5a);
    testing::WriteEngineFile(name, earlier);
    bool inUse = false;
    const std::unique_ptr<disk::ImageLock> other = disk::ImageLock::TakeWork(name, inUse);
    ASSERT_TRUE(other);
    h.program.state.SavedFileName = name;
    const std::vector<std::uint8_t> diskBefore = h.Disk();
    if (load)
      h.RunLoad();
    else
      h.RunSave();
    EXPECT_EQ(h.outcome.ending, Ending::kRefused);
    ASSERT_EQ(h.platform.Dialogs().size(), 1u);
    const testing::ShownDialog& shown = h.platform.Dialogs()[0];
    EXPECT_EQ(shown.text, name + " is in use by another Sectorix");
    EXPECT_EQ(shown.title, "Error");
    EXPECT_EQ(shown.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(shown.buttons, platform::MessageButtons::Ok);
    EXPECT_TRUE(testing::ReadEngineFile(name) == earlier);
    EXPECT_FALSE(std::filesystem::exists(name + ".partial"));
    EXPECT_TRUE(h.Requests(disk::bios::kWrite).empty());
    EXPECT_TRUE(h.Disk() == diskBefore);
  }
}

TEST(EngineWorkLock, TheLockGoesWithTheRunAndNoLockFileIsLeft) {
  EngineHarness h(testing::MakeTestDisk());
  const std::string name = h.dir.Path("DISK.SAV");
  h.program.state.SavedFileName = name;
  ASSERT_TRUE(h.RunSave());
  EXPECT_EQ(h.outcome.ending, Ending::kDone);
  EXPECT_FALSE(std::filesystem::exists(disk::WorkLockPath(name)));
  // Taken and given back: another holder gets it at once.
  bool inUse = true;
  EXPECT_TRUE(disk::ImageLock::TakeWork(name, inUse));
  EXPECT_FALSE(inUse);
}

}  // namespace
}  // namespace sx::engine
