#pragma once
// The layer order of src/ as docs/architecture.md states it, and the #include lines that go
// against it. The architecture map's table "What each may include" has a row per folder: the
// folder, then the folders whose headers its files may include. A file belongs to the longest
// folder of the table that holds it, and so does a header it includes.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sx::testing {

// Folder ("engine/") -> the folders its files may include.
using LayerTable = std::map<std::string, std::set<std::string>>;

// The rows of the first table after the line naming "What each may include" in `markdown`;
// empty when there is none.
LayerTable ReadLayerTable(const std::string& markdown);

// Every quoted #include of the .h and .cpp files under `root` that the table does not allow,
// each as "FILE:LINE: ...", FILE relative to `root`; a file or header in no folder of the table
// is a fault too. Files are read in path order.
std::vector<std::string> LayerFaults(const std::filesystem::path& root, const LayerTable& table);

}  // namespace sx::testing
