// The terminal commands' report: the summary text, and the JSON checked against its published
// schema by python3-jsonschema.
#include "app/batch_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/binary_runner.h"

namespace sx::batch {
namespace {

// The shared sample of a damaged disk. Its sector counts are good, recovered, unreadable and not
// read, in that order, and add up to the 2880 sectors of a 1.44 MB disk. Many tests below look for
// these very numbers, so a change here reaches them too.
Report DamagedSave() {
  Report r;
  r.operation = "save";
  r.drive = "/dev/fd0";
  r.outcome = "done";
  r.sectors = {2870, 4, 2, 4};
  r.badSectors = {{700, 19, 0, 17, "DOCS/LETTER.TXT"}, {12, 0, 0, 12, "FAT 2"}};
  // Ranges of lost bytes include both ends: 512 to 1023 is 512 bytes. The second file has no
  // ranges and only a note, the case where the extent of the loss is not known.
  r.damagedFiles = {{"DOCS/LETTER.TXT", 9000, {{512, 1023}, {4096, 4607}}, ""},
                    {"REPORT.DOC", 3000, {}, "chain unknown after byte 2048"}};
  r.notes = {"FAT 2 is hit; FAT 1 holds the same entries."};
  // The hash is a placeholder of 64 characters, the length of a SHA-256 in hex. The schema refuses
  // a shorter one in the file list.
  r.out = ImageFileReport{"rescue.img", "rescue.img.map", "raw", std::string(64, 'c'), false};
  r.driveTimeMs = 61234.5;
  r.elapsedMs = 62001;
  return r;
}

// A files --list report: a directory, a damaged file and an intact one.
Report Manifest() {
  // Everything else of the damaged save stays in place, so this report carries the list along with
  // the counts, bad sectors and damaged files.
  Report r = DamagedSave();
  r.operation = "files";
  const std::string hash(64, 'a');
  // Setting the list, even to few entries, is what makes the report print it. The damaged file's
  // second range ends at 8999, the last byte of its 9000, so it is shorter than a full 512-byte
  // sector: 8704 to 8999 is 296 bytes.
  r.files = std::vector<ListedFile>{
      {"/DOCS", true, 512, "2024-05-06 07:08:10", 2, true, {}, ""},
      {"/DOCS/A long letter name.txt",
       false,
       9000,
       "2024-05-06 07:08:12",
       3,
       false,
       {{512, 1023}, {8704, 8999}},
       hash},
      {"/README.TXT", false, 700, "1980-01-01 00:00:00", 21, true, {}, std::string(64, 'b')}};
  return r;
}

// Exit status of python3-jsonschema checking `json` against docs/report.schema.json.
int SchemaCheck(const std::string& json) {
  sx::testing::TempDir dir;
  dir.Write("report.json", json);
  const std::string command =
      "python3 -c 'import json,sys,jsonschema; "
      "jsonschema.validate(json.load(open(sys.argv[1])), "
      "json.load(open(sys.argv[2])))' " +
      dir.File("report.json") + " " SECTORIX_SOURCE_DIR "/docs/report.schema.json 2>/dev/null";
  // On POSIX systems this is a wait status and not the plain exit code, so callers should compare
  // it with 0 only.
  return std::system(command.c_str());
}

TEST(BatchReport, JsonFollowsItsSchema) {
  const std::string json = ReportJson(DamagedSave());
  EXPECT_EQ(SchemaCheck(json), 0) << json;
  // A scan that found nothing wrong: no bad sectors, damaged files or image. The schema must not
  // demand the parts that such a report lacks.
  Report clean;
  clean.operation = "scan";
  clean.drive = "disk.img";
  clean.outcome = "done";
  clean.sectors.good = 2880;
  EXPECT_EQ(SchemaCheck(ReportJson(clean)), 0);

  // The schema is not a formality: a report that breaks it is refused.
  nlohmann::json broken = nlohmann::json::parse(json);
  // Tracks run from 0 to 79, so 80 is the first value out of range.
  broken["bad_sectors"][0]["track"] = 80;
  EXPECT_NE(SchemaCheck(broken.dump()), 0);
  // Starts again from the good report. Otherwise the track broken above would already cause the
  // refusal, and the missing count would go untested.
  broken = nlohmann::json::parse(json);
  broken["sectors"].erase("not_read");
  EXPECT_NE(SchemaCheck(broken.dump()), 0);

  // What every report must say, each rule refusing what breaks it.
  const std::vector<std::pair<const char*, std::function<void(nlohmann::json&)>>> breaks{
      {"no exit status", [](nlohmann::json& d) { d.erase("exit_status"); }},
      {"a bad sector without its status",
       [](nlohmann::json& d) { d["bad_sectors"][0].erase("status"); }},
      {"an unknown status", [](nlohmann::json& d) { d["bad_sectors"][0]["status"] = "gone"; }},
      {"refused without its reason", [](nlohmann::json& d) { d["outcome"] = "refused"; }},
      {"a save without OUT", [](nlohmann::json& d) { d.erase("out"); }},
      {"OUT without its hash", [](nlohmann::json& d) { d["out"].erase("sha256"); }},
      {"an unknown image format", [](nlohmann::json& d) { d["out"]["format"] = "img"; }},
  };
  for (const auto& [what, change] : breaks) {
    // Each change works on a fresh copy, so exactly one rule is broken at a time.
    nlohmann::json doc = nlohmann::json::parse(json);
    change(doc);
    EXPECT_NE(SchemaCheck(doc.dump()), 0) << what;
  }
  // The counterpart of the rules above: a refused report that gives its reason is accepted, and
  // its OUT may lack the hash that a finished save must have.
  Report refused;
  refused.operation = "merge";
  refused.outcome = "refused";
  refused.exitStatus = 2;
  refused.reason = "a.img and b.img are the same rescue";
  refused.out = ImageFileReport{"out.img", "out.img.map", "raw", "", false};
  EXPECT_EQ(SchemaCheck(ReportJson(refused)), 0) << ReportJson(refused);
}

TEST(BatchReport, BadSectorsNameTheirStatus) {
  Report r = DamagedSave();
  r.badSectors[0].status = BadStatus::kNotRead;
  r.badSectors[1].status = BadStatus::kTwin;
  // The file name is empty here, for a bad sector that belongs to no named file, and the schema
  // check at the end must still accept the entry.
  r.badSectors.push_back({1000, 27, 1, 11, "", BadStatus::kSkipped});
  const nlohmann::json doc = nlohmann::json::parse(ReportJson(r));
  EXPECT_EQ(doc["bad_sectors"][0]["status"], "not_read");
  EXPECT_EQ(doc["bad_sectors"][1]["status"], "twin");
  EXPECT_EQ(doc["bad_sectors"][2]["status"], "skipped");
  // The status is the report's own exitStatus, left at its default here. The writer does not
  // derive it from the bad sectors, of which there are three.
  EXPECT_EQ(doc["exit_status"], 0);
  EXPECT_EQ(doc["out"]["sha256"], std::string(64, 'c'));
  EXPECT_EQ(SchemaCheck(ReportJson(r)), 0);
}

TEST(BatchReport, ManifestJsonFollowsItsSchema) {
  const std::string json = ReportJson(Manifest());
  EXPECT_EQ(SchemaCheck(json), 0) << json;
  const nlohmann::json doc = nlohmann::json::parse(json);
  // Stops the test on a wrong size. doc is const, and indexing a const json array beyond its end
  // is undefined rather than adding an element.
  ASSERT_EQ(doc["files"].size(), 3u);
  EXPECT_EQ(doc["files"][0]["type"], "directory");
  // An empty hash in the report becomes a missing key, not an empty string. The schema refuses a
  // directory that has one.
  EXPECT_FALSE(doc["files"][0].contains("sha256"));
  EXPECT_EQ(doc["files"][1]["state"], "damaged");
  EXPECT_EQ(doc["files"][1]["lost_ranges"][1]["last"], 8999);
  EXPECT_EQ(doc["files"][1]["modified"], "2024-05-06 07:08:12");
  EXPECT_EQ(doc["files"][2]["sha256"], std::string(64, 'b'));
  EXPECT_EQ(doc["files"][2]["first_cluster"], 21);
  // Without --list the report has no list at all.
  EXPECT_FALSE(nlohmann::json::parse(ReportJson(DamagedSave())).contains("files"));

  // Each rule of the list's schema refuses what breaks it.
  const std::vector<std::pair<const char*, std::function<void(nlohmann::json&)>>> breaks{
      {"a file without its hash", [](nlohmann::json& d) { d["files"][1].erase("sha256"); }},
      {"a directory with a hash",
       [](nlohmann::json& d) { d["files"][0]["sha256"] = d["files"][1]["sha256"]; }},
      {"a short hash", [](nlohmann::json& d) { d["files"][2]["sha256"] = "abc"; }},
      {"an unknown state", [](nlohmann::json& d) { d["files"][2]["state"] = "lost"; }},
      {"a date without its time",
       [](nlohmann::json& d) { d["files"][2]["modified"] = "1980-01-01"; }},
      {"a relative path", [](nlohmann::json& d) { d["files"][2]["path"] = "README.TXT"; }},
  };
  for (const auto& [what, change] : breaks) {
    // A copy for each change, since doc must stay whole for the next.
    nlohmann::json broken = doc;
    change(broken);
    EXPECT_NE(SchemaCheck(broken.dump()), 0) << what;
  }
}

TEST(BatchReport, SummaryListsEveryFileWithItsStateAndHash) {
  const std::string text = SummaryText(Manifest());
  // Counts directories and files together: one directory and two files make 3.
  EXPECT_NE(text.find("files and directories: 3, damaged 1"), std::string::npos) << text;
  // The spacing is part of the check, so a change to the column widths must be repeated here. A
  // directory has 64 dashes in the hash column, which keeps the paths aligned.
  EXPECT_NE(text.find("    dir       512  2024-05-06 07:08:10  cluster 2     intact   " +
                      std::string(64, '-') + "  /DOCS\n"),
            std::string::npos)
      << text;
  // The lost ranges must follow directly under the line of their file, so both lines are searched
  // for as one text.
  EXPECT_NE(text.find("    file     9000  2024-05-06 07:08:12  cluster 3     damaged  " +
                      std::string(64, 'a') + "  /DOCS/A long letter name.txt\n" +
                      "      lost bytes 512-1023, bytes 8704-8999\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("intact   " + std::string(64, 'b') + "  /README.TXT\n"), std::string::npos)
      << text;
  EXPECT_EQ(SummaryText(DamagedSave()).find("files and directories"), std::string::npos);
}

TEST(BatchReport, JsonCarriesEveryField) {
  const nlohmann::json doc = nlohmann::json::parse(ReportJson(DamagedSave()));
  EXPECT_EQ(doc["sectors"]["recovered"], 4);
  EXPECT_EQ(doc["bad_sectors"][0]["sector_of_side"], 17);
  EXPECT_EQ(doc["bad_sectors"][1]["file"], "FAT 2");
  EXPECT_EQ(doc["damaged_files"][0]["lost_ranges"][1]["first"], 4096);
  EXPECT_EQ(doc["damaged_files"][1]["note"], "chain unknown after byte 2048");
  // Half a millisecond is exact in binary, so the value can be compared for equality after its way
  // through the text.
  EXPECT_EQ(doc["drive_time_ms"], 61234.5);
}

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
  // With no damaged files the summary says so in words and does not drop the section.
  Report clean;
  clean.operation = "scan";
  EXPECT_NE(SummaryText(clean).find("damaged files: none"), std::string::npos);
}

TEST(BatchReport, LoadsAndScansWithoutTheSearchSayWhatHappened) {
  Report load;
  load.operation = "load";
  load.drive = "/dev/fd0";
  load.outcome = "done";
  // The 18 sectors stand in the third count, which a save's summary calls unreadable, and again as
  // unwritten in the write counts. For a load the summary must use the words for writing, so
  // "unreadable" may not appear at all.
  load.sectors = {2862, 0, 18, 0};
  load.load = WriteCounts{2862, 18, 0};
  const std::string loadText = SummaryText(load);
  EXPECT_NE(loadText.find("  sectors written 2862, unwritten 18, not written 0\n"),
            std::string::npos)
      << loadText;
  EXPECT_EQ(loadText.find("unreadable"), std::string::npos) << loadText;
  EXPECT_EQ(SchemaCheck(ReportJson(load)), 0) << ReportJson(load);
  EXPECT_EQ(nlohmann::json::parse(ReportJson(load))["load"]["unwritten"], 18);

  Report scan = DamagedSave();
  scan.operation = "scan";
  // The fifth count holds sectors of transfers that failed as a whole, without a search for the
  // bad ones among them: 2862 good and 18 such sectors make 2880. They are not added to the
  // unreadable ones, which stay at 0.
  scan.sectors = {2862, 0, 0, 0, 18};
  // By reference, so that the report's own entries are marked. The mark changes the wording to
  // "possibly", because a failed transfer does not show which of its sectors are lost.
  for (DamagedFile& f : scan.damagedFiles)
    f.possible = true;
  const std::string scanText = SummaryText(scan);
  EXPECT_NE(scanText.find("unreadable 0, 18 in failed transfers (not narrowed down), not read 0"),
            std::string::npos)
      << scanText;
  EXPECT_NE(scanText.find("possibly damaged files: 2\n"), std::string::npos) << scanText;
  EXPECT_NE(scanText.find("DOCS/LETTER.TXT (9000 bytes): possibly lost bytes 512-1023"),
            std::string::npos)
      << scanText;
  const std::string json = ReportJson(scan);
  EXPECT_EQ(SchemaCheck(json), 0) << json;
  const nlohmann::json doc = nlohmann::json::parse(json);
  EXPECT_EQ(doc["sectors"]["in_failed_transfers"], 18);
  EXPECT_EQ(doc["damaged_files"][0]["possible"], true);
  // A report without them says nothing of failed transfers.
  EXPECT_EQ(SummaryText(DamagedSave()).find("failed transfers"), std::string::npos);
  EXPECT_EQ(SummaryText(DamagedSave()).find("possibly"), std::string::npos);
}

TEST(BatchReport, TheDiskFormatIsNamedFromItsGeometry) {
  // The fields are tracks, sides, sectors per side and bytes per sector. 80 x 2 x 9 x 512 is
  // 737280 bytes, or 720 KB. With 36 sectors it is 2949120 bytes or 2880 KB, which goes by the
  // name 2.88 MB.
  const std::vector<std::pair<disk::Geometry, std::string>> cases{
      {disk::kGeometry1440, "1.44 MB"},
      {{80, 2, 9, 512}, "720 KB"},
      {{80, 2, 36, 512}, "2.88 MB"},
  };
  for (const auto& [geometry, name] : cases) {
    const DiskFormatReport f = DiskFormatOf(geometry);
    EXPECT_EQ(f.name, name);
    EXPECT_EQ(f.sectorsPerSide, geometry.sectorsPerSide);
    EXPECT_EQ(f.tracks, geometry.tracks);
  }
}

}  // namespace
}  // namespace sx::batch
