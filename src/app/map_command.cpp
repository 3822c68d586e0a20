#include "app/map_command.h"

#include <filesystem>

#include "app/batch_runner.h"
#include "app/files_command.h"
#include "disk/whole_image.h"

namespace sx::batch {

namespace {

constexpr std::string_view kMapSuffix = ".map";

bool EndsWithMap(const std::string& path) {
  return path.size() > kMapSuffix.size() &&
         path.compare(path.size() - kMapSuffix.size(), kMapSuffix.size(), kMapSuffix) == 0;
}

}  // namespace

int ShowMapPicture(const MapPicture& picture, bool grid, const std::optional<std::string>& png,
                   std::FILE* out, std::FILE* err) {
  if (grid) {
    std::fputs(GridText(picture).c_str(), out);
    std::fflush(out);
  }
  if (png && !DrawMapPicture(picture).WritePng(*png)) {
    std::fprintf(err, "sectorix: cannot write %s\n", png->c_str());
    return kExitCannotUse;
  }
  return 0;
}

int RunMapCommand(const BatchOptions& options, std::FILE* out, std::FILE* err, Report& report) {
  const bool isMap = EndsWithMap(options.image);
  const std::string mapPath = isMap ? options.image : disk::MapFilePath(options.image);
  const std::string imagePath =
      isMap ? options.image.substr(0, options.image.size() - kMapSuffix.size()) : options.image;
  // The image beside it, when there is one, says which disk the map covers; else the map's own
  // extent does.
  std::error_code ec;
  std::string error;
  std::optional<disk::WholeImage> image;
  if (std::filesystem::is_regular_file(imagePath, ec))
    image = disk::ReadWholeImage(imagePath, error);
  const disk::MapFileContents map =
      image ? disk::ReadMapFile(mapPath, image->geometry) : disk::ReadMapFileOfAnyDisk(mapPath);
  if (map.result != disk::MapRead::kRead) {
    std::fprintf(err, "sectorix: cannot use the map file %s: %s\n", mapPath.c_str(),
                 map.result == disk::MapRead::kMissing ? "no such file" : map.error.c_str());
    return kExitCannotUse;
  }
  report.diskFormat = DiskFormatOf(map.states.DiskGeometry());
  MapPicture picture;
  picture.states = map.states;
  const disk::SectorConditions conditions = disk::ConditionsOf(map.states);
  CountConditions(report, conditions);
  report.image = ImageFileReport{imagePath, mapPath, "", "", false};
  // The image beside it, when there is one: its FAT as far as the map file says it was read,
  // and what the sectors not read hit.
  if (image) {
    report.image->kind = image->saved ? "sav" : "raw";
    disk::SectorStates held = picture.states;
    disk::ForgetSectorsNotHeld(*image, held);
    const disk::SectorConditions heldConditions = disk::ConditionsOf(held);
    disk::ImageSectorSource source(image->bytes, &heldConditions);
    picture.areas = AreasOf(source, image->geometry);
    AddDamageOf(report, source, conditions);
  } else {
    report.image->path.clear();  // no image beside the map file: the map alone is reported
    AddMapSectors(report, conditions);
  }
  report.outcome = "done";
  // Quiet: the legend and counts without the grid.
  if (options.quiet) {
    std::fputs(GridCountsText(picture).c_str(), out);
    std::fflush(out);
  }
  return ShowMapPicture(picture, !options.quiet, options.pngFile, out, err);
}

}  // namespace sx::batch
