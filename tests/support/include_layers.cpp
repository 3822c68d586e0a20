/*
 * Checks that the source files include only what a table in a markdown document allows their
 * folder. ReadLayerTable turns the table into a map from folder to allowed folders; LayerFaults
 * walks the sources, finds the folder of each file and of each header it includes, and returns one
 * message per breach. An empty result means no breach was found.
 */
#include "support/include_layers.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace sx::testing {

namespace fs = std::filesystem;

namespace {

// The `quoted` names of one table cell.
std::vector<std::string> QuotedNames(const std::string& cell) {
  std::vector<std::string> names;
  static const std::regex quoted("`([^`]+)`");
  for (std::sregex_iterator it(cell.begin(), cell.end(), quoted), end; it != end; ++it)
    names.push_back((*it)[1]);
  return names;
}

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::stringstream in(row);
  std::string cell;
  std::getline(in, cell, '|');  // before the first bar
  // The bar that ends a row adds no cell, because nothing follows it: "| a | b |" gives " a " and
  // " b ", with their spaces.
  while (std::getline(in, cell, '|'))
    cells.push_back(cell);
  return cells;
}

// The longest folder of the table that holds `path` ("engine/session.h"), or "".
std::string FolderOf(const LayerTable& table, const std::string& path) {
  std::string best;
  // The longest match lets a subfolder have rules of its own: with "disk/" and "disk/backends/" in
  // the table, "disk/backends/sim_drive.h" belongs to the second. This is a plain prefix test, so
  // a folder should be written with its closing slash.
  for (const auto& [folder, allowed] : table)
    if (path.starts_with(folder) && folder.size() > best.size()) best = folder;
  return best;
}

std::string Joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

LayerTable ReadLayerTable(const std::string& markdown) {
  LayerTable table;
  std::stringstream in(markdown);
  std::string line;
  // Skips to the sentence that introduces the table, so earlier tables are passed over. If it is
  // missing, the table stays empty and LayerFaults reports every source file as having no row.
  while (std::getline(in, line) && line.find("What each may include") == std::string::npos) {
  }
  bool inTable = false;
  while (std::getline(in, line)) {
    const bool row = line.starts_with("|");
    if (!row) {
      // The first line after the rows ends the table; lines between the introduction and the first
      // row are skipped.
      if (inTable) break;
      continue;
    }
    inTable = true;
    const std::vector<std::string> cells = Cells(line);
    if (cells.size() < 2) continue;
    const std::vector<std::string> folders = QuotedNames(cells[0]);
    if (folders.size() != 1) continue;  // the heading and its rule
    for (const std::string& allowed : QuotedNames(cells[1]))
      table[folders[0]].insert(allowed);
  }
  return table;
}

std::vector<std::string> LayerFaults(const fs::path& root, const LayerTable& table) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& p = entry.path();
    if (entry.is_regular_file() && (p.extension() == ".h" || p.extension() == ".cpp"))
      files.push_back(p);
  }
  // Directory iteration has no fixed order; sorting keeps the messages in the same order from run
  // to run.
  std::sort(files.begin(), files.end());
  static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<std::string> faults;
  for (const fs::path& file : files) {
    // Relative to root and with forward slashes, to match the way folders are written in the
    // table.
    const std::string name = fs::relative(file, root).generic_string();
    const std::string folder = FolderOf(table, name);
    if (folder.empty()) {
      faults.push_back(name + ": its folder has no row in the table");
      continue;
    }
    // at() can't throw here, since FolderOf returned one of the table's own keys.
    const std::set<std::string>& allowed = table.at(folder);
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      // Includes in angle brackets don't match and are not checked.
      if (!std::regex_search(line, m, include)) continue;
      const std::string header = m[1];
      const std::string at = name + ":" + std::to_string(number) + ": ";
      // The header is looked up as written, from the root: a bare "session.h" beside the file lies
      // in no folder. A folder gets no leave to include its own headers unless its row names it.
      const std::string headerFolder = FolderOf(table, header);
      if (headerFolder.empty())
        faults.push_back(at + header + " lies in no folder of the table");
      else if (!allowed.contains(headerFolder))
        faults.push_back(at + "includes " + header + ", but " + folder + " may include only " +
                         Joined(allowed));
    }
  }
  return faults;
}

}  // namespace sx::testing
