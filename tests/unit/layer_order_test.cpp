// Every #include under src/ keeps the layer order the architecture map states, header-only uses
// included (the link checks of the lower layers see only what links).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/binary_runner.h"
#include "support/include_layers.h"

namespace sx::testing {
namespace {

namespace fs = std::filesystem;

LayerTable ArchitectureTable() {
  // The build has to define SECTORIX_SOURCE_DIR as a string. A document that cannot be opened
  // leaves the text empty instead of failing here; the check for engine/ in the next test is what
  // reports it.
  std::ifstream in(std::string(SECTORIX_SOURCE_DIR) + "/docs/architecture.md");
  std::stringstream text;
  text << in.rdbuf();
  return ReadLayerTable(text.str());
}

TEST(LayerOrder, EveryIncludeUnderSrcIsOneTheArchitectureMapAllows) {
  const LayerTable table = ArchitectureTable();
  // Stop at a missing table: LayerFaults reports a folder without a row as a fault, so going on
  // would bury the cause under follow-up failures.
  ASSERT_TRUE(table.contains("engine/")) << "no layer table in docs/architecture.md";
  for (const std::string& fault : LayerFaults(fs::path(SECTORIX_SOURCE_DIR) / "src", table))
    ADD_FAILURE() << fault;
}

// One file planted in a tree of its own, with the table of the architecture map.
TEST(LayerOrder, FindsEachIncludeThatGoesUpAndPassesTheOthers) {
  struct Case {
    const char* file;
    const char* line;
    const char* fault;  // what the fault says, nullptr for none
  };
  const Case cases[] = {
      {"engine/edit.cpp", "#include \"mainwindow/timer_ids.h\"",
       "engine/edit.cpp:2: includes mainwindow/timer_ids.h, but engine/ may include only"},
      {"engine/session.h", "#include \"platform/platform.h\"", "includes platform/platform.h"},
      {"engine/host.h", "#include \"render/surface.h\"", "includes render/surface.h"},
      {"disk/fat.h", "  #  include \"engine/session.h\"", "includes engine/session.h"},
      {"util/text_file.cpp", "#include \"disk/layout.h\"", "includes disk/layout.h"},
      {"render/views.cpp", "#include \"platform/qt/qt_window.h\"",
       "includes platform/qt/qt_window.h"},
      {"mainwindow/central.cpp", "#include \"app/program.h\"", "includes app/program.h"},
      {"about/about_box.cpp", "#include \"mainwindow/central.h\"", "includes mainwindow/central.h"},
      {"extra/thing.cpp", "#include <vector>", "extra/thing.cpp: its folder has no row"},
      {"engine/scan.cpp", "#include \"tools/thing.h\"", "tools/thing.h lies in no folder"},
      {"engine/scan.cpp", "#include \"disk/disk_io.h\"", nullptr},
      {"disk/backends/volume.cpp", "#include \"disk/device.h\"", nullptr},
      {"disk/device.cpp", "#include \"disk/backends/volume.h\"", nullptr},
      {"engine/walk.h", "#include <vector>", nullptr},
      {"engine/walk.h", "// #include \"mainwindow/central.h\" is not an include", nullptr},
      {"mainwindow/central.cpp", "#include \"controls/drag_pos.h\"", nullptr},
      {"app/program.cpp", "#include \"mainwindow/central.h\"", nullptr},
  };
  const LayerTable table = ArchitectureTable();
  for (const Case& c : cases) {
    // A fresh directory for each row keeps one planted file in the tree, so the count of faults
    // can be checked exactly.
    TempDir dir;
    const fs::path file = fs::path(dir.Path()) / c.file;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#pragma once\n" << c.line << "\n";
    const std::vector<std::string> faults = LayerFaults(dir.Path(), table);
    if (c.fault == nullptr) {
      // The streamed operands are evaluated when the expectation fails, so front() is not called
      // on an empty vector.
      EXPECT_TRUE(faults.empty()) << c.file << " " << c.line << ": " << faults.front();
    } else {
      ASSERT_EQ(faults.size(), 1u) << c.file << " " << c.line;
      EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    }
  }
}

// The text surrounds the real table with rows that must not count: one for util/ before the
// heading row and one for late/ after the table has ended. In the disk/ row the words "and no
// other" must be dropped, leaving the names in backticks.
TEST(LayerOrder, TableRowsGiveTheFolderAndWhatItMayInclude) {
  const LayerTable table = ReadLayerTable(
      "Before\n| `util/` | `nothing/` |\n\nWhat each may include:\n\n"
      "| Folder | may include |\n|---|---|\n| `util/` | `util/` |\n"
      "| `disk/` | `disk/`, `util/` and no other |\nAfter the table\n| `late/` | `late/` |\n");
  EXPECT_EQ(table, (LayerTable{{"util/", {"util/"}}, {"disk/", {"disk/", "util/"}}}));
}

}  // namespace
}  // namespace sx::testing
