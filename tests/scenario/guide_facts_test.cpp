// What the user guide, the man page and the scripting reference state about the program holds
// against the program's own data: the files the demo disk's faults lie in, the read-outs of the
// demo disk, the saved image's header, and every message the guide lists is text the program
// has.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/batch_command_line.h"
#include "app/option_text.h"
#include "disk/demo_disk.h"
#include "disk/directory_walk.h"
#include "disk/image_file.h"
#include "disk/sector_holder.h"
#include "disk/sector_source.h"
#include "engine/shared_state.h"
#include "platform/drive_speed.h"
#include "render/map_colors.h"
#include "render/option_panels.h"
#include "support/binary_runner.h"

namespace sx::testing {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string SourceFile(const std::string& relative) {
  return ReadAll(std::string(SECTORIX_SOURCE_DIR) + "/" + relative);
}

// The guide's text from its `<h2 id="ID">` to the next heading of that level.
std::string GuideSection(const std::string& html, const std::string& id) {
  const std::size_t start = html.find("<h2 id=\"" + id + "\">");
  if (start == std::string::npos) return "";
  return html.substr(start, html.find("<h2", start + 1) - start);
}

// What holds a sector of the demo disk: the short name of its file or directory, "" for none.
std::string DemoHolder(int sector) {
  const std::vector<std::uint8_t> disk = demo::BuildDemoDisk();
  disk::ImageSectorSource source(disk);
  const disk::DirectoryWalk walk = disk::WalkDirectories(disk::kStandardLayout, source);
  const disk::SectorHolder holder = disk::HolderOf(walk, disk::SectorOwners(walk), sector);
  if (holder.kind != disk::SectorHolder::Kind::kEntry) return "";
  return walk.entries[static_cast<std::size_t>(holder.entry)].shortName;
}

// The swatches of a guide table that starts with `<th>HEADING</th>`: each row's colour as
// written (#rrggbb) and the text of its meaning cell.
std::vector<std::pair<std::string, std::string>> Swatches(const std::string& html,
                                                          const std::string& heading) {
  std::vector<std::pair<std::string, std::string>> rows;
  const std::size_t start = html.find("<th>" + heading + "</th>");
  if (start == std::string::npos) return rows;
  const std::string table = html.substr(start, html.find("</table>", start) - start);
  static const std::regex kRow(
      R"re(<span class="swatch" style="background:(#[0-9a-f]{6})"></span>[^<]*</td><td>([^<]*)</td>)re");
  for (std::sregex_iterator it(table.begin(), table.end(), kRow), end; it != end; ++it)
    rows.emplace_back((*it)[1].str(), (*it)[2].str());
  return rows;
}

std::string HexColor(Color c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(c));
  return text;
}

// The guide's swatches are the map's colour tables: each area's row names its legend label,
// the outlines come in code order.
TEST(GuideFacts, TheSwatchesAreTheMapsColours) {
  const std::string cells = GuideSection(SourceFile("docs/help/index.html"), "read");
  const auto areas = Swatches(cells, "Inner square");
  ASSERT_EQ(areas.size(), std::size(render::kAreaLegend));
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const render::AreaLegendRow& row = render::kAreaLegend[i];
    EXPECT_EQ(areas[i].first, HexColor(row.colour)) << row.label;
    EXPECT_TRUE(areas[i].second.ends_with(std::string("(") + row.label + ")"))
        << areas[i].second << " / " << row.label;
  }
  const auto outlines = Swatches(cells, "Outline");
  ASSERT_EQ(outlines.size(), std::size(render::kTestLegend));
  for (std::size_t i = 0; i < outlines.size(); ++i)
    EXPECT_EQ(outlines[i].first, HexColor(render::kTestLegend[i].colour)) << outlines[i].second;
}

// The man page, the README and the scripting notes state the option defaults and limits the
// parsers go by.
TEST(GuideFacts, TheDocumentsStateTheParsersDefaultsAndLimits) {
  const Options window;
  const batch::RecoverChoice recover;
  const std::string speed = NumberText(window.speed),
                    fastest = NumberText(platform::kMaxDriveSpeed);
  struct Fact {
    const char* document;
    std::string text;
  };
  const Fact facts[] = {
      {"docs/sectorix.1", "\\fB" + window.drive + "\\fR (the default)"},
      {"docs/sectorix.1", "a number from 0 to " + fastest + " (default " + speed + ","},
      {"docs/sectorix.1", "N from 1 to " + std::to_string(kMaxScale) + " (default " +
                              std::to_string(window.scale) + ")"},
      {"docs/sectorix.1", "reads left (" + std::to_string(recover.retries) + ")"},
      {"docs/sectorix.1", "number from 0 to " + fastest + "\\(rq"},
      {"docs/sectorix.1", "whole number from 0 to " + std::to_string(batch::kMaxRetries) + "\\(rq"},
      {"README.md", "DRIVE: " + window.drive + " (default)"},
      {"README.md", "0 to " + fastest + " (default " + speed + ";"},
      {"docs/scripting.md", "N a whole number from 1 to " + std::to_string(kMaxScale)},
  };
  for (const Fact& f : facts)
    EXPECT_NE(SourceFile(f.document).find(f.text), std::string::npos)
        << f.document << ": " << f.text;
}

TEST(GuideFacts, TheDemoDisksFaultsLieWhereTheGuideSays) {
  const std::string demo = GuideSection(SourceFile("docs/help/index.html"), "start");
  ASSERT_FALSE(demo.empty());
  // "one weak sector (35, inside NAME: ...", "45 inside NAME", "1500 in free space".
  static const std::regex kInside(R"((\d+),? inside ([A-Z0-9_]+\.[A-Z0-9]+))");
  std::set<int> named;
  for (std::sregex_iterator it(demo.begin(), demo.end(), kInside), end; it != end; ++it) {
    const int sector = std::stoi((*it)[1].str());
    named.insert(sector);
    EXPECT_EQ(DemoHolder(sector), (*it)[2].str()) << "the guide says: " << (*it)[0].str();
  }
  EXPECT_EQ(named, (std::set<int>{demo::kWeakSector, demo::kBadUsedSector}));
  EXPECT_NE(demo.find(std::to_string(demo::kBadFreeSector) + " in free space"), std::string::npos);
  EXPECT_EQ(DemoHolder(demo::kBadFreeSector), "");
}

// The read-outs the guide gives for the demo disk are those the program computes from the map
// the disk check leaves (which read-out shows which count is held by the panel tests).
TEST(GuideFacts, TheDemoDisksReadoutsAreThoseTheGuideGives) {
  const std::string rows = GuideSection(SourceFile("docs/help/index.html"), "rows");
  static const std::regex kEdit(R"(EDIT shows (\d+), (\d+), (\d+), (\d+) and (\d+))");
  static const std::regex kFormat(R"(FORMAT (\d+), (\d+), (\d+) and (\d+))");
  std::smatch edit, format;
  ASSERT_TRUE(std::regex_search(rows, edit, kEdit)) << "the guide gives no EDIT read-outs";
  ASSERT_TRUE(std::regex_search(rows, format, kFormat)) << "the guide gives no FORMAT read-outs";

  TempDir dir;
  dir.Write("check.txt", "move 240 296\nwait 100\nclick 240 296\nwait 500\ndump map.txt\n");
  const RunResult r = RunSectorix({"--demo", "--speed", "0", "--script", "check.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string areas = DumpField(dir.Read("map.txt"), "SectorArea");
  ASSERT_EQ(areas.size(), 2880u);
  engine::SharedState state;
  for (int n = 1; n <= disk::kGeometry1440.Sectors(); ++n)
    state.SectorArea[static_cast<std::size_t>(n)] =
        static_cast<engine::SectorAreaCode>(areas[static_cast<std::size_t>(n - 1)] - '0');
  const render::SpaceCounts space = render::CountMapSpace(state);
  auto number = [](const std::ssub_match& m) { return std::stoll(m.str()); };
  // EDIT: free sectors, free space, available space, bad space, bad sectors.
  EXPECT_EQ(number(edit[1]), space.dataSectors);
  EXPECT_EQ(number(edit[2]), space.dataSectors * 512LL);
  EXPECT_EQ(number(edit[3]), space.freeBytes);
  EXPECT_EQ(number(edit[4]), space.markedBad * 512LL);
  EXPECT_EQ(number(edit[5]), space.markedBad);
  // FORMAT: bad sectors, data sectors, percentage of free space, data space in bytes.
  EXPECT_EQ(number(format[1]), space.markedBad);
  EXPECT_EQ(number(format[2]), space.dataSectors);
  EXPECT_EQ(number(format[3]), space.freePercent);
  EXPECT_EQ(number(format[4]), space.freeBytes);
}

TEST(GuideFacts, TheSavedImagesHeaderIsAsLongAsTheDocumentsSay) {
  static const std::regex kHeader(R"((\d+)-byte header)");
  // 31 + 1,474,560: the size of a saved image of a whole disk, as the documents write it.
  const long long whole = disk::kImageDataStart + 2880LL * 512;
  const std::string wholeText = std::to_string(whole / 1000000) + "," +
                                std::to_string(whole / 1000 % 1000) + "," +
                                std::to_string(whole % 1000);
  for (const char* document : {"docs/help/index.html", "docs/sectorix.1", "docs/scripting.md"}) {
    const std::string text = SourceFile(document);
    int headers = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), kHeader), end; it != end; ++it) {
      ++headers;
      EXPECT_EQ(std::stoi((*it)[1].str()), disk::kImageDataStart) << document;
    }
    EXPECT_GE(headers, 1) << document << " does not give the header's length";
    EXPECT_NE(text.find(wholeText), std::string::npos) << document << " lacks " << wholeText;
  }
}

// The text runs of a binary file, as `strings` finds them (printable bytes, tabs and line
// ends, at least four long), each with its line ends and blank runs made one blank.
std::string ProgramStrings(const std::string& binary) {
  std::string all, run;
  auto flush = [&] {
    if (run.size() >= 4) all += run + '\n';
    run.clear();
  };
  for (const char c : binary) {
    const auto u = static_cast<unsigned char>(c);
    const bool text = (u >= 0x20 && u < 0x7F) || u >= 0x80 || c == '\r' || c == '\n' || c == '\t';
    if (!text) {
      flush();
      continue;
    }
    const bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t';
    if (blank && !run.empty() && run.back() == ' ') continue;
    run += blank ? ' ' : c;
  }
  flush();
  return all;
}

// The guide's HTML of one table cell as plain text pieces: tags dropped, entities decoded, and
// cut where the guide stands in for what the program fills in (a <var>, an ellipsis, " / ")
// and after each sentence (the program puts its lines together as it shows them), and without
// the button lists of questions ("(OK, Cancel)").
std::vector<std::string> MessagePieces(std::string html) {
  html = std::regex_replace(html, std::regex(R"(<var>.*?</var>)"), "\x01");
  html = std::regex_replace(html, std::regex(R"(<[^>]*>)"), "");
  const std::pair<const char*, const char*> kEntities[] = {
      {"&hellip;", "\x01"}, {"&amp;", "&"},           {"&lt;", "<"},
      {"&gt;", ">"},        {"&rsquo;", "'"},         {"&ldquo;", ""},
      {"&rdquo;", ""},      {"\xE2\x80\xA6", "\x01"}, {" / ", "\x01"}};
  for (const auto& [entity, text] : kEntities)
    for (std::size_t at; (at = html.find(entity)) != std::string::npos;)
      html.replace(at, std::string(entity).size(), text);
  static const std::regex kButtons(
      R"( ?\((?:OK|Cancel|Abort|Retry|Ignore|Yes|No)(?:, (?:OK|Cancel|Abort|Retry|Ignore|Yes|No))*\))");
  html = std::regex_replace(html, kButtons, "\x01");
  html = std::regex_replace(html, std::regex(R"(\s+)"), " ");
  html = std::regex_replace(html, std::regex(R"(([.?]) )"), "$1\x01");
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t cut; from <= html.size(); from = cut + 1) {
    cut = html.find('\x01', from);
    if (cut == std::string::npos) cut = html.size();
    std::string piece = html.substr(from, cut - from);
    piece.erase(0, piece.find_first_not_of(' '));
    piece.erase(piece.find_last_not_of(' ') + 1);
    if (!piece.empty()) pieces.push_back(piece);
  }
  return pieces;
}

// The first cell of every table row of the guide's section, one a message.
std::vector<std::string> ListedMessages(const std::string& section) {
  static const std::regex kFirstCell(R"(<tr><td>(.*?)</td>)");
  std::vector<std::string> cells;
  for (std::sregex_iterator it(section.begin(), section.end(), kFirstCell), end; it != end; ++it)
    cells.push_back((*it)[1].str());
  return cells;
}

TEST(GuideFacts, EveryMessageTheGuideListsIsTheProgramsText) {
  const std::string strings = ProgramStrings(ReadAll(SECTORIX_BINARY));
  ASSERT_GT(strings.size(), 10000u) << SECTORIX_BINARY;
  const std::vector<std::string> messages =
      ListedMessages(GuideSection(SourceFile("docs/help/index.html"), "messages"));
  EXPECT_GE(messages.size(), 30u) << "the guide's list of messages was not found";
  for (const std::string& message : messages) {
    const std::vector<std::string> pieces = MessagePieces(message);
    std::size_t longest = 0;
    for (const std::string& piece : pieces) {
      longest = std::max(longest, piece.size());
      // A piece too short to tell anything ("(Sector", ")") is not looked for.
      if (piece.size() < 8) continue;
      EXPECT_NE(strings.find(piece), std::string::npos)
          << "the guide lists \"" << piece << "\" (in: " << message
          << "), which the program does not say";
    }
    EXPECT_GE(longest, 12u) << "nothing of " << message << " could be looked for";
  }
}

}  // namespace
}  // namespace sx::testing
