// The terminal commands' report: the summary text, and the JSON checked against its published
// schema by python3-jsonschema.
#include "app/batch_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "support/binary_runner.h"

namespace sx::batch {
namespace {

// Holds one example of each thing a report can list. The four sector counts are good, recovered,
// unreadable and not read, and add up to 2880. A lost range includes its last byte, so 512 to 1023
// is 512 bytes; the second file has a note instead of ranges.
Report DamagedSave() {
  Report r;
  r.operation = "save";
  r.drive = "/dev/fd0";
  r.outcome = "done";
  r.sectors = {2870, 4, 2, 4};
  r.badSectors = {{700, 19, 0, 17, "DOCS/LETTER.TXT"}, {12, 0, 0, 12, "FAT 2"}};
  r.damagedFiles = {{"DOCS/LETTER.TXT", 9000, {{512, 1023}, {4096, 4607}}, ""},
                    {"REPORT.DOC", 3000, {}, "chain unknown after byte 2048"}};
  r.notes = {"FAT 2 is hit; FAT 1 holds the same entries."};
  r.driveTimeMs = 61234.5;
  r.elapsedMs = 62001;
  return r;
}

// Exit status of python3-jsonschema checking `json` against docs/report.schema.json.
int SchemaCheck(const std::string& json) {
  // The directory object must live until the command has finished, because the script opens the
  // report by its path.
  sx::testing::TempDir dir;
  dir.Write("report.json", json);
  const std::string command =
      "python3 -c 'import json,sys,jsonschema; "
      "jsonschema.validate(json.load(open(sys.argv[1])), "
      "json.load(open(sys.argv[2])))' " +
      dir.File("report.json") + " " SECTORIX_SOURCE_DIR "/docs/report.schema.json 2>/dev/null";
  // Zero means the report was accepted. Any other trouble, such as a missing jsonschema module,
  // also gives a non-zero status, so the checks for 0 are the ones that prove the validation ran.
  return std::system(command.c_str());
}

TEST(BatchReport, JsonFollowsItsSchema) {
  const std::string json = ReportJson(DamagedSave());
  EXPECT_EQ(SchemaCheck(json), 0) << json;
  // Leaves the lists and the other counts at their defaults, so the schema must accept a report
  // with nothing damaged.
  Report clean;
  clean.operation = "scan";
  clean.drive = "disk.img";
  clean.outcome = "done";
  clean.sectors.good = 2880;
  EXPECT_EQ(SchemaCheck(ReportJson(clean)), 0);

  // The schema is not a formality: a report that breaks it is refused.
  nlohmann::json broken = nlohmann::json::parse(json);
  // Tracks end at 79, so 80 is the first value out of range.
  broken["bad_sectors"][0]["track"] = 80;
  EXPECT_NE(SchemaCheck(broken.dump()), 0);
  // Parsed afresh so that the missing count is the only mistake; with track 80 still in place the
  // refusal would prove nothing about not_read.
  broken = nlohmann::json::parse(json);
  broken["sectors"].erase("not_read");
  EXPECT_NE(SchemaCheck(broken.dump()), 0);
}

TEST(BatchReport, JsonCarriesEveryField) {
  // Parsing the text back makes the checks independent of key order and spacing.
  const nlohmann::json doc = nlohmann::json::parse(ReportJson(DamagedSave()));
  EXPECT_EQ(doc["sectors"]["recovered"], 4);
  EXPECT_EQ(doc["bad_sectors"][0]["sector_of_side"], 17);
  EXPECT_EQ(doc["bad_sectors"][1]["file"], "FAT 2");
  EXPECT_EQ(doc["damaged_files"][0]["lost_ranges"][1]["first"], 4096);
  EXPECT_EQ(doc["damaged_files"][1]["note"], "chain unknown after byte 2048");
  EXPECT_EQ(doc["drive_time_ms"], 61234.5);
}

// Looks for fragments, so lines around them may change, but the wording inside them is fixed.
// Several lost ranges share one "lost", and a file without ranges shows its note in their place.
TEST(BatchReport, SummaryListsCountsAndDamagedFiles) {
  const std::string text = SummaryText(DamagedSave());
  EXPECT_NE(text.find("sectors good 2870, recovered after retries 4, unreadable 2, not read 4"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("DOCS/LETTER.TXT (9000 bytes): lost bytes 512-1023, bytes 4096-4607"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("REPORT.DOC (3000 bytes): chain unknown after byte 2048"), std::string::npos)
      << text;
  Report clean;
  clean.operation = "scan";
  EXPECT_NE(SummaryText(clean).find("damaged files: none"), std::string::npos);
}

}  // namespace
}  // namespace sx::batch
