#include "app/image_convert.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "disk/image_file.h"
#include "disk/map_file.h"
#include "engine/image_map.h"
#include "engine/shared_state.h"
#include "util/count_text.h"

namespace sx {

namespace {

bool ReadAll(const std::string& path, std::vector<char>& out) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The output must be a new file or a regular file: never a device, a directory or a link to one.
std::string RefuseOutput(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return path + " exists and is not a regular file";
  return {};
}

// An output that is the input itself (the same file, also through a link) would be destroyed
// while it is converted.
std::string RefuseSameFile(const std::string& input, const std::string& output) {
  struct stat in {
  }, out{};
  if (stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
      in.st_ino == out.st_ino)
    return output + " is the input file " + input + " itself; give another output file";
  return {};
}

bool WriteAll(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

std::vector<char> Header() {
  std::string magic = disk::kImageMagic;
  magic.resize(disk::kImageHeaderLength, ' ');
  std::vector<char> header(magic.begin(), magic.end());
  header.push_back(static_cast<char>(disk::kImageEndOfText));
  return header;
}

// What the map file beside a saved image says about the sectors exported; "" without one.
// Sectors past the end of the image are not read, whatever the map file says.
std::string MapFileNote(const std::string& savedPath, std::size_t sectorsInImage) {
  const std::string mapPath = engine::ImageMapPath(savedPath);
  const disk::MapFileContents map = disk::ReadMapFile(mapPath);
  if (map.result == disk::MapRead::kMissing) return {};
  if (map.result == disk::MapRead::kInvalid)
    return "; the map file " + mapPath + " cannot be used (" + map.error + ")";
  int unreadable = 0, notRead = 0;
  for (std::size_t i = 0; i < map.states.size(); ++i) {
    if (map.states[i] == disk::SectorState::kUnreadable)
      ++unreadable;
    else if (map.states[i] == disk::SectorState::kNotRead || i >= sectorsInImage)
      ++notRead;
  }
  auto were = [](int count) { return count == 1 ? " was" : " were"; };
  return "; the map file " + mapPath + " says " + util::Counted(unreadable, "sector") +
         were(unreadable) + " unreadable and " + std::to_string(notRead) + were(notRead) +
         " not read";
}

}  // namespace

ConvertResult ExportRawImage(const std::string& savedPath, const std::string& rawPath) {
  std::vector<char> saved;
  if (!ReadAll(savedPath, saved)) return {2, "cannot read the saved image " + savedPath};
  std::vector<char> header = Header();
  if (saved.size() < static_cast<std::size_t>(disk::kImageHeaderLength) ||
      std::memcmp(saved.data(), header.data(), disk::kImageHeaderLength) != 0)
    return {2, savedPath + " is not a saved disk image (wrong magic)"};
  if (std::string refused = RefuseSameFile(savedPath, rawPath); !refused.empty())
    return {2, refused};
  if (std::string refused = RefuseOutput(rawPath); !refused.empty()) return {2, refused};
  std::size_t dataBytes = saved.size() > static_cast<std::size_t>(disk::kImageDataStart)
                              ? saved.size() - static_cast<std::size_t>(disk::kImageDataStart)
                              : 0;
  std::size_t wholeSectors = std::min<std::size_t>(dataBytes / engine::kSectorSize,
                                                   static_cast<std::size_t>(engine::kSectorCount));
  std::vector<char> raw(static_cast<std::size_t>(engine::kDiskBytes), 0);
  std::memcpy(raw.data(), saved.data() + disk::kImageDataStart, wholeSectors * engine::kSectorSize);
  if (!WriteAll(rawPath, raw)) return {2, "cannot write " + rawPath};
  std::size_t missing = static_cast<std::size_t>(engine::kSectorCount) - wholeSectors;
  std::string message = "wrote " + rawPath;
  if (missing > 0)
    message += "; the saved image lacked " +
               util::Counted(static_cast<long long>(missing), "sector") + ", written as zeros";
  return {0, message + MapFileNote(savedPath, wholeSectors)};
}

ConvertResult ImportRawImage(const std::string& rawPath, const std::string& savedPath) {
  std::vector<char> raw;
  if (!ReadAll(rawPath, raw)) return {2, "cannot read the raw image " + rawPath};
  if (raw.size() != static_cast<std::size_t>(engine::kDiskBytes))
    return {2, rawPath + " has " + std::to_string(raw.size()) +
                   " bytes; a 1.44 MB disk image has 1474560"};
  if (std::string refused = RefuseSameFile(rawPath, savedPath); !refused.empty())
    return {2, refused};
  if (std::string refused = RefuseOutput(savedPath); !refused.empty()) return {2, refused};
  std::vector<char> saved = Header();
  saved.insert(saved.end(), raw.begin(), raw.end());
  // A raw image holds every sector: its map file says so, once the image is written whole.
  const std::string mapPath = disk::MapFilePath(savedPath);
  if (!disk::RemoveMapFile(mapPath)) return {2, "cannot remove " + mapPath};
  if (!WriteAll(savedPath, saved)) return {2, "cannot write " + savedPath};
  const std::string map = disk::FormatMapFile(disk::AllSectors(disk::SectorState::kRead),
                                              disk::kMapDiskBytes, disk::MapProgress::kFinished);
  if (!disk::WriteMapFileText(mapPath, map)) return {2, "cannot write " + mapPath};
  return {0, "wrote " + savedPath + " and " + mapPath};
}

}  // namespace sx
