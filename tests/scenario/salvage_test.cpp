// A sector whose data field fails its CRC at every read, through the real binary on the
// simulated floppy drive (which hands the failed reads' bytes over) and the simulated USB drive
// (which cannot): what OUT holds there, what the map file, the summary, the JSON report and
// `files` say of it. The disk is made by mkfs.fat and mcopy; ddrescuelog reads the map file.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/image_bytes.h"
#include "support/mtools_image.h"

namespace sx::testing {
namespace {

constexpr std::size_t kSector = 512;
constexpr int kDamaged = 40;  // inside LETTER.TXT (its clusters start at sector 34)

// What the report's JSON says of one bad sector; null when it lists no such sector.
nlohmann::json BadSectorOf(const std::string& json, int sector) {
  const nlohmann::json report = nlohmann::json::parse(json);
  for (const nlohmann::json& b : report["bad_sectors"])
    if (b["sector"] == sector) return b;
  return nullptr;
}

TEST(Salvage, AnUnreadableSectorKeepsTheMajorityOfItsFailedReadsWhereTheDriveHandsThemOver) {
  if (!ToolsInstalled({"mkfs.fat", "mcopy", "ddrescuelog"}))
    GTEST_SKIP() << "dosfstools, mtools or gddrescue missing";
  MtoolsImage disk;
  ASSERT_TRUE(disk.Run("mkfs.fat -C {IMG} 1440 >/dev/null"));
  ASSERT_TRUE(disk.Put("::/LETTER.TXT", 9000, 1));
  const std::vector<std::uint8_t> original = disk.Bytes();
  const std::vector<std::uint8_t> sector(original.begin() + (kDamaged - 1) * kSector,
                                         original.begin() + kDamaged * kSector);
  ASSERT_NE(sector, std::vector<std::uint8_t>(kSector, 0));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool salvaged;     // OUT holds the disk's own bytes there, else zeros
    const char* said;  // in the summary
  };
  const Case cases[] = {
      {"five reads", {"-r", "4"}, true, "sector 40: salvaged from 5 reads, CRC not confirmed"},
      {"no salvage", {"-r", "4", "--no-salvage"}, false, nullptr},
      {"a USB drive hands nothing over", {"-r", "4", "--sim-usb"}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("plan.txt", "bad " + std::to_string(kDamaged) + " flips 8\n");
    std::vector<std::string> args = {
        "save",   "--sim",           disk.Path(), "--speed", "0", "--faults", dir.File("plan.txt"),
        "--json", dir.File("r.json")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(dir.File("out.img"));
    const RunResult r = RunSectorix(args, dir.Path());
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    // The map file vouches for none of it.
    EXPECT_EQ(Listed(dir.File("out.img.map"), '-'), std::set<int>{kDamaged});
    const std::string out = ReadFileBytes(dir.File("out.img"));
    ASSERT_EQ(out.size(), original.size());
    const std::string held = out.substr((kDamaged - 1) * kSector, kSector);
    EXPECT_EQ(held,
              c.salvaged ? std::string(sector.begin(), sector.end()) : std::string(kSector, '\0'));
    const nlohmann::json bad = BadSectorOf(dir.Read("r.json"), kDamaged);
    ASSERT_FALSE(bad.is_null()) << dir.Read("r.json");
    EXPECT_EQ(bad["status"], "unreadable");
    EXPECT_EQ(bad["image_bytes"], c.salvaged ? "salvaged" : "zeros");
    EXPECT_EQ(bad.contains("salvaged_reads"), c.salvaged);
    EXPECT_EQ(bad.value("salvaged_reads", 0), c.salvaged ? 5 : 0);
    if (c.said) {
      EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out.find("salvaged"), std::string::npos) << r.out;
    }
    // `files` on OUT tells salvaged bytes from zeros by the image alone.
    const RunResult files =
        RunSectorix({"files", "--json", dir.File("f.json"), dir.File("out.img")}, dir.Path());
    const nlohmann::json listed = BadSectorOf(dir.Read("f.json"), kDamaged);
    ASSERT_FALSE(listed.is_null()) << files.out << files.err;
    EXPECT_EQ(listed["image_bytes"], c.salvaged ? "salvaged" : "zeros");
    EXPECT_FALSE(listed.contains("salvaged_reads"));
    EXPECT_EQ(files.out.find("sector 40: salvaged bytes, CRC not confirmed") != std::string::npos,
              c.salvaged)
        << files.out;
  }
}

}  // namespace
}  // namespace sx::testing
