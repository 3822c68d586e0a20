#include "app/image_convert.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

#include "disk/disk_format.h"
#include "disk/image_file.h"
#include "disk/map_file.h"
#include "disk/whole_image.h"
#include "engine/image_map.h"
#include "engine/shared_state.h"
#include "util/count_text.h"
#include "util/same_file.h"

namespace sx {

namespace {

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
  if (util::SameFile(input, output))
    return output + " is the input file " + input + " itself; give another output file";
  return {};
}

bool WriteAll(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

// What the map file beside a saved image says about the sectors exported; "" without one.
std::string MapFileNote(const std::string& mapPath, const disk::MapFileContents& map) {
  if (map.result == disk::MapRead::kMissing) return {};
  if (map.result == disk::MapRead::kInvalid)
    return "; the map file " + mapPath + " cannot be used (" + map.error + ")";
  const disk::MapCounts counts = disk::CountStates(map.states);
  auto were = [](int count) { return count == 1 ? " was" : " were"; };
  return "; the map file " + mapPath + " says " + util::Counted(counts.unreadable, "sector") +
         were(counts.unreadable) + " unreadable and " + std::to_string(counts.notRead) +
         were(counts.notRead) + " not read";
}

std::string ClaimingNothing() {
  return disk::FormatMapFile(disk::AllSectors(disk::SectorState::kNotRead), 0,
                             disk::MapProgress::kStopped);
}

}  // namespace

ConvertResult ExportRawImage(const std::string& savedPath, const std::string& rawPath) {
  const std::optional<std::vector<std::uint8_t>> file = disk::ReadImageFileBytes(savedPath);
  if (!file) return {2, "cannot read the saved image " + savedPath};
  const std::optional<disk::WholeImage> saved = disk::SavedImageOf(*file);
  if (!saved) return {2, savedPath + " is not a saved disk image (wrong magic)"};
  if (std::string refused = RefuseSameFile(savedPath, rawPath); !refused.empty())
    return {2, refused};
  if (std::string refused = RefuseOutput(rawPath); !refused.empty()) return {2, refused};
  // The raw image's map file counts as the saved one's does (sectors past a short image's end
  // not read): the same states, none when the saved image has none, nothing claimed when its
  // map file cannot be used. While the image is written, a map file claiming nothing stands
  // beside it, so an earlier map file never describes the new image.
  const std::string savedMapPath = engine::ImageMapPath(savedPath);
  const disk::MapFileContents map = disk::ReadMapOf(*saved, savedMapPath);
  const std::string rawMapPath = engine::ImageMapPath(rawPath);
  std::error_code ec;
  const bool earlierMap = std::filesystem::exists(std::filesystem::symlink_status(rawMapPath, ec));
  if ((earlierMap || map.result != disk::MapRead::kMissing) &&
      !disk::WriteMapFileText(rawMapPath, ClaimingNothing()))
    return {2, "cannot write " + rawMapPath};
  if (!WriteAll(rawPath, saved->bytes)) return {2, "cannot write " + rawPath};
  const bool complete = disk::CountStates(map.states).notRead == 0;
  bool mapDone = true;
  if (map.result == disk::MapRead::kRead)
    mapDone = disk::WriteMapFileText(
        rawMapPath,
        disk::FormatMapFile(map.states, complete ? disk::kImageGeometry.Bytes() : 0,
                            complete ? disk::MapProgress::kFinished : disk::MapProgress::kStopped));
  else if (map.result == disk::MapRead::kMissing && earlierMap)
    mapDone = disk::RemoveMapFile(rawMapPath);
  if (!mapDone) return {2, "cannot write " + rawMapPath};
  const int missing = disk::kImageGeometry.Sectors() - saved->sectorsInFile;
  std::string message = "wrote " + rawPath;
  if (map.result == disk::MapRead::kRead) message += " and " + rawMapPath;
  if (missing > 0)
    message +=
        "; the saved image lacked " + util::Counted(missing, "sector") + ", written as zeros";
  return {0, message + MapFileNote(savedMapPath, map)};
}

std::string RawImageRefusal(const std::string& rawPath) {
  struct stat st {};
  if (stat(rawPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return "cannot read the raw image " + rawPath;
  if (!disk::FormatOfImageBytes(st.st_size))
    return rawPath + " has " + std::to_string(st.st_size) + " bytes; a raw image of a " +
           disk::KnownFormatNames() + " disk has " + disk::KnownImageSizes();
  return {};
}

ConvertResult ImportRawImage(const std::string& rawPath, const std::string& savedPath) {
  if (std::string refused = RawImageRefusal(rawPath); !refused.empty()) return {2, refused};
  // A saved image holds a 1.44 MB disk.
  if (const std::optional<disk::Geometry> held =
          disk::GeometryOfImageBytes(std::int64_t(std::filesystem::file_size(rawPath)));
      held && *held != disk::kImageGeometry)
    return {2, rawPath + " holds a " + disk::DescribeGeometry(*held) +
                   " disk; a saved image holds a " + disk::DescribeGeometry(disk::kImageGeometry) +
                   " one"};
  const std::optional<std::vector<std::uint8_t>> file = disk::ReadImageFileBytes(rawPath);
  if (!file || file->size() != static_cast<std::size_t>(disk::kImageGeometry.Bytes()))
    return {2, "cannot read the raw image " + rawPath};
  const std::vector<std::uint8_t>& raw = *file;
  if (std::string refused = RefuseSameFile(rawPath, savedPath); !refused.empty())
    return {2, refused};
  if (std::string refused = RefuseOutput(savedPath); !refused.empty()) return {2, refused};
  // The raw image's own map file says what of it was read; without one every sector counts.
  const disk::MapFileContents rawMap =
      engine::ReadImageMap(rawPath, disk::kImageGeometry.Sectors());
  if (rawMap.result == disk::MapRead::kInvalid)
    return {2, "cannot use the map file " + engine::ImageMapPath(rawPath) + ": " + rawMap.error};
  std::vector<std::uint8_t> saved = disk::ImageHeader();
  saved.insert(saved.end(), raw.begin(), raw.end());
  // The saved image's map file claims what the raw one's does, once the image is written whole.
  const std::string mapPath = disk::MapFilePath(savedPath);
  if (!disk::RemoveMapFile(mapPath)) return {2, "cannot remove " + mapPath};
  if (!WriteAll(savedPath, saved)) return {2, "cannot write " + savedPath};
  const bool complete = disk::CountStates(rawMap.states).notRead == 0;
  const std::string map =
      disk::FormatMapFile(rawMap.states, complete ? disk::kImageGeometry.Bytes() : 0,
                          complete ? disk::MapProgress::kFinished : disk::MapProgress::kStopped);
  if (!disk::WriteMapFileText(mapPath, map)) return {2, "cannot write " + mapPath};
  std::string message = "wrote " + savedPath + " and " + mapPath;
  if (rawMap.result == disk::MapRead::kMissing) message += "; " + engine::NoMapFileText(rawPath);
  return {0, message};
}

}  // namespace sx
